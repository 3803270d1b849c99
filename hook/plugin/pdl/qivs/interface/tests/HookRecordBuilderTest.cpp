// The hook records made from feature definitions, and their release.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/include/HookRecords.h"
#include "hook/plugin/pdl/qivs/interface/FeatureDefinition.h"
#include "hook/plugin/pdl/qivs/interface/HookRecordBuilder.h"
#include "hook/plugin/pdl/qivs/interface/ValueContext.h"
#include "platform/testing/Faults.h"

namespace {

// Knows only poster, with the value off. A comparison built by node() below therefore holds
// exactly when it asks for off.
class OneValue : public ValueContext {
  public:
    bool lookup(const std::wstring& name, std::wstring& value) const override {
        if (name != L"poster")
            return false;
        value = L"off";
        return true;
    }
};

// Makes a condition with a single comparison; an empty forced text leaves the current value alone.
std::shared_ptr<FeatureCondition> node(const wchar_t* value, const wchar_t* forced) {
    return std::make_shared<FeatureCondition>(
        std::make_shared<FeatureComparison>(L"poster", value, L"=="), forced);
}

// A "pickone" definition with a two-node chain whose second node holds, and a condition on
// its first choice.
std::shared_ptr<FeatureDefinition> pickOne(const wchar_t* name, std::vector<std::wstring> choices) {
    // The head asks for on and fails; the second node asks for off, holds and forces "on". This
    // separates the flag of one node from the result of the whole chain.
    auto head = node(L"on", L"off");
    head->append(node(L"off", L"on"));
    ChoiceConditions choiceConditions;
    // The key is read here, before choices is moved into the definition below. The guard is needed
    // because an empty vector has no first element.
    if (!choices.empty())
        choiceConditions[choices[0]] = node(L"off", L"");
    auto d = std::make_shared<FeatureDefinition>(head, std::move(choiceConditions));
    d->name = name;
    d->kind = L"pickone";
    d->defaultValue = L"off";
    d->currentValue = L"on";
    d->choices = std::move(choices);
    d->orderNumber = 470;
    // The conditions are evaluated before any record is made, since the records show the flags
    // left by this evaluation. The forced text equals the current value, so the current value
    // stays "on".
    d->evaluateChoiceConditions(OneValue());
    d->applyCondition(OneValue());
    return d;
}

// Shows a null pointer as "(null)", which keeps it distinct from an empty text and avoids building
// a string from null, which is undefined.
std::wstring text(const wchar_t* t) {
    return t ? std::wstring(t) : L"(null)";
}

// Releases the item together with what it links, also when a fatal check leaves the test early.
struct ItemDeleter {
    void operator()(HookItem_S* item) const { HookRecordBuilder::release(item); }
};
using Item = std::unique_ptr<HookItem_S, ItemDeleter>;

TEST(HookRecords, AnItemCarriesItsConditionChainAndPicks) {
    auto d = pickOne(L"pwmk_print", {L"on", L"off"});
    Item item(HookRecordBuilder::makeItem(*d));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->tag, kHookTagItem);
    EXPECT_EQ(text(item->name), L"pwmk_print");
    EXPECT_EQ(text(item->currentValue), L"on");
    EXPECT_EQ(text(item->kind), L"pickone");
    // The item is disabled although its first constraint is inactive, because one holding node
    // anywhere in the chain is enough.
    EXPECT_EQ(item->disabled, 1);
    EXPECT_EQ(item->choiceCount, 2);
    ASSERT_NE(item->constraints, nullptr);
    EXPECT_EQ(item->constraints->active, 0);
    ASSERT_NE(item->constraints->next, nullptr);
    EXPECT_EQ(item->constraints->next->active, 1);
    EXPECT_EQ(item->constraints->next->next, nullptr);
    const HookCondition_S* cond = item->constraints->next->conditions;
    ASSERT_NE(cond, nullptr);
    EXPECT_EQ(text(cond->featureName), L"poster");
    EXPECT_EQ(text(cond->value), L"off");
    EXPECT_EQ(text(cond->op), L"==");

    // The kind record is an untyped pointer: the kind of the item tells which type to cast to, and
    // the tag confirms it.
    const auto* pick = static_cast<const HookPick_S*>(item->kindRecord);
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(pick->tag, kHookTagPick);
    EXPECT_EQ(text(pick->name), L"on");
    EXPECT_EQ(text(pick->displayText), L"");
    // The first choice has a condition that holds, so it is disabled and carries its constraints.
    // The second has no condition, so it is enabled and links none.
    EXPECT_EQ(pick->disabled, 1);
    ASSERT_NE(pick->dataValues, nullptr);
    EXPECT_EQ(text(pick->dataValues->value), L"on");
    ASSERT_NE(pick->constraints, nullptr);
    ASSERT_NE(pick->next, nullptr);
    EXPECT_EQ(pick->next->disabled, 0);
    EXPECT_EQ(pick->next->constraints, nullptr);
    EXPECT_EQ(pick->next->next, nullptr);
}

