// The generated items of the sample model as the model store hands it out: the document
// pass's items travel in the printer's cached model, the printer pass's are made for every
// load and never cached.
#include <algorithm>

#include "driver/capsdb/capsdb/PickOneItem.h"
#include "driver/capsdb/capsdb/tests/ModelStoreFixture.h"

using namespace storetest;
using testsupport::SampleModelArchive;

namespace {

const std::wstring k4536 = L"QIVS 4536";

// Names that already exist when the cached model is written, so the first test expects one of each
// in the parsed, the cached and the reloaded model. Moving a name from here to kPrinterPass
// changes the count expected of the cached model from 1 to 0.
const wchar_t* const kDocumentPass[] = {L"enablecollate", L"controllerplatformtype",
                                        L"supportduplex", L"supportcollate", L"supportstaple"};
// colorspec is generated too, but the sample declares it.
const wchar_t* const kPrinterPass[] = {L"papersettings_list",
                                       L"custommediatype_info",
                                       L"npvportname",
                                       L"btn_netpanelview",
                                       L"os_spoolformat",
                                       L"os_directprinting",
                                       L"prvprint",
                                       L"qad",
                                       L"usercodemaintenance",
                                       L"port",
                                       L"chapterpages_setting",
                                       L"chapterpages_combination",
                                       L"custompapersize_setting"};

// Counts over the whole item list instead of asking findItem, which answers a single pointer and
// so could not show that an item was made twice.
size_t countOf(const CapsModel& model, const std::wstring& name) {
    return std::count_if(model.itemList().begin(), model.itemList().end(),
                         [&](CapsItem* item) { return item->name() == name; });
}

// The model of the printer's cached serialised model.
std::unique_ptr<CapsModel> cachedModel(HostDataFake& host) {
    // Reads the stored value directly, in the order of its layout: decompress the whole value,
    // read the header to bring the stream to the model, then read the items. Without the header
    // step readSsd would start on the header's bytes.
    SsdStream stream;
    SsdModelHeader header;
    // A missing value, a failed decompression or an unreadable header gives null, which the caller
    // asserts on. The test for end() has to come first, because the next operand uses it->second.
    auto it = host.values.find(kCacheValue);
    if (it == host.values.end() || !stream.uncompressFromVector(it->second) || !header.read(stream))
        return nullptr;
    return CapsModel::readSsd(stream, nullptr);
}

}  // namespace

TEST_F(ModelStoreTest, DocumentPassItemsAreCachedPrinterPassItemsAreMadeForEachLoad) {
    writeArchive(SampleModelArchive());
    std::unique_ptr<CapsModel> parsed = load(k4536);
    ASSERT_TRUE(parsed);
    // Taken after the first load, since that load is what stores the value. This is the raw
    // content of the cache, before a load adds the printer pass's items.
    std::unique_ptr<CapsModel> cached = cachedModel(host);
    ASSERT_TRUE(cached);
    std::unique_ptr<CapsModel> fromCache = load(k4536);
    ASSERT_TRUE(fromCache);
    // The count is still 1 after two loads, so the second load stored nothing. Without this check
    // fromCache could be a second parse, and the counts below would say nothing about the cache.
    EXPECT_EQ(cacheWrites(), 1) << "the second load came from the cache";
    for (const wchar_t* name : kDocumentPass) {
        EXPECT_EQ(countOf(*parsed, name), 1u) << narrow(name);
        EXPECT_EQ(countOf(*cached, name), 1u) << narrow(name);
        EXPECT_EQ(countOf(*fromCache, name), 1u) << narrow(name);
        EXPECT_EQ(cached->findItem(name)->kindName(), parsed->findItem(name)->kindName());
    }
    for (const wchar_t* name : kPrinterPass) {
        // The pattern 1, 0, 1 shows that the item in the reloaded model was made during that load,
        // as the cache did not hold it, and that it was made just once.
        EXPECT_EQ(countOf(*parsed, name), 1u) << narrow(name);
        EXPECT_EQ(countOf(*cached, name), 0u) << narrow(name);
        EXPECT_EQ(countOf(*fromCache, name), 1u) << narrow(name);
    }
    // The support flags keep their constraints through the cache.
    EXPECT_EQ(cached->findItem(L"supportstaple")->constraints().size(),
              parsed->findItem(L"supportstaple")->constraints().size());
}

TEST_F(ModelStoreTest, TheSampleModelsGeneratedValues) {
    writeArchive(SampleModelArchive());
    // Set before either load, so both passes see the same port text; the value "fileport" is
    // expected from it further down.
    printer.texts["port"] = L"FILE:";
    for (int pass = 0; pass < 2; ++pass) {  // parsed, then from the cache
        // Each pass loads a model of its own, so the finisher installed in pass 0 does not carry
        // over: pass 1 again expects supportstaple to start as "off".
        std::unique_ptr<CapsModel> model = load(k4536);
        ASSERT_TRUE(model);
        model->refreshAll();
        auto value = [&](const wchar_t* name) { return model->findItem(name)->currentValue(); };
        EXPECT_EQ(value(L"supportduplex"), L"on") << pass;
        EXPECT_EQ(value(L"supportcollate"), L"on") << pass;
        EXPECT_EQ(value(L"supportstaple"), L"off") << "no finisher installed; pass " << pass;
        ASSERT_TRUE(model->findItem(L"option_finisher")->setCurrentValue(L"internalfinisher", 0));
        // The finisher was changed after the last refresh, so the model is refreshed again before
        // supportstaple is read; it is expected to go from "off" to "on".
        model->refreshAll();
        EXPECT_EQ(value(L"supportstaple"), L"on") << pass;

        // One record for each tray, closed by a semicolon, with fields parted by colons. The last
        // field is "on" for the bypass tray alone.
        EXPECT_EQ(value(L"papersettings_list"),
                  L"tray1:unspecified:lef:unspecified:off;tray2:unspecified:lef:unspecified:off;"
                  L"bypasstray:unspecified:lef:unspecified:on;")
            << pass;
        EXPECT_EQ(value(L"custompapersize_setting"),
                  L"Custom Paper Size1:mm:827:1169:2100:2970;Custom Paper Size2:mm:827:1169:2100:"
                  L"2970;Custom Paper Size3:mm:827:1169:2100:2970;")
            << pass;
        // The option's text ties up with the setting above: the record ends in 2100:2970 and the
        // text shows 210.0 x 297.0 mm, so that pair is in tenths of a millimetre.
        auto* paper = dynamic_cast<PickOneItem*>(model->findItem(L"documentsize"));
        EXPECT_EQ(paper->findOption(L"custompapersize3")->displayText(),
                  L"Custom Paper Size3(210.0 x 297.0 mm)")
            << pass;
        EXPECT_TRUE(model->findItem(L"chapterpages_setting")->isDisabled()) << pass;
        EXPECT_EQ(value(L"port"), L"fileport") << pass;
        EXPECT_EQ(value(L"os_directprinting"), L"off") << pass;
        EXPECT_EQ(value(L"npvportname"), L"") << "no device library beside the module";
    }
}
