// The multimedia timers' turn on a thread (its modal loops call it).
#pragma once

namespace platform {

// Runs the due callbacks of the calling thread's timers.
void runDueTimers();

}  // namespace platform
