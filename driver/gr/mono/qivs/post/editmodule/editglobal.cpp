// Module-wide state of QIVSed: the module handle and the one lock object that every document's
// post-processor and printer-data access share. The lock is set up at process attach; a library
// user that never attached (a test) gets it set up on first use.
#include <windows.h>

#include "common/foundation/CriticalSectionLock.h"
#include "driver/gr/mono/qivs/post/editmodule/editmodule.h"

namespace {

HINSTANCE g_module = nullptr;

CriticalSectionLock& moduleLock() {
    static CriticalSectionLock lock;
    return lock;
}

}  // namespace

HINSTANCE edit_module_handle() {
    return g_module;
}

void* edit_module_lock() {
    CriticalSectionLock& lock = moduleLock();
    if (!lock.isEnabled()) {
        lock.initialize();
    }
    return &lock;
}

void edit_module_attach(HINSTANCE module) {
    g_module = module;
    moduleLock().initialize();
}

void edit_module_detach() {
    moduleLock().destroy();
}
