/*
 * Checks the base behaviour of an item through PlainItem: how its value is resolved at
 * construction, how constraints fix, disable or hide it, and how defaults, commits and feature
 * locks move it. Where a constraint depends on other items, the test first puts switch items into
 * a CapsModel, since conditions are looked up there, and then adds the item under test. The
 * evaluation happens in refresh, and describe reads back what the last refresh left. Tests without
 * constraints build the item on the stack and need no model.
 */
#include "driver/capsdb/capsdb/CapsItem.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/FeatureLock.h"
#include "driver/capsdb/capsdb/tests/ItemTestKinds.h"

using namespace testkinds;

TEST(CapsItem, CategoryGivesCategoryAndOptionSource) {
    struct Case {
        const wchar_t* category;
        const wchar_t* storedCategory;
        const wchar_t* optionSource;
    };
    // Matching is case-sensitive. A plugin item is stored under the category option but keeps
    // plugin as its option source; a spelling outside the two known ones, such as Option, is
    // stored as given and gets nooption.
    const Case cases[] = {
        {L"plugin", L"option", L"plugin"},         {L"option", L"option", L"device"},
        {L"Option", L"Option", L"nooption"},       {L"Plugin", L"Plugin", L"nooption"},
        {L"attribute", L"attribute", L"nooption"}, {L"", L"", L"nooption"},
    };
    for (const Case& c : cases) {
        PlainItem item(L"i", c.category);
        EXPECT_EQ(item.category(), c.storedCategory) << c.category;
        EXPECT_EQ(item.optionSource(), c.optionSource) << c.category;
    }
}

TEST(CapsItem, FullConstructionTakesFirstResolvedValue) {
    PlainItem item(L"copies", L"feature", L"7", ConstraintList(), {DataInfo(1, 4, L"int", 2)}, true,
                   30);
    // The literal 7 resolves to itself and fills the current value, the default and the value text
    // alike.
    EXPECT_EQ(item.currentValue(), L"7");
    EXPECT_EQ(item.defaultValue(), L"7");
    EXPECT_EQ(item.valueText(), L"7");
    EXPECT_TRUE(item.isHidden());
    EXPECT_TRUE(item.loadedHidden());
    EXPECT_EQ(item.priority(), 30);
    EXPECT_TRUE(item.hasPriority());
    EXPECT_TRUE(item.hasDataInfo());
    EXPECT_FALSE(item.isDisabled());
    EXPECT_EQ(item.reservedValue(), 0);
    EXPECT_EQ(item.asItem(), &item);
    EXPECT_EQ(item.asItemAlt(), &item);
}

TEST(CapsItem, ValueTextWithoutValueFailsConstruction) {
    // A reference that needs a model resolves to nothing when the item is built.
    EXPECT_THROW(PlainItem(L"i", L"feature", L"@refitem:other"), std::out_of_range);
    // A default that yields no value is an error at construction, not an empty text that would
    // surface later.
    EXPECT_THROW(PlainItem(L"i", L"feature", L"@loginname:x"), std::out_of_range);
}

// One constraint of the item: its fix value and hidden operands and the switch item its
// condition names (none: always active).
struct Rule {
    ConditionValue fix = absent();
    ConditionValue hidden = absent();
    std::wstring condition;
    // A rule with neither operand counts as not given, which is how the table leaves out a second
    // constraint.
    bool present() const { return fix.present() || hidden.present(); }
    Rule& when(const std::wstring& item) {
        condition = item;
        return *this;
    }
};
Rule fixes(const std::wstring& value) {
    Rule r;
    r.fix = given(value);
    return r;
}
Rule hides(const std::wstring& operand) {
    Rule r;
    r.hidden = given(operand);
    return r;
}
Rule fixesAndHides(const std::wstring& value, const std::wstring& operand) {
    Rule r = fixes(value);
    r.hidden = given(operand);
    return r;
}

// What the evaluation leaves, named; by default nothing changed and the value is "v".
struct Outcome {
    bool result = false;
    bool disabled = false;
    bool valueFixed = false;
    bool hidden = false;
    std::wstring value = L"v";
    Outcome& changed() {
        result = true;
        return *this;
    }
    Outcome& disables() {
        disabled = true;
        return *this;
    }
    // Value and flag are set together, but the result is separate, so a row must also say
    // changed() when refresh is to return true.
    Outcome& fixesTo(const std::wstring& v) {
        valueFixed = true;
        value = v;
        return *this;
    }
    Outcome& hidesIt() {
        hidden = true;
        return *this;
    }
};

