// The sample package's model documents (testdata/sample/models) read into whole models.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/foundation/tests/support/SampleDriverData.h"
#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/InnerPsdLoader.h"
#include "driver/capsdb/capsdb/OrbisPoeItem.h"
#include "driver/capsdb/capsdb/PickOneItem.h"
#include "driver/capsdb/capsdb/SsdStream.h"
#include "driver/capsdb/capsdb/tests/CaseText.h"

namespace {

// Opens the model document and the shared inner data, then builds the model with the given id. If
// either does not open, the failure is recorded and null returned, so callers must assert the
// result before using it. The final argument 1 is the value that customized() gives back after a
// round trip.
std::unique_ptr<CapsModel> loadSample(const std::string& document, const std::wstring& modelId) {
    std::unique_ptr<InnerPsdLoader> model =
        InnerPsdLoader::create(testsupport::readTestdata("sample/models/" + document));
    std::unique_ptr<InnerPsdLoader> inner =
        InnerPsdLoader::create(testsupport::readTestdata("sample/models/innerdata.psd"));
    if (!model || !inner) {
        ADD_FAILURE() << "sample documents do not open";
        return nullptr;
    }
    return CapsModel::loadFromPsd(modelId, *model, *inner, nullptr, 1);
}

// Gives null both when the item is missing and when it is of another kind, so callers check the
// pointer before using it.
PickOneItem* pickOne(CapsModel& model, const std::wstring& name) {
    return dynamic_cast<PickOneItem*>(model.findItem(name));
}

// Writes the model into a fresh stream, so the bytes of two models can be compared from their
// first byte.
SsdStream serialised(CapsModel& model) {
    SsdStream stream;
    model.writeSsd(&stream);
    return stream;
}

}  // namespace

// The item counts are written as sums so that each source stays visible: 63 + 2 + 1 + 1 + 5 = 72
// for the first document and 26 + 2 + 1 + 5 = 34 for the second. A change in what the load adds by
// itself shifts both totals.
TEST(SampleModel, LoadsSortedWithEveryDeclaredItem) {
    struct Case {
        const char* document;
        const wchar_t* modelId;
        // Declared, the two inner items of every model, psdversion, and the document pass's
        // five: enablecollate, controllerplatformtype and the three support flags.
        size_t items;
    };
    const Case cases[] = {
        {"qivs4536.psd", L"QIVS 4536", 63 + 2 + 1 + 1 + 5},  // and the "staplecapacity" feature
        {"velmoprinter.psd", L"Velmo Printer", 26 + 2 + 1 + 5},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CapsModel> model = loadSample(c.document, c.modelId);
        ASSERT_TRUE(model) << c.document;
        EXPECT_EQ(model->itemList().size(), c.items) << c.document;
        // Starting at the smallest value lets the first item pass whatever its priority. Equal
        // neighbours are accepted, so only a falling priority counts as unsorted.
        int32_t previous = INT32_MIN;
        for (CapsItem* item : model->itemList()) {
            EXPECT_LE(previous, item->priority()) << c.document << ": " << narrow(item->name());
            previous = item->priority();
        }
        EXPECT_EQ(model->findItem(L"psdversion")->currentValue(), L"1.2") << c.document;
        EXPECT_NE(model->findItem(L"reverseorder"), nullptr) << c.document;
        EXPECT_NE(model->findItem(L"memory"), nullptr) << c.document;
        EXPECT_NE(model->findItem(L"printer_securityprint"), nullptr) << c.document;
    }
}

// Writes a model, reads it back and writes it again. Names and kinds are compared item by item to
// show where a difference lies; the final byte comparison also covers whatever else the stream
// holds.
TEST(SampleModel, RoundTripsThroughTheSerialisedStream) {
    for (const auto& sample : {std::make_pair("qivs4536.psd", L"QIVS 4536"),
                               std::make_pair("velmoprinter.psd", L"Velmo Printer")}) {
        std::unique_ptr<CapsModel> model = loadSample(sample.first, sample.second);
        ASSERT_TRUE(model);
        SsdStream first = serialised(*model);
        SsdStream in;
        in.assign(first.bytes());
        std::unique_ptr<CapsModel> back = CapsModel::readSsd(in, nullptr);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->customized(), 1);
        // Must stop the test on a mismatch, because the loop below uses the same index in both
        // lists.
        ASSERT_EQ(back->itemList().size(), model->itemList().size()) << sample.first;
        for (size_t i = 0; i < model->itemList().size(); ++i) {
            EXPECT_EQ(back->itemList()[i]->name(), model->itemList()[i]->name());
            EXPECT_EQ(back->itemList()[i]->kindName(), model->itemList()[i]->kindName());
        }
        EXPECT_EQ(serialised(*back).bytes(), first.bytes()) << sample.first;
    }
}

