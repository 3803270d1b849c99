// Feature definitions and their condition chains against a context of known values.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "hook/plugin/pdl/qivs/interface/FeatureDefinition.h"
#include "hook/plugin/pdl/qivs/interface/FeatureSet.h"
#include "hook/plugin/pdl/qivs/interface/StampedText.h"
#include "hook/plugin/pdl/qivs/interface/ValueContext.h"

namespace {

// Answers lookups from a fixed map by exact name. On an unknown name it returns false and leaves
// the output text as it was, so a caller must test the result before reading the text.
class MapContext : public ValueContext {
  public:
    explicit MapContext(std::map<std::wstring, std::wstring> values) : values_(std::move(values)) {}
    bool lookup(const std::wstring& name, std::wstring& value) const override {
        auto it = values_.find(name);
        if (it == values_.end())
            return false;
        value = it->second;
        return true;
    }

  private:
    std::map<std::wstring, std::wstring> values_;
};

// Shared by the comparison and condition tests, and const so that no test can alter it for
// another. The name "unknown" is left out on purpose: lookups of it must fail.
const MapContext kContext({{L"pwmk_print", L"on"}, {L"jobtype", L"normal"}, {L"poster", L"off"}});

std::shared_ptr<FeatureComparison> compare(const wchar_t* name, const wchar_t* value,
                                           const wchar_t* op) {
    return std::make_shared<FeatureComparison>(name, value, op);
}

// Text is compared exactly, so On does not equal on. A name the context lacks fails under == and
// != alike, which means != is not simply the negation of ==. An operator such as <> ignores the
// value: it holds for pwmk_print with "anything" and fails for the absent name.
TEST(FeatureComparison, UnknownNamesFailAndOtherOperatorsHoldWhenTheNameExists) {
    struct Case {
        const wchar_t* name;
        const wchar_t* value;
        const wchar_t* op;
        bool holds;
    } cases[] = {
        {L"pwmk_print", L"on", L"==", true},       {L"pwmk_print", L"On", L"==", false},
        {L"pwmk_print", L"off", L"!=", true},      {L"pwmk_print", L"on", L"!=", false},
        {L"unknown", L"x", L"==", false},          {L"unknown", L"x", L"!=", false},
        {L"pwmk_print", L"anything", L"<>", true}, {L"unknown", L"x", L"<>", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compare(c.name, c.value, c.op)->evaluate(kContext), c.holds)
            << c.name << " " << c.op;
}

// Comparisons linked through next are joined by AND. The first one holds in both halves, so the
// second decides: jobtype is normal, not saveoverlaydata, which gives false; poster is off, which
// gives true.
TEST(FeatureComparison, AChainHoldsOnlyWhenEveryComparisonHolds) {
    auto chain = compare(L"pwmk_print", L"on", L"==");
    chain->next = compare(L"jobtype", L"saveoverlaydata", L"==");
    EXPECT_FALSE(chain->evaluate(kContext));
    chain->next = compare(L"poster", L"off", L"==");
    EXPECT_TRUE(chain->evaluate(kContext));
}

// Conditions in a chain are joined by OR, unlike the comparisons inside one node. Here the head
// fails because jobtype is normal, and the appended node holds because pwmk_print is on.
TEST(FeatureCondition, AChainHoldsWhenALaterNodeHoldsAndForcesThatNodesValue) {
    auto head = std::make_shared<FeatureCondition>(compare(L"jobtype", L"saveoverlaydata", L"=="),
                                                   L"first");
    head->append(std::make_shared<FeatureCondition>(compare(L"pwmk_print", L"on", L"=="), L"off"));
    // The definition shares the chain with the test, so the flags that applyCondition sets can be
    // read through head afterwards.
    FeatureDefinition definition(head);
    definition.currentValue = L"on";
    EXPECT_TRUE(definition.applyCondition(kContext));
    // holds() gives the result of one node alone, while anyHolds() and valueText() look along the
    // chain. Asked at the failing head, valueText() therefore gives "off" from the second node and
    // not the head's own "first".
    EXPECT_FALSE(head->holds());
    EXPECT_TRUE(head->next()->holds());
    EXPECT_TRUE(head->anyHolds());
    EXPECT_EQ(head->valueText(), L"off");
    EXPECT_EQ(definition.currentValue, L"off");
}

// An empty value text means that nothing is forced. The return value still reports that a
// condition holds, so true from applyCondition does not imply that the current value changed.
TEST(FeatureCondition, AHoldingNodeWithoutValueTextKeepsTheCurrentValue) {
    FeatureDefinition definition(
        std::make_shared<FeatureCondition>(compare(L"pwmk_print", L"on", L"=="), L""));
    definition.currentValue = L"kept";
    EXPECT_TRUE(definition.applyCondition(kContext));
    EXPECT_EQ(definition.currentValue, L"kept");

    // Without any condition the answer is false and the value is likewise kept.
    FeatureDefinition plain;
    plain.currentValue = L"kept";
    EXPECT_FALSE(plain.applyCondition(kContext));
    EXPECT_EQ(plain.currentValue, L"kept");
}

// With no comparisons there is nothing to compute the flag from, so a new node stays at false. Its
// text "x" is then not given out, because valueText() yields the text of a node that holds.
TEST(FeatureCondition, ANodeWithoutComparisonsKeepsItsFlag) {
    auto head = std::make_shared<FeatureCondition>(nullptr, L"x");
    EXPECT_FALSE(head->evaluate(kContext));
    EXPECT_EQ(head->valueText(), L"");
}

TEST(FeatureDefinition, ChoiceConditionsAreEvaluatedAndFoundByExactValue) {
    ChoiceConditions choices;
    choices[L"a"] = std::make_shared<FeatureCondition>(compare(L"poster", L"on", L"=="), L"");
    choices[L"b"] = std::make_shared<FeatureCondition>(compare(L"poster", L"off", L"=="), L"");
    FeatureDefinition definition(nullptr, std::move(choices));
    // One holding choice is enough for true: a wants poster on and fails, b wants it off and
    // holds. The flag of each choice stays readable afterwards.
    EXPECT_TRUE(definition.evaluateChoiceConditions(kContext));
    EXPECT_FALSE(definition.choiceCondition(L"a")->holds());
    EXPECT_TRUE(definition.choiceCondition(L"b")->holds());
    // The lookup is case sensitive and gives null for a choice without a condition, so a caller
    // must check the pointer before using it.
    EXPECT_EQ(definition.choiceCondition(L"B"), nullptr);
}

// The values a resolution compares against: each feature's under its name, the last of a name
// winning, taken again at each resolution, also after a feature was renamed.
TEST(FeatureValues, TakeEachFeaturesValueUnderItsCurrentName) {
    FeatureList features;
    for (const wchar_t* name : {L"a", L"b", L"a"}) {
        auto definition = std::make_shared<FeatureDefinition>();
        definition->name = name;
        features.push_back(std::make_shared<PluginFeature>(definition, nullptr));
    }
    // The null entry must be skipped by takeValues. It also shifts the positions: the features are
    // now a, null, b, a, which is why the values below go to 0, 2 and 3.
    features.insert(features.begin() + 1, nullptr);
    features[0]->setValue(L"first");
    features[2]->setValue(L"b1");
    features[3]->setValue(L"last");
    FeatureValues values;
    std::wstring value;
    // The second round runs with nothing changed and must give the same answers; taking values
    // again must not let the first a win over the last.
    for (int round = 0; round < 2; ++round) {
        values.takeValues(features);
        ASSERT_TRUE(values.lookup(L"a", value));
        EXPECT_EQ(value, L"last");
        ASSERT_TRUE(values.lookup(L"b", value));
        EXPECT_EQ(value, L"b1");
    }
    // The value is set before the rename and no resolution runs in between, so b2 is never taken
    // under the name b. That is why b still answers b1 below while c answers b2.
    features[2]->setValue(L"b2");
    features[2]->getDefinition()->name = L"c";
    values.takeValues(features);
    ASSERT_TRUE(values.lookup(L"c", value));
    EXPECT_EQ(value, L"b2");
    ASSERT_TRUE(values.lookup(L"b", value));  // a value once taken stays, as before
    EXPECT_EQ(value, L"b1");
    EXPECT_FALSE(values.lookup(L"d", value));
}

// A resolution skips the features whose stamps it saw last time: every way a value can change
// between two resolutions is seen by the next, and the last feature of a name still wins.
TEST(FeatureValues, EveryChangeBetweenTwoResolutionsIsTaken) {
    FeatureList features;
    for (const wchar_t* name : {L"a", L"b", L"a"}) {
        auto definition = std::make_shared<FeatureDefinition>();
        definition->name = name;
        definition->currentValue = std::wstring(name) + L"0";
        features.push_back(std::make_shared<PluginFeature>(definition, nullptr));
    }
    // The changes below write to the fields of the definitions directly and not through setValue,
    // so a resolution has to notice them from the fields themselves. The references stay valid
    // because the features keep the definitions alive.
    FeatureDefinition& firstA = *features[0]->getDefinition();
    FeatureDefinition& b = *features[1]->getDefinition();
    FeatureDefinition& lastA = *features[2]->getDefinition();
    FeatureDefinition spare;
    spare.currentValue = L"spare";
    // The cases build on each other, so their order matters. The x given to the first a stays
    // hidden while the last a wins; it appears only when that last one becomes b. The features
    // then read a=x, b=empty, b=a2, which gives x for a and a2 for b. Moving spare into b leaves
    // the same text, and moving b out leaves it empty.
    const struct {
        const char* what;
        std::function<void()> change;
        const wchar_t* a;
        const wchar_t* b;
    } cases[] = {
        {"nothing", [] {}, L"a0", L"b0"},
        {"assigned", [&] { b.currentValue = L"b1"; }, L"a0", L"b1"},
        {"same text again", [&] { b.currentValue = std::wstring(L"b1"); }, L"a0", L"b1"},
        {"an earlier one of the name", [&] { firstA.currentValue = L"x"; }, L"a0", L"b1"},
        {"the last one of the name", [&] { lastA.currentValue = L"a2"; }, L"a2", L"b1"},
        {"copied into", [&] { b.currentValue = spare.currentValue; }, L"a2", L"spare"},
        {"moved into", [&] { b.currentValue = std::move(spare.currentValue); }, L"a2", L"spare"},
        {"moved from", [&] { spare.currentValue = std::move(b.currentValue); }, L"a2", L""},
        {"renamed", [&] { lastA.name = L"b"; }, L"x", L"a2"},
    };
    FeatureValues values;
    std::wstring value;
    for (const auto& c : cases) {
        // Names the running case in each failure message, since all cases share the same checks.
        SCOPED_TRACE(c.what);
        c.change();
        values.takeValues(features);
        ASSERT_TRUE(values.lookup(L"a", value));
        EXPECT_EQ(value, c.a);
        ASSERT_TRUE(values.lookup(L"b", value));
        EXPECT_EQ(value, c.b);
    }
    // A value set on the map directly is taken over by the next resolution.
    values.setValue(L"b", L"set");
    // No field has changed since the last resolution, yet b must return from "set" to a2. Skipping
    // by unchanged stamps alone would leave the directly set text in place.
    values.takeValues(features);
    ASSERT_TRUE(values.lookup(L"b", value));
    EXPECT_EQ(value, L"a2");
}

TEST(StampedText, EveryChangeTakesANewStamp) {
    StampedText text(L"one");
    StampedText other(L"two");
    const uint64_t first = text.stamp();
    EXPECT_NE(StampedText(text).stamp(), first);  // a copy is another field
    EXPECT_EQ(text.stamp(), first);               // reading changes nothing
    EXPECT_EQ(text, L"one");
    uint64_t seen = text.stamp();
    // The changes run in order on the same two objects. Some write text that is already there,
    // such as "two" twice in a row, and must still take a new stamp: the stamp follows the act of
    // writing and not a difference in text. Being moved from counts as a change too, by assignment
    // and by construction.
    const std::function<void()> changes[] = {
        [&] { text = L"two"; },
        [&] { text = std::wstring(L"two"); },
        [&] {
            const std::wstring t = L"three";
            text = t;
        },
        [&] { text = other; },
        [&] { text = std::move(other); },
        [&] { other = std::move(text); },
        [&] { StampedText taken(std::move(text)); },
    };
    for (const auto& change : changes) {
        change();
        EXPECT_NE(text.stamp(), seen);
        // Each change is measured against the stamp the one before it left, so a change that keeps
        // the stamp cannot hide behind an earlier one.
        seen = text.stamp();
    }
}

}  // namespace
