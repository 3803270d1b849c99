/*
 * Pins the text form of a time: the year is padded with spaces to four places and may run longer,
 * while the other fields are padded with zeros to two.
 */
#include "common/foundation/DateTime.h"

#include <gtest/gtest.h>

namespace {

TEST(DateTimeTest, FormatTable) {
    struct Case {
        DateTime time;
        const wchar_t* text;
    } cases[] = {
        {{2015, 3, 13, 9, 5, 0}, L"2015-03-13 09:05:00"},
        {{5, 1, 2, 3, 4, 5}, L"   5-01-02 03:04:05"},
        {{999, 12, 31, 23, 59, 59}, L" 999-12-31 23:59:59"},
        {{12345, 10, 10, 10, 10, 10}, L"12345-10-10 10:10:10"},
        {DateTime(), L"   0-01-01 00:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateTime::format(c.time), c.text);
}

}  // namespace
