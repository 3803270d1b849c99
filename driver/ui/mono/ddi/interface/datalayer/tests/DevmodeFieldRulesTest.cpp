// The public-field rules and the two mappings over a capability database double with a small
// model of the sample's data values, the sample paper tables and a device database double.
#include "driver/ui/mono/ddi/interface/datalayer/DevmodeFieldRules.h"

#include <cstring>
#include <memory>
#include <string>

#include "driver/ui/mono/ddi/interface/datalayer/CapsDBUtil.h"
#include "driver/ui/mono/ddi/interface/datalayer/DevmodeAccess.h"
#include "driver/ui/mono/ddi/interface/datalayer/PaperDB.h"
#include "driver/ui/mono/ddi/interface/datalayer/StreamAccess.h"
#include "driver/ui/mono/ddi/interface/datalayer/tests/DatabaseMachine.h"
#include "driver/ui/mono/ddi/interface/datalayer/tests/FieldRulesDoubles.h"

namespace fieldrules_test {
namespace {

using Definition = FieldCapsDouble::Definition;

// Each option pairs a name with its data values as text. The mapping turns those texts into public
// field numbers and finds the option again from a number.
Definition pickone(std::vector<FieldCapsDouble::Option> options) {
    Definition definition;
    definition.kind = L"pickone";
    definition.options = std::move(options);
    return definition;
}

// Both bounds are allowed values: with 1 and 999, the numbers 1 and 999 pass and 0 and 1000 do
// not.
Definition range(int32_t min, int32_t max) {
    Definition definition;
    definition.kind = L"range";
    definition.min = min;
    definition.max = max;
    return definition;
}

// The left and right options of an edge share one data value, so the number 2 or 3 alone cannot
// tell which side was chosen.
const std::vector<FieldCapsDouble::Option> kEdgeDuplex = {{L"off", {L"1"}},
                                                          {L"longedgeleftortop", {L"2"}},
                                                          {L"longedgerightortop", {L"2"}},
                                                          {L"shortedgetoporleft", {L"3"}},
                                                          {L"shortedgetoporright", {L"3"}}};
// The same problem in the other style: "opentoleft" and "opentoright" both stand for 3.
const std::vector<FieldCapsDouble::Option> kOpenDuplex = {
    {L"off", {L"1"}}, {L"opentotop", {L"2"}}, {L"opentoleft", {L"3"}}, {L"opentoright", {L"3"}}};

// Joins a real paper database to doubles for capabilities, device and metadata. Tests change
// caps.items, caps.values or device before they call the rules.
class DevmodeFieldRulesTest : public databases_test::DatabaseMachine {
  protected:
    void SetUp() override {
        // The base must run first, since it provides the module, lock and printer that
        // PaperDB::create takes below.
        DatabaseMachine::SetUp();
        // The data values are the numbers dmPaperSize holds: "9" for A4, and "256" is
        // DMPAPER_USER, the custom paper.
        caps.items[L"documentsize"] = pickone({{L"a3", {L"8"}},
                                               {L"a4", {L"9"}},
                                               {L"letter", {L"1"}},
                                               {L"custompapersize", {L"256"}}});
        caps.items[L"standardpages_inputtray"] =
            pickone({{L"autotray", {L"7"}}, {L"tray1", {L"257"}}});
        caps.items[L"duplex"] = pickone(kEdgeDuplex);
        caps.items[L"resolution"] =
            pickone({{L"600x600dpi", {L"600", L"600"}}, {L"1200x1200dpi", {L"1200", L"1200"}}});
        caps.items[L"copies"] = range(1, 999);
        // Made after the items are filled in, as the paper database is given the capability double
        // to ask.
        paper.reset(PaperDB::create(module_, &lock_, printer_.get(), &caps));
        metadata.capsDB = &caps;
        metadata.paperDB = paper.get();
        metadata.deviceDB = &device;
    }

