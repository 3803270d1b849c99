/*
 * Checks a numeric item whose value is kept as text but judged as a number between two limits. The
 * tests build the same 0 to 100 item through one helper, then try texts in the different set
 * modes, by force and as the default, and compare what is kept afterwards. The reading of decimals
 * is tested on its own, because the verdict on a text rests on it. The last test writes the item
 * to a stream, reads it back against the same model and repeats this with a shortened record.
 */
#include "driver/capsdb/capsdb/RangeItem.h"

#include <gtest/gtest.h>

#include <string>

#include "driver/capsdb/capsdb/tests/KindFixtures.h"

namespace {

using namespace kindfixtures;

// Builds an item with minimum 0, maximum 100, step 5 and magnification 10. The starting text also
// serves as the default, which is why a refused text leaves both at "50".
std::unique_ptr<RangeItem> percent(const std::wstring& value = L"50",
                                   ConstraintList constraints = ConstraintList()) {
    return std::make_unique<RangeItem>(L"scale", L"feature", value, false, 3, DataInfoList(),
                                       std::move(constraints), 0, 100, 5, 10);
}

struct RangeCase {
    const wchar_t* text;
    bool accepted;
};

// GoogleTest finds this overload through the namespace of RangeCase and prints the text in failure
// messages. The plain cast is enough because the cases hold ASCII characters.
void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << '"';
    for (const wchar_t* t = c.text; *t; ++t)
        *os << static_cast<char>(*t);
    *os << '"';
}

class RangeItemValues : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RangeItemValues, AcceptsTextsWithinTheLimitsInEveryMode) {
    const RangeCase& c = GetParam();
    for (int mode : {kSetByCaller, kSetForced, kSetByConstraint}) {
        // A new item for each mode, so that a refused text is compared with an untouched "50" and
        // not with what the previous mode left.
        auto item = percent();
        EXPECT_EQ(item->setCurrentValue(c.text, mode), c.accepted) << "mode " << mode;
        // An accepted text is kept as written: "050" stays "050" although it counts as 50.
        EXPECT_EQ(item->currentValueRef(), c.accepted ? std::wstring(c.text) : L"50");
    }
    auto item = percent();
    EXPECT_EQ(item->setDefaultValue(c.text), c.accepted);
    EXPECT_EQ(item->defaultValue(), c.accepted ? std::wstring(c.text) : L"50");
}

// The step takes no part in the verdict: "  +7mm" reads as 7, no multiple of 5, and is accepted.
// "99999999999" is held at the largest int, which is above 100, and its negative at the smallest,
// which is below 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, RangeItemValues,
    ::testing::Values(RangeCase{L"100", true}, RangeCase{L"0", true}, RangeCase{L"101", false},
                      RangeCase{L"-1", false}, RangeCase{L"abc", true},  // no digits reads as 0
                      RangeCase{L"", true}, RangeCase{L"050", true}, RangeCase{L"  +7mm", true},
                      RangeCase{L"99999999999", false}, RangeCase{L"-99999999999", false}));

// Leading blanks are skipped, then one sign and the digits up to the first other character are
// read. In "- 5" a blank follows the sign, so no digit is found and the result is 0.
TEST(RangeItem, DecimalReadingFollowsTheRunTime) {
    EXPECT_EQ(RangeItem::decimalValue(L" \t-42abc"), -42);
    EXPECT_EQ(RangeItem::decimalValue(L"x12"), 0);
    EXPECT_EQ(RangeItem::decimalValue(L"- 5"), 0);
    EXPECT_EQ(RangeItem::decimalValue(L"2147483648"), 2147483647);
    EXPECT_EQ(RangeItem::decimalValue(L"-2147483649"), -2147483647 - 1);
}

// Forcing a value does not lift the limits: 150 is refused and the old text stays.
TEST(RangeItem, ForcedOutOfRangeValueIsRefused) {
    auto item = percent();
    EXPECT_FALSE(item->forceCurrentValue(L"150"));
    EXPECT_EQ(item->currentValueRef(), L"50");
    EXPECT_TRUE(item->forceCurrentValue(L"75"));
    EXPECT_EQ(item->currentValueRef(), L"75");
}

TEST(RangeItem, DescribesItsFourLimits) {
    auto item = percent();
    std::shared_ptr<ItemInfo> info = item->describe();
    EXPECT_EQ(info->kind, L"range");
    auto* range = dynamic_cast<RangeInfo*>(info->kindData.get());
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->min, 0);
    EXPECT_EQ(range->max, 100);
    EXPECT_EQ(range->step, 5);
    EXPECT_EQ(range->magnification, 10);
    EXPECT_EQ(item->kindName(), L"range");
}

TEST(RangeItem, StreamRoundTrip) {
    SwitchModel m;
    auto item = percent(L"50", listOf(whenSwitchOn(&m.model, L"10", true)));
    std::vector<BYTE> bytes = written(*item);
    std::unique_ptr<CapsItem> back = readBack(bytes, &m.model);
    ASSERT_NE(back, nullptr);
    auto* range = dynamic_cast<RangeItem*>(back.get());
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->min(), 0);
    EXPECT_EQ(range->max(), 100);
    EXPECT_EQ(range->step(), 5);
    EXPECT_EQ(range->magnification(), 10);
    EXPECT_EQ(written(*back), bytes);

    // A record cut inside its limits keeps what it holds.
    bytes.resize(bytes.size() - 6);
    // The cut reaches into the step, so step and magnification read as 0 while the maximum before
    // them survives. Assigning to back destroys the first item, so range has to be cast again.
    back = readBack(bytes, &m.model);
    range = dynamic_cast<RangeItem*>(back.get());
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->max(), 100);
    EXPECT_EQ(range->step(), 0);
    EXPECT_EQ(range->magnification(), 0);
}

}  // namespace
