/*
 * Checks an item that holds a list of named options with one of them current. Two factories turn
 * short rows or ready-made options into such an item, whose start value is also its default. The
 * tests then drive it with device and plug-in reports, caller selections, refreshes, locks and
 * stream round trips, and read back the value, the option pointers or the description. The item
 * takes the options over by move, so a test reaches them again through copyOptions or findOption.
 * Where constraints depend on a switch model, the model is declared before the item, because the
 * constraints are built from its address.
 */
#include "driver/capsdb/capsdb/PickOneItem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "driver/capsdb/capsdb/FeatureLock.h"
#include "driver/capsdb/capsdb/OrbisPoeItem.h"
#include "driver/capsdb/capsdb/PickOneNoResetItem.h"
#include "driver/capsdb/capsdb/tests/CaseText.h"
#include "driver/capsdb/capsdb/tests/KindFixtures.h"

namespace {

using namespace kindfixtures;
using Codes = std::vector<int32_t>;
using Texts = std::vector<std::wstring>;

// Filled by position, so the field order is part of every row below. Device codes are matched
// against "option" reports, local codes against "localoption" reports, and plug-in texts against
// plug-in reports. A row with four entries makes a plain option, because custom comes last and
// defaults to false.
struct OptionRow {
    std::wstring name;
    Codes device;
    Codes local;
    Texts plugin;
    bool custom = false;
};

// Constraints come before data values here, while both constructors take the data values first.
// The lists are taken by value and moved on, so a caller that passes its own list has to move it
// in.
std::unique_ptr<PoeItem> makeOption(const OptionRow& row,
                                    ConstraintList constraints = ConstraintList(),
                                    DataValueList dataValues = DataValueList()) {
    // Both classes take the same arguments, so the flag changes nothing but the class. The result
    // is a base pointer either way; tests that need the custom part use dynamic_cast.
    if (row.custom)
        return std::make_unique<OrbisPoeItem>(row.name, row.device, row.local, row.plugin,
                                              AttributePairList(), std::move(dataValues),
                                              std::move(constraints));
    return std::make_unique<PoeItem>(row.name, row.device, row.local, row.plugin,
                                     AttributePairList(), std::move(dataValues),
                                     std::move(constraints));
}

// The category decides which reports the item listens to: "option" for device reports, "plugin"
// for plug-in reports and "feature" for neither of the two.
std::unique_ptr<PickOneItem> pickone(const std::vector<OptionRow>& rows, const std::wstring& value,
                                     const std::wstring& category = L"option",
                                     const std::wstring& name = L"tray") {
    PoeItemList options;
    // Row order becomes option order. Tests rely on this when they index copyOptions() or the
    // described options, and when the last match is expected to win.
    for (const OptionRow& row : rows)
        options.push_back(makeOption(row));
    return std::make_unique<PickOneItem>(name, category, value, false, 1, DataInfoList(),
                                         ConstraintList(), std::move(options));
}

// For options that carry constraints or data values, which a row cannot express. The category is
// fixed to "feature", so a test that also needs device reports has to construct the item itself.
std::unique_ptr<PickOneItem> pickone(PoeItemList options, const std::wstring& value,
                                     ConstraintList constraints = ConstraintList()) {
    return std::make_unique<PickOneItem>(L"tray", L"feature", value, false, 1, DataInfoList(),
                                         std::move(constraints), std::move(options));
}

// --- device and plug-in reports ---

struct DeviceCase {
    const wchar_t* kind;
    // Codes as one report delivers them. They may include codes that no option lists.
    Codes reported;
    const wchar_t* selected;
};

// googletest finds this overload by argument-dependent lookup and uses it to name the failing
// case, so it has to stay in the namespace of the type.
void PrintTo(const DeviceCase& c, std::ostream* os) {
    *os << narrow(c.kind) << " " << ::testing::PrintToString(c.reported);
}

class PickOneDeviceReport : public ::testing::TestWithParam<DeviceCase> {};

// One shared code is enough for an option to match, and the later of several matches wins. Without
// a match, the last option that has no codes of the reported sort is taken. Starting at "tray3"
// makes a move to any of the other options visible.
TEST_P(PickOneDeviceReport, LastMatchWinsElseLastOptionWithoutCodes) {
    const DeviceCase& c = GetParam();
    auto item = pickone({{L"none", {}, {}, {}},
                         {L"tray2", {10}, {100}, {}},
                         {L"tray3", {20}, {200}, {}},
                         {L"both", {10, 20}, {}, {}}},
                        L"tray3");
    item->updateFromDevice(c.kind, c.reported);
    EXPECT_EQ(item->currentValue(), c.selected);
}

// Code 10 is listed by "tray2" and "both", and "both" comes later. In {20, 5} the unknown 5 does
// not spoil the match on 20. Code 30 matches nothing, and "none" is the one option without device
// codes. Local code 999 matches nothing either, but "both" has no local codes and stands after
// "none", so it is the fallback there. A "status" report is not an option report and leaves
// "tray3".
INSTANTIATE_TEST_SUITE_P(Reports, PickOneDeviceReport,
                         ::testing::Values(DeviceCase{L"option", {10}, L"both"},
                                           DeviceCase{L"option", {20, 5}, L"both"},
                                           DeviceCase{L"option", {30}, L"none"},
                                           DeviceCase{L"option", {}, L"none"},
                                           DeviceCase{L"localoption", {100}, L"tray2"},
                                           DeviceCase{L"localoption", {999}, L"both"},
                                           DeviceCase{L"status", {10}, L"tray3"}));

// Both options list codes, so a report of 7 has neither a match nor an option to fall back to. The
// second report shows that the item still follows a code it knows.
TEST(PickOneItem, DeviceReportWhenEveryOptionHasCodes) {
    auto item = pickone({{L"a", {1}, {}, {}}, {L"b", {2}, {}, {}}}, L"b");
    item->updateFromDevice(L"option", {7});
    // The empty fallback names no option, so the value stays.
    EXPECT_EQ(item->currentValue(), L"b");
    item->updateFromDevice(L"option", {1});
    EXPECT_EQ(item->currentValue(), L"a");
}

// Code 2 would select "b", but the category "feature" gives the source "nooption", and such an
// item ignores device reports.
TEST(PickOneItem, DeviceReportOnlyForDeviceOptions) {
    auto item = pickone({{L"a", {}, {}, {}}, {L"b", {2}, {}, {}}}, L"a", L"feature");
    EXPECT_EQ(item->optionSource(), L"nooption");
    item->updateFromDevice(L"option", {2});
    EXPECT_EQ(item->currentValue(), L"a");
}

// The device states what is really set, so its report gets past a constraint that would stop a
// caller's selection.
TEST(PickOneItem, DeviceReportForcesAConstrainedOption) {
    PoeItemList options;
    options.push_back(makeOption({L"a", {}, {}, {}}));
    options.push_back(makeOption({L"b", {2}, {}, {}}, listOf(always())));
    // Constructed directly because the option-list factory would set the category "feature", and
    // the report would then be ignored.
    auto item = std::make_unique<PickOneItem>(L"tray", L"option", L"a", false, 1, DataInfoList(),
                                              ConstraintList(), std::move(options));
    item->updateFromDevice(L"option", {2});
    EXPECT_EQ(item->currentValue(), L"b");
}

// The reported texts and the option expected afterwards, for an item that stands at "ab" before
// the report.
struct PluginCase {
    Texts reported;
    const wchar_t* selected;
};

void PrintTo(const PluginCase& c, std::ostream* os) {
    for (const std::wstring& t : c.reported)
        *os << narrow(t) << " ";
}

class PickOnePluginReport : public ::testing::TestWithParam<PluginCase> {};

// An option matches when each of its texts is the prefix of exactly one reported value. As with
// device reports, the last match wins, and an option without texts is the fallback.
TEST_P(PickOnePluginReport, EveryPluginValueMustPrefixExactlyOneText) {
    auto item =
        pickone({{L"ab", {}, {}, {L"A", L"B"}}, {L"plain", {}, {}, {}}, {L"c", {}, {}, {L"C"}}},
                L"plain", L"plugin");
    ASSERT_EQ(item->optionSource(), L"plugin");
    // Moves away from "plain" first; otherwise the cases that expect "plain" would pass even if
    // the report did nothing.
    item->setCurrentValue(L"ab", kSetForced);
    item->updateFromPlugin(GetParam().reported);
    EXPECT_EQ(item->currentValue(), GetParam().selected);
}

// With A1 and B2, "A" and "B" each find one value, so "ab" matches. A1 and A2 together give "A"
// two values, and A1 alone leaves "B" with none, so both end at "plain". C9, A1 and B1 satisfy
// "ab" as well as "c", and "c" stands later in the list. The extra values do not hurt an option
// whose own texts each match once.
INSTANTIATE_TEST_SUITE_P(Reports, PickOnePluginReport,
                         ::testing::Values(PluginCase{{L"A1", L"B2"}, L"ab"},
                                           PluginCase{{L"A1", L"A2", L"B1"}, L"plain"},
                                           PluginCase{{L"A1"}, L"plain"},
                                           PluginCase{{L"C9", L"A1", L"B1"}, L"c"},
                                           PluginCase{{}, L"plain"}));

// "X" is a prefix of "X1", yet an item of category "option" does not take its value from plug-in
// reports.
TEST(PickOneItem, PluginReportOnlyForPluginOptions) {
    auto item = pickone({{L"a", {}, {}, {}}, {L"b", {}, {}, {L"X"}}}, L"a", L"option");
    item->updateFromPlugin({L"X1"});
    EXPECT_EQ(item->currentValue(), L"a");
}

// --- selection ---

TEST(PickOneItem, ConstrainedOptionNeedsForcedSelection) {
    PoeItemList options;
    options.push_back(makeOption({L"a", {}, {}, {}}));
    // The constraint holds whatever else is set, so the kind of call alone decides whether "b" can
    // be selected.
    options.push_back(makeOption({L"b", {}, {}, {}}, listOf(always())));
    auto item = pickone(std::move(options), L"a");
    EXPECT_FALSE(item->setCurrentValue(L"b", kSetByCaller));
    EXPECT_EQ(item->currentValue(), L"a");
    // Force overrides a constraint, but it cannot select a name that no option has.
    EXPECT_FALSE(item->setCurrentValue(L"missing", kSetForced));
    EXPECT_TRUE(item->setCurrentValue(L"b", kSetForced));
    EXPECT_EQ(item->currentValue(), L"b");
    // An option without a display text answers with an empty text, not with its name.
    EXPECT_EQ(item->optionText(L"b"), L"");
}

// Two options named "a" differ only in their data values, so the text read for key 1 shows which
// of them was found.
TEST(PickOneItem, DuplicateNamesFindTheFirst) {
    DataValueList first;
    first.push_back(std::make_unique<DataValue>(1, L"first"));
    DataValueList second;
    second.push_back(std::make_unique<DataValue>(1, L"second"));
    PoeItemList options;
    options.push_back(makeOption({L"a", {}, {}, {}}, ConstraintList(), std::move(first)));
    options.push_back(makeOption({L"a", {}, {}, {}}, ConstraintList(), std::move(second)));
    auto item = pickone(std::move(options), L"a");
    ASSERT_EQ(item->copyOptions().size(), 2u);
    // Compares addresses, since the names are equal and would prove nothing.
    EXPECT_EQ(item->findOption(L"a"), item->copyOptions()[0]);
    EXPECT_EQ(item->currentOption(), item->copyOptions()[0]);
    EXPECT_EQ(item->dataValueText(1), L"first");
    EXPECT_EQ(item->dataValueText(2), L"");
    EXPECT_TRUE(item->hasOptionData());
}

// The names are unsorted, two of them appear twice, and "tray1" is a prefix of "tray10". A lookup
// that depended on list order or on prefixes would return the wrong option.
TEST(PickOneItem, OptionsAreFoundByTheirWholeNameInAnyListOrder) {
    const std::vector<std::wstring> names = {L"tray3", L"auto", L"tray1", L"auto", L"tray10",
                                             L"tray2", L"a",    L"tray1", L"z"};
    PoeItemList options;
    for (const std::wstring& name : names)
        options.push_back(makeOption({name, {}, {}, {}}, ConstraintList(), DataValueList()));
    auto item = pickone(std::move(options), L"tray2");
    const auto listed = item->copyOptions();
    for (size_t i = 0; i < names.size(); ++i) {
        // Position of the first equal name. For the second "tray1" at index 7 this gives 2, so the
        // lookup has to return listed[2].
        const size_t first = std::find(names.begin(), names.end(), names[i]) - names.begin();
        EXPECT_EQ(item->findOption(names[i]), listed[first]) << names[i];
    }
    // Near misses: the empty name, a bare prefix, a name longer than an existing one, a different
    // case, and names that sort behind and before the others.
    for (const wchar_t* missing : {L"", L"tray", L"tray11", L"Auto", L"zz", L"0"})
        EXPECT_EQ(item->findOption(missing), nullptr) << missing;
}

// A refresh keeps the current option while it is available. Otherwise it tries the default, and
// then another option that is not constrained.
TEST(PickOneItem, RefreshFallsBackToDefaultThenToAnAlternative) {
    SwitchModel m;
    PoeItemList options;
    options.push_back(makeOption({L"a", {}, {}, {}}, listOf(whenSwitchOn(&m.model))));
    options.push_back(makeOption({L"b", {}, {}, {}}));
    options.push_back(makeOption({L"c", {}, {}, {}}));
    auto item = pickone(std::move(options), L"a");
    ASSERT_TRUE(item->setCurrentValue(L"c", kSetByCaller));
    // Turning the switch on constrains the default "a" but not the current "c", so the refresh has
    // no reason to move.
    m.set(L"on");
    item->refresh();
    EXPECT_EQ(item->currentValue(), L"c");  // still available

    // "c" becomes unavailable too: the default "a" is constrained, so "b" is taken.
    item->copyOptions()[2]->addConstraint(whenSwitchOn(&m.model));
    item->refresh();
    EXPECT_EQ(item->currentValue(), L"b");
    std::shared_ptr<ItemInfo> info = item->describe();
    auto* options2 = dynamic_cast<PickOneInfo*>(info->kindData.get());
    ASSERT_NE(options2, nullptr);
    ASSERT_EQ(options2->options.size(), 3u);
    EXPECT_TRUE(options2->options[0]->disabled);
    EXPECT_FALSE(options2->options[1]->disabled);
    EXPECT_TRUE(options2->options[2]->disabled);
    // The single entry is the constraint added to "c" above, so the description also covers
    // constraints added after construction.
    EXPECT_EQ(options2->options[2]->constraintInfos.size(), 1u);
    EXPECT_EQ(info->choiceCount, 3);
    EXPECT_EQ(info->kind, L"pickone");

    // All three options are free again, but "b" is still available, so the refresh does not go
    // back to the default.
    m.set(L"off");
    item->refresh();
    EXPECT_EQ(item->currentValue(), L"b");
}

// While its condition holds, a constraint of the item itself can impose a value. The item then
// counts as disabled and fixed, and callers cannot choose anything else.
TEST(PickOneItem, ConstraintFixValueSelectsItsOption) {
    SwitchModel m;
    auto item = pickone({{L"a", {}, {}, {}}, {L"b", {}, {}, {}}}, L"a");
    ConstraintList constraints;
    // The extra arguments make "b" the value this constraint imposes once the switch is on.
    constraints.push_back(whenSwitchOn(&m.model, L"b", true));
    PoeItemList options;
    options.push_back(makeOption({L"a", {}, {}, {}}));
    options.push_back(makeOption({L"b", {}, {}, {}}));
    item = pickone(std::move(options), L"a", std::move(constraints));
    m.set(L"on");
    item->refresh();
    EXPECT_EQ(item->currentValue(), L"b");
    EXPECT_TRUE(item->isDisabled());
    EXPECT_TRUE(item->isValueFixed());
    EXPECT_FALSE(item->setCurrentValue(L"a", kSetByCaller));  // the constraint imposes "b"

    // Handed straight to applyConstraintValue instead of going through refresh, this constraint
    // imposes a name that no option has. It separates the two getters: one keeps the attempted
    // text, the other still reads the selected option.
    auto unknown = std::make_unique<Constraint>(nullptr, nullptr, ConditionValue(L"zz", true),
                                                ConditionValue(), ConditionList());
    EXPECT_FALSE(item->applyConstraintValue(*unknown));
    EXPECT_EQ(item->currentValueRef(), L"zz");  // the last value tried stays
    EXPECT_EQ(item->currentValue(), L"b");      // the option does not change
}

// The value and the list before and after the call; both are changed in place by filterValues.
struct FilterCase {
    std::wstring value;
    Texts list;
    bool result;
    std::wstring valueAfter;
    Texts listAfter;
};

void PrintTo(const FilterCase& c, std::ostream* os) {
    *os << "'" << narrow(c.value) << "' + " << c.list.size() << " entries";
}

class PickOneFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(PickOneFilter, KeepsWhatNamesAnOption) {
    const FilterCase& c = GetParam();
    auto item = pickone({{L"a", {}, {}, {}}, {L"b", {}, {}, {}}, {L"c", {}, {}, {}}}, L"a");
    // The parameter is const and shared, so the call gets copies that it may edit.
    std::wstring value = c.value;
    Texts list = c.list;
    EXPECT_EQ(item->filterValues(value, list), c.result);
    EXPECT_EQ(value, c.valueAfter);
    EXPECT_EQ(list, c.listAfter);
}

// A value that names an option wins and empties the list, even when the list is valid, as with "b"
// and {a}. An unknown value is cleared and the known names of the list remain in option order, so
// {c, a} becomes {a, c}. Repeats survive: {b, b, q} leaves {b, b}. The result is false when
// neither a value nor a list entry is left.
INSTANTIATE_TEST_SUITE_P(
    Cases, PickOneFilter,
    ::testing::Values(FilterCase{L"x", {L"c", L"a"}, true, L"", {L"a", L"c"}},
                      FilterCase{L"b", {L"x"}, true, L"b", {}},
                      FilterCase{L"b", {L"a"}, true, L"b", {}},
                      FilterCase{L"x", {L"y"}, false, L"", {}}, FilterCase{L"", {}, false, L"", {}},
                      FilterCase{L"x", {L"b", L"b", L"q"}, true, L"", {L"b", L"b"}}));

// --- custom options ---

TEST(PickOneItem, CustomOptionReportsItsBaseKeyword) {
    auto item = pickone({{L"A4", {}, {}, {}}, {L"custom1", {}, {}, {}, true}}, L"A4");
    // A custom option can be selected before it has a base. The value then reads as empty, while
    // currentValueRef still gives the option's own name.
    ASSERT_TRUE(item->setCurrentValue(L"custom1", kSetByCaller));
    EXPECT_EQ(item->currentValue(), L"");  // no base yet
    EXPECT_EQ(item->currentValueRef(), L"custom1");
    EXPECT_EQ(item->optionValueText(L"custom1"), L"");

    EXPECT_FALSE(item->linkOption(L"", L"A4", L"x"));
    EXPECT_FALSE(item->linkOption(L"A4", L"custom1", L"x"));  // not a custom option
    EXPECT_FALSE(item->linkOption(L"nothing", L"A4", L"x"));
    // Sets the base and the display text together. The current value changes at once, without a
    // new selection or a refresh, because it is read through the base.
    EXPECT_TRUE(item->linkOption(L"custom1", L"A4", L"My size"));
    EXPECT_EQ(item->currentValue(), L"A4");
    EXPECT_EQ(item->optionText(L"custom1"), L"My size");
    EXPECT_EQ(item->optionValueText(L"custom1"), L"A4");

    // A base name without an option unlinks it.
    EXPECT_TRUE(item->linkOption(L"custom1", L"B5", L"My size"));
    // linkOption returned true because "custom1" exists, although "B5" does not. The link to "A4"
    // is gone, so the value is empty again.
    EXPECT_EQ(item->currentValue(), L"");
}

// A custom option answers availability questions through its base and ignores constraints of its
// own. "custom2" shows this: its constraint always holds, yet without a base it is not
// constrained.
TEST(PickOneItem, CustomOptionFollowsItsBaseAvailability) {
    SwitchModel m;
    PoeItemList options;
    options.push_back(makeOption({L"A4", {}, {}, {}}, listOf(whenSwitchOn(&m.model))));
    options.push_back(makeOption({L"custom1", {}, {}, {}, true}));
    options.push_back(makeOption({L"custom2", {}, {}, {}, true}, listOf(always())));
    auto item = pickone(std::move(options), L"A4");
    EXPECT_FALSE(item->copyOptions()[2]->isConstrained());  // no base: never constrained
    ASSERT_TRUE(item->linkOption(L"custom1", L"A4", L""));
    m.set(L"on");
    // No refresh is needed in between; the base's constraint is judged when the selection is made.
    EXPECT_FALSE(item->setCurrentValue(L"custom1", kSetByCaller));
    std::shared_ptr<OptionInfo> info = item->copyOptions()[1]->describe();
    EXPECT_TRUE(info->disabled);
    // "custom1" was made without constraints, so this entry comes from "A4".
    EXPECT_EQ(info->constraintInfos.size(), 1u);
}

// The second link would close the circle c1, c2, c1. It is accepted, but "c2" ends up without a
// base, so a walk along the bases comes to an end.
TEST(PickOneItem, CustomOptionChainThatLoopsHasNoBase) {
    auto item =
        pickone({{L"A4", {}, {}, {}}, {L"c1", {}, {}, {}, true}, {L"c2", {}, {}, {}, true}}, L"A4");
    ASSERT_TRUE(item->linkOption(L"c1", L"c2", L""));
    ASSERT_TRUE(item->linkOption(L"c2", L"c1", L""));
    auto* c1 = dynamic_cast<OrbisPoeItem*>(item->findOption(L"c1"));
    auto* c2 = dynamic_cast<OrbisPoeItem*>(item->findOption(L"c2"));
    ASSERT_TRUE(c1 && c2);
    EXPECT_EQ(c1->base(), c2);
    EXPECT_EQ(c2->base(), nullptr);
    // The shortest loop, an option linked to itself. It also replaces the earlier link to "c2".
    ASSERT_TRUE(item->linkOption(L"c1", L"c1", L""));
    EXPECT_EQ(c1->base(), nullptr);
    item->refresh();  // must end
    EXPECT_TRUE(item->describe() != nullptr);
}

// Reading an item from the stream links its custom options whose names start with "+" to "plain",
// provided that the item name contains "_mediatype". Construction alone does not do this, so the
// value is empty before the round trip and "plain" after it. The custom option "c" has no plus
// sign and stays without a base.
TEST(PickOneItem, ReadMediaTypeLinksPlusOptionsToPlain) {
    auto item = pickone({{L"plain", {}, {}, {}},
                         {L"+a", {}, {}, {}, true},
                         {L"+b", {}, {}, {}, true},
                         {L"c", {}, {}, {}, true}},
                        L"+a", L"feature", L"tray1_mediatype");
    EXPECT_EQ(item->currentValue(), L"");
    std::unique_ptr<CapsItem> back = readBack(written(*item));
    auto* read = dynamic_cast<PickOneItem*>(back.get());
    ASSERT_NE(read, nullptr);
    PoeItem* plain = read->findOption(L"plain");
    EXPECT_EQ(dynamic_cast<OrbisPoeItem*>(read->findOption(L"+a"))->base(), plain);
    EXPECT_EQ(dynamic_cast<OrbisPoeItem*>(read->findOption(L"+b"))->base(), plain);
    EXPECT_EQ(dynamic_cast<OrbisPoeItem*>(read->findOption(L"c"))->base(), nullptr);
    EXPECT_EQ(read->currentValue(), L"plain");

    // Without "_mediatype" in the name nothing is linked.
    item = pickone({{L"plain", {}, {}, {}}, {L"+a", {}, {}, {}, true}}, L"+a");
    // The assignment destroys the item read before, so read is fetched again below and plain must
    // not be used any more.
    back = readBack(written(*item));
    read = dynamic_cast<PickOneItem*>(back.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(dynamic_cast<OrbisPoeItem*>(read->findOption(L"+a"))->base(), nullptr);
}

// --- locks, resets, stream ---

TEST(PickOneItem, LockLimitsSelectionAndMarksOptions) {
    auto item = pickone({{L"a", {}, {}, {}}, {L"b", {}, {}, {}}, {L"c", {}, {}, {}}}, L"a");
    // The lock fixes nothing and allows "b" and "c". Unlike a constraint, it also stops a forced
    // selection.
    ASSERT_TRUE(item->attachLock(new FeatureLock(false, L"", {L"b", L"c"})));
    EXPECT_FALSE(item->setCurrentValue(L"a", kSetForced));
    EXPECT_TRUE(item->setCurrentValue(L"c", kSetByCaller));
    item->refresh();
    EXPECT_EQ(item->currentValue(), L"c");  // the current value is allowed: kept

    auto other = pickone({{L"a", {}, {}, {}}, {L"b", {}, {}, {}}, {L"c", {}, {}, {}}}, L"a");
    // This lock fixes the single value "b"; the next refresh moves the item there from its default
    // "a".
    ASSERT_TRUE(other->attachLock(new FeatureLock(true, L"b", {})));
    other->refresh();
    EXPECT_EQ(other->currentValue(), L"b");
    std::shared_ptr<ItemInfo> info = other->describe();
    auto* options = dynamic_cast<PickOneInfo*>(info->kindData.get());
    ASSERT_NE(options, nullptr);
    // A lock on the choice shows on the options it rules out, not on the item as a whole.
    EXPECT_FALSE(info->locked);
    EXPECT_TRUE(options->options[0]->locked);
    EXPECT_FALSE(options->options[1]->locked);
    EXPECT_TRUE(options->options[2]->locked);
    EXPECT_TRUE(other->resetToDefault());  // the lock's fixed value
    EXPECT_EQ(other->currentValue(), L"b");
}

// Both arguments are edited in place and reduced to names that options have, by the same rules the
// filter cases above follow. The result tells whether anything was left to lock.
TEST(PickOneItem, AcceptsLocksThatNameOptions) {
    auto item = pickone({{L"a", {}, {}, {}}, {L"b", {}, {}, {}}, {L"c", {}, {}, {}}}, L"a");
    std::wstring fixed = L"b";
    Texts allowed{L"c", L"a"};
    EXPECT_TRUE(item->acceptFeatureLock(fixed, allowed));
    EXPECT_EQ(fixed, L"b");
    EXPECT_TRUE(allowed.empty());  // a fixed value wins over allowed values

    // An unknown fixed value is cleared and does not reject the lock as long as an allowed value
    // names an option.
    fixed = L"zz";
    allowed = {L"c", L"q", L"a"};
    EXPECT_TRUE(item->acceptFeatureLock(fixed, allowed));
    EXPECT_EQ(fixed, L"");
    EXPECT_EQ(allowed, (Texts{L"a", L"c"}));  // option order

    fixed = L"zz";
    allowed = {L"q"};
    EXPECT_FALSE(item->acceptFeatureLock(fixed, allowed));
    EXPECT_EQ(fixed, L"");
    EXPECT_TRUE(allowed.empty());
}

// A plain item returns to its default on reset, while the no-reset kind reports success and keeps
// its option. The second kind is made by swapping the keyword at the start of a written record.
TEST(PickOneItem, NoResetKindKeepsItsOptionAcrossReset) {
    auto item = pickone({{L"a", {}, {}, {}}, {L"b", {}, {}, {}}}, L"a");
    ASSERT_TRUE(item->setCurrentValue(L"b", kSetByCaller));
    EXPECT_TRUE(item->resetToDefault());
    EXPECT_EQ(item->currentValue(), L"a");

    // Only the stream reader makes the no-reset kind: rewrite the keyword.
    ASSERT_TRUE(item->setCurrentValue(L"b", kSetByCaller));
    std::vector<BYTE> bytes = written(*item);
    SsdStream stream;
    stream.writeString(L"pickonenoreset");
    std::vector<BYTE> withKeyword = stream.bytes();
    // Size of the string "pickone" at the start of the record: 7 characters of 2 bytes plus 6 more
    // bytes make 20. It has to follow the layout of writeString, or the rest would be copied from
    // the wrong place.
    const std::size_t keywordBytes = 4 + 2 * 7 + 2;
    withKeyword.insert(withKeyword.end(), bytes.begin() + keywordBytes, bytes.end());
    std::unique_ptr<CapsItem> back = readBack(withKeyword);
    ASSERT_NE(dynamic_cast<PickOneNoResetItem*>(back.get()), nullptr);
    // The kind name is shared with the plain item, so the class has to be checked by the cast
    // above.
    EXPECT_EQ(back->kindName(), L"pickone");
    back->refresh();
    EXPECT_EQ(back->currentValue(), L"b");
    EXPECT_TRUE(back->resetToDefault());
    EXPECT_EQ(back->currentValue(), L"b");
    // Equal bytes show that the item writes its own longer keyword, so it does not turn into the
    // plain kind when saved again.
    EXPECT_EQ(written(*back), withKeyword);
}

// Fills every list of one option, adds a custom one, and compares both the single fields and the
// rewritten bytes.
TEST(PickOneItem, StreamRoundTripKeepsEveryOptionField) {
    SwitchModel m;
    DataValueList values;
    values.push_back(std::make_unique<DataValue>(3, L"three"));
    values.push_back(std::make_unique<DataValue>(4, L"four"));
    PoeItemList options;
    options.push_back(std::make_unique<PoeItem>(L"a", Codes{1, 2}, Codes{3}, Texts{L"P"},
                                                AttributePairList{{L"k", L"v"}, {L"x", L"y"}},
                                                std::move(values), listOf(whenSwitchOn(&m.model))));
    options.push_back(makeOption({L"+custom", {}, {}, {}, true}));
    options.back()->setDisplayText(OptionStaticInfo());
    auto item = pickone(std::move(options), L"a");
    item->refresh();
    std::vector<BYTE> bytes = written(*item);
    std::unique_ptr<CapsItem> back = readBack(bytes, &m.model);
    auto* read = dynamic_cast<PickOneItem*>(back.get());
    ASSERT_NE(read, nullptr);
    PoeItem* a = read->findOption(L"a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->deviceOptionCodes(), (Codes{1, 2}));
    EXPECT_EQ(a->localDeviceOptionCodes(), (Codes{3}));
    EXPECT_EQ(a->pluginValues(), (Texts{L"P"}));
    EXPECT_EQ(a->attributePairs(), (AttributePairList{{L"k", L"v"}, {L"x", L"y"}}));
    EXPECT_EQ(a->dataValueText(4), L"four");
    EXPECT_NE(dynamic_cast<OrbisPoeItem*>(read->findOption(L"+custom")), nullptr);
    // The byte comparison also covers what is not read field by field here, such as the constraint
    // on "a".
    EXPECT_EQ(written(*back), bytes);

    std::shared_ptr<OptionStaticInfoList> statics = read->optionStaticInfos();
    ASSERT_EQ(statics->size(), 2u);
    EXPECT_EQ((*statics)[0]->dataValueTexts, (Texts{L"three", L"four"}));
    EXPECT_EQ(read->staticInfo().kind, L"pickone");

    // A record cut short keeps the options it holds whole.
    bytes.resize(bytes.size() - 10);
    // Input that ends too early still has to give an item, not null. "a" is checked because it is
    // written before "+custom" and so lies further from the cut.
    back = readBack(bytes, &m.model);
    read = dynamic_cast<PickOneItem*>(back.get());
    ASSERT_NE(read, nullptr);
    EXPECT_NE(read->findOption(L"a"), nullptr);
}

// A refused default changes nothing, while an accepted one also becomes the current value in this
// test.
TEST(PickOneItem, DefaultValueMustNameAnOption) {
    auto item = pickone({{L"a", {}, {}, {}}, {L"b", {}, {}, {}}}, L"a");
    EXPECT_FALSE(item->setDefaultValue(L"z"));
    EXPECT_TRUE(item->setDefaultValue(L"b"));
    EXPECT_EQ(item->defaultValue(), L"b");
    EXPECT_EQ(item->currentValue(), L"b");
    EXPECT_TRUE(item->hasOption(L"a"));
    EXPECT_FALSE(item->hasOption(L"z"));
    // No option here has data values; the duplicate-name test above shows the opposite answer.
    EXPECT_FALSE(item->hasOptionData());
}

}  // namespace