    // The order of these members matters. Later ones point to earlier ones, and members are
    // destroyed in reverse, so caps outlives the paper database and metadata outlives the rules.
    FieldCapsDouble caps;
    DeviceDouble device;
    std::unique_ptr<PaperDB> paper;
    MetaDataDouble metadata;
    // Flags of 0 mean a call outside a property sheet; tests that need one set the flag later.
    DriverContext call{0};
    // Built before SetUp has filled in metadata. The rules keep the address, so they see databases
    // and flags that are set or taken away afterwards.
    DevmodeFieldRules rules{&metadata, &call};
};

TEST_F(DevmodeFieldRulesTest, FeaturesGiveThePublicFields) {
    struct Case {
        const char* stream;
        SHORT orientation, scale, copies, color;
        DWORD icmMethod, icmIntent;
    };
    // Unusable input falls back instead of failing: copies of "" or "70000" give 1, and a zoom of
    // "abc" gives 100. A zoom value counts only while applicationzoom is "on", so "150" beside
    // "off" still gives 100. The last rows show that either spelling of the profile, distribution
    // and intent keys is read, and that a profile without a distribution gives method 2.
    const Case cases[] = {
        {"{}", 1, 100, 1, 1, 1, 2},
        {R"({"orientation":"landscape","copies":"7","colorbw":"color"})", 2, 100, 7, 2, 1, 2},
        {R"({"orientation":"sideways","copies":""})", 2, 100, 1, 1, 1, 2},
        {R"({"applicationzoom":"on","applicationzoomvalue":"abc"})", 1, 100, 1, 1, 1, 2},
        {R"({"applicationzoom":"on","applicationzoomvalue":"150"})", 1, 150, 1, 1, 1, 2},
        {R"({"applicationzoom":"off","applicationzoomvalue":"150","copies":"70000"})", 1, 100, 1, 1,
         1, 2},
        {R"({"colorprofile":"useicm","colorprofile_distribution":"printercalibration"})", 1, 100, 1,
         1, 4, 2},
        {R"({"pcp_colorprofile":"useicm","pcp_distribution":"printer","icmintent":"saturation"})",
         1, 100, 1, 1, 3, 1},
        {R"({"colorprofile":"useicm","pcp_icmintent":"absolutecolormetric"})", 1, 100, 1, 1, 2, 4},
    };
    for (const Case& c : cases) {
        DrvDevmode_S record = recordWith(c.stream);
        rules.featuresToPublic(record);
        const DEVMODEW& f = record.dmPublic;
        EXPECT_EQ(f.dmOrientation, c.orientation) << c.stream;
        EXPECT_EQ(f.dmScale, c.scale) << c.stream;
        EXPECT_EQ(f.dmCopies, c.copies) << c.stream;
        EXPECT_EQ(f.dmColor, c.color) << c.stream;
        EXPECT_EQ(f.dmICMMethod, c.icmMethod) << c.stream;
        EXPECT_EQ(f.dmICMIntent, c.icmIntent) << c.stream;
    }
}

TEST_F(DevmodeFieldRulesTest, PaperTrayAndResolutionComeFromTheDataValuesAndThePaperTables) {
    DrvDevmode_S record = recordWith(
        R"({"documentsize":"a3","standardpages_inputtray":"tray1","resolution":"1200x1200dpi"})");
    rules.featuresToPublic(record);
    EXPECT_EQ(record.dmPublic.dmPaperSize, 8);
    // The size is looked up for the paper and not taken from the streams. Public fields count
    // tenths of a millimetre, so 2970 by 4200 is A3 at 297 by 420 mm.
    EXPECT_EQ(record.dmPublic.dmPaperWidth, 2970);
    EXPECT_EQ(record.dmPublic.dmPaperLength, 4200);
    EXPECT_EQ(record.dmPublic.dmDefaultSource, 257);
    // A resolution option carries two data values, and both public resolution fields are filled
    // from them.
    EXPECT_EQ(record.dmPublic.dmPrintQuality, 1200);
    EXPECT_EQ(record.dmPublic.dmYResolution, 1200);
}

TEST_F(DevmodeFieldRulesTest, ACustomPaperKeepsTheRecordsSizeOutsidePropertySheets) {
    DrvDevmode_S record = recordWith(R"({"documentsize":"custompapersize"})");
    // The record already says custom paper and the streams hold no width or length, so the size in
    // the fields is the only one there is and must be kept.
    record.dmPublic.dmPaperSize = DMPAPER_USER;
    record.dmPublic.dmPaperWidth = 1000;
    record.dmPublic.dmPaperLength = 2000;
    rules.featuresToPublic(record);
    EXPECT_EQ(record.dmPublic.dmPaperWidth, 1000);
    EXPECT_EQ(record.dmPublic.dmPaperLength, 2000);

    caps.values[L"custompapersize_width_mm"] = L"1500";
    caps.values[L"custompapersize_length_mm"] = L"2500";
    // The rules hold the address of call, so the flag takes effect on the next run without
    // building new rules. Now the size comes from the paper database and the old 1000 must go.
    call.setFlags(DriverContext::kPropertySheet);
    rules.featuresToPublic(record);
    EXPECT_EQ(record.dmPublic.dmPaperSize, DMPAPER_USER);
    EXPECT_NE(record.dmPublic.dmPaperWidth, 1000) << "the paper database's custom size";
}

// Outside a property sheet (a conversion, the PrintTicket provider) a custom paper set
// through the features reaches the fields with the size its streams hold; otherwise the old
// paper in the fields would win when the record is read again.
TEST_F(DevmodeFieldRulesTest, ACustomPaperSetOutsideAPropertySheetReachesTheFields) {
    // The numbers pass unchanged from the streams into the fields: "1500" becomes 1500, which in
    // tenths of a millimetre is 150 mm.
    DrvDevmode_S record =
        recordWith(R"({"documentsize":"custompapersize","custompapersize_width_mm":"1500",)"
                   R"("custompapersize_length_mm":"2500"})");
    // The fields start out as A4, so a mapping that trusted them over the streams would leave 2100
    // by 2970 behind.
    record.dmPublic.dmPaperSize = 9;
    record.dmPublic.dmPaperWidth = 2100;
    record.dmPublic.dmPaperLength = 2970;
    rules.featuresToPublic(record);
    EXPECT_EQ(record.dmPublic.dmPaperSize, DMPAPER_USER);
    EXPECT_EQ(record.dmPublic.dmPaperWidth, 1500);
    EXPECT_EQ(record.dmPublic.dmPaperLength, 2500);

    // The way back must find the custom paper and the same size again, which proves that fields
    // and streams now agree.
    rules.publicToFeatures(record);
    EXPECT_EQ(caps.lastSet(L"documentsize"), L"custompapersize") << "read again";
    EXPECT_EQ(caps.lastSet(L"custompapersize_width_mm"), L"1500");
    EXPECT_EQ(caps.lastSet(L"custompapersize_length_mm"), L"2500");
}

TEST_F(DevmodeFieldRulesTest, ABadResolutionDataValueEndsTheRunBeforeTheColourFields) {
    // "six" is not a number, so the resolution step fails.
    caps.items[L"resolution"] = pickone({{L"600x600dpi", {L"six", L"600"}}});
    DrvDevmode_S record = recordWith(
        R"({"resolution":"600x600dpi","colorprofile":"useicm","icmintent":"saturation"})");
    // A marker no mapping here gives. It still stands afterwards because the run ends at the
    // resolution step, before the colour step that would have replaced it with the "useicm"
    // method.
    record.dmPublic.dmICMMethod = 9;
    rules.featuresToPublic(record);
    EXPECT_EQ(record.dmPublic.dmCopies, 1) << "steps before it are done";
    EXPECT_EQ(record.dmPublic.dmICMMethod, 9u);
}

// Every duplex option of the model's style, mapped to dmDuplex and back, comes back as it
// was, the left or right side included.
TEST_F(DevmodeFieldRulesTest, DuplexRoundTripsOverEveryStyle) {
    struct Style {
        const char* name;
        const std::vector<FieldCapsDouble::Option>& options;
    };
    // Five edge options and four open ones, each over two orientations and three layouts, make 54
    // round trips.
    const Style styles[] = {{"edge", kEdgeDuplex}, {"open", kOpenDuplex}};
    for (const Style& style : styles) {
        caps.items[L"duplex"] = pickone(style.options);
        for (const auto& option : style.options) {
            for (const char* orientation : {"portrait", "landscape"}) {
                for (const char* layout : {"1pagepersheet", "2pagespersheet", "6pagespersheet"}) {
                    // Copying character by character from wide to narrow text is enough because
                    // the option names are plain ASCII.
                    const std::string duplex(option.name.begin(), option.name.end());
                    const std::string stream = R"({"duplex":")" + duplex + R"(","orientation":")" +
                                               orientation + R"(","layout":")" + layout + R"("})";
                    DrvDevmode_S record = recordWith(stream);
                    rules.featuresToPublic(record);
                    // Forgets earlier sets, so the option checked below can only come from the way
                    // back.
                    caps.sets.clear();
                    // The record still carries its streams here. dmDuplex has only three values
                    // for up to five options, so the field alone could not bring back the side.
                    rules.publicToFeatures(record);
                    EXPECT_EQ(caps.lastSet(L"duplex"), option.name)
                        << style.name << " " << stream << " dmDuplex " << record.dmPublic.dmDuplex;
                }
            }
        }
    }
}