// What evaluateConstraints leaves for the constraints an item has. The switch items "a" and
// "b" are "on", "c" is "off".
TEST(CapsItem, EvaluateConstraintsTable) {
    struct Case {
        const char* what;
        Rule first;
        Rule second;
        bool loadedHidden;
        Outcome expected;
    };
    // Traced for the second row: a is on, so x is written, the item is disabled and refresh
    // returns true; b is on as well, but its y comes too late. In the rows without a fixed value
    // refresh returns false, even where the item becomes disabled or hidden.
    const Case cases[] = {
        {"no active constraint", fixesAndHides(L"x", L"yes").when(L"c"), Rule(), false, Outcome()},
        {"first active fix value wins", fixes(L"x").when(L"a"), fixes(L"y").when(L"b"), false,
         Outcome().changed().disables().fixesTo(L"x")},
        {"inactive first, second fixes", fixes(L"x").when(L"c"), fixes(L"y").when(L"b"), false,
         Outcome().changed().disables().fixesTo(L"y")},
        {"hidden-only constraint leaves the value unfixed", hides(L"yes").when(L"a"), Rule(), false,
         Outcome().disables().hidesIt()},
        {"hidden operand other than yes shows", hides(L"no").when(L"a"), Rule(), true,
         Outcome().disables()},
        {"second hidden operand ignored once disabled", fixes(L"x").when(L"a"),
         hides(L"yes").when(L"b"), false, Outcome().changed().disables().fixesTo(L"x")},
        {"empty fix value list does not fix", fixes(L"@refitem:missing").when(L"a"), Rule(), false,
         Outcome().disables()},
        {"constraint without conditions is always active", fixes(L"z"), Rule(), false,
         Outcome().changed().disables().fixesTo(L"z")},
        {"inactive constraints restore loaded hidden state", hides(L"no").when(L"c"), Rule(), true,
         Outcome().hidesIt()},
    };
    for (const Case& c : cases) {
        // A new model per row keeps the state of one case out of the next.
        CapsModel model;
        addPlain(model, L"a", L"on");
        addPlain(model, L"b", L"on");
        addPlain(model, L"c", L"off");
        ConstraintList list;
        list.push_back(constraint(&model, c.first.fix, c.first.hidden, c.first.condition));
        if (c.second.present()) {
            list.push_back(constraint(&model, c.second.fix, c.second.hidden, c.second.condition));
        }
        auto* item = new PlainItem(L"item", L"feature", L"v", std::move(list), DataInfoList(),
                                   c.loadedHidden);
        // The model takes ownership, so the raw pointer stays usable for the checks below as long
        // as the model lives.
        model.addItem(item);
        EXPECT_EQ(item->refresh(), c.expected.result) << c.what;
        EXPECT_EQ(item->isDisabled(), c.expected.disabled) << c.what;
        EXPECT_EQ(item->isValueFixed(), c.expected.valueFixed) << c.what;
        EXPECT_EQ(item->isHidden(), c.expected.hidden) << c.what;
        EXPECT_EQ(item->currentValue(), c.expected.value) << c.what;
    }
}

TEST(CapsItem, DescribeReportsLastEvaluation) {
    CapsModel model;
    PlainItem* sw = addPlain(model, L"sw", L"on");
    auto* item = new PlainItem(L"item", L"feature", L"v",
                               constraints(constraint(&model, given(L"x"), absent(), L"sw")));
    model.addItem(item);
    item->refresh();

    // The switch changes without a new refresh, so the description must still show x, the active
    // constraint and the matched value on, although sw now holds off.
    sw->setCurrentValue(L"off", kSetByCaller);
    std::shared_ptr<ItemInfo> info = item->describe();
    EXPECT_EQ(info->name, L"item");
    EXPECT_EQ(info->currentValue, L"x");
    EXPECT_EQ(info->shownDefault, L"v");
    EXPECT_TRUE(info->disabled);
    EXPECT_TRUE(info->valueFixed);
    EXPECT_EQ(info->kindData, nullptr);
    ASSERT_EQ(info->constraintInfos.size(), 1u);
    EXPECT_TRUE(info->constraintInfos[0]->active);
    ASSERT_EQ(info->constraintInfos[0]->conditions.size(), 1u);
    EXPECT_EQ(info->constraintInfos[0]->conditions[0]->matchedName, L"sw");
    EXPECT_EQ(info->constraintInfos[0]->conditions[0]->matchedValue, L"on");
    EXPECT_EQ(info->constraintInfos[0]->conditions[0]->op, L"==");

    // This refresh sees sw as off: the constraint is inactive, its entry goes and the item is
    // enabled again.
    item->refresh();
    EXPECT_TRUE(item->describe()->constraintInfos.empty());
    EXPECT_FALSE(item->isDisabled());
}

TEST(CapsItem, ShownDefaultIsCommittedValueOnceCommitted) {
    PlainItem item(L"i", L"feature", L"d");
    item.setCurrentValue(L"c", kSetByCaller);
    // Setting a value alone leaves the shown default at d; commitValue is what moves it to c.
    EXPECT_EQ(item.describe()->shownDefault, L"d");
    item.commitValue();
    EXPECT_EQ(item.committedValue(), L"c");
    EXPECT_EQ(item.describe()->shownDefault, L"c");
}

