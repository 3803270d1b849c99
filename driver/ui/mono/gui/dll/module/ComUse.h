// The COM use count that every process loading the user-interface module shares: the first
// use initialises COM and the last gives it back, on systems older than major version 6 only.
#pragma once

#include <windows.h>

class CriticalSectionLock;

struct ComUseCount {
    LONG count;       // uses taken and not given back
    LONG initFailed;  // 1 when the last CoInitialize made here failed
};
static_assert(sizeof(ComUseCount) == 8, "the shared section holds exactly the record");

// The machine's one record; throws std::runtime_error when it cannot be mapped.
ComUseCount& comUseCount();

// Both run under the caller's lock; a null lock changes nothing.
void acquireComUse(CriticalSectionLock* lock);
void releaseComUse(CriticalSectionLock* lock);
