// Value and item-name references in item texts.
#include <gtest/gtest.h>

#include <vector>

#include <windows.h>

#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/ReferenceContext.h"
#include "driver/capsdb/capsdb/tests/ItemTestKinds.h"
#include "platform/testing/Machine.h"

using namespace testkinds;

namespace {

using Texts = std::vector<std::wstring>;

// Supplies a fixed name, so the login cases have a known first element. It is passed only where a
// case asks for a context; without one, "@loginname:guest" gives an empty list.
class User : public ReferenceContext {
  public:
    std::wstring userName() const override { return L"alice"; }
};

struct Switches {
    const wchar_t* slipsheet;
    const wchar_t* frontcover;
    const wchar_t* backcover;
    const wchar_t* chapterpages;
};

// Adds one plain item for each switch that is set. A null switch leaves its item out of the model
// altogether, which is a different state from an item holding "off".
void addSwitches(CapsModel& model, const Switches& s) {
    const std::pair<const wchar_t*, const wchar_t*> items[] = {{L"slipsheet", s.slipsheet},
                                                               {L"frontcover", s.frontcover},
                                                               {L"backcover", s.backcover},
                                                               {L"chapterpages", s.chapterpages}};
    for (const auto& item : items) {
        if (item.second) {
            addPlain(model, item.first, item.second);
        }
    }
}

}  // namespace

TEST(References, ValueReferences) {
    // An empty expected list means that nothing was resolved, while a list holding one empty
    // string means that a value was found and is empty. "@refitem:missing" and "@refitem:empty"
    // show the two side by side.
    struct Case {
        const wchar_t* text;
        bool withContext;
        Texts expected;
    };
    const Case cases[] = {
        {L"plain", false, {L"plain"}},
        {L"", false, {L""}},
        {L"mail@example", false, {L"mail@example"}},
        {L"@refitem:copies", false, {L"3"}},
        {L"@refitem:empty", false, {L""}},
        {L"@refitem:missing", false, {}},
        {L"x@refitem:copies", false, {L"3"}},
        {L"@loginname:guest", true, {L"alice", L"guest"}},
        {L"@loginname:", true, {L"alice", L""}},
        {L"@loginname", true, {L"alice", L"unknown"}},
        {L"@loginname:guest", false, {}},
        {L"@base_pickoneelement:media,thick", false, {L"value_thick"}},
        {L"@base_pickoneelement:missing,thick", false, {L""}},
        {L"@base_pickoneelement:media", false, {L"value_"}},
        {L"@chapterpages_inputtray", false, {L"tray1", L"", L"tray3", L"tray1"}},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh model with the same four items. In chapterpages_setting,
        // "5:6" has no third cell and adds nothing, "3:4:" adds an empty tray, and the last row
        // "10:1:t" is left out. The repeated tray1 stays, so the result is a list in row order and
        // not a set.
        CapsModel model;
        addPlain(model, L"copies", L"3");
        addPlain(model, L"empty", L"");
        addPlain(model, L"media", L"plain");
        // Rows of start page, end page, tray; one cell short, one tray empty, one cut.
        addPlain(model, L"chapterpages_setting", L"1:2:tray1;3:4:;5:6;7:8:tray3;9:9:tray1;10:1:t");
        User user;
        ReferenceList list =
            CapsModel::resolveReference(&model, c.text, c.withContext ? &user : nullptr);
        // A reference that resolves to nothing still returns a list, so this must hold before the
        // result is dereferenced.
        ASSERT_TRUE(list);
        EXPECT_EQ(*list, c.expected) << c.text;
    }
}

// With no model, item lookups give an empty list, but the pick-one form still gives one empty
// string. The paper source form falls back to the standard pages, as it does for a model without
// any switches.
TEST(References, WithoutModel) {
    EXPECT_EQ(*CapsModel::resolveReference(nullptr, L"@refitem:x", nullptr), Texts{});
    EXPECT_EQ(*CapsModel::resolveReference(nullptr, L"@chapterpages_inputtray", nullptr), Texts{});
    EXPECT_EQ(*CapsModel::resolveReference(nullptr, L"@base_pickoneelement:a,b", nullptr),
              Texts{L""});
    EXPECT_EQ(*CapsModel::resolveItemReference(nullptr, L"@all_inputtray"),
              Texts{L"standardpages_inputtray"});
}

