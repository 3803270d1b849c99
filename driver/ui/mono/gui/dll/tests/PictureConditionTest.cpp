/*
 * Checks conditions written as feature-value tests joined by & and |, which are parsed from text
 * with a token table and then evaluated against a map of feature values. The token table is also
 * checked by itself.
 */
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "driver/ui/mono/gui/dll/machineimage/PictureCondition.h"

namespace {

struct ConditionCase {
    const wchar_t* text;
    FeatureValues values;
    bool expected;
};

const FeatureValues abc = {{L"a", L"1"}, {L"b", L"2"}, {L"c", L"3"}};

// A text that gives no condition counts as false, so the cases do not tell a rejected text from an
// unmet one.
bool holds(const std::wstring& text, const FeatureValues& values) {
    auto condition = PictureCondition::create(text, ConditionTokens::create());
    return condition && condition->evaluate(values);
}

// The first dash parts feature from value, so size-A4-R asks whether size is A4-R. Values compare
// whole (1 is not 10), names compare with case, and spaces around the dash are dropped.
TEST(PictureConditionTest, OperatorsGroupToTheRightAndParenthesesGroupExplicitly) {
    const std::vector<ConditionCase> cases = {
        // a-1 & (b-2 | c-3)
        {L"a-1&b-2|c-3", {{L"a", L"1"}, {L"c", L"3"}}, true},
        {L"a-1&b-2|c-3", {{L"c", L"3"}}, false},
        // (a-1 & b-2) | c-3
        {L"(a-1&b-2)|c-3", {{L"c", L"3"}}, true},
        {L"(a-1&b-2)|c-3", {{L"a", L"1"}}, false},
        {L"(a-1&b-2)|c-3", {{L"a", L"1"}, {L"b", L"2"}}, true},
        {L"(a-1)", abc, true},
        // One pair of parentheses goes per level: the test is "(a" = "1)".
        {L"((a-1))", abc, false},
        {L"((a-1))", {{L"(a", L"1)"}}, true},
        {L"a - 1", abc, true},
        {L"size-A4-R", {{L"size", L"A4-R"}}, true},
        {L"size-A4-R", {{L"size", L"A4"}}, false},
        {L"x", abc, false},
        {L"", abc, false},
        {L"a-1", {{L"a", L"10"}}, false},
        {L"A-1", abc, false},
    };
    for (const ConditionCase& c : cases)
        EXPECT_EQ(holds(c.text, c.values), c.expected)
            << std::string(c.text, c.text + std::wcslen(c.text));
}

TEST(PictureConditionTest, NestingBeyondTheBoundIsFalseWithoutExhaustingTheStack) {
    std::wstring chain = L"a-1";
    for (int i = 1; i < 100000; ++i)
        chain += L"&a-1";
    // Grouping to the right puts each further operator one level deeper, so a long flat chain
    // nests as deeply as parentheses do.
    EXPECT_FALSE(holds(chain, abc));

    std::wstring shallow = L"a-1";
    // Starting at 1 gives exactly maximumDepth tests in the chain, the longest one tried that must
    // still hold.
    for (int i = 1; i < PictureCondition::maximumDepth; ++i)
        shallow += L"&a-1";
    EXPECT_TRUE(holds(shallow, abc));

    std::wstring parentheses(100000, L'(');
    EXPECT_FALSE(holds(parentheses + L"a-1" + std::wstring(100000, L')'), abc));
}

TEST(PictureConditionTest, NoTokenTableGivesNoCondition) {
    EXPECT_EQ(PictureCondition::create(L"a-1", nullptr), nullptr);
}

TEST(PictureConditionTest, TokensAnswerTheirIdsAndTexts) {
    auto tokens = ConditionTokens::create();
    EXPECT_EQ(tokens->tokenOf(L"|"), ConditionTokens::disjunction);
    EXPECT_EQ(tokens->tokenOfChar(L' '), ConditionTokens::space);
    // A token is matched as a whole; two known characters together are not one.
    EXPECT_EQ(tokens->tokenOf(L"&&"), ConditionTokens::unknown);
    EXPECT_EQ(tokens->textOf(ConditionTokens::separator), L"-");
    EXPECT_EQ(tokens->textOf(9), L"");
}

}  // namespace