// A pickone definition without choices gets no kind record at all, so a reader must allow for null
// even when the kind is a known one.
TEST(HookRecords, WithoutConditionOrChoicesTheItemLinksNothing) {
    FeatureDefinition plain;
    plain.name = L"pwmk_text";
    plain.kind = L"pickone";
    Item item(HookRecordBuilder::makeItem(plain));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->disabled, 0);
    EXPECT_EQ(item->constraints, nullptr);
    EXPECT_EQ(item->kindRecord, nullptr);
    EXPECT_EQ(item->choiceCount, 0);
}

TEST(HookRecords, KindRecordsTurnTheirTextsIntoNumbers) {
    FeatureDefinition range;
    range.kind = L"range";
    range.minimum = L"-180";
    range.maximum = L"180";
    range.decimalPlaces = L"0";
    Item item(HookRecordBuilder::makeItem(range));
    ASSERT_NE(item, nullptr);
    const auto* rang = static_cast<const HookRange_S*>(item->kindRecord);
    ASSERT_EQ(rang->tag, kHookTagRange);
    // The minimum and maximum come first, with the sign kept; the 1 and 0 after them are the
    // result for a decimal text of "0".
    EXPECT_EQ(std::vector<int32_t>(rang->values, rang->values + 4),
              (std::vector<int32_t>{-180, 180, 1, 0}));
    EXPECT_EQ(item->choiceCount, 0);

    FeatureDefinition string;
    string.kind = L"string";
    string.minimumLength = L"1";
    string.maximumLength = L"63";
    // Resetting releases the previous item and its kind record, so rang must not be used from here
    // on. The same goes for strn at the next reset.
    item.reset(HookRecordBuilder::makeItem(string));
    const auto* strn = static_cast<const HookString_S*>(item->kindRecord);
    ASSERT_EQ(strn->tag, kHookTagString);
    EXPECT_EQ(strn->minLength, 1);
    EXPECT_EQ(strn->maxLength, 63);
    // The definition sets only the two lengths; "nocheck" and the two zeros are what the record
    // holds when nothing else is given.
    EXPECT_EQ(text(strn->charType), L"nocheck");
    EXPECT_EQ(strn->reservedFlag, 0);
    EXPECT_EQ(strn->required, 0);

    FeatureDefinition table;
    table.kind = L"table";
    table.minimumRows = L"2";
    table.maximumRows = L"9";
    item.reset(HookRecordBuilder::makeItem(table));
    const auto* tabl = static_cast<const HookTable_S*>(item->kindRecord);
    ASSERT_EQ(tabl->tag, kHookTagTable);
    EXPECT_EQ(text(tabl->columnText), L"");
    EXPECT_EQ(tabl->minRows, 2);
    EXPECT_EQ(tabl->maxRows, 9);
    EXPECT_EQ(tabl->flag, 1);

    FeatureDefinition other;
    // An unknown kind still gives an item, only without a kind record, so it is not treated as a
    // failure.
    other.kind = L"curve";
    item.reset(HookRecordBuilder::makeItem(other));
    EXPECT_EQ(item->kindRecord, nullptr);
}

TEST(HookRecords, DisplayTextsFollowTheFeatureName) {
    FeatureDefinition d;
    // The two colour profile features with mcp_ choices show the name without that prefix: mcp_A
    // gives A, and B gives an empty text. For pcp_colorprofile a display text comes first, so
    // index 0 gives One, while index 2 lies past the two texts and falls back to X. The font
    // features show the choice itself and ignore display texts. For pwmk_print the result is empty
    // even though a display text exists.
    struct Case {
        const wchar_t* feature;
        std::vector<std::wstring> choices;
        std::vector<std::wstring> displayTexts;
        size_t index;
        const wchar_t* shown;
    } cases[] = {
        {L"pcp_managed_colorprofile", {L"mcp_A", L"B"}, {}, 0, L"A"},
        {L"pcp_managed_colorprofile", {L"mcp_A", L"B"}, {}, 1, L""},
        {L"pcp_colorprofile", {L"a", L"b", L"mcp_X"}, {L"One", L"Two"}, 0, L"One"},
        {L"pcp_colorprofile", {L"a", L"b", L"mcp_X"}, {L"One", L"Two"}, 2, L"X"},
        {L"pcp_photo_colorprofile", {L"plain"}, {}, 0, L""},
        {L"pwmk_font", {L"Arial"}, {}, 0, L"Arial"},
        {L"phf_font", {L"Arial"}, {L"ignored"}, 0, L"Arial"},
        {L"pwmk_print", {L"on"}, {L"On"}, 0, L""},
    };
    // One definition serves all cases, so the name and both lists are replaced each time and
    // nothing carries over.
    for (const Case& c : cases) {
        d.name = c.feature;
        d.choices = c.choices;
        d.displayTexts = c.displayTexts;
        EXPECT_EQ(HookRecordBuilder::pickDisplayText(d, c.index), c.shown) << c.feature;
    }
}