// Follows one model from its loaded state through a chain of constraints. The order matters: the
// first refresh leaves staple disabled, forcing the finisher and refreshing gives a capacity, and
// only then is a staple position set and its effect on collate and outputtray read.
TEST(SampleModel, OfficePrinterFeatures) {
    std::unique_ptr<CapsModel> model = loadSample("qivs4536.psd", L"QIVS 4536");
    ASSERT_TRUE(model);

    // The clone id is no model element of its own.
    std::unique_ptr<CapsModel> clone = loadSample("qivs4536.psd", L"QIVS 4530");
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->findItem(L"documentsize"), nullptr);

    // Paper codes come from the inner data; the default follows the locale (U.S. here).
    PickOneItem* size = pickOne(*model, L"documentsize");
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->priority(), 100);
    EXPECT_EQ(size->currentValue(), L"letter");
    EXPECT_EQ(size->findOption(L"a4")->dataValueText(0), L"9");
    EXPECT_EQ(size->findOption(L"a3")->dataValueText(0), L"8");
    EXPECT_EQ(size->findOption(L"custompapersize")->dataValueText(0), L"256");

    PickOneItem* resolution = pickOne(*model, L"resolution");
    ASSERT_NE(resolution, nullptr);
    // Index 1 reads the second data value of the option; the other checks here read the first, at
    // index 0.
    EXPECT_EQ(resolution->findOption(L"1200x1200dpi")->dataValueText(1), L"1200");
    EXPECT_EQ(
        pickOne(*model, L"standardpages_inputtray")->findOption(L"bypasstray")->dataValueText(0),
        L"4");

    // Items the inner data does not describe carry their option index.
    PickOneItem* staple = pickOne(*model, L"staple");
    ASSERT_NE(staple, nullptr);
    EXPECT_EQ(staple->findOption(L"dualleft")->dataValueText(0), L"3");

    // Custom media types stand on plain paper.
    PickOneItem* media = pickOne(*model, L"standardpages_mediatype");
    ASSERT_NE(media, nullptr);
    auto* custom = dynamic_cast<OrbisPoeItem*>(media->findOption(L"+custom8"));
    ASSERT_NE(custom, nullptr);
    // Compares pointers: the base must be the very "plain" option of this list, not an equal copy.
    EXPECT_EQ(custom->base(), media->findOption(L"plain"));

    // The finishers' staple capacity becomes a hidden feature.
    PickOneItem* capacity = pickOne(*model, L"staplecapacity");
    ASSERT_NE(capacity, nullptr);
    EXPECT_TRUE(capacity->isHidden());
    EXPECT_EQ(capacity->copyOptions().size(), 3u);

    // Constraints between the features hold once the model is refreshed.
    model->refreshAll();
    // No finisher has been set yet, so staple is held at "off" and disabled. In the same state the
    // input tray takes tray2 but refuses tray3.
    EXPECT_EQ(model->findItem(L"staple")->currentValue(), L"off");
    EXPECT_TRUE(model->findItem(L"staple")->isDisabled());
    EXPECT_TRUE(
        model->findItem(L"standardpages_inputtray")->setCurrentValue(L"tray2", kSetByCaller));
    EXPECT_FALSE(
        model->findItem(L"standardpages_inputtray")->setCurrentValue(L"tray3", kSetByCaller));
    ASSERT_TRUE(model->findItem(L"option_finisher")->setCurrentValue(L"finisher1000", kSetForced));
    // Dependent items are read only after a refresh. The capacity pointer fetched earlier is still
    // used afterwards, so refreshing must keep the item objects in place.
    model->refreshAll();
    EXPECT_EQ(capacity->currentValue(), L"65");
    ASSERT_TRUE(model->findItem(L"staple")->setCurrentValue(L"topleft", kSetByCaller));
    model->refreshAll();
    EXPECT_EQ(model->findItem(L"collate")->currentValue(), L"on");
    EXPECT_EQ(model->findItem(L"outputtray")->currentValue(), L"finishershifttray");
}

TEST(SampleModel, GenericModelTrays) {
    std::unique_ptr<CapsModel> model = loadSample("velmoprinter.psd", L"Velmo Printer");
    ASSERT_TRUE(model);
    size_t trays = 0;
    for (CapsItem* item : model->itemList()) {
        // Matches the text anywhere in the name, so a prefix in front of it would still count.
        if (item->name().find(L"geneinneritem_inputtray_") != std::wstring::npos) {
            ++trays;
        }
    }
    EXPECT_EQ(trays, 6u);
    ASSERT_NE(model->findItem(L"geneinneritem_modelcolortype"), nullptr);
    ASSERT_NE(model->findItem(L"geneinneritem_maxpapersize"), nullptr);

    model->refreshAll();
    CapsItem* tray = model->findItem(L"standardpages_inputtray");
    // The same call is made twice. Tray2 is refused at first and accepted once its inner item is
    // "on" and the model has been refreshed, which ties the refusal to that item.
    EXPECT_FALSE(tray->setCurrentValue(L"tray2", kSetByCaller));
    ASSERT_TRUE(
        model->findItem(L"geneinneritem_inputtray_tray2")->setCurrentValue(L"on", kSetByCaller));
    model->refreshAll();
    EXPECT_TRUE(tray->setCurrentValue(L"tray2", kSetByCaller));
}