TEST_F(DevmodeFieldRulesTest, OpenDuplexOnTwoUpPortraitIsHorizontal) {
    caps.items[L"duplex"] = pickone(kOpenDuplex);
    DrvDevmode_S record = recordWith(
        R"({"duplex":"opentoright","orientation":"portrait","layout":"2pagespersheet"})");
    rules.featuresToPublic(record);
    // DMDUP_HORIZONTAL is 3. The field alone would fit "opentoleft" just as well, so the check
    // below also pins the side.
    EXPECT_EQ(record.dmPublic.dmDuplex, DMDUP_HORIZONTAL);
    rules.publicToFeatures(record);
    EXPECT_EQ(caps.lastSet(L"duplex"), L"opentoright");
}

TEST_F(DevmodeFieldRulesTest, AModelWithoutADuplexStyleNeverGetsDuplexFromTheField) {
    // The names "off" and "on" belong to neither the edge nor the open style, so there is no
    // option a vertical dmDuplex could safely choose, although the data value "2" would match.
    caps.items[L"duplex"] = pickone({{L"off", {L"1"}}, {L"on", {L"2"}}});
    DrvDevmode_S record = recordWith(R"({"duplex":"on","layout":"1pagepersheet"})");
    record.dmPublic.dmDuplex = DMDUP_VERTICAL;
    rules.publicToFeatures(record);
    EXPECT_EQ(caps.lastSet(L"duplex"), L"<unset>");
}

