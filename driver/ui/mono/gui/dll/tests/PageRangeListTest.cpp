/*
 * Checks how page range text is parsed, brought within limits, sorted and merged. Parsing and
 * merging treat overlaps differently: parsing leaves out a range that shares a page with an
 * earlier one, while merging joins the two.
 */
#include "driver/ui/mono/gui/dll/PageRangeList.h"

#include <gtest/gtest.h>

#include <string>

#include "common/foundation/StringUtil.h"

namespace {

// A bad item ends the parsing but keeps what came before it, so "1,,2" gives "1". An overlap is no
// error: in "1-3, 3-4, 4" the middle range shares page 3 and is dropped, after which 4 is free to
// be added. "0" is raised to 1 and "1000000000" yields nothing; both make the list invalid.
TEST(PageRangeListTest, NormalizeSortsClampsAndStopsAtTheFirstBadItem) {
    struct Case {
        const wchar_t* text;
        const wchar_t* normalized;
        bool valid;
    } cases[] = {
        {L"5, 1-3", L"1-3, 5", true},
        {L"3-1", L"1-3", true},
        {L"007", L"7", true},
        {L" 4 - 6 ,9", L"4-6, 9", true},
        {L"1,,2", L"1", false},
        {L"1,", L"1", false},
        {L"", L"", false},
        {L"0", L"1", false},
        {L"1000000000", L"", false},
        {L"999999999", L"999999999", true},
        {L"2-x, 4", L"", false},
        {L"1-2-3", L"", false},
        {L"3, 1-5", L"3", true},
        {L"1-5, 3", L"1-5", true},
        {L"1-3, 3-4, 4", L"1-3, 4", true},
    };
    for (const Case& c : cases) {
        const std::string what = StringUtil::wideToUtf8(c.text);
        EXPECT_EQ(PageRangeList::normalize(c.text, 1, 999999999), c.normalized) << what;
        PageRangeList list(1, 999999999);
        list.parse(c.text);
        EXPECT_EQ(list.isValid(), c.valid) << what;
    }
}

TEST(PageRangeListTest, NumbersOutsideTheLimitsAreBroughtToTheNearerOne) {
    PageRangeList list(2, 10);
    list.parse(L"12, 1, 5-20");
    // 12 becomes 10, then 5-10 shares page 10 with it and is left out.
    EXPECT_EQ(list.toText(), L"2, 10");
    // Moving a number to a limit is enough to make the list invalid, although its text is usable.
    EXPECT_FALSE(list.isValid());
    // The next parse starts over, valid and empty.
    list.parse(L"4");
    EXPECT_EQ(list.toText(), L"4");
    EXPECT_TRUE(list.isValid());
}

TEST(PageRangeListTest, MergeJoinsRangesThatOverlapOrTouch) {
    struct Case {
        const wchar_t* into;
        const wchar_t* added;
        const wchar_t* merged;
    } cases[] = {
        {L"3-10", L"1-5", L"1-10"}, {L"3-5", L"1-10", L"1-10"},
        {L"1-5", L"6-7", L"1-7"},   {L"1-5", L"8-9", L"1-5, 8-9"},
        {L"", L"2, 4", L"2, 4"},    {L"1-2, 6-7, 20", L"3-5, 9", L"1-7, 9, 20"},
    };
    // Touching means that no page lies between: 3-5 closes the gap between 1-2 and 6-7 to give
    // 1-7, while 9 stays apart because 8 is missing.
    for (const Case& c : cases) {
        PageRangeList into(1, 999999999);
        into.parse(c.into);
        PageRangeList added(1, 999999999);
        added.parse(c.added);
        into.merge(added);
        EXPECT_EQ(into.toText(), c.merged)
            << StringUtil::wideToUtf8(std::wstring(c.into) + L" + " + c.added);
    }
}

}  // namespace
