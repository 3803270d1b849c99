/*
 * Keeps one process-wide clock that either follows the system or stands at a fixed moment until it
 * is advanced. The exported time functions read it through clock::now and clock::ticks, and Sleep
 * moves a fixed clock forward instead of waiting. Wall time comes from the fixed value, else from
 * the SystemTime machine setting, else from the real clock; ticks take no notice of that setting.
 * File times count 100 ns units from 1601 and become calendar dates by way of day numbers. A mutex
 * guards the shared state.
 */
#include "platform/core/clock.h"

#include <time.h>

#include <chrono>
#include <cwchar>
#include <mutex>
#include <thread>

#include <windows.h>

#include "platform/core/root.h"

namespace platform {

namespace {

struct ClockState {
    std::mutex mutex;
    // While this is false, the three clock values below are stale and no reader uses them; fix
    // sets them anew.
    bool fixed = false;
    uint64_t fileTime = 0;
    uint64_t ticks = 0;
    std::clock_t processorClock = 1;
    void (*advanceHook)() = nullptr;
};

// The state is created on first use and not deleted, so it can still be used while static objects
// are destroyed. The initialiser runs once, and so the reset hook is registered once.
ClockState& state() {
    static ClockState* s = [] {
        auto* st = new ClockState;
        registerResetHook([] { clock::release(); });
        return st;
    }();
    return *s;
}

uint64_t realNow() {
    struct timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return kFileTimeUnixEpoch + static_cast<uint64_t>(ts.tv_sec) * 10000000ull +
           static_cast<uint64_t>(ts.tv_nsec) / 100;
}

uint64_t realTicks() {
    struct timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000ull + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so that a leap day falls at the end. For 1970-01-01, y becomes
    // 1969, era 4, yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    // Division truncates towards zero; taking off 399 first makes it round down, so year -1 falls
    // in era -1.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. The last day of an era, 146096, gives
    // (146096 - 100 + 4 - 1) / 365 = 399 and not 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March as 0, so 10 is January. January and February belong to the next
    // civil year, which the line below adds back.
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

bool isLeap(unsigned y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must be from 1 to 12, as it indexes the table.
unsigned daysInMonth(unsigned y, unsigned m) {
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// Days between 1601-01-01 and 1970-01-01.
constexpr int64_t kDays1601To1970 = 134774;

void toSystemTime(uint64_t value, SYSTEMTIME& st) {
    // From 100 ns units to milliseconds; anything finer is dropped.
    uint64_t totalMs = value / 10000;
    int64_t days = static_cast<int64_t>(totalMs / 86400000ull);
    uint64_t msOfDay = totalMs % 86400000ull;
    int64_t y;
    unsigned m, d;
    civilFromDays(days - kDays1601To1970, y, m, d);
    st.wYear = static_cast<WORD>(y);
    st.wMonth = static_cast<WORD>(m);
    st.wDay = static_cast<WORD>(d);
    // Sunday is 0, so day 0 gives (0 + 1) % 7 = 1, Monday.
    st.wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
    st.wHour = static_cast<WORD>(msOfDay / 3600000);
    st.wMinute = static_cast<WORD>(msOfDay / 60000 % 60);
    st.wSecond = static_cast<WORD>(msOfDay / 1000 % 60);
    st.wMilliseconds = static_cast<WORD>(msOfDay % 1000);
}

bool fromSystemTime(const SYSTEMTIME& st, uint64_t& value) {
    // The month is checked before daysInMonth uses it as an index. The lower year limit keeps the
    // day count below from going negative. wDayOfWeek is not looked at.
    if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
        st.wDay > daysInMonth(st.wYear, st.wMonth) || st.wHour > 23 || st.wMinute > 59 ||
        st.wSecond > 59 || st.wMilliseconds > 999) {
        return false;
    }
    int64_t days = daysFromCivil(st.wYear, st.wMonth, st.wDay) + kDays1601To1970;
    uint64_t ms = static_cast<uint64_t>(days) * 86400000ull + st.wHour * 3600000ull +
                  st.wMinute * 60000ull + st.wSecond * 1000ull + st.wMilliseconds;
    value = ms * 10000ull;
    return true;
}

}  // namespace

uint64_t fileTimeValue(const FILETIME& time) {
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME makeFileTime(uint64_t value) {
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFFu);
    ft.dwHighDateTime = static_cast<DWORD>(value >> 32);
    return ft;
}

// Minutes added to UTC to get local time: 60 puts local time one hour ahead. Text that is not a
// number counts as 0.
int64_t localTimeOffsetMinutes() {
    std::wstring v = machineSetting(L"TimeZoneBias", L"0");
    try {
        return std::stoll(v);
    } catch (...) {
        return 0;
    }
}

namespace clock {

uint64_t now() {
    ClockState& s = state();
    {
        // The lock covers just the fixed value and is gone before the machine setting is read.
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.fixed)
            return s.fileTime;
    }
    // A time the machine's settings fix, for every process of the machine.
    std::wstring setting = machineSetting(L"SystemTime", L"");
    if (!setting.empty()) {
        SYSTEMTIME st = {};
        unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0, ms = 0;
        // The milliseconds are optional, so 6 or 7 fields are accepted. Digits after the point are
        // read as a whole number: ".5" means 5 ms, not 500.
        int n =
            std::swscanf(setting.c_str(), L"%u-%u-%u %u:%u:%u.%u", &y, &mo, &d, &h, &mi, &se, &ms);
        st.wYear = static_cast<WORD>(y);
        st.wMonth = static_cast<WORD>(mo);
        st.wDay = static_cast<WORD>(d);
        st.wHour = static_cast<WORD>(h);
        st.wMinute = static_cast<WORD>(mi);
        st.wSecond = static_cast<WORD>(se);
        st.wMilliseconds = static_cast<WORD>(n == 7 ? ms : 0);
        uint64_t value = 0;
        // A setting that does not parse or names an impossible date falls through to the real
        // clock.
        if (n >= 6 && fromSystemTime(st, value))
            return value;
    }
    return realNow();
}

uint64_t ticks() {
    ClockState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.fixed ? s.ticks : realTicks();
}

std::time_t cTime() {
    uint64_t t = now();
    // Signed arithmetic, so a time before 1970 comes out negative instead of wrapping.
    return static_cast<std::time_t>(
        (static_cast<int64_t>(t) - static_cast<int64_t>(kFileTimeUnixEpoch)) / 10000000);
}

std::clock_t cClock() {
    ClockState& s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.fixed)
            return s.processorClock;
    }
    return std::clock();
}

void fix(uint64_t fileTime) {
    ClockState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Ticks are taken from the real clock just when the clock goes from running to fixed. Fixing
    // it again moves the wall time but leaves ticks and processor time where they were.
    if (!s.fixed) {
        s.ticks = realTicks();
        s.processorClock = 1;
    }
    s.fixed = true;
    s.fileTime = fileTime;
}

void fix(const SYSTEMTIME& utc) {
    uint64_t value = 0;
    // An invalid date leaves the clock as it was.
    if (fromSystemTime(utc, value))
        fix(value);
}

// Moves wall time, ticks and processor time together by the same span; a running clock is left
// alone.
void advance(uint64_t milliseconds) {
    ClockState& s = state();
    void (*hook)() = nullptr;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.fixed)
            return;
        s.fileTime += milliseconds * 10000ull;
        s.ticks += milliseconds;
        // With CLOCKS_PER_SEC at 1000000, each millisecond adds 1000 clocks.
        s.processorClock += static_cast<std::clock_t>(milliseconds * (CLOCKS_PER_SEC / 1000));
        hook = s.advanceHook;
    }
    // Called after the lock is released, because the mutex is not recursive and a hook that asks
    // for the time would otherwise deadlock.
    if (hook)
        hook();
}

