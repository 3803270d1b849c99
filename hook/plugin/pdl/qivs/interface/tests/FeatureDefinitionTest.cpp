// Feature definitions and their condition chains against a context of known values.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "hook/plugin/pdl/qivs/interface/FeatureDefinition.h"
#include "hook/plugin/pdl/qivs/interface/FeatureSet.h"
#include "hook/plugin/pdl/qivs/interface/ValueContext.h"

namespace {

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

const MapContext kContext({{L"pwmk_print", L"on"}, {L"jobtype", L"normal"}, {L"poster", L"off"}});

std::shared_ptr<FeatureComparison> compare(const wchar_t* name, const wchar_t* value,
                                           const wchar_t* op) {
    return std::make_shared<FeatureComparison>(name, value, op);
}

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

TEST(FeatureComparison, AChainHoldsOnlyWhenEveryComparisonHolds) {
    auto chain = compare(L"pwmk_print", L"on", L"==");
    chain->next = compare(L"jobtype", L"saveoverlaydata", L"==");
    EXPECT_FALSE(chain->evaluate(kContext));
    chain->next = compare(L"poster", L"off", L"==");
    EXPECT_TRUE(chain->evaluate(kContext));
}

TEST(FeatureCondition, AChainHoldsWhenALaterNodeHoldsAndForcesThatNodesValue) {
    auto head = std::make_shared<FeatureCondition>(compare(L"jobtype", L"saveoverlaydata", L"=="),
                                                   L"first");
    head->append(std::make_shared<FeatureCondition>(compare(L"pwmk_print", L"on", L"=="), L"off"));
    FeatureDefinition definition(head);
    definition.currentValue = L"on";
    EXPECT_TRUE(definition.applyCondition(kContext));
    EXPECT_FALSE(head->holds());
    EXPECT_TRUE(head->next()->holds());
    EXPECT_TRUE(head->anyHolds());
    EXPECT_EQ(head->valueText(), L"off");
    EXPECT_EQ(definition.currentValue, L"off");
}

TEST(FeatureCondition, AHoldingNodeWithoutValueTextKeepsTheCurrentValue) {
    FeatureDefinition definition(
        std::make_shared<FeatureCondition>(compare(L"pwmk_print", L"on", L"=="), L""));
    definition.currentValue = L"kept";
    EXPECT_TRUE(definition.applyCondition(kContext));
    EXPECT_EQ(definition.currentValue, L"kept");

    FeatureDefinition plain;
    plain.currentValue = L"kept";
    EXPECT_FALSE(plain.applyCondition(kContext));
    EXPECT_EQ(plain.currentValue, L"kept");
}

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
    EXPECT_TRUE(definition.evaluateChoiceConditions(kContext));
    EXPECT_FALSE(definition.choiceCondition(L"a")->holds());
    EXPECT_TRUE(definition.choiceCondition(L"b")->holds());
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
    features.insert(features.begin() + 1, nullptr);
    features[0]->setValue(L"first");
    features[2]->setValue(L"b1");
    features[3]->setValue(L"last");
    FeatureValues values;
    std::wstring value;
    for (int round = 0; round < 2; ++round) {
        values.takeValues(features);
        ASSERT_TRUE(values.lookup(L"a", value));
        EXPECT_EQ(value, L"last");
        ASSERT_TRUE(values.lookup(L"b", value));
        EXPECT_EQ(value, L"b1");
    }
    features[2]->setValue(L"b2");
    features[2]->getDefinition()->name = L"c";
    values.takeValues(features);
    ASSERT_TRUE(values.lookup(L"c", value));
    EXPECT_EQ(value, L"b2");
    ASSERT_TRUE(values.lookup(L"b", value));  // a value once taken stays, as before
    EXPECT_EQ(value, L"b1");
    EXPECT_FALSE(values.lookup(L"d", value));
}

}  // namespace