TEST_F(DevmodeFieldRulesTest, PublicFieldsSetOnlyTheFeaturesTheyName) {
    DrvDevmode_S record = recordWith("{}");
    DEVMODEW& f = record.dmPublic;
    // None of the next four values can be mapped: 0 is no orientation and no colour mode, 77 is no
    // option's data value and 1000 copies exceed the 999 of the range. Only the scale of 80 sets a
    // feature, and one bad field must not stop the others.
    f.dmOrientation = 0;
    f.dmColor = 0;
    f.dmPaperSize = 77;
    f.dmCopies = 1000;
    f.dmScale = 80;
    rules.publicToFeatures(record);
    EXPECT_EQ(caps.lastSet(L"orientation"), L"<unset>");
    EXPECT_EQ(caps.lastSet(L"colorbw"), L"<unset>");
    EXPECT_EQ(caps.lastSet(L"documentsize"), L"<unset>");
    EXPECT_EQ(caps.lastSet(L"copies"), L"<unset>") << "above the range";
    EXPECT_EQ(caps.lastSet(L"applicationzoomvalue"), L"80");

    f.dmOrientation = DMORIENT_LANDSCAPE;
    f.dmColor = DMCOLOR_MONOCHROME;
    // DMPAPER_USER selects the custom option by its data value "256", and the size then has to be
    // written as two further items.
    f.dmPaperSize = DMPAPER_USER;
    f.dmPaperWidth = 1234;
    f.dmPaperLength = 2345;
    f.dmCopies = 3;
    f.dmDefaultSource = 257;
    f.dmPrintQuality = 1200;
    f.dmYResolution = 1200;
    // The sets of the first run are still recorded, but the features checked below were unset
    // then, so their values must come from this run.
    rules.publicToFeatures(record);
    EXPECT_EQ(caps.lastSet(L"orientation"), L"landscape");
    EXPECT_EQ(caps.lastSet(L"colorbw"), L"blackandwhite");
    EXPECT_EQ(caps.lastSet(L"documentsize"), L"custompapersize");
    EXPECT_EQ(caps.lastSet(L"custompapersize_width_mm"), L"1234");
    EXPECT_EQ(caps.lastSet(L"custompapersize_length_mm"), L"2345");
    // 3 copies lie inside the range, while the 1000 of the first run did not.
    EXPECT_EQ(caps.lastSet(L"copies"), L"3");
    // The tray is found by its data value "257", and the resolution below by both its values being
    // 1200.
    EXPECT_EQ(caps.lastSet(L"standardpages_inputtray"), L"tray1");
    EXPECT_EQ(caps.lastSet(L"resolution"), L"1200x1200dpi");
}

// Gives the device double a stored default with plain A4 portrait values, against which loaded
// builds a record that differs. After a merge each value therefore shows which side it came from.
class MergeTest : public DevmodeFieldRulesTest {
  protected:
    void SetUp() override {
        DevmodeFieldRulesTest::SetUp();
        // Tests for a missing default switch this off again and may offer the factory default
        // instead.
        device.hasStored = true;
        device.stored = recordWith("{}");
        DEVMODEW& d = device.stored.dmPublic;
        d.dmOrientation = 1;
        d.dmPaperSize = 9;
        d.dmPaperLength = 2970;
        d.dmPaperWidth = 2100;
        d.dmScale = 100;
        d.dmCopies = 1;
        d.dmDuplex = 1;
        d.dmCollate = 1;
        d.dmReserved1 = 0;
    }
    // A loaded record whose every public field differs from the stored default.
    DrvDevmode_S loaded(DWORD fields, const char* stream = "{}") {
        DrvDevmode_S record = recordWith(stream);
        DEVMODEW& f = record.dmPublic;
        // Only the mask varies between tests. The values below are written whether or not it
        // declares them, so a merge that ignored the mask would be caught.
        f.dmFields = fields;
        f.dmOrientation = 2;
        f.dmPaperSize = DMPAPER_USER;
        f.dmPaperLength = 1500;
        f.dmPaperWidth = 1000;
        f.dmScale = 50;
        f.dmCopies = 4;
        f.dmDuplex = 2;
        f.dmCollate = 0;
        f.dmReserved1 = 11;
        f.dmReserved2 = 12;
        return record;
    }
};

TEST_F(MergeTest, AnEmptyMaskTakesOnlyTheReservedWords) {
    DrvDevmode_S record = loaded(0);
    rules.mergePublicFromDefault(record);
    // Starts from the whole default and replaces only the two reserved words. The byte comparison
    // then covers fields no test names.
    DEVMODEW expected = device.stored.dmPublic;
    expected.dmReserved1 = 11;
    expected.dmReserved2 = 12;
    EXPECT_EQ(std::memcmp(&record.dmPublic, &expected, sizeof expected), 0);
}

TEST_F(MergeTest, AUserPaperSizeBringsItsLengthAndWidth) {
    // The mask declares neither length nor width. They still come from the record because a custom
    // paper has no meaning without its size.
    DrvDevmode_S record = loaded(DM_PAPERSIZE | DM_COPIES);
    rules.mergePublicFromDefault(record);
    EXPECT_EQ(record.dmPublic.dmPaperSize, DMPAPER_USER);
    EXPECT_EQ(record.dmPublic.dmPaperLength, 1500);
    EXPECT_EQ(record.dmPublic.dmPaperWidth, 1000);
    EXPECT_EQ(record.dmPublic.dmCopies, 4);
    // Orientation and duplex are 2 in the record but not declared, so the default's 1 wins for
    // both.
    EXPECT_EQ(record.dmPublic.dmOrientation, 1);
    EXPECT_EQ(record.dmPublic.dmDuplex, 1);
}

TEST_F(MergeTest, TheScaleIsKeptOnlyWhenTheRecordZooms) {
    // Both records declare DM_SCALE with 50. The "applicationzoom" value in the streams decides:
    // "on" keeps 50, "off" gives the default's 100.
    DrvDevmode_S zooming = loaded(DM_SCALE, R"({"applicationzoom":"on"})");
    rules.mergePublicFromDefault(zooming);
    EXPECT_EQ(zooming.dmPublic.dmScale, 50);
    DrvDevmode_S still = loaded(DM_SCALE, R"({"applicationzoom":"off"})");
    rules.mergePublicFromDefault(still);
    EXPECT_EQ(still.dmPublic.dmScale, 100);
}

