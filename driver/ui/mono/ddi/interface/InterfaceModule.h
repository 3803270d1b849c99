// The module-wide state of the printer interface module, one per process: its instance handle,
// the module lock, the thread-local slot of the threads' caches, the capability database module
// and the COM counts. Set up at process attach and torn down at process detach; every export
// reads it, none changes it but the COM counts (atomic) and the calling thread's cache.
#pragma once

#include <memory>

#include <windows.h>

#include "common/foundation/CriticalSectionLock.h"

class CapsDBDll;
class GenericTLS;
class ThreadCache;

class InterfaceModule {
  public:
    static InterfaceModule& instance();

    // Process attach: keeps the handle, sets up the lock and makes the slot and the capability
    // database module; throws BadAllocation naming the object that could not be made.
    void attach(HINSTANCE instance);
    // Deletes the calling thread's cache.
    void detachThread();
    // The calling thread's cache, then the lock's critical section.
    void detachProcess();

    HMODULE handle() const { return handle_; }
    CriticalSectionLock* lock() { return &lock_; }
    CapsDBDll* capsDB() const { return capsDB_.get(); }

    // The calling thread's cache; with create, made when missing (null when it cannot be
    // stored in the slot).
    ThreadCache* threadCache(bool create);

    // The COM server's lock count and its count of live provider objects.
    LONG volatile lockCount = 0;
    LONG volatile objectCount = 0;

  private:
    InterfaceModule() = default;

    HMODULE handle_ = nullptr;
    CriticalSectionLock lock_;
    std::shared_ptr<GenericTLS> tls_;
    std::shared_ptr<CapsDBDll> capsDB_;
};
