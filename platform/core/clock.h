// The stand-in machine's clock as the services read it (tests set it through
// platform/testing/Clock.h).
#pragma once

#include <cstdint>
#include <ctime>

#include <windows.h>

#include "platform/testing/Clock.h"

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
// Called on the advancing thread after every move of a fixed clock (the timers' turn).
void onAdvance(void (*hook)());
}  // namespace clock

// Minutes to add to UTC for local time: the machine setting "TimeZoneBias" (minutes east of
// UTC, default 0).
int64_t localTimeOffsetMinutes();

}  // namespace platform
