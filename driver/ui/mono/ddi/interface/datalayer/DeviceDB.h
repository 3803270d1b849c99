// The device database: the printer's stored DEVMODE when it is the driver's own, and the
// factory default built from "metadata/config/factory_default_public_devmode.json".
#pragma once

#include <windows.h>

#include "driver/ui/mono/ddi/interface/datalayer/DeviceDBIF.h"

class CriticalSectionLock;
class PrinterHandle;

class DeviceDB : public DeviceDBIF {
  public:
    // Null only when memory runs out.
    static DeviceDB* create(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer);

    DWORD getDevmodeSize() override;
    bool getPrinterDevmode(BYTE* buffer) override;
    bool getFactoryDefaultDevmode(BYTE* buffer) override;

  private:
    DeviceDB(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer);

    HMODULE module_;
    CriticalSectionLock* lock_;
    PrinterHandle* printer_;
};
