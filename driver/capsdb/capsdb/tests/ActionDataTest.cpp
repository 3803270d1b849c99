// The action data: filters from the sample model's action document and from the printer's
// action cache, installed on the sample model as the model store loads it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/capsdb/capsdb/ActionData.h"
#include "driver/capsdb/capsdb/ChainFilter.h"
#include "driver/capsdb/capsdb/ConversionChainFilter.h"
#include "driver/capsdb/capsdb/CorrectionFilter.h"
#include "driver/capsdb/capsdb/DataAccessAdapter.h"
#include "driver/capsdb/capsdb/FileUtil.h"
#include "driver/capsdb/capsdb/tests/ItemTestKinds.h"
#include "driver/capsdb/capsdb/tests/ModelStoreFixture.h"

using storetest::ModelStoreTest;
using testsupport::SampleModelArchive;

namespace {

const std::wstring kModel = L"QIVS 4536";
const wchar_t kCache[] = L"CDB_ACTIONPSD";

// The filters over an item, outermost first, then the innermost item's kind.
std::vector<std::string> layers(CapsModel& model, const std::wstring& name) {
    std::vector<std::string> kinds;
    CapsItem* item = model.findItem(name);
    for (; item && item != item->asItemAlt(); item = item->asItemAlt()) {
        kinds.push_back(dynamic_cast<ChainFilter*>(item)             ? "chain"
                        : dynamic_cast<CorrectionFilter*>(item)      ? "correction"
                        : dynamic_cast<ConversionChainFilter*>(item) ? "conversion"
                                                                     : "?");
    }
    if (item) {
        kinds.push_back(narrow(item->kindName()));
    }
    return kinds;
}

using Layers = std::vector<std::string>;

class ActionDataTest : public ModelStoreTest {
  protected:
    // The sample model as the store loads it from the archive (with its installed
    // extensions), before its actions.
    std::unique_ptr<CapsModel> sampleModel(const SampleModelArchive& archive) {
        writeArchive(archive);
        return load(kModel);
    }
    bool loadActions(CapsModel* model, const std::wstring& name = kModel) {
        DataAccessAdapter access(host.block(writable));
        return ActionData::load(*info, model, access, name);
    }
    bool loadFromCache(CapsModel* model, const std::wstring& name = kModel) {
        DataAccessAdapter access(host.block(writable));
        std::wstring stamp;
        return ActionData::loadFromCache(*info, model, stamp, access, name);
    }
    std::wstring archiveStamp() {
        std::wstring stamp;
        FileUtil::lastWriteTime(storetest::kArchive.c_str(), stamp);
        return stamp;
    }
    // The cached header and the keywords of the cached filters.
    std::vector<std::wstring> cached() {
        std::vector<std::wstring> texts;
        SsdStream stream;
        auto it = host.values.find(kCache);
        if (it == host.values.end() || !stream.uncompressFromVector(it->second))
            return texts;
        std::wstring text;
        stream.readString(text);
        texts.push_back(text);
        stream.readString(text);
        texts.push_back(text);
        // Each filter record, read over a scratch model holding every name.
        CapsModel scratch;
        for (const wchar_t* name :
             {L"booklet", L"documentsize", L"standardpages_inputtray", L"jobtype", L"outputtray",
              L"custompapersize_width_mm", L"custompapersize_width_inch",
              L"custompapersize_length_mm", L"custompapersize_length_inch", L"duplex", L"layout",
              L"orientation", L"it's"})
            testkinds::addPlain(scratch, name, L"x");
        while (stream.remaining() > 4 && stream.readString(text)) {
            texts.push_back(text);
            using Reader = std::unique_ptr<CapsItem> (*)(SsdStream&, CapsModel*, ReferenceContext*);
            Reader reader = text == L"chainfilter"      ? &ChainFilter::read
                            : text == L"correctfileter" ? &CorrectionFilter::read
                                                        : &ConversionChainFilter::read;
            std::unique_ptr<CapsItem> filter = reader(stream, &scratch, nullptr);
            if (!filter)
                break;
            auto* read = static_cast<FilterItem*>(filter.get());
            texts.back() += L":" + read->key();
            read->setWrapped(nullptr);
        }
        return texts;
    }
    void setArchiveTime(DWORD low) {
        HANDLE file = CreateFileW(storetest::kArchive.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        const FILETIME time{low, 0x01D9A000};
        EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
        CloseHandle(file);
    }
};

std::wstring value(CapsModel& model, const std::wstring& name) {
    return model.findItem(name)->currentValue();
}

// A correction record whose base part cannot be read: its value text names no item.
void appendUnreadableCorrection(SsdStream& stream) {
    stream.writeString(L"correctfileter");
    stream.writeInt(0);
    stream.writeString(L"jobtype");
    stream.writeString(L"");
    stream.writeFlag(false);
    stream.writeFlag(false);
    stream.writeString(L"@refitem:nosuchitem");
}

// A document for the layering, quoting and cycle cases.
const char kLayersDocument[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<actionpsd version="1.0">
  <item name="duplex">
    <conversionchain type="inchtomm_round" target="copies"/>
    <correction value="off"><condition expression="staple != off"/></correction>
    <chain trigger="longedgeleftortop" target="layout" value="2pagespersheet"/>
  </item>
  <item name="layout">
    <chain trigger="2pagespersheet" target="orientation" value="portrait">
      <condition expression="collate == on"/>
    </chain>
  </item>
  <item name="layout">
    <chain trigger="4pagespersheet" target="orientation" value="landscape"/>
  </item>
  <item name="orientation">
    <chain trigger="landscape" target="layout" value="2pagespersheet"/>
  </item>
  <item name="it's">
    <chain trigger="on" target="tonersaving" value="on"/>
  </item>
  <item name="it's' or name='duplex">
    <correction value="off"/>
  </item>
  <item name="nosuchitem">
    <chain trigger="on" target="duplex" value="off"/>
  </item>
</actionpsd>
)";

}  // namespace

TEST_F(ActionDataTest, TheSampleDocumentKeepsRelatedFeaturesInStep) {
    std::unique_ptr<CapsModel> model = sampleModel(SampleModelArchive());
    ASSERT_TRUE(model);
    EXPECT_TRUE(loadActions(model.get()));
    EXPECT_EQ(layers(*model, L"booklet"), (Layers{"chain", "pickone"}));
    EXPECT_EQ(layers(*model, L"documentsize"), (Layers{"chain", "pickone"}));
    EXPECT_EQ(layers(*model, L"jobtype"), (Layers{"correction", "pickone"}));
    EXPECT_EQ(layers(*model, L"custompapersize_length_inch"), (Layers{"conversion", "range"}));
    EXPECT_EQ(layers(*model, L"duplex"), (Layers{"pickone"}));

    model->findItem(L"option_finisher")->forceCurrentValue(L"internalfinisher");
    model->findItem(L"option_lct")->forceCurrentValue(L"installed");
    model->refreshAll();
    struct Case {
        const wchar_t* item;
        const wchar_t* value;
        const wchar_t* target;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"booklet", L"leftbinding", L"duplex", L"longedgeleftortop"},
        {L"booklet", L"rightbinding", L"duplex", L"longedgerightortop"},
        // The large-capacity tray cannot feed A6: no chain sends it there.
        {L"documentsize", L"a6", L"standardpages_inputtray", L"autotray"},
        {L"documentsize", L"sra3", L"standardpages_inputtray", L"bypasstray"},
        {L"documentsize", L"sra3", L"papersettings_inputtray", L"bypasstray"},
        {L"custompapersize_width_inch", L"850", L"custompapersize_width_mm", L"2159"},
        {L"custompapersize_length_mm", L"2970", L"custompapersize_length_inch", L"1169"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(model->findItem(c.item)->setCurrentValue(c.value, kSetByCaller))
            << narrow(c.item);
        EXPECT_EQ(value(*model, c.target), c.expected) << narrow(c.item) << "=" << narrow(c.value);
    }
    EXPECT_EQ(cached().size(), 2u + 9u);
}

TEST_F(ActionDataTest, TheCacheServesUntilTheModelOrTheArchiveChanges) {
    std::unique_ptr<CapsModel> first = sampleModel(SampleModelArchive());
    ASSERT_TRUE(first);
    ASSERT_TRUE(loadActions(first.get()));
    const std::vector<std::wstring> written = cached();
    ASSERT_EQ(written.size(), 11u);
    EXPECT_EQ(written[0], kModel);
    EXPECT_EQ(written[1], archiveStamp());
    EXPECT_EQ(written[2], L"chainfilter:booklet");

    // The next setup takes the filters from the cache, in the same layers.
    std::unique_ptr<CapsModel> second = load(kModel);
    EXPECT_TRUE(loadFromCache(second.get()));
    for (const wchar_t* name : {L"booklet", L"documentsize", L"jobtype", L"outputtray",
                                L"custompapersize_width_mm", L"duplex"})
        EXPECT_EQ(layers(*second, name), layers(*first, name)) << narrow(name);

    // Another model's cache is not used; the document is read and the cache replaced.
    std::unique_ptr<CapsModel> other = load(kModel);
    EXPECT_FALSE(loadFromCache(other.get(), L"QIVS 4530"));
    EXPECT_EQ(layers(*other, L"booklet"), (Layers{"pickone"}));
    EXPECT_TRUE(loadActions(other.get(), L"QIVS 4530"));
    EXPECT_EQ(cached()[0], L"QIVS 4530");

    // A replaced archive (a new time) invalidates the cache.
    setArchiveTime(1234);
    std::unique_ptr<CapsModel> replaced = load(L"QIVS 4530");
    EXPECT_FALSE(loadFromCache(replaced.get(), L"QIVS 4530"));
    EXPECT_TRUE(loadActions(replaced.get(), L"QIVS 4530"));
    EXPECT_EQ(cached()[1], archiveStamp());
}

TEST_F(ActionDataTest, ACacheOfOnlyItsHeaderSendsTheSetupToTheDocument) {
    std::unique_ptr<CapsModel> model = sampleModel(SampleModelArchive());
    ASSERT_TRUE(model);
    SsdStream header;
    header.writeString(kModel);
    header.writeString(archiveStamp());
    host.values[kCache] = header.compressToVector();
    EXPECT_FALSE(loadFromCache(model.get()));
    EXPECT_TRUE(loadActions(model.get()));
    EXPECT_EQ(layers(*model, L"booklet"), (Layers{"chain", "pickone"}));
    EXPECT_EQ(cached().size(), 11u);
}

TEST_F(ActionDataTest, ACacheThatBreaksOffDoesNotKeepTheDocumentAwayForGood) {
    std::unique_ptr<CapsModel> model = sampleModel(SampleModelArchive());
    ASSERT_TRUE(model);
    // A chain record for booklet, then a correction record that cannot be read.
    CapsModel scratch;
    CapsItem* booklet = testkinds::addPlain(scratch, L"booklet", L"off");
    ChainLinkList links;
    links.push_back(std::make_unique<ChainLink>(L"leftbinding", L"duplex", L"longedgeleftortop",
                                                ConditionList()));
    std::unique_ptr<ChainFilter> chain =
        ChainFilter::create(L"booklet", booklet, &scratch, std::move(links));
    SsdStream broken;
    broken.writeString(kModel);
    broken.writeString(archiveStamp());
    chain->writeTo(broken);
    chain->setWrapped(nullptr);
    appendUnreadableCorrection(broken);

    // What was installed before the break stays; the cache is emptied.
    host.values[kCache] = broken.compressToVector();
    EXPECT_TRUE(loadActions(model.get()));
    EXPECT_EQ(layers(*model, L"booklet"), (Layers{"chain", "pickone"}));
    EXPECT_EQ(layers(*model, L"jobtype"), (Layers{"pickone"}));
    EXPECT_TRUE(host.values[kCache].empty());
    // So the next setup reads the document and writes the whole cache again.
    std::unique_ptr<CapsModel> next = load(kModel);
    EXPECT_TRUE(loadActions(next.get()));
    EXPECT_EQ(layers(*next, L"jobtype"), (Layers{"correction", "pickone"}));
    EXPECT_EQ(cached().size(), 11u);

    // A break before any filter: the document is read in the same setup.
    SsdStream header;
    header.writeString(kModel);
    header.writeString(archiveStamp());
    appendUnreadableCorrection(header);
    host.values[kCache] = header.compressToVector();
    std::unique_ptr<CapsModel> third = load(kModel);
    EXPECT_TRUE(loadActions(third.get()));
    EXPECT_EQ(layers(*third, L"jobtype"), (Layers{"correction", "pickone"}));
    EXPECT_EQ(cached().size(), 11u);
}

TEST_F(ActionDataTest, ItemElementsNestTheirKindsAndNamesSelectOnlyTheirOwnElements) {
    std::unique_ptr<CapsModel> model =
        sampleModel(SampleModelArchive().set("actiondata.psd", kLayersDocument));
    ASSERT_TRUE(model);
    model->addItem(new testkinds::PlainItem(L"it's", L"feature", L"off"));
    ASSERT_TRUE(loadActions(model.get()));
    // One element with all three kinds, and two elements of one name: each filter holds the
    // elements of both.
    EXPECT_EQ(layers(*model, L"duplex"), (Layers{"conversion", "correction", "chain", "pickone"}));
    EXPECT_EQ(layers(*model, L"layout"), (Layers{"chain", "chain", "pickone"}));
    auto* outer = dynamic_cast<ChainFilter*>(model->findItem(L"layout"));
    auto* inner = dynamic_cast<ChainFilter*>(outer->asItemAlt());
    ASSERT_TRUE(outer && inner);
    EXPECT_EQ(outer->links().size(), 2u);
    EXPECT_EQ(inner->links().size(), 2u);
    // "chain[1]" selects the first chain of each element: their conditions come together.
    EXPECT_EQ(inner->links()[0]->conditions().size(), 1u);
    EXPECT_EQ(inner->links()[1]->conditions().size(), 0u);
    // The name with an apostrophe finds its own element; the one shaped as a query part
    // selects nothing else.
    EXPECT_EQ(layers(*model, L"it's"), (Layers{"chain", "plain"}));
    EXPECT_EQ(cached(), (std::vector<std::wstring>{
                            kModel, archiveStamp(), L"chainfilter:duplex", L"chainfilter:layout",
                            L"chainfilter:layout", L"chainfilter:orientation", L"chainfilter:it's",
                            L"correctfileter:duplex", L"conversionchainfilter:duplex"}));
}

TEST_F(ActionDataTest, ACycleOfTwoChainsEnds) {
    std::unique_ptr<CapsModel> model =
        sampleModel(SampleModelArchive().set("actiondata.psd", kLayersDocument));
    ASSERT_TRUE(model);
    ASSERT_TRUE(loadActions(model.get()));
    // orientation=landscape sets layout=2pagespersheet, which sets orientation=portrait.
    EXPECT_TRUE(model->findItem(L"orientation")->setCurrentValue(L"landscape", kSetByCaller));
    EXPECT_EQ(value(*model, L"layout"), L"2pagespersheet");
    EXPECT_EQ(value(*model, L"orientation"), L"portrait");
    // layout=4pagespersheet sets orientation=landscape, which comes back to layout; its
    // 2pagespersheet then sets orientation=portrait again, and the cascade ends there.
    EXPECT_TRUE(model->findItem(L"layout")->setCurrentValue(L"4pagespersheet", kSetByCaller));
    EXPECT_EQ(value(*model, L"layout"), L"2pagespersheet");
    EXPECT_EQ(value(*model, L"orientation"), L"portrait");
}

TEST_F(ActionDataTest, WithoutAReadableDocumentTheModelWorksWithoutActions) {
    struct Case {
        const char* what;
        SampleModelArchive archive;
    };
    const Case cases[] = {
        {"no document", SampleModelArchive().remove("actiondata.psd")},
        {"not XML", SampleModelArchive().set("actiondata.psd", "<actionpsd><item")},
        {"empty", SampleModelArchive().set("actiondata.psd", "")},
    };
    for (const Case& c : cases) {
        host = HostDataFake();
        std::unique_ptr<CapsModel> model = sampleModel(c.archive);
        ASSERT_TRUE(model) << c.what;
        EXPECT_FALSE(loadActions(model.get())) << c.what;
        EXPECT_EQ(layers(*model, L"booklet"), (Layers{"pickone"})) << c.what;
        EXPECT_EQ(host.values.count(kCache), 0u) << c.what;
    }
    // No archive beside the module at all.
    std::unique_ptr<CapsModel> model = sampleModel(SampleModelArchive());
    ASSERT_TRUE(DeleteFileW(storetest::kArchive.c_str()));
    EXPECT_FALSE(loadActions(model.get()));
    EXPECT_FALSE(loadActions(nullptr));
}
