// The operation of DrvDriverEvent: what the driver does when it is installed or deleted. It
// holds only the module handle and the lock besides the driver's name. Installing prepares the
// driver's local storage, unpacks the plug-in repository and the help files and copies the
// maker's older companion modules into the system folder when they are newer there than here;
// deleting removes the local storage and the companion module's copy.
#pragma once

#include <string>

#include "driver/ui/mono/ddi/interface/Operation.h"

class DriverEvent : public Operation {
  public:
    DriverEvent(HMODULE module, CriticalSectionLock* lock, std::wstring driverName)
        : Operation(module, lock, nullptr, nullptr, nullptr), driverName_(std::move(driverName)) {}

    // DRIVER_EVENT_INITIALIZE and DRIVER_EVENT_DELETE; other events do nothing.
    void run(DWORD event);

    void initialize();
    void remove();

    // Whether the source's file version (else its last-write time) is newer than the target's.
    static bool isNewerVersion(const std::wstring& source, const std::wstring& target);
    static bool isNewerFile(const std::wstring& source, const std::wstring& target);

  private:
    void installLegacyModules();
    void copyIfNewer(const std::wstring& fileName);
    void removeLegacyModule();
    std::wstring companionModuleName() const;

    std::wstring driverName_;
};
