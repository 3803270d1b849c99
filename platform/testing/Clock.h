// The stand-in machine's clock as tests set it. Wall time, tick count and Sleep go through it,
// so a test can fix the time or move it on without waiting. A fixed clock holds in the test's
// process; the machine setting "SystemTime" ("yyyy-mm-dd hh:mm:ss[.mmm]", UTC) fixes the wall
// time for every process of the machine (ticks stay real).
#pragma once

#include <cstdint>
#include <ctime>

#include <windef.h>

namespace platform::clock {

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

}  // namespace platform::clock