// An application's bare DEVMODEW laid over the default keeps its sizes; its zoom is still read
// from the default's streams and the fields after the scale are still taken.
TEST_F(MergeTest, ABarePublicPartIsMergedWhole) {
    DrvDevmode_S record =
        loaded(DM_SCALE | DM_COPIES | DM_DUPLEX | DM_COLLATE, R"({"applicationzoom":"on"})");
    // These sizes announce a record of 220 bytes with no private part, as an application that
    // knows only the public structure would send.
    record.dmPublic.dmSize = sizeof(DEVMODEW);
    record.dmPublic.dmDriverExtra = 0;
    rules.mergePublicFromDefault(record);
    EXPECT_EQ(record.dmPublic.dmScale, 50);
    EXPECT_EQ(record.dmPublic.dmCopies, 4);
    EXPECT_EQ(record.dmPublic.dmDuplex, 2);
    EXPECT_EQ(record.dmPublic.dmCollate, 0);
}

// With neither a stored nor a factory default there is nothing to merge from, so even the
// undeclared fields stay as loaded.
TEST_F(MergeTest, WithoutAStoredDefaultNothingChanges) {
    device.hasStored = false;
    DrvDevmode_S record = loaded(0);
    const DrvDevmode_S before = record;
    rules.mergePublicFromDefault(record);
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
}

TEST_F(MergeTest, WithoutAStoredDefaultTheFactoryDefaultIsMergedOver) {
    device.hasStored = false;
    device.hasFactory = true;
    device.factory = device.stored;
    // Paper 8 sets the factory default apart from the stored one, which has 9, so the result shows
    // which of the two was used.
    device.factory.dmPublic.dmPaperSize = 8;
    DrvDevmode_S record = loaded(DM_COPIES);
    rules.mergePublicFromDefault(record);
    EXPECT_EQ(record.dmPublic.dmPaperSize, 8);
    EXPECT_EQ(record.dmPublic.dmCopies, 4);
    EXPECT_EQ(record.dmPublic.dmOrientation, 1);
}

// Over the factory default only the fields a caller declares set features: the factory
// default's own must not override the model's defaults.
TEST_F(MergeTest, OnlyTheDeclaredFieldsSetFeaturesOverTheFactoryDefault) {
    device.hasStored = false;
    device.hasFactory = true;
    device.factory = device.stored;
    DrvDevmode_S record = loaded(DM_ORIENTATION | DM_COPIES);
    // The record does hold an A4 paper that the model offers, but its mask does not declare it.
    // Mapping it anyway would set "documentsize".
    record.dmPublic.dmPaperSize = 9;
    rules.applyDeclaredPublicFields(record);
    EXPECT_EQ(caps.lastSet(L"orientation"), L"landscape");
    EXPECT_EQ(caps.lastSet(L"copies"), L"4");
    // The record holds a scale of 50 as well, so this loop fails if undeclared fields get through.
    for (const wchar_t* undeclared :
         {L"documentsize", L"applicationzoomvalue", L"colorbw", L"standardpages_inputtray"})
        EXPECT_EQ(caps.lastSet(undeclared), L"<unset>") << testing::PrintToString(undeclared);
}

// A call's merge, normalisation and outgoing dmFields share one build of the factory default;
// the next call builds it again and sees a default that changed in between. Outside a call
// every step asks the device database.
TEST_F(MergeTest, OneCallBuildsTheFactoryDefaultOnceAndTheNextCallAgain) {
    device.hasStored = false;
    device.hasFactory = true;
    device.factory = device.stored;
    // Paper and mask are given values that change before the second call, so an answer kept too
    // long would show.
    device.factory.dmPublic.dmPaperSize = 8;
    device.factory.dmPublic.dmFields = DM_ORIENTATION | DM_PAPERSIZE;
    // Three bits that the outgoing fields carry on top of the ones the default declares.
    const DWORD colour = 0x3800000;
    {
        // The block is the call: what the scope keeps is dropped at the closing brace. The local
        // name hides the fixture's own call, which is the driver context.
        DevmodeFieldRules::CallScope call(rules);
        DrvDevmode_S record = loaded(DM_COPIES);
        rules.mergePublicFromDefault(record);
        EXPECT_EQ(record.dmPublic.dmPaperSize, 8);
        {
            // Ending a nested scope must not drop what the outer one keeps. If it did,
            // outgoingFields below would build the default a second time.
            DevmodeFieldRules::CallScope nested(rules);
            EXPECT_TRUE(rules.normalizePublic(record, L"Office 4536"));
        }
        EXPECT_EQ(record.dmPublic.dmFields, DM_ORIENTATION | DM_PAPERSIZE | colour);
        EXPECT_EQ(rules.outgoingFields(&caps), DM_ORIENTATION | DM_PAPERSIZE | colour);
    }
    // The merge, the normalisation and the outgoing fields needed the default, yet it was built
    // once.
    EXPECT_EQ(device.factoryBuilds, 1);
    device.factory.dmPublic.dmPaperSize = 9;
    device.factory.dmPublic.dmFields = DM_ORIENTATION;
    {
        DevmodeFieldRules::CallScope call(rules);
        DrvDevmode_S record = loaded(DM_COPIES);
        rules.mergePublicFromDefault(record);
        // A default kept from the first call would still say 8.
        EXPECT_EQ(record.dmPublic.dmPaperSize, 9);
        EXPECT_EQ(rules.outgoingFields(&caps), DM_ORIENTATION | colour);
    }
    EXPECT_EQ(device.factoryBuilds, 2);
    DrvDevmode_S record = loaded(DM_COPIES);
    rules.mergePublicFromDefault(record);
    rules.outgoingFields(&caps);
    // Outside a scope nothing is kept: the merge and the outgoing fields build it once each, which
    // takes the count from 2 to 4.
    EXPECT_EQ(device.factoryBuilds, 4);
}