TEST(CapsItem, DataItemsOnePerDataInfo) {
    PlainItem item(L"i", L"feature", L"v", ConstraintList(),
                   {DataInfo(3, 10, L"byte", 1), DataInfo(9, 20, L"word", 2)});
    std::vector<DataItem> items = item.dataItems();
    ASSERT_EQ(items.size(), 2u);
    // The id is -1 whatever the DataInfo says; its number survives in the text, 3 giving data3 and
    // 9 giving data9.
    EXPECT_EQ(items[0].id, -1);
    EXPECT_EQ(items[0].type, L"byte");
    EXPECT_EQ(items[0].size, 1);
    EXPECT_EQ(items[0].dataText, L"data3");
    EXPECT_EQ(items[1].id, -1);
    EXPECT_EQ(items[1].type, L"word");
    EXPECT_EQ(items[1].dataText, L"data9");

    ItemStaticInfo info = item.staticInfo();
    EXPECT_EQ(info.name, L"i");
    EXPECT_EQ(info.kind, L"plain");
    ASSERT_EQ(info.dataInfos.size(), 2u);
    // In the static information it is the other way round: the id 9 is kept and the offset is -1.
    EXPECT_EQ(info.dataInfos[0].offset, -1);
    EXPECT_EQ(info.dataInfos[1].offset, -1);
    EXPECT_EQ(info.dataInfos[1].id, 9);
    EXPECT_EQ(info.optionStaticInfos, nullptr);
}

TEST(CapsItem, ResetToDefault) {
    PlainItem item(L"i", L"feature", L"d");
    EXPECT_TRUE(item.resetToDefault());
    EXPECT_EQ(item.setCalls, 0);  // already the default

    item.setCurrentValue(L"x", kSetByCaller);
    EXPECT_TRUE(item.resetToDefault());
    // The reset sets the value in forced mode, unlike the caller's own change above.
    EXPECT_EQ(item.lastMode, kSetForced);
    EXPECT_EQ(item.currentValue(), L"d");

    // A lock's fixed value is the target.
    ASSERT_TRUE(item.attachLock(new FeatureLock(true, L"locked", {})));
    // The reset moves the value from d to locked, so the lock goes before the default the item was
    // built with.
    EXPECT_TRUE(item.resetToDefault());
    EXPECT_EQ(item.currentValue(), L"locked");
}

TEST(CapsItem, LockIsAttachedOnceAndReleased) {
    PlainItem item(L"i", L"feature", L"d");
    auto* first = new FeatureLock(true, L"a", {});
    EXPECT_TRUE(item.attachLock(first));
    // A refused lock stays with the caller, so this one can live on the stack; an accepted one,
    // like first, belongs to the item and must come from new.
    FeatureLock second(true, L"b", {});
    EXPECT_FALSE(item.attachLock(&second));
    EXPECT_EQ(item.featureLock(), first);

    // Moves the value off the default, so that the forced reset done by releaseLock can be seen as
    // a change back to d.
    item.setCurrentValue(L"a", kSetByCaller);
    item.releaseLock();
    EXPECT_EQ(item.featureLock(), nullptr);
    EXPECT_EQ(item.currentValue(), L"d");
    EXPECT_EQ(item.lastMode, kSetForced);

    int calls = item.setCalls;
    item.releaseLock();  // nothing attached: nothing happens
    EXPECT_EQ(item.setCalls, calls);
}

TEST(CapsItem, BaseAnswers) {
    PlainItem item(L"i", L"feature", L"d");
    // Starts non-empty so that the clearing can be seen: the base refuses and empties both
    // arguments, and acceptFeatureLock below does the same.
    std::wstring value = L"x";
    std::vector<std::wstring> values = {L"a"};
    EXPECT_FALSE(item.filterValues(value, values));
    EXPECT_TRUE(value.empty());
    EXPECT_TRUE(values.empty());
    EXPECT_FALSE(item.setDefaultValue(L"x"));
    EXPECT_FALSE(item.setRequired(true));
    EXPECT_FALSE(item.hasOption(L"x"));
    EXPECT_TRUE(item.hasOptionData());
    EXPECT_TRUE(item.linkOption(L"a", L"b", L"c"));
    EXPECT_TRUE(item.isSettable());
    EXPECT_FALSE(item.makeSettable());
    EXPECT_TRUE(item.optionText(L"x").empty());
    EXPECT_FALSE(item.isPluginBacked());
    std::wstring fixed = L"a";
    std::vector<std::wstring> allowed = {L"b"};
    EXPECT_FALSE(item.acceptFeatureLock(fixed, allowed));
    EXPECT_TRUE(fixed.empty());
    EXPECT_TRUE(allowed.empty());

    // setHidden changes the loaded state as well; without that, the refresh below would put back
    // the hidden state the item was built with.
    EXPECT_TRUE(item.setHidden(true));
    EXPECT_TRUE(item.isHidden());
    EXPECT_TRUE(item.loadedHidden());
    item.refresh();
    EXPECT_TRUE(item.isHidden());

    item.setPriority(-1);
    EXPECT_FALSE(item.hasPriority());
    // 0 is a valid priority, while -1 marks an item without one.
    item.setPriority(0);
    EXPECT_TRUE(item.hasPriority());
    // auxText gives a reference into the item, so the text assigned here is what staticInfo
    // returns.
    item.auxText() = L"aux";
    EXPECT_EQ(item.staticInfo().auxText, L"aux");
}
