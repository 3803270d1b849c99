// The operation of DrvDriverEvent: what the driver does when it is installed or deleted. It
// holds only the module handle and the lock besides the driver's name.
#pragma once

#include <string>

#include "driver/ui/mono/ddi/interface/Operation.h"

class DriverEvent : public Operation {
  public:
    DriverEvent(HMODULE module, CriticalSectionLock* lock, std::wstring driverName)
        : Operation(module, lock, nullptr, nullptr, nullptr), driverName_(std::move(driverName)) {}

    // DRIVER_EVENT_INITIALIZE and DRIVER_EVENT_DELETE; other events do nothing.
    void run(DWORD event);

  private:
    void initializeDriver();
    void deleteDriver();

    std::wstring driverName_;
};