TEST_F(MergeTest, OneCallReadsThePrintersStoredDefaultOnceAndTheNextCallAgain) {
    device.stored.dmPublic.dmPaperSize = 8;
    device.stored.dmPublic.dmFields = DM_ORIENTATION | DM_PAPERSIZE;
    {
        DevmodeFieldRules::CallScope call(rules);
        DrvDevmode_S record = loaded(DM_COPIES);
        rules.mergePublicFromDefault(record);
        EXPECT_EQ(record.dmPublic.dmPaperSize, 8);
        {
            // The nested merge must be served from the outer call's reading, and the normalisation
            // after it as well.
            DevmodeFieldRules::CallScope nested(rules);
            DrvDevmode_S again = loaded(DM_COPIES);
            rules.mergePublicFromDefault(again);
            EXPECT_EQ(again.dmPublic.dmPaperSize, 8);
        }
        EXPECT_TRUE(rules.normalizePublic(record, L"Office 4536"));
    }
    // Two merges and one normalisation share a single read of the printer's default.
    EXPECT_EQ(device.storedReads, 1);
    device.stored.dmPublic.dmPaperSize = 9;
    {
        DevmodeFieldRules::CallScope call(rules);
        DrvDevmode_S record = loaded(DM_COPIES);
        rules.mergePublicFromDefault(record);
        // The changed paper must be seen, so the second call has to read the default again.
        EXPECT_EQ(record.dmPublic.dmPaperSize, 9);
    }
    EXPECT_EQ(device.storedReads, 2);
    DrvDevmode_S record = loaded(DM_COPIES);
    rules.mergePublicFromDefault(record);
    rules.mergePublicFromDefault(record);
    // Two merges outside a scope read it twice, which takes the count from 2 to 4.
    EXPECT_EQ(device.storedReads, 4);
}

// A call whose factory default cannot be built answers so at every step, from one attempt.
TEST_F(MergeTest, OneCallAsksForAMissingFactoryDefaultOnce) {
    device.hasStored = false;
    // Neither default is available here. The scope has to remember the failure itself, not only a
    // record that was found.
    DevmodeFieldRules::CallScope call(rules);
    DrvDevmode_S record = loaded(DM_COPIES);
    const DrvDevmode_S before = record;
    rules.mergePublicFromDefault(record);
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
    EXPECT_FALSE(rules.getFactoryDevmode(record));
    // Without a default and without a capability database the answer falls back to the base set of
    // fields.
    EXPECT_EQ(rules.outgoingFields(nullptr), CapsDBUtil::kBaseDevmodeFields);
    // Three steps asked for the default, but it was tried only once.
    EXPECT_EQ(device.factoryBuilds, 1);
}

// A view is handed out again only for a record of the same sizes and stream bytes, to the
// last byte of area 1; one handed out earlier still reads what it was made of.
TEST_F(DevmodeFieldRulesTest, AStreamViewIsHandedOutAgainOnlyForTheSameStreams) {
    DrvDevmode_S record = recordWith(R"({"copies":"2"})");
    const auto first = rules.streamView(record);
    ASSERT_NE(first, nullptr);
    record.dmPublic.dmCopies = 7;
    EXPECT_EQ(rules.streamView(record), first) << "public fields are not part of the view";
    // The very last byte of area 1 is enough to make a new view, so a comparison that stops at the
    // end of the used data would fail here.
    record.stream1[kDrvDevmodeStream1Size - 1] = 1;
    const auto changed = rules.streamView(record);
    ASSERT_NE(changed, nullptr);
    EXPECT_NE(changed, first);
    // The record is a temporary that is gone after this statement, so the view must hold its own
    // copy of what it reads.
    const auto other = rules.streamView(recordWith(R"({"copies":"3"})"));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->getValue(L"copies"), L"3");
    // Two other views have been made since, and the first still answers its old value.
    EXPECT_EQ(first->getValue(L"copies"), L"2");
    DrvDevmode_S bare = recordWith(R"({"copies":"3"})");
    bare.dmPublic.dmDriverExtra = 0;
    EXPECT_EQ(rules.streamView(bare), nullptr) << "a record shorter than the driver's";
    DrvDevmode_S broken = recordWith(R"({"copies":"3"})");
    // The flag declares area 1 as used, and the 0xFF bytes at its start cannot be opened, so the
    // whole view is refused although area 0 is intact.
    broken.stream1Flag = 1;
    std::memset(broken.stream1, 0xFF, 16);
    EXPECT_EQ(rules.streamView(broken), nullptr) << "an area that does not open";
}

