// The stand-in machine's clock. Wall time, tick count and Sleep go through it so that a test
// can fix the time or move it on without waiting. A test's fixed clock holds in its process;
// the machine setting "SystemTime" ("yyyy-mm-dd hh:mm:ss[.mmm]", UTC) fixes the wall time for
// every process of the machine (ticks stay real).
#pragma once

#include <cstdint>
#include <ctime>

#include "platform/core/types.h"

extern "C" {
void GetSystemTime(LPSYSTEMTIME time);
void GetLocalTime(LPSYSTEMTIME time);
void GetSystemTimeAsFileTime(LPFILETIME time);
DWORD GetTickCount();
ULONGLONG GetTickCount64();
void Sleep(DWORD milliseconds);
BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime);
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime);
}

namespace platform {

// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr uint64_t kFileTimeUnixEpoch = 116444736000000000ull;

uint64_t fileTimeValue(const FILETIME& time);
FILETIME makeFileTime(uint64_t value);

namespace clock {

// Current UTC time in 100-ns units since 1601.
uint64_t now();
// Milliseconds since the machine started (monotonic).
uint64_t ticks();
// The C library's wall clock (seconds since 1970) and processor clock, as the stand-in sees
// them; both follow a fixed clock.
std::time_t cTime();
std::clock_t cClock();

// Fixes the clock at a UTC time (100-ns units since 1601); ticks and the processor clock
// stop too. Sleep then moves the fixed clock on instead of waiting.
void fix(uint64_t fileTime);
// Fixes the clock at a calendar UTC time.
void fix(const SYSTEMTIME& utc);
// Moves a fixed clock on (wall time, ticks and processor clock alike).
void advance(uint64_t milliseconds);
// Sets the processor clock of a fixed clock.
void setProcessorClock(std::clock_t value);
bool isFixed();
// Back to the real clock (also done for every test).
void release();

}  // namespace clock

// Minutes to add to UTC for local time: the machine setting "TimeZoneBias" (minutes east of
// UTC, default 0).
int64_t localTimeOffsetMinutes();

}  // namespace platform
