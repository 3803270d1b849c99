// Waitable kernel objects of the stand-in.
#pragma once

#include <windows.h>

#include "platform/core/handle.h"

namespace platform {

// A kernel object that WaitForSingleObject can wait for.
class WaitableObject : public KernelObject {
  public:
    // Waits at most the given time (INFINITE: without limit); answers WAIT_OBJECT_0,
    // WAIT_ABANDONED, WAIT_TIMEOUT or WAIT_FAILED (with the last error set).
    virtual DWORD wait(DWORD milliseconds) = 0;
};

// Closes the lock files this process keeps for named mutexes it no longer has open, removing
// those no other process has open.
void trimIdleMutexes();

}  // namespace platform