TEST(HookRecords, AnInfoChainCarriesEachDefinitionInOrder) {
    std::vector<std::shared_ptr<FeatureDefinition>> definitions;
    const wchar_t* const names[] = {L"pwmk_print", L"piw_print", L"pow_print"};
    for (int32_t i = 0; i < 3; ++i) {
        auto d = std::make_shared<FeatureDefinition>();
        d->name = names[i];
        d->kind = L"pickone";
        d->defaultValue = L"off";
        // Only the second definition is hidden and only the third has secondFlag, so swapped
        // fields would show up in the flags below.
        d->hidden = i == 1;
        d->secondFlag = i == 2;
        d->orderNumber = 470 + 10 * i;
        definitions.push_back(d);
        // The null goes between the second and third definitions, so the chain has to link across
        // it: four entries give three records.
        if (i == 1)
            definitions.push_back(nullptr);  // a feature that could not be made
    }
    HookInfo_S* head = HookRecordBuilder::makeInfoChain(definitions);
    ASSERT_NE(head, nullptr);
    std::vector<std::wstring> listed;
    std::vector<int32_t> flags;
    for (const HookInfo_S* info = head; info; info = info->next) {
        EXPECT_EQ(info->tag, kHookTagInfo);
        EXPECT_EQ(text(info->unread), L"");
        EXPECT_EQ(text(info->defaultValue), L"off");
        EXPECT_EQ(text(info->kind), L"pickone");
        listed.push_back(info->name);
        flags.insert(flags.end(), {info->hidden, info->priority, info->resettable});
    }
    EXPECT_EQ(listed, (std::vector<std::wstring>{L"pwmk_print", L"piw_print", L"pow_print"}));
    // Read in threes as hidden, priority and resettable. The priority comes from orderNumber (470,
    // 480, 490) and resettable from secondFlag.
    EXPECT_EQ(flags, (std::vector<int32_t>{0, 470, 0, 1, 480, 0, 0, 490, 1}));
    // The whole chain goes at once (the sanitizer build sees any block left).
    HookRecordBuilder::release(head);
    // An empty list gives null, the same answer as a failed allocation, so the result alone does
    // not tell the two apart.
    EXPECT_EQ(HookRecordBuilder::makeInfoChain({}), nullptr);
}

TEST(HookRecords, ReleasingNullOrAForeignRecordFreesNothing) {
    HookRecordBuilder::release(nullptr);
    // Its tag is not one of the hook records, so release must stop at the tag. The record points
    // to itself, so following next regardless would never end.
    struct Foreign {
        uint32_t tag;
        void* next;
    } foreign{hookRecordTag("XXXX"), &foreign};
    HookRecordBuilder::release(&foreign);  // a stack record: freeing it would fault
    EXPECT_EQ(foreign.next, &foreign);
}

TEST(HookRecords, AnAllocationFailingPartWayGivesNullAndLeavesNothing) {
    auto d = pickOne(L"pcp_managed_colorprofile", {L"mcp_A", L"B", L"C"});
    // Every block of the item fails once in turn; only past the last one is it whole.
    unsigned skip = 0;
    // skip is the number of allocations that succeed before the failing one, so 0 fails the first,
    // 1 the second, and so on. The loop ends once the fault no longer fires, which means that the
    // item needed no more than skip allocations.
    for (;; ++skip) {
        platform::faults::Fault fault;
        fault.skip = skip;
        platform::faults::arm("HeapAlloc", fault);
        Item item(HookRecordBuilder::makeItem(*d));
        const bool fired = platform::faults::firedCount("HeapAlloc") > 0;
        // Disarming comes before the checks because a fatal one returns from the test and would
        // leave the fault armed for whatever runs next.
        platform::faults::disarm("HeapAlloc");
        if (!fired) {
            ASSERT_NE(item, nullptr);
            break;
        }
        EXPECT_EQ(item, nullptr) << skip;
        // Stops the loop if the fault were to fire on every pass.
        ASSERT_LT(skip, 1000u);
    }
    std::vector<std::shared_ptr<FeatureDefinition>> three = {d, d, d};
    platform::faults::Fault fault;
    // Nine allocations succeed and the tenth fails. The result must be null and not a shorter
    // chain, since a caller could not tell that records were left out.
    fault.skip = 9;
    platform::faults::arm("HeapAlloc", fault);
    EXPECT_EQ(HookRecordBuilder::makeInfoChain(three), nullptr);
    platform::faults::disarm("HeapAlloc");
}

}  // namespace
