// The feature events and the text watermark and header and footer groups, through the event
// table.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "hook/plugin/pdl/qivs/interface/EntryStore.h"
#include "hook/plugin/pdl/qivs/interface/FontList.h"
#include "hook/plugin/pdl/qivs/interface/WatermarkStore.h"
#include "hook/plugin/pdl/qivs/interface/tests/FeatureFixture.h"
#include "platform/testing/Machine.h"

namespace {

using featuretest::FeatureFixture;

// Runs the text watermark and header and footer features the way a host does. The store's entries
// and the host settings are prepared first, start() builds the features from them, and after that
// values are offered, described and resolved one feature at a time. A resolution applies the
// constraints and may copy from the store's selected entry or read host settings. Its result is 1
// when the feature is held by a constraint and 0 when it is free, whether or not the value
// changed. Features see each other's current values, so the order of the calls matters.
const std::string kEntryA =
    R"("name":"a","text":"A","font":"Arial","fontstyle":"bold","color":"red",)"
    R"("position":"topleft","angle":"45","repeat":"off","type":"users")";
// Differs from the first entry in text, font, style, colour, position and angle, so a value copied
// from the wrong entry shows.
const std::string kEntryB =
    R"("name":"b","text":"B","font":"Courier New","fontstyle":"italic","color":"blue",)"
    R"("position":"center","angle":"30","repeat":"off","type":"users")";

class TextWatermarkFeaturesTest : public FeatureFixture {
  protected:
    // The base is set up first, and the list is written before any start(), because the build
    // takes its choices and values from it.
    void SetUp() override {
        FeatureFixture::SetUp();
        watermarks({kEntryA, kEntryB});
        // Settings that leave the watermark switch alone, so that a test can change one and see
        // that one's effect.
        host.settings = {{L"jobtype", L"normal"},
                         {L"pdcc_print", L"off"},
                         {L"poster", L"off"},
                         {L"phf_dateandtime_print", L"on"}};
    }
};

TEST_F(TextWatermarkFeaturesTest, TheFeaturesComeInTheGroupsOrder) {
    start();
    auto* info = static_cast<HookInfo_S*>(event<HookEvent102>(102)(hook_.get()));
    ASSERT_NE(info, nullptr);
    std::vector<std::wstring> names;
    std::vector<int32_t> orders;
    // Names are copied into strings here because the records are given back through event 107
    // before the checks.
    for (HookInfo_S* i = info; i; i = i->next) {
        names.push_back(i->name);
        orders.push_back(i->priority);
    }
    event<HookEvent107>(107)(hook_.get(), info);
    // The groups in the hook's order, each feature once: text watermark, image watermark,
    // overlay, copy prevention, copy guard, colour profile, header and footer.
    std::vector<std::pair<std::wstring, size_t>> groups;
    for (const std::wstring& name : names) {
        // Cuts the name at its first underscore, except that for "pdcc_" names the search starts
        // behind that prefix. So "pwmk_text" gives "pwmk", while "pdcc_copyguard_font" gives
        // "pdcc_copyguard".
        const std::wstring group =
            name.substr(0, name.find(L'_', name.rfind(L"pdcc_", 0) == 0 ? 5 : 0));
        // Compares with the last group only. A group interrupted by another would be listed twice,
        // and the comparison below would fail.
        if (groups.empty() || groups.back().first != group)
            groups.push_back({group, 0});
        ++groups.back().second;
    }
    EXPECT_EQ(groups,
              (std::vector<std::pair<std::wstring, size_t>>{{L"pwmk", 19},
                                                            {L"piw", 11},
                                                            {L"pow", 7},
                                                            {L"pdcc_preventioncopypattern", 5},
                                                            {L"pdcc_copyguard", 3},
                                                            {L"pcp", 14},
                                                            {L"phf", 4}}));
    // The priorities go 1410, 1400, 1410, so the list keeps the group's own order and is not
    // sorted by priority.
    EXPECT_EQ(std::vector<int32_t>(orders.begin(), orders.begin() + 4),
              (std::vector<int32_t>{1410, 1400, 1410, 1420}));
    // Index 18 is the last of the 19 text watermark features.
    EXPECT_EQ(names[18], L"pwmk_renderfontstyle");
    EXPECT_EQ(std::vector<std::wstring>(names.end() - 4, names.end()),
              (std::vector<std::wstring>{L"phf_font", L"phf_dateandtime_format",
                                         L"phf_pagenumber_format", L"phf_renderfont"}));
    // The build takes the selected entry.
    EXPECT_EQ(value(L"pwmk_namelist"), L"a");
    EXPECT_EQ(value(L"pwmk_text"), L"A");
    EXPECT_EQ(value(L"pwmk_print"), L"off");
    // The choices keep the order of the user list.
    EXPECT_EQ(definition(L"pwmk_namelist")->choices, (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_EQ(definition(L"pwmk_angle")->minimum, L"-180");
    EXPECT_EQ(definition(L"pwmk_namestring")->maximumLength, L"31");
}

TEST_F(TextWatermarkFeaturesTest, HostSettingsAreReadAndGivenBack) {
    start();
    offer(L"pwmk_print", L"on");
    EXPECT_EQ(resolve(L"pwmk_print"), 0);
    // Shows that the free result above came from actually asking the host.
    EXPECT_NE(std::find(host.asked.begin(), host.asked.end(), L"jobtype"), host.asked.end());
    EXPECT_EQ(featuretest::HostDouble::outstanding, 0);  // every text went back
    EXPECT_EQ(value(L"pwmk_print"), L"on");

    // Without callbacks nothing is found: the host comparisons are false.
    host.settings[L"poster"] = L"on";
    // The second argument leaves out the host callbacks. The poster setting, which would otherwise
    // force the switch off, is then never seen.
    start(1, false);
    offer(L"pwmk_print", L"on");
    EXPECT_EQ(resolve(L"pwmk_print"), 0);
    EXPECT_EQ(value(L"pwmk_print"), L"on");
}

TEST_F(TextWatermarkFeaturesTest, OfferDescribeAndResolve) {
    start();
    // An offer is accepted for any known feature and the text is stored unchecked, so "magenta"
    // can be read back below. The description then answers "black" in its place. An unknown name
    // gets 0 from the offer and "<null>" from the description.
    EXPECT_EQ(offer(L"pwmk_color", L"magenta"), 1);
    EXPECT_EQ(offer(L"pwmk_nothing", L"x"), 0);
    EXPECT_EQ(resolve(L"pwmk_editbtn"), 1);  // pwmk_print is "off"
    std::wstring seen;
    ASSERT_TRUE(hook_->getFeatureSet()->values().lookup(L"pwmk_color", seen));
    EXPECT_EQ(seen, L"magenta");
    EXPECT_EQ(describe(L"pwmk_color"), L"black");
    EXPECT_EQ(describe(L"pwmk_nothing"), L"<null>");
    EXPECT_EQ(resolve(L"pwmk_nothing"), 0);

    // The second resolution sees what the first changed.
    offer(L"pwmk_print", L"on");
    // With copy prevention on, resolving the switch turns it off, and the edit button resolved
    // next is held because of that.
    host.settings[L"pdcc_print"] = L"on";
    EXPECT_EQ(resolve(L"pwmk_print"), 1);
    EXPECT_EQ(resolve(L"pwmk_editbtn"), 1);
    host.settings[L"pdcc_print"] = L"off";
    // The forced "off" stays stored after the setting is gone, so the switch has to be offered
    // again before the edit button comes free.
    offer(L"pwmk_print", L"on");
    EXPECT_EQ(resolve(L"pwmk_editbtn"), 0);
}

// Each row changes one setting against the fixture's defaults. A null value removes the setting,
// and a host without it must not force anything.
TEST_F(TextWatermarkFeaturesTest, ThePrintSwitchIsForcedOff) {
    const struct {
        const wchar_t* setting;
        const wchar_t* value;
        const wchar_t* print;
    } cases[] = {
        {L"jobtype", L"saveoverlaydata", L"off"},
        {L"pdcc_print", L"on", L"off"},
        {L"poster", L"on", L"off"},
        {L"poster", nullptr, L"on"},  // a host that knows no poster setting
    };
    for (const auto& c : cases) {
        // The copy is put back at the end of the row, so that one row's setting cannot force the
        // switch in the next.
        auto settings = host.settings;
        if (c.value)
            host.settings[c.setting] = c.value;
        else
            host.settings.erase(c.setting);
        start();
        offer(L"pwmk_print", L"on");
        resolve(L"pwmk_print");
        EXPECT_EQ(value(L"pwmk_print"), c.print) << c.setting;
        host.settings = settings;
    }
}

TEST_F(TextWatermarkFeaturesTest, RepeatCentresThePositionAndAPositionStraightensTheAngle) {
    start();
    offer(L"pwmk_repeat", L"on");
    // Repeat holds the position at the centre, whatever the entry says.
    EXPECT_EQ(resolve(L"pwmk_position"), 1);
    EXPECT_EQ(value(L"pwmk_position"), L"center");
    offer(L"pwmk_repeat", L"off");
    // Describing applies no constraint, so the centred value is still there after repeat is
    // switched off.
    EXPECT_EQ(describe(L"pwmk_position"), L"center");
    // The next constraint step takes the entry's position again.
    EXPECT_EQ(resolve(L"pwmk_position"), 0);
    EXPECT_EQ(value(L"pwmk_position"), L"topleft");

    // The entry sits at the top left, and away from the centre the angle is held at 0. Entry b is
    // centred and keeps its 30 in the next test.
    EXPECT_EQ(resolve(L"pwmk_angle"), 1);
    EXPECT_EQ(value(L"pwmk_angle"), L"0");  // the entry holds 45
}

TEST_F(TextWatermarkFeaturesTest, ANameThatIsNoEntry) {
    start();
    offer(L"pwmk_print", L"on");
    // A name that no entry carries switches printing off, even though "on" was offered.
    offer(L"pwmk_namestring", L"nosuch");
    resolve(L"pwmk_print");
    EXPECT_EQ(value(L"pwmk_print"), L"off");
    offer(L"pwmk_namelist", L"b");
    // Resolving the list itself returns it to its default, so the offered "b" is lost.
    resolve(L"pwmk_namelist");
    EXPECT_EQ(value(L"pwmk_namelist"), L"a");  // its default
    offer(L"pwmk_namelist", L"b");
    // Resolved before the list this time, the name takes over the offered "b" and moves the
    // store's selection to it. The features resolved afterwards copy from that entry.
    resolve(L"pwmk_namestring");
    EXPECT_EQ(value(L"pwmk_namestring"), L"b");
    EXPECT_EQ(hook_->watermarkStore()->getSelectedName(), L"b");
    for (const wchar_t* name :
         {L"pwmk_text", L"pwmk_font", L"pwmk_color", L"pwmk_position", L"pwmk_angle"})
        resolve(name);
    EXPECT_EQ(value(L"pwmk_text"), L"B");
    EXPECT_EQ(value(L"pwmk_font"), L"Courier New");
    EXPECT_EQ(value(L"pwmk_color"), L"blue");
    EXPECT_EQ(value(L"pwmk_angle"), L"30");

    // The dialog phase skips the constraint steps.
    int32_t status = 0;
    event<HookEvent300>(300)(hook_.get(), &status);
    // Between events 300 and 301 a resolution leaves values as they are. The store now points at
    // entry a, yet the text stays "B" until the phase has ended.
    hook_->watermarkStore()->select(L"a");
    resolve(L"pwmk_text");
    EXPECT_EQ(value(L"pwmk_text"), L"B");
    event<HookEvent301>(301)(hook_.get());
    resolve(L"pwmk_text");
    EXPECT_EQ(value(L"pwmk_text"), L"A");
}

// With no entries the name is empty, but that does not count as an unknown name: the switch stays
// on. Style and font fall back to fixed defaults, while the text stays empty.
TEST_F(TextWatermarkFeaturesTest, AStoreWithoutEntries) {
    watermarks({});
    start();
    EXPECT_TRUE(definition(L"pwmk_namelist")->choices.empty());
    EXPECT_EQ(definition(L"pwmk_namelist")->defaultValue, L"");
    EXPECT_EQ(describe(L"pwmk_namelist"), L"");
    EXPECT_EQ(value(L"pwmk_namestring"), L"");
    offer(L"pwmk_print", L"on");
    resolve(L"pwmk_namestring");
    resolve(L"pwmk_print");
    EXPECT_EQ(value(L"pwmk_print"), L"on");
    EXPECT_EQ(describe(L"pwmk_fontstyle"), L"regular");
    EXPECT_EQ(describe(L"pwmk_font"), defaultDialogFace());
    EXPECT_EQ(describe(L"pwmk_text"), L"");
}

TEST_F(TextWatermarkFeaturesTest, RenderFontsCopyOnlyInModeOne) {
    // In mode 0 the font feature offers no faces, and the render fonts keep what the host gave
    // them.
    start(0);
    EXPECT_TRUE(definition(L"pwmk_font")->choices.empty());
    EXPECT_EQ(definition(L"pwmk_font")->defaultValue, L"");
    offer(L"pwmk_renderfont", L"Host Face");
    offer(L"phf_renderfont", L"Host Face");
    resolve(L"pwmk_renderfont");
    resolve(L"phf_renderfont");
    EXPECT_EQ(value(L"pwmk_renderfont"), L"Host Face");
    EXPECT_EQ(value(L"phf_renderfont"), L"Host Face");

    start(1);
    EXPECT_FALSE(definition(L"pwmk_font")->choices.empty());
    offer(L"pwmk_font", L"Arial");
    // An empty style blocks the copy even though a font was chosen.
    offer(L"pwmk_fontstyle", L"");
    offer(L"pwmk_renderfont", L"Host Face");
    resolve(L"pwmk_renderfont");
    EXPECT_EQ(value(L"pwmk_renderfont"), L"Host Face");  // no style
    offer(L"pwmk_fontstyle", L"bold");
    resolve(L"pwmk_renderfont");
    EXPECT_EQ(value(L"pwmk_renderfont"), L"Arial");
    // Resolving the render font sets the render style too; the style feature itself is never
    // resolved here.
    EXPECT_EQ(value(L"pwmk_renderfontstyle"), L"bold");
    offer(L"phf_font", L"Courier New");
    // The header and footer font is copied without any style being offered for it.
    resolve(L"phf_renderfont");
    EXPECT_EQ(value(L"phf_renderfont"), L"Courier New");
}

TEST_F(TextWatermarkFeaturesTest, HeaderAndFooterLayoutsFollowTheInterfaceLanguage) {
    const std::wstring pGothic = L"\xFF2D\xFF33 \xFF30\x30B4\x30B7\x30C3\x30AF";
    const struct {
        const wchar_t* language;
        size_t dates;
        size_t pages;
        std::wstring face;
    } cases[] = {{L"1033", 10, 4, L"Arial"}, {L"1041", 12, 5, pGothic}};
    for (const auto& c : cases) {
        // Set before start(), because the layouts and the default face are chosen at build.
        platform::setMachineSetting(L"UiLanguage", c.language);
        start();
        EXPECT_EQ(definition(L"phf_dateandtime_format")->choices.size(), c.dates);
        EXPECT_EQ(definition(L"phf_pagenumber_format")->choices.size(), c.pages);
        EXPECT_EQ(describe(L"phf_font"), c.face);
        EXPECT_EQ(value(L"phf_renderfont"), c.face);
    }
    // Needed by the rest of this test, and also so that the last row's language is not left behind
    // on the machine.
    platform::setMachineSetting(L"UiLanguage", L"1033");
    start();
    // This layout is not among the four offered under 1033, so the description answers "none".
    offer(L"phf_pagenumber_format", L"jpn_page");
    EXPECT_EQ(describe(L"phf_pagenumber_format"), L"none");
    EXPECT_EQ(describe(L"phf_dateandtime_format"), L"yyyymmdd_dot");
    offer(L"phf_dateandtime_format", L"ddmmyyyy_dot");
    host.settings[L"phf_dateandtime_print"] = L"off";
    // Switching the date off holds the feature but keeps its value.
    EXPECT_EQ(resolve(L"phf_dateandtime_format"), 1);
    EXPECT_EQ(value(L"phf_dateandtime_format"), L"ddmmyyyy_dot");
    EXPECT_EQ(resolve(L"phf_pagenumber_format"), 0);  // a setting the host does not know
}

TEST_F(TextWatermarkFeaturesTest, InitialisationRunsOnceUntilTermination) {
    start();
    // A weak pointer, so that the test does not itself keep the first set alive and hide a missed
    // release.
    std::weak_ptr<FeatureSet> first = hook_->getFeatureSet();
    HostCallbacks callbacks = host.callbacks();
    HookInitArgs args{&callbacks, &wording, featuretest::kPaperDB};
    event<HookEvent100>(100)(hook_.get(), &args);
    // The second initialisation without a termination in between is ignored: one build, and the
    // same set.
    EXPECT_EQ(hook_->builds, 1);
    EXPECT_EQ(hook_->getFeatureSet(), first.lock());
    event<HookEvent101>(101)(hook_.get());
    event<HookEvent100>(100)(hook_.get(), &args);
    EXPECT_EQ(hook_->builds, 2);
    EXPECT_TRUE(first.expired());
    ASSERT_NE(hook_->getFeatureSet(), nullptr);
}

// A null place among the features is passed over, and the record list links only the real ones. If
// no feature is left, or none was given, no set is made at all.
TEST(FeatureSetTest, EmptyPlacesAreSkipped) {
    auto definition = std::make_shared<FeatureDefinition>();
    definition->name = L"only";
    definition->kind = L"string";
    auto set =
        FeatureSet::create({nullptr, std::make_shared<StoredValueFeature>(definition, nullptr)});
    ASSERT_NE(set, nullptr);
    HookInfo_S* info = set->listFeatures();
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->name, L"only");
    EXPECT_EQ(info->next, nullptr);
    FeatureSet::releaseRecord(info);
    EXPECT_EQ(FeatureSet::create({nullptr}), nullptr);
    EXPECT_EQ(FeatureSet::create({}), nullptr);
}

}  // namespace
