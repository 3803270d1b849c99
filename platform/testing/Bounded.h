// Bounded waits for tests that involve other processes: a lock that is never released fails
// the test within its limit instead of hanging it until the test runner gives up.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <functional>

namespace platform::testing {

// Waits for the child to end, at most limit; a child still running then is killed. Success
// when it exited with status 0.
::testing::AssertionResult childExitsWithin(pid_t pid, std::chrono::milliseconds limit);

// Runs work in a child process (status 0 when it answers true) and waits for it as above.
::testing::AssertionResult runsInChildWithin(std::chrono::milliseconds limit,
                                             const std::function<bool()>& work);

}  // namespace platform::testing
