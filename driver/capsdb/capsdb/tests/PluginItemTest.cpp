// The plug-in item kinds over the test hook module: which values fit the module's
// description, what is offered to the module and when, and the item's own default.
#include "driver/capsdb/capsdb/FeatureLock.h"
#include "driver/capsdb/capsdb/PickOneInfo.h"
#include "driver/capsdb/capsdb/PluginPickOneItem.h"
#include "driver/capsdb/capsdb/SsdStream.h"
#include "driver/capsdb/capsdb/tests/PluginFixture.h"

namespace cdbtest {
namespace {

using Names = std::vector<std::wstring>;

// Exercises plug-in items built from a JSON feature table that the test hook module serves. A test
// calls start() with the table and then built(), which fills the model at first use and finds an
// item by name. Most checks pair the item's own answer with the module's stored value and the
// number of offers made to it. The offer count tells a refusal inside the item, which leaves it
// unchanged, from a refusal by the module, which raises it.
class PluginItemTest : public PluginFixture {
  protected:
    PluginItem* built(const std::wstring& name) {
        // Only an empty model is built into, so a test that asks for both stamp and label gets two
        // items of one build. The entry must exist by then, so start() has to run first.
        if (model->itemList().empty()) {
            EXPECT_TRUE(build());
        }
        PluginItem* found = item(name);
        EXPECT_NE(found, nullptr) << std::string(name.begin(), name.end());
        return found;
    }
    // The count runs from the creation of the host in start(), so an expected 0 also shows that
    // building the items offered nothing.
    int32_t offers() { return host->count(kHookOfferValue); }
};

// The every-kind table with the pickone feature disabled as a whole.
std::string withDisabledStamp() {
    std::string table = kEveryKindTable;
    const std::string key = R"("name": "stamp",)";
    // The new member goes directly behind the name, giving {"name": "stamp", "disabled": 1,
    // "default": ...}. The search needs the key to stand in the table exactly as spelled, spaces
    // included.
    table.insert(table.find(key) + key.size(), R"( "disabled": 1,)");
    return table;
}

TEST_F(PluginItemTest, APickoneAcceptsItsOptionsAndWhenEnabledOnlyTheEnabledOnes) {
    start(kEveryKindTable);
    PluginItem* stamp = built(L"stamp");
    const struct {
        const wchar_t* value;
        bool accepts;
        bool ifEnabled;
    } cases[] = {{L"draft", true, true},
                 {L"secret", true, false},
                 {L"none", true, true},
                 {L"Draft", false, false},
                 {L"", false, false}};
    // Plain acceptance only asks whether an option has that name, so the disabled "secret" passes
    // the first check and fails the second. "Draft" is the display text of "draft" and matches no
    // name, as names are compared with their case.
    for (const auto& c : cases) {
        EXPECT_EQ(stamp->acceptsValue(c.value), c.accepts) << "value " << c.value;
        EXPECT_EQ(stamp->acceptsValueIfEnabled(c.value), c.ifEnabled) << "value " << c.value;
    }
    EXPECT_TRUE(stamp->hasOption(L"secret"));
    EXPECT_EQ(stamp->optionText(L"none"), L"None");
    // An unknown option yields an empty text instead of failing.
    EXPECT_EQ(stamp->optionText(L"other"), L"");
}

TEST_F(PluginItemTest, ADisabledPickoneRefusesEveryOptionWhenEnabledOnesAreAsked) {
    start(withDisabledStamp());
    PluginItem* stamp = built(L"stamp");
    // "draft" is not disabled itself; the flag on the whole feature is enough to refuse it here,
    // while the plain check below ignores that flag.
    EXPECT_FALSE(stamp->acceptsValueIfEnabled(L"draft"));
    EXPECT_TRUE(stamp->acceptsValue(L"draft"));
    // An ordinary set is refused before the module is asked; a forced one reaches it.
    EXPECT_FALSE(stamp->setCurrentValue(L"none", kSetByCaller));
    EXPECT_EQ(offers(), 0);
    EXPECT_TRUE(stamp->setCurrentValue(L"none", kSetForced));
    EXPECT_EQ(offers(), 1);
    EXPECT_EQ(moduleValue(L"stamp"), L"none");
}

TEST_F(PluginItemTest, ASetIsOfferedToTheModuleAndReadBackFromIt) {
    start(kEveryKindTable);
    PluginItem* stamp = built(L"stamp");
    // "secret" exists but is disabled, which stops a caller's set. "other" is no option at all,
    // which stops even a forced one. Both end inside the item, so the offer count stays 0.
    EXPECT_FALSE(stamp->setCurrentValue(L"secret", kSetByCaller));
    EXPECT_FALSE(stamp->setCurrentValue(L"other", kSetForced));
    EXPECT_EQ(offers(), 0);
    EXPECT_TRUE(stamp->setCurrentValue(L"none", kSetByCaller));
    EXPECT_EQ(offers(), 1);
    // Both ways of reading must agree with the module after the accepted offer.
    EXPECT_EQ(stamp->currentValue(), L"none");
    EXPECT_EQ(stamp->currentValueRef(), L"none");
}

TEST_F(PluginItemTest, AValueTheModuleRefusesLeavesItsValue) {
    std::string table = kEveryKindTable;
    // 16 is the length of the searched text including its comma, so the member lands right behind
    // the name. With it the test module turns down what it is offered.
    table.insert(table.find(R"("name": "stamp",)") + 16, R"( "accept": false,)");
    start(table);
    PluginItem* stamp = built(L"stamp");
    EXPECT_FALSE(stamp->setCurrentValue(L"none", kSetByCaller));
    // The offer is counted although it was refused, which shows that the item asked the module and
    // did not decide alone.
    EXPECT_EQ(offers(), 1);
    EXPECT_EQ(stamp->currentValue(), L"draft");
    // A default changes locally even when the module refuses it.
    EXPECT_TRUE(stamp->setDefaultValue(L"none"));
    EXPECT_EQ(stamp->defaultValue(), L"none");
    // Setting the default made a second offer, on top of the one from the refused set.
    EXPECT_EQ(offers(), 2);
    // A disabled option is not taken as a default, and the one set before stays.
    EXPECT_FALSE(stamp->setDefaultValue(L"secret"));
    EXPECT_EQ(stamp->defaultValue(), L"none");
}

TEST_F(PluginItemTest, FilteringKeepsTheGivenOrderOfTheOptionsThatFit) {
    start(kEveryKindTable);
    PluginItem* stamp = built(L"stamp");
    std::wstring value;
    std::vector<std::wstring> values{L"none", L"x", L"draft", L"none"};
    // The empty value fits no option, so the list is filtered instead: "x" goes, and the second
    // "none" stays because duplicates are not merged.
    EXPECT_TRUE(stamp->filterValues(value, values));
    EXPECT_EQ(values, (Names{L"none", L"draft", L"none"}));
    // A value that fits wins over the list.
    value = L"secret";
    values = {L"draft"};
    // "secret" wins although it is disabled, so filtering goes by the option names and not by what
    // is enabled. The list is emptied even though "draft" would fit.
    EXPECT_TRUE(stamp->filterValues(value, values));
    EXPECT_EQ(value, L"secret");
    EXPECT_TRUE(values.empty());
    value = L"x";
    values = {L"y"};
    // With nothing left that fits, both arguments come back empty and the result is false.
    EXPECT_FALSE(stamp->filterValues(value, values));
    EXPECT_EQ(value, L"");
    EXPECT_TRUE(values.empty());
}

TEST_F(PluginItemTest, APickoneFeatureLockAppliesWhenTheModuleDoesNotResolve) {
    start(kEveryKindTable);
    PluginItem* stamp = built(L"stamp");
    std::wstring fixed = L"none";
    std::vector<std::wstring> allowed{L"secret", L"x"};
    // The lock's values are filtered in place like any others: the fixed "none" is an option, so
    // the allowed list is dropped.
    EXPECT_TRUE(stamp->acceptFeatureLock(fixed, allowed));
    EXPECT_TRUE(allowed.empty());
    ASSERT_TRUE(stamp->attachLock(new FeatureLock(true, L"none", {})));
    // The lock outranks a forced set: "draft" is a valid option but not the locked value, and the
    // module is never asked.
    EXPECT_FALSE(stamp->setCurrentValue(L"draft", kSetForced));
    EXPECT_EQ(offers(), 0);
    // A refresh first gives the module the chance to resolve the feature. This table does not let
    // it, so the lock's "none" replaces the module's "draft".
    stamp->refresh();
    EXPECT_EQ(host->count(kHookResolveFeature), 1);
    EXPECT_EQ(moduleValue(L"stamp"), L"none");
    // The description marks the options the lock keeps out.
    std::shared_ptr<ItemInfo> info = stamp->describe();
    auto* options = dynamic_cast<PickOneInfo*>(info->kindData.get());
    ASSERT_NE(options, nullptr);
    // Options keep the order of the table: index 0 is "draft", which the lock excludes, and index
    // 2 is "none", the value it fixes.
    EXPECT_TRUE(options->options[0]->locked);
    EXPECT_FALSE(options->options[2]->locked);
}

TEST_F(PluginItemTest, AResolvingModuleKeepsItsValueAgainstTheLock) {
    std::string table = kEveryKindTable;
    table.insert(table.find(R"("name": "stamp",)") + 16, R"( "resolves": true,)");
    start(table);
    PluginItem* stamp = built(L"stamp");
    ASSERT_TRUE(stamp->attachLock(new FeatureLock(true, L"none", {})));
    // The module is asked to resolve exactly as in the test before, but now it does, so the lock's
    // "none" is never offered and "draft" stays.
    stamp->refresh();
    EXPECT_EQ(host->count(kHookResolveFeature), 1);
    EXPECT_EQ(offers(), 0);
    EXPECT_EQ(moduleValue(L"stamp"), L"draft");
}

TEST_F(PluginItemTest, ARangeTakesNumbersWithinTheModulesLimits) {
    start(kEveryKindTable);
    PluginItem* darkness = built(L"darkness");
    const struct {
        const wchar_t* value;
        bool accepts;
    } cases[] = {{L"100", true}, {L"0", true},   {L"101", false},
                 {L"-1", false}, {L"abc", true}, {L" 7px", true}};
    // Both limits, 0 and 100, belong to the range. The text need not be a clean number: " 7px"
    // passes with its leading 7, and "abc" passes with no digits at all.
    for (const auto& c : cases) {
        EXPECT_EQ(darkness->acceptsValue(c.value), c.accepts) << "value " << c.value;
    }
    EXPECT_TRUE(darkness->setCurrentValue(L"050", kSetByCaller));
    // The value is kept as it was written, with its leading zero, and not turned into "50".
    EXPECT_EQ(darkness->currentValue(), L"050");
}

TEST_F(PluginItemTest, ATableWithoutColumnTextHasOneColumn) {
    start(kEveryKindTable);
    PluginItem* codes = built(L"codes");
    const struct {
        const wchar_t* value;
        bool accepts;
    } cases[] = {{L"a;b;", true}, {L"a;", true}, {L"a:b;", false}, {L"a;b;c;", false}};
    // A semicolon ends each row and a colon parts columns. With one column and one to two rows,
    // "a:b;" fails for its second column and "a;b;c;" for its third row. Nothing in this feature
    // is disabled, so both checks must agree.
    for (const auto& c : cases) {
        EXPECT_EQ(codes->acceptsValue(c.value), c.accepts) << "value " << c.value;
        EXPECT_EQ(codes->acceptsValueIfEnabled(c.value), c.accepts) << "value " << c.value;
    }
}

TEST_F(PluginItemTest, AStringFollowsTheModulesRule) {
    start(kEveryKindTable);
    PluginItem* label = built(L"label");
    // The rule asks for 2 to 5 letters: "abcdef" has 6, "a" has 1, and "ab1" has a fitting length
    // but contains a digit.
    EXPECT_TRUE(label->acceptsValue(L"abc"));
    EXPECT_FALSE(label->acceptsValue(L"abcdef"));
    EXPECT_FALSE(label->acceptsValue(L"a"));
    EXPECT_FALSE(label->acceptsValue(L"ab1"));
    EXPECT_TRUE(label->setCurrentValue(L"abcde", kSetByCaller));
    EXPECT_EQ(moduleValue(L"label"), L"abcde");
    // "abc" fits the rule, so it is the mode 3 that is refused here.
    EXPECT_FALSE(label->setCurrentValue(L"abc", 3));
    std::wstring value = L"abc";
    std::vector<std::wstring> values{L"abc", L"de"};
    EXPECT_TRUE(label->filterValues(value, values));
    EXPECT_TRUE(values.empty());
    value = L"a";
    values = {L"abc"};
    // Unlike a pickone, a string does not fall back on the list: "abc" would fit, but the value
    // "a" is too short, so the call fails and the list is cleared.
    EXPECT_FALSE(label->filterValues(value, values));
    EXPECT_TRUE(values.empty());
}

TEST_F(PluginItemTest, ATooLongFixValueIsCutAndOfferedATooShortOneIsNot) {
    start(kEveryKindTable);
    PluginItem* label = built(L"label");
    // In this mode eight letters are cut to the maximum of 5 before the offer, where a caller's
    // set would be refused.
    EXPECT_TRUE(label->setCurrentValue(L"abcdefgh", kSetByConstraint));
    EXPECT_EQ(moduleValue(L"label"), L"abcde");
    EXPECT_EQ(offers(), 1);
    // Cutting cannot mend a value below the minimum of 2, so nothing is offered and the count
    // stays at 1.
    EXPECT_FALSE(label->setCurrentValue(L"a", kSetByConstraint));
    EXPECT_EQ(offers(), 1);
    EXPECT_TRUE(label->setCurrentValue(L"xyz", kSetByConstraint));
    EXPECT_EQ(moduleValue(L"label"), L"xyz");
}

TEST_F(PluginItemTest, ALockedStringRefusesEveryModeButTheLockStillApplies) {
    start(kEveryKindTable);
    PluginItem* label = built(L"label");
    std::wstring fixed = L"fixed";
    std::vector<std::wstring> allowed{L"x"};
    EXPECT_TRUE(label->acceptFeatureLock(fixed, allowed));
    ASSERT_TRUE(label->attachLock(new FeatureLock(true, L"fixed", {})));
    // "abc" satisfies the string rule, so the lock alone causes the refusal in each of the three
    // modes.
    for (int mode : {kSetByCaller, kSetForced, kSetByConstraint}) {
        EXPECT_FALSE(label->setCurrentValue(L"abc", mode)) << "mode " << mode;
    }
    EXPECT_EQ(offers(), 0);
    // Applied directly, the lock still gets its own value into the module, although the sets above
    // could not change it.
    label->featureLock()->appliesTo(label);
    EXPECT_EQ(moduleValue(L"label"), L"fixed");
}

TEST_F(PluginItemTest, OnlyAResettableItemResetsToItsDefault) {
    start(kEveryKindTable);
    PluginItem* stamp = built(L"stamp");
    PluginItem* label = built(L"label");
    ASSERT_TRUE(stamp->setCurrentValue(L"none", kSetByCaller));
    EXPECT_TRUE(stamp->resetToDefault());
    EXPECT_EQ(moduleValue(L"stamp"), L"draft");
    // The set and the reset of stamp have already made offers, so label is measured against this
    // count and not against 0. The table gives label no resettable flag, and its refused reset
    // must not reach the module.
    const int32_t before = offers();
    EXPECT_FALSE(label->resetToDefault());
    EXPECT_EQ(offers(), before);
}

TEST_F(PluginItemTest, TheItemKeepsOnlyItsDefaultAndCommittedValue) {
    start(kEveryKindTable);
    PluginItem* stamp = built(L"stamp");
    SsdStream stream;
    // Having nothing to store is a success: the call returns true and the stream stays empty.
    EXPECT_TRUE(stamp->writeTo(stream));
    EXPECT_TRUE(stream.empty());
    EXPECT_TRUE(stamp->dataItems().empty());
    EXPECT_EQ(stamp->dataValueText(1), L"");
    EXPECT_EQ(stamp->auxText(), L"");
    EXPECT_EQ(stamp->staticInfo().name, L"");
    EXPECT_TRUE(stamp->makeSettable());
    EXPECT_EQ(stamp->describe()->shownDefault, L"draft");
    ASSERT_TRUE(stamp->setCurrentValue(L"none", kSetByCaller));
    // Committing turns the value now set into the shown default, which was "draft" before.
    stamp->commitValue();
    EXPECT_EQ(stamp->describe()->shownDefault, L"none");
    EXPECT_EQ(stamp->describe()->currentValue, L"none");
}

TEST_F(PluginItemTest, AnItemOfAnUninitialisedEntryAsksNothing) {
    start(kEveryKindTable, false);
    // A second entry that is never initialised either. It is declared before the item, so the item
    // is destroyed first.
    HookEntry spare(L"featurehook", host.get());
    PluginFeatureRecord record;
    record.name = L"stamp";
    record.category = L"feature";
    record.defaultText = L"draft";
    record.kind = L"pickone";
    // Set so that the failed reset below cannot be put down to the item not being resettable.
    record.resettable = true;
    std::unique_ptr<CapsItem> stamp = PluginPickOneItem::create(&spare, record);
    ASSERT_NE(stamp, nullptr);
    EXPECT_EQ(PluginPickOneItem::create(nullptr, record), nullptr);
    EXPECT_FALSE(stamp->setCurrentValue(L"draft", kSetForced));
    EXPECT_FALSE(stamp->resetToDefault());
    EXPECT_EQ(stamp->describe(), nullptr);
    EXPECT_EQ(stamp->currentValue(), L"");
    stamp->refresh();
    // Neither creating the item nor any call on it may have reached the module.
    EXPECT_EQ(host->totalEvents(), 0);
}

}  // namespace
}  // namespace cdbtest
