// The operation of DrvConvertDevMode: the driver-default DEVMODE of a printer, and a caller's
// DEVMODE converted into the driver's 4840-byte form. The thread's cache answers a repeated
// default request for the same printer without building the data layer.
#pragma once

#include <memory>

#include "driver/ui/mono/ddi/interface/Operation.h"

class DriverContext;

class ConvertDevmode : public Operation {
  public:
    using Operation::Operation;

    // CDM_CONVERT and CDM_DRIVER_DEFAULT; any other mode answers TRUE and writes nothing. A
    // failure leaves its error in the last error.
    BOOL run(const DEVMODEW* in, PDEVMODEW out, PLONG needed, DWORD mode, DriverContext* context);

    // Each answers 0 or the error code of the failure.
    DWORD convert(PLONG needed, const DEVMODEW* in, PDEVMODEW out, DriverContext* context);
    DWORD driverDefault(PLONG needed, PDEVMODEW out, DriverContext* context);
    // The driver default written whole into out; false when it cannot be made.
    bool writeDefaults(PDEVMODEW out, DriverContext* context);

  private:
    struct DataLayer;
    // Throws BadAllocation naming the object that could not be made.
    std::unique_ptr<DataLayer> makeDataLayer(DriverContext* context);
    bool convertInto(const DEVMODEW* in, PDEVMODEW out, DriverContext* context);
    BOOL driverDefaultCached(PLONG needed, PDEVMODEW out, DriverContext* context);
    bool answerFromCache(PLONG needed, PDEVMODEW out);
    void cacheDefault(const DEVMODEW* out);
    // out rebuilt by the data layer from a DEVMODE of the driver's sizes.
    bool rebuild(const DEVMODEW* in, PDEVMODEW out, DriverContext* context);
};
