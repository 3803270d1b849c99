/*
 * Keeps a machine-wide count of COM uses in a shared section and ties COM's start and end to its
 * edges. The caller's lock joins the test of the count and its change into one step, so each
 * acquireComUse needs one releaseComUse under the same lock.
 */
#include "driver/ui/mono/gui/dll/module/ComUse.h"

#include <combaseapi.h>
#include <sharedsection.h>

#include <stdexcept>

#include "common/foundation/CriticalSectionLock.h"

namespace {

constexpr const char* kSectionName = ".VLMGUI_";

bool comNeedsInitialising() {
    // The size must be set before the call. A failed query answers false, so COM is then left
    // alone; version 5.1 answers true and 6.0 false.
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof(version);
    return GetVersionExW(&version) && version.dwMajorVersion < 6;
}

void requireLock(CriticalSectionLock* lock) {
    if (!lock)
        throw std::invalid_argument("Critical Section NULL.");
}

}  // namespace

ComUseCount& comUseCount() {
    // Looked up each time: the section belongs to the machine the process runs on.
    void* block = GetSharedSection(kSectionName, sizeof(ComUseCount));
    if (!block)
        throw std::runtime_error("Cannot map the shared section.");
    return *static_cast<ComUseCount*>(block);
}

void acquireComUse(CriticalSectionLock* lock) {
    try {
        requireLock(lock);
        CriticalSectionLock::Scope hold(lock);
        ComUseCount& use = comUseCount();
        // Swapping 0 for 0 changes nothing and serves as an atomic read.
        if (InterlockedCompareExchange(&use.count, 0, 0) == 0 && comNeedsInitialising())
            InterlockedExchange(&use.initFailed, FAILED(CoInitialize(nullptr)) ? 1 : 0);
        InterlockedExchangeAdd(&use.count, 1);
    } catch (const std::invalid_argument&) {
    }
}

void releaseComUse(CriticalSectionLock* lock) {
    try {
        requireLock(lock);
        CriticalSectionLock::Scope hold(lock);
        ComUseCount& use = comUseCount();
        // The exchange returns the old count, so an old value of 1 gives 0 and marks the last use.
        // A failed CoInitialize must not be matched by a CoUninitialize.
        if (InterlockedExchangeAdd(&use.count, -1) - 1 == 0 && comNeedsInitialising() &&
            InterlockedCompareExchange(&use.initFailed, 0, 0) == 0)
            CoUninitialize();
    } catch (const std::invalid_argument&) {
    }
}