// This resolver returns item names, not values. A slipsheet that is "on" replaces the standard
// pages with the transparency and slipsheet items. The "all" forms then add the covers and chapter
// pages that are on, while "documentbody" ignores them. Only the exact text "on" counts, so "On"
// and "on " leave the standard pages alone. Other texts, even "@refitem:slipsheet", come back
// unchanged.
TEST(References, PaperSources) {
    struct Case {
        Switches switches;
        const wchar_t* text;
        Texts expected;
    };
    const Case cases[] = {
        {{nullptr, nullptr, nullptr, nullptr}, L"@all_inputtray", {L"standardpages_inputtray"}},
        {{L"on", L"on", L"off", L"on"},
         L"@all_inputtray",
         {L"transparency_inputtray", L"slipsheet_inputtray", L"frontcover_inputtray",
          L"@chapterpages_inputtray"}},
        {{L"off", L"on", L"on", L"off"},
         L"@all_mediatype",
         {L"standardpages_mediatype", L"frontcover_mediatype", L"backcover_mediatype"}},
        {{L"On", L"ON", L"on ", L"oN"}, L"@all_inputtray", {L"standardpages_inputtray"}},
        {{L"on", L"on", L"on", L"on"},
         L"@documentbody_inputtray",
         {L"transparency_inputtray", L"slipsheet_inputtray"}},
        {{L"off", L"on", L"on", L"on"}, L"@documentbody_mediatype", {L"standardpages_mediatype"}},
        {{L"on", nullptr, nullptr, nullptr},
         L"before@all_mediatype",
         {L"transparency_mediatype", L"slipsheet_mediatype"}},
        {{L"on", nullptr, nullptr, nullptr}, L"@refitem:slipsheet", {L"@refitem:slipsheet"}},
        {{L"on", nullptr, nullptr, nullptr}, L"tray", {L"tray"}},
    };
    for (const Case& c : cases) {
        CapsModel model;
        addSwitches(model, c.switches);
        ReferenceList list = CapsModel::resolveItemReference(&model, c.text);
        ASSERT_TRUE(list);
        EXPECT_EQ(*list, c.expected) << c.text;
    }
}

TEST(References, MeasureFollowsTheUserLocale) {
    // Setting "0" picks the text before the comma and "1" the text after it. With "1",
    // "@measure:A4" has no second part and gives an empty list, whereas "@measure:," has an empty
    // one and gives a single empty string.
    struct Case {
        const wchar_t* measure;  // machine setting; null: the locale's own (U.S. for 1033)
        const wchar_t* text;
        Texts expected;
    };
    const Case cases[] = {
        {L"0", L"@measure:A4,Letter", {L"A4"}},
        {L"1", L"@measure:A4,Letter", {L"Letter"}},
        {nullptr, L"@measure:A4,Letter", {L"Letter"}},
        {L"0", L"size@measure:A4,Letter", {L"A4"}},
        {L"0", L"@measure:A4", {L"A4"}},
        {L"1", L"@measure:A4", {}},
        {L"0", L"@measure", {}},
        {L"1", L"@measure,Letter", {L"Letter"}},
        {L"1", L"@measure:,", {L""}},
        {L"0", L"@measure:,Letter", {L""}},
    };
    for (const Case& c : cases) {
        // The setting outlives a loop pass, so every case sets or clears it explicitly. Otherwise
        // the null case would run with the value of the case before it.
        if (c.measure) {
            platform::setMachineSetting(L"Measure", c.measure);
        } else {
            platform::clearMachineSetting(L"Measure");
        }
        // No model is passed, so the choice rests on the setting alone, and both resolvers must
        // agree on it.
        EXPECT_EQ(*CapsModel::resolveReference(nullptr, c.text, nullptr), c.expected)
            << c.text << L" " << (c.measure ? c.measure : L"default");
        EXPECT_EQ(*CapsModel::resolveItemReference(nullptr, c.text), c.expected) << c.text;
    }

    // An item default names A4 for metric and Letter for U.S. locales.
    platform::setMachineSetting(L"Measure", L"0");
    EXPECT_EQ(PlainItem(L"paper", L"feature", L"@measure:A4,Letter").currentValue(), L"A4");
    platform::setMachineSetting(L"Measure", L"1");
    EXPECT_EQ(PlainItem(L"paper", L"feature", L"@measure:A4,Letter").defaultValue(), L"Letter");
}

TEST(References, MeasureInACondition) {
    // Set again here because the setting is shared between tests and another one may have left "1"
    // behind.
    platform::setMachineSetting(L"Measure", L"0");
    CapsModel model;
    addPlain(model, L"a4_tray", L"on");
    // The left side resolves to the item name a4_tray first, and that item's value "on" is then
    // compared. matchedName() reports the resolved name, not the reference text.
    Condition condition(&model, L"@measure:a4_tray,letter_tray", L"==", L"on");
    EXPECT_TRUE(condition.evaluate());
    EXPECT_EQ(condition.matchedName(), L"a4_tray");
}
