/*
 * Wraps a critical section that works only between initialize and destroy; outside that span, or
 * for a null lock, enter and leave do nothing.
 */
#include "common/foundation/CriticalSectionLock.h"

CriticalSectionLock::CriticalSectionLock() : section_() {}

CriticalSectionLock::~CriticalSectionLock() {
    destroy();
}

void CriticalSectionLock::initialize() {
    if (enabled_)
        return;
    enabled_ = InitializeCriticalSectionAndSpinCount(&section_, 0) != FALSE;
}

void CriticalSectionLock::destroy() {
    if (!enabled_)
        return;
    // Clearing the flag makes a second destroy harmless and lets initialize run again.
    enabled_ = false;
    DeleteCriticalSection(&section_);
}

void CriticalSectionLock::enter(CriticalSectionLock* lock) {
    if (lock && lock->enabled_)
        EnterCriticalSection(&lock->section_);
}

void CriticalSectionLock::leave(CriticalSectionLock* lock) {
    if (lock && lock->enabled_)
        LeaveCriticalSection(&lock->section_);
}
