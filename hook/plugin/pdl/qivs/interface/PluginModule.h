// The plug-in's module-wide state, one per loaded library: its instance handle (its own at
// process attach, then the host's of the latest activation) and the module lock, which only
// feature resolution enters.
#pragma once

#include <windows.h>

#include "common/foundation/CriticalSectionLock.h"

class PluginModule {
  public:
    static PluginModule& instance();

    // Process attach: keeps the handle, turns thread notifications off, installs the fault
    // translator for this thread and sets up the lock. Never fails.
    void attach(HINSTANCE instance);
    void detach();

    HMODULE handle() const { return handle_; }
    void setHandle(HMODULE handle) { handle_ = handle; }
    // Null before attach.
    CriticalSectionLock* lock() { return lockSet_ ? &lock_ : nullptr; }

  private:
    PluginModule() = default;

    HMODULE handle_ = nullptr;
    CriticalSectionLock lock_;
    bool lockSet_ = false;
};