void onAdvance(void (*hook)()) {
    ClockState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.advanceHook = hook;
}

void setProcessorClock(std::clock_t value) {
    ClockState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.processorClock = value;
}

bool isFixed() {
    ClockState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.fixed;
}

void release() {
    ClockState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.fixed = false;
}

}  // namespace clock

}  // namespace platform

using namespace platform;

extern "C" void GetSystemTime(LPSYSTEMTIME time) {
    if (time)
        toSystemTime(clock::now(), *time);
}

extern "C" void GetLocalTime(LPSYSTEMTIME time) {
    if (!time)
        return;
    // One minute is 60 * 10000000 = 600000000 units. A result before 1601 is held at 0.
    int64_t local = static_cast<int64_t>(clock::now()) + localTimeOffsetMinutes() * 600000000ll;
    toSystemTime(static_cast<uint64_t>(local < 0 ? 0 : local), *time);
}

extern "C" void GetSystemTimeAsFileTime(LPFILETIME time) {
    if (time)
        *time = makeFileTime(clock::now());
}

extern "C" DWORD GetTickCount() {
    // Keeps the low 32 bits, so the count wraps to 0 after 4294967296 ms, about 49.7 days.
    return static_cast<DWORD>(clock::ticks());
}

extern "C" ULONGLONG GetTickCount64() {
    return clock::ticks();
}

extern "C" void Sleep(DWORD milliseconds) {
    // On a fixed clock the call returns without waiting, with time moved on by the span asked for,
    // so timed loops still progress.
    if (clock::isFixed()) {
        clock::advance(milliseconds);
        return;
    }
    if (milliseconds == 0) {
        std::this_thread::yield();
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
}

extern "C" BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime) {
    // A value with the top bit set would be negative as a signed 64-bit number and is refused.
    if (!fileTime || !systemTime || (fileTime->dwHighDateTime & 0x80000000u)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    toSystemTime(fileTimeValue(*fileTime), *systemTime);
    return TRUE;
}

extern "C" BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime) {
    uint64_t value = 0;
    if (!systemTime || !fileTime || !fromSystemTime(*systemTime, value)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *fileTime = makeFileTime(value);
    return TRUE;
}

extern "C" BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime) {
    if (!fileTime || !localFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int64_t v =
        static_cast<int64_t>(fileTimeValue(*fileTime)) + localTimeOffsetMinutes() * 600000000ll;
    *localFileTime = makeFileTime(static_cast<uint64_t>(v));
    return TRUE;
}

// Subtracts the offset that FileTimeToLocalFileTime adds, so the two undo each other as long as
// the setting stays the same.
extern "C" BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime) {
    if (!fileTime || !localFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int64_t v = static_cast<int64_t>(fileTimeValue(*localFileTime)) -
                localTimeOffsetMinutes() * 600000000ll;
    *fileTime = makeFileTime(static_cast<uint64_t>(v));
    return TRUE;
}