// The form name follows the paper wherever the paper is written; a paper without a system
// form goes out without one and without declaring one.
TEST_F(MergeTest, NormalisationKeepsTheFormNameInStepWithThePaper) {
    const struct {
        SHORT paper;
        const char16_t* form;
        bool declared;
    } cases[] = {{1, u"Letter", true}, {9, u"A4", true}, {8, u"A3", true}, {256, u"", false}};
    // The outgoing fields start from the factory default's, which declares a form name.
    device.hasFactory = true;
    device.factory = device.stored;
    device.factory.dmPublic.dmFields = DM_PAPERSIZE | DM_FORMNAME;
    // Six bytes are "A4" and its terminator, at two bytes a character.
    std::memcpy(device.factory.dmPublic.dmFormName, u"A4", 6);
    for (const auto& c : cases) {
        DrvDevmode_S record = loaded(0);
        record.dmPublic.dmPaperSize = c.paper;
        // Each record starts with the form name "A4", so for Letter and A3 it must be replaced,
        // and for the custom paper emptied.
        std::memcpy(record.dmPublic.dmFormName, u"A4", 6);
        ASSERT_TRUE(rules.normalizePublic(record, L"Office 4536"));
        EXPECT_EQ(record.dmPublic.dmPaperSize, c.paper);
        EXPECT_EQ(std::u16string(record.dmPublic.dmFormName), c.form) << c.paper;
        // Compared as yes or no, since the factory default declares DM_FORMNAME and the bit has to
        // be taken out for paper 256.
        EXPECT_EQ((record.dmPublic.dmFields & DM_FORMNAME) != 0, c.declared) << c.paper;
    }
}

TEST_F(MergeTest, NormalisationReplacesWhatTheDatabaseDoesNotAllow) {
    struct Case {
        SHORT collate, defaultCollate, expected;
    };
    // 5 is not allowed, so the default's 1 is used; where the default is itself not allowed, as 7
    // is, the result is 0. The fourth row shows that 0 is a valid choice and not a gap to be
    // filled with the default's 1.
    const Case cases[] = {{5, 1, 1}, {5, 7, 0}, {1, 0, 1}, {0, 1, 0}, {-1, 0, 0}};
    for (const Case& c : cases) {
        device.stored.dmPublic.dmCollate = c.defaultCollate;
        DrvDevmode_S record = loaded(0);
        record.dmPublic.dmCollate = c.collate;
        ASSERT_TRUE(rules.normalizePublic(record, L"Office 4536"));
        EXPECT_EQ(record.dmPublic.dmCollate, c.expected)
            << c.collate << " over a default of " << c.defaultCollate;
    }
}

TEST_F(MergeTest, NormalisationFieldByField) {
    DrvDevmode_S record = loaded(0);
    DEVMODEW& f = record.dmPublic;
    f.dmCopies = 1000;
    f.dmPaperSize = 9;
    // A size that does not belong to A4. For a named paper it is replaced from the paper tables,
    // not kept and not taken as a custom size.
    f.dmPaperLength = 1;
    f.dmPaperWidth = 1;
    f.dmDisplayFrequency = 60;
    std::memcpy(f.dmFormName, u"Form", 10);
    // The name is too long for the field on purpose: 31 characters and a terminator fill its 32
    // places, so it is cut after "thir".
    ASSERT_TRUE(rules.normalizePublic(record, L"A printer name longer than thirty-one characters"));
    EXPECT_EQ(f.dmCopies, 1) << "above the range: the default's";
    EXPECT_EQ(f.dmPaperSize, 9);
    EXPECT_EQ(f.dmPaperWidth, 2100) << "the paper database's A4";
    EXPECT_EQ(f.dmPaperLength, 2970);
    EXPECT_EQ(f.dmDisplayFrequency, 0u);
    EXPECT_EQ(std::u16string(f.dmFormName), u"A4") << "the form name follows the paper";
    EXPECT_EQ(f.dmReserved1, 11u);
    EXPECT_EQ(std::u16string(f.dmDeviceName), u"A printer name longer than thir");
    EXPECT_EQ(f.dmSize, kDrvDevmodePublicSize);
    EXPECT_EQ(f.dmDriverExtra, kDrvDevmodePrivateSize);

    // The first run filled in the printer's name. A name that is already there must survive the
    // second run, even though it is not the printer's.
    std::memcpy(f.dmDeviceName, u"Mine", 10);
    ASSERT_TRUE(rules.normalizePublic(record, L"Office 4536"));
    EXPECT_EQ(std::u16string(f.dmDeviceName), u"Mine");
}

TEST_F(MergeTest, NormalisationNeedsItsThreeDatabases) {
    // One database taken away is enough. The refusal has to come before the first change, which
    // the byte comparison checks.
    metadata.paperDB = nullptr;
    DrvDevmode_S record = loaded(0);
    const DrvDevmode_S before = record;
    EXPECT_FALSE(rules.normalizePublic(record, L"Office 4536"));
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
}

// Without any default the record still says it is 4840 bytes of this driver.
TEST_F(MergeTest, NormalisationWithoutAnyDefaultKeepsTheDriversSizes) {
    device.hasStored = false;
    DrvDevmode_S record = loaded(0);
    // A value the all-zero default does not have, so the result shows that the default was applied
    // at all.
    record.dmPublic.dmTTOption = 3;
    ASSERT_TRUE(rules.normalizePublic(record, L"Office 4536"));
    EXPECT_EQ(record.dmPublic.dmSize, kDrvDevmodePublicSize);
    EXPECT_EQ(record.dmPublic.dmDriverExtra, kDrvDevmodePrivateSize);
    // The landscape value is valid by itself and stays, although the default holds 0.
    EXPECT_EQ(record.dmPublic.dmOrientation, 2);
    EXPECT_EQ(record.dmPublic.dmTTOption, 0) << "the all-zero default's";
}

