/*
 * Parses page texts into ascending ranges that do not overlap, and expands the first of them into
 * single pages up to a limit. A table of texts drives one parameterised test, which turns the
 * ranges into plain pairs that gtest can compare and print. Validity and ranges are checked apart,
 * because a text that fails part way keeps the ranges read before that point. The remaining tests
 * cover the page limits and the expansion.
 */
#include "driver/capsdb/capsdb/PageRangeList.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "driver/capsdb/capsdb/tests/CaseText.h"

namespace {

using Ranges = std::vector<std::pair<uint32_t, uint32_t>>;

Ranges rangesOf(const PageRangeList& list) {
    Ranges out;
    for (const PageRange& r : list.ranges())
        out.emplace_back(r.first, r.last);
    return out;
}

// The ranges are what the list must hold even when valid is false: "1,x,3" is invalid but keeps
// page 1.
struct PageCase {
    const wchar_t* text;
    bool valid;
    Ranges ranges;
};

// gtest finds this by argument lookup, so it must stay in the namespace of PageCase.
void PrintTo(const PageCase& c, std::ostream* os) {
    *os << '"' << narrow(c.text) << '"';
}

class PageRangeListCases : public ::testing::TestWithParam<PageCase> {};

TEST_P(PageRangeListCases, ParsesTextIntoSortedRanges) {
    const PageCase& c = GetParam();
    PageRangeList list(c.text);
    EXPECT_EQ(list.isValid(), c.valid)
        << "text: " << ::testing::PrintToString(std::wstring(c.text));
    EXPECT_EQ(rangesOf(list), c.ranges)
        << "text: " << ::testing::PrintToString(std::wstring(c.text));
    // Emptiness follows the ranges, not the validity: "0" is invalid but not empty.
    EXPECT_EQ(list.isEmpty(), c.ranges.empty());
}

// A reversed range is turned round, and page 0 makes the text invalid but counts as 1. Of two
// overlapping ranges the one earlier in the text stays and the other is dropped, not merged:
// "1-5,3-7" loses pages 6 and 7, and "2,1-2" keeps just 2. An empty part is accepted between two
// pages, but not at the start or end.
INSTANTIATE_TEST_SUITE_P(
    Texts, PageRangeListCases,
    ::testing::Values(PageCase{L"1,3-5, 9", true, {{1, 1}, {3, 5}, {9, 9}}},
                      PageCase{L"5-3", true, {{3, 5}}}, PageCase{L" 2 - 4 ", true, {{2, 4}}},
                      PageCase{L"0", false, {{1, 1}}}, PageCase{L"0-3", false, {{1, 3}}},
                      PageCase{L"1-5,3-7", true, {{1, 5}}}, PageCase{L"3-7,4", true, {{3, 7}}},
                      PageCase{L"1,,2", true, {{1, 1}, {2, 2}}},
                      PageCase{L"1,2,", false, {{1, 1}, {2, 2}}}, PageCase{L",1", false, {}},
                      PageCase{L"1,x,3", false, {{1, 1}}}, PageCase{L"1-2-3", false, {}},
                      PageCase{L"", false, {}}, PageCase{L"1234567890", false, {}},
                      PageCase{L"007", true, {{7, 7}}}, PageCase{L"10,2", true, {{2, 2}, {10, 10}}},
                      PageCase{L"1-999999999", true, {{1, 999999999}}},
                      // Ranges that touch or repeat: a shared end page is an overlap.
                      PageCase{L"1-3,3-5", true, {{1, 3}}}, PageCase{L"3-5,1-3", true, {{3, 5}}},
                      PageCase{L"1-3,4-5", true, {{1, 3}, {4, 5}}},
                      PageCase{L"2,2", true, {{2, 2}}}, PageCase{L"2,1-2", true, {{2, 2}}},
                      PageCase{L"4-6,5", true, {{4, 6}}}));

TEST(PageRangeList, LimitsAreTheWholeNineDigitRange) {
    PageRangeList list(L"1");
    EXPECT_EQ(list.minPage(), 1u);
    EXPECT_EQ(list.maxPage(), 999999999u);
}

TEST(PageRangeList, ExpandsTheFirstRangeOnly) {
    // First means lowest after sorting, not first in the text, so 3-5 is expanded and 8-9 is not.
    PageRangeList list(L"8-9,3-5");
    std::vector<uint32_t> pages;
    ASSERT_TRUE(list.expandFirstRange(100, pages));
    EXPECT_EQ(pages, (std::vector<uint32_t>{3, 4, 5}));

    // A list without ranges succeeds and clears the vector, which still held 3, 4 and 5.
    ASSERT_TRUE(PageRangeList(L"x").expandFirstRange(100, pages));
    EXPECT_TRUE(pages.empty());
}

TEST(PageRangeList, HugeRangeStopsAtTheLimitInsteadOfExpanding) {
    PageRangeList list(L"1-999999999");
    std::vector<uint32_t> pages;
    EXPECT_FALSE(list.expandFirstRange(100, pages));
    EXPECT_TRUE(pages.empty());
    // The range must be refused before memory for its pages is reserved.
    EXPECT_LT(pages.capacity(), 1000u);

    // The limit is inclusive: 100 pages fit a limit of 100, 101 do not.
    EXPECT_TRUE(PageRangeList(L"1-100").expandFirstRange(100, pages));
    EXPECT_EQ(pages.size(), 100u);
    EXPECT_FALSE(PageRangeList(L"1-101").expandFirstRange(100, pages));
}

}  // namespace
