/*
 * Checks conversion between FILETIME and calendar time, and the clock that the Windows time calls
 * read. Conversions are run in both directions over a table of known instants, then on input that
 * must be refused. The clock tests share process-wide state: a clock fixed in the process outranks
 * the SystemTime machine setting, which outranks the real time, so each layer must be released
 * before the one below shows.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "platform/core/clock.h"
#include "platform/core/root.h"

namespace {

TEST(ClockTest, FileTimeAndCalendarConversions) {
    // File times count 100 ns units from 1601, so the third row adds 951782400 seconds and 1234 ms
    // to the 1970 epoch and lands on leap day 2000 at 00:00:01.234.
    struct Case {
        uint64_t fileTime;
        SYSTEMTIME time;
    } cases[] = {
        {0, {1601, 1, 1, 1, 0, 0, 0, 0}},
        {platform::kFileTimeUnixEpoch, {1970, 1, 4, 1, 0, 0, 0, 0}},
        {platform::kFileTimeUnixEpoch + 951782400ull * 10000000ull + 1234 * 10000ull,
         {2000, 2, 2, 29, 0, 0, 1, 234}},
        {130707111000000000ull, {2015, 3, 5, 13, 9, 5, 0, 0}},
    };
    for (const auto& c : cases) {
        FILETIME ft = platform::makeFileTime(c.fileTime);
        SYSTEMTIME st;
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
        EXPECT_EQ(st.wYear, c.time.wYear);
        EXPECT_EQ(st.wMonth, c.time.wMonth);
        EXPECT_EQ(st.wDayOfWeek, c.time.wDayOfWeek) << c.time.wYear;
        EXPECT_EQ(st.wDay, c.time.wDay);
        EXPECT_EQ(st.wHour, c.time.wHour);
        EXPECT_EQ(st.wMinute, c.time.wMinute);
        EXPECT_EQ(st.wSecond, c.time.wSecond);
        EXPECT_EQ(st.wMilliseconds, c.time.wMilliseconds);
        FILETIME back;
        ASSERT_TRUE(SystemTimeToFileTime(&c.time, &back));
        EXPECT_EQ(platform::fileTimeValue(back), c.fileTime);
    }
    SYSTEMTIME bad = {2015, 2, 0, 29, 0, 0, 0, 0};  // not a leap year
    FILETIME ft;
    EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // One day before the earliest instant a FILETIME can hold.
    bad = {1600, 12, 0, 31, 0, 0, 0, 0};
    EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft));
    // With the top bit set the value is negative as a signed 64-bit number, which is refused
    // whatever the low half holds.
    ft.dwHighDateTime = 0x80000000u;
    SYSTEMTIME st;
    EXPECT_FALSE(FileTimeToSystemTime(&ft, &st));
}

TEST(ClockTest, FixedClockMovesOnlyWhenTold) {
    SYSTEMTIME start = {2020, 6, 0, 15, 12, 30, 0, 0};
    platform::clock::fix(start);
    DWORD ticks = GetTickCount();
    Sleep(1500);  // returns at once and moves the clock on
    SYSTEMTIME now;
    GetSystemTime(&now);
    EXPECT_EQ(now.wMinute, 30);
    EXPECT_EQ(now.wSecond, 1);
    EXPECT_EQ(now.wMilliseconds, 500);
    // Unsigned subtraction stays right even if the tick count wraps between the two reads.
    EXPECT_EQ(GetTickCount() - ticks, 1500u);
    // Takes milliseconds: 12:30:01.500 becomes 12:31:01.500.
    platform::clock::advance(60000);
    GetSystemTime(&now);
    EXPECT_EQ(now.wMinute, 31);
    std::time_t t = platform::clock::cTime();
    platform::clock::setProcessorClock(77);
    EXPECT_EQ(platform::clock::cClock(), 77);
    EXPECT_EQ(platform::clock::cTime(), t);

    // Minutes added to UTC, so 12:31 reads as 21:31 local; the Bias of Windows' own time zone
    // structure has the opposite sign.
    platform::setMachineSetting(L"TimeZoneBias", L"540");
    GetLocalTime(&now);
    EXPECT_EQ(now.wHour, 21);
    EXPECT_EQ(now.wMinute, 31);

    platform::clock::release();
    EXPECT_FALSE(platform::clock::isFixed());
    GetSystemTime(&now);
    EXPECT_GE(now.wYear, 2024);
}

TEST(ClockTest, MachineSettingFixesTheWallTimeForEveryProcess) {
    platform::setMachineSetting(L"SystemTime", L"2019-07-04 10:20:30.400");
    SYSTEMTIME now;
    GetSystemTime(&now);
    EXPECT_EQ(now.wYear, 2019);
    EXPECT_EQ(now.wMonth, 7);
    EXPECT_EQ(now.wDay, 4);
    EXPECT_EQ(now.wHour, 10);
    EXPECT_EQ(now.wSecond, 30);
    EXPECT_EQ(now.wMilliseconds, 400);
    // A test's own fixed clock comes first; a setting that is no time is not used.
    platform::clock::fix(SYSTEMTIME{2001, 1, 0, 1, 0, 0, 0, 0});
    GetSystemTime(&now);
    EXPECT_EQ(now.wYear, 2001);
    // Without this the clock fixed in 2001 would still hide the setting tried next.
    platform::clock::release();
    platform::setMachineSetting(L"SystemTime", L"2019-02-30 00:00:00");
    GetSystemTime(&now);
    EXPECT_GE(now.wYear, 2024);
}

}  // namespace