TEST_F(DevmodeFieldRulesTest, FieldValuesAreCheckedAgainstOptionsAndRanges) {
    // " 1x" counts as 1: leading space and trailing letters are passed over. The index picks which
    // data value of an option is compared, so -4 matches only at index 1, in the option that has a
    // second value.
    caps.items[L"dmNup"] = pickone({{L"one", {L" 1x"}}, {L"two", {L"2", L"-4"}}});
    // Has a data value that would match but a kind other than "pickone", and is refused for that.
    caps.items[L"noreset"] = Definition{L"pickonenoreset", {{L"a", {L"1"}}}};
    struct Case {
        const wchar_t* feature;
        int32_t value;
        int index;
        bool valid;
    };
    // Both ends of the copies range pass and the numbers just outside fail. An item the database
    // does not know is never valid, not even for 0.
    const Case cases[] = {
        {L"dmNup", 1, 0, true},    {L"dmNup", 2, 0, true},      {L"dmNup", -4, 1, true},
        {L"dmNup", 3, 0, false},   {L"copies", 1, 0, true},     {L"copies", 999, 0, true},
        {L"copies", 0, 0, false},  {L"copies", 1000, 0, false}, {L"noreset", 1, 0, false},
        {L"missing", 0, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rules.isValidFieldValue(c.feature, c.value, c.index), c.valid)
            << std::string(c.feature, c.feature + std::wcslen(c.feature)) << " " << c.value;
    }
}

// Opens the block as the driver would, so a damaged block shows as "<no stream>" and cannot pass
// for an empty value.
std::wstring feedDirection(std::vector<BYTE>& block) {
    std::unique_ptr<StreamAccess> view(StreamAccess::create(block));
    return view ? view->getValue(L"custompapersize_feeddirection") : L"<no stream>";
}

// Packs the JSON text into the same compressed form that feedDirection opens again.
std::vector<BYTE> blockOf(const std::string& text) {
    std::vector<BYTE> block;
    compressBlock(text.data(), static_cast<DWORD>(text.size()), &block);
    return block;
}

TEST_F(DevmodeFieldRulesTest, ACustomPaperWiderThanLongFeedsLongEdgeFirst) {
    struct Case {
        const char* stream;
        const wchar_t* direction;
    };
    // 2970 by 2100 is wider than long and gives "lef". Equal sides give "sef", so the comparison
    // is strict. For a named paper a left-over "lef" is put back to "sef".
    const Case cases[] = {
        {R"({"documentsize":"custompapersize","custompapersize_width_mm":"2970",)"
         R"("custompapersize_length_mm":"2100"})",
         L"lef"},
        {R"({"documentsize":"custompapersize","custompapersize_width_mm":"2100",)"
         R"("custompapersize_length_mm":"2100"})",
         L"sef"},
        {R"({"documentsize":"a4","custompapersize_feeddirection":"lef"})", L"sef"},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> block = blockOf(c.stream);
        // The block is rewritten in place, so each row needs one of its own.
        fixCustomPaperFeedDirection(block, paper.get());
        EXPECT_EQ(feedDirection(block), c.direction) << c.stream;
    }
    const std::vector<BYTE> bad =
        blockOf(R"({"documentsize":"custompapersize","custompapersize_width_mm":"wide"})");
    std::vector<BYTE> block = bad;
    fixCustomPaperFeedDirection(block, paper.get());
    // A width that is not a number leaves the block as it was, byte for byte, instead of guessing
    // a direction.
    EXPECT_EQ(block, bad);
}

TEST_F(DevmodeFieldRulesTest, TheViewReadsAreaOneBehindAreaZeroAndRefusesADamagedOne) {
    DrvDevmode_S record = recordWith(R"({"copies":"2"})");
    // "copies" is in both areas with different values, and "watermark" only in this one, so the
    // two answers below show the order of the search.
    const std::vector<BYTE> plugin = blockOf(R"({"watermark":"draft","copies":"9"})");
    std::memcpy(record.stream1, plugin.data(), plugin.size());
    record.stream1Flag = 1;
    std::unique_ptr<DevmodeAccess> access(DevmodeAccess::create(&record));
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->getValue(L"copies"), L"2");
    EXPECT_EQ(access->getValue(L"watermark"), L"draft");
    EXPECT_EQ(access->getValue(L""), L"");

    // Flipping one byte near the start is enough to make the area unreadable while its flag still
    // says it is used.
    record.stream1[6] ^= 0xFF;
    EXPECT_EQ(DevmodeAccess::create(&record), nullptr);
    std::memset(record.stream1, 0, sizeof record.stream1);
    // The flag is still 1 here, so the zero bytes themselves must be recognised as no area. The
    // unique_ptr takes the view, since this create succeeds and its result must be freed.
    EXPECT_NE(std::unique_ptr<DevmodeAccess>(DevmodeAccess::create(&record)), nullptr)
        << "an all-zero area 1 is no area";
    // Without a private part the record has no areas to read, whatever bytes follow in memory.
    record.dmPublic.dmDriverExtra = 0;
    EXPECT_EQ(DevmodeAccess::create(&record), nullptr);
}

}  // namespace
}  // namespace fieldrules_test
