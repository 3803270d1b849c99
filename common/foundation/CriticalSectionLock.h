// The module-wide lock of a driver module: a critical section and the mark that it is set up.
// Holders receive it as a plain pointer that may be null; entering and leaving do nothing
// unless the lock is there and enabled.
#pragma once

#include <windows.h>

class CriticalSectionLock {
  public:
    CriticalSectionLock();
    ~CriticalSectionLock();
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

    // Sets up the critical section once and enables the lock.
    void initialize();
    // Deletes the critical section and disables the lock.
    void destroy();
    bool isEnabled() const { return enabled_; }

    static void enter(CriticalSectionLock* lock);
    static void leave(CriticalSectionLock* lock);

    // Holds a lock (which may be null or disabled) for a scope.
    class Scope {
      public:
        explicit Scope(CriticalSectionLock* lock) : lock_(lock) { enter(lock_); }
        ~Scope() { leave(lock_); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        CriticalSectionLock* lock_;
    };

  private:
    CRITICAL_SECTION section_;
    bool enabled_ = false;
};
