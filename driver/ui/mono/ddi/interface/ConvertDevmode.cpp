#include "driver/ui/mono/ddi/interface/ConvertDevmode.h"

#include <cstring>
#include <memory>

#include <winddiui.h>

#include "common/foundation/DrvDevmode.h"
#include "common/foundation/PrinterHandle.h"
#include "driver/ui/mono/ddi/interface/InterfaceModule.h"
#include "driver/ui/mono/ddi/interface/ThreadCache.h"
#include "driver/ui/mono/ddi/interface/datalayer/DriverDevmode.h"

namespace {

constexpr LONG kDevmodeSize = static_cast<LONG>(kDrvDevmodeSize);
// The data layer could not make the DEVMODE it was asked for.
constexpr DWORD kNotBuilt = ERROR_GEN_FAILURE;

BOOL answer(DWORD error) {
    if (error == ERROR_SUCCESS)
        return TRUE;
    SetLastError(error);
    return FALSE;
}

bool hasDriverSizes(const DEVMODEW* devmode) {
    return devmode->dmSize == kDrvDevmodePublicSize &&
           devmode->dmDriverExtra == kDrvDevmodePrivateSize;
}

// Both checksums of a DEVMODE of the driver's sizes (kDrvDevmodeSize bytes) are set and right.
bool hasValidChecksums(const DEVMODEW* devmode) {
    auto record = std::make_unique<DrvDevmode_S>();
    DrvDevmode::decode(reinterpret_cast<const BYTE*>(devmode), *record);
    return DriverDevmode::verifyPublicChecksum(record.get()) &&
           DriverDevmode::verifyPrivateChecksum(record.get());
}

}  // namespace

BOOL ConvertDevmode::run(const DEVMODEW* in, PDEVMODEW out, PLONG needed, DWORD mode,
                         DriverContext* context) {
    if (mode == CDM_CONVERT)
        return answer(convert(needed, in, out, context));
    if (mode == CDM_DRIVER_DEFAULT)
        return driverDefaultCached(needed, out, context);
    return TRUE;
}

DWORD ConvertDevmode::convert(PLONG needed, const DEVMODEW* in, PDEVMODEW out,
                              DriverContext* context) {
    if (!needed)
        return ERROR_INVALID_PARAMETER;
    if (!in || !out || *needed < kDevmodeSize) {
        *needed = kDevmodeSize;
        return ERROR_INSUFFICIENT_BUFFER;
    }
    bool written = false;
    try {
        written = convertInto(in, out, context);
    } catch (...) {
        written = false;
    }
    *needed = kDevmodeSize;
    return written ? ERROR_SUCCESS : kNotBuilt;
}

// A foreign DEVMODE gives the defaults, a sound one of the driver is copied, and one of the
// driver's sizes whose checksums fail is rebuilt.
bool ConvertDevmode::convertInto(const DEVMODEW* in, PDEVMODEW out, DriverContext* context) {
    if (!hasDriverSizes(in))
        return writeDefaults(out, context);
    if (!hasValidChecksums(in))
        return rebuild(in, out, context);
    std::memcpy(out, in, kDrvDevmodeSize);
    return true;
}

DWORD ConvertDevmode::driverDefault(PLONG needed, PDEVMODEW out, DriverContext* context) {
    if (!needed)
        return ERROR_INVALID_PARAMETER;
    if (!out || *needed < kDevmodeSize) {
        *needed = kDevmodeSize;
        return ERROR_INSUFFICIENT_BUFFER;
    }
    if (!writeDefaults(out, context))
        return kNotBuilt;
    *needed = kDevmodeSize;
    return ERROR_SUCCESS;
}

BOOL ConvertDevmode::driverDefaultCached(PLONG needed, PDEVMODEW out, DriverContext* context) {
    if (answerFromCache(needed, out))
        return TRUE;
    DWORD error = driverDefault(needed, out, context);
    if (error != ERROR_SUCCESS)
        return answer(error);
    cacheDefault(out);
    return TRUE;
}

bool ConvertDevmode::answerFromCache(PLONG needed, PDEVMODEW out) {
    if (!printer_ || !needed || !out || *needed < kDevmodeSize)
        return false;
    ThreadCache* cache = InterfaceModule::instance().threadCache(false);
    const DefaultDevmodeCache_S* entry =
        cache ? cache->defaultDevmodeFor(printer_->getPrinterName()) : nullptr;
    if (!entry)
        return false;
    std::memcpy(out, entry->devmode.data(), kDrvDevmodeSize);
    *needed = kDevmodeSize;
    return true;
}

void ConvertDevmode::cacheDefault(const DEVMODEW* out) {
    if (!printer_ || !hasDriverSizes(out))
        return;
    if (ThreadCache* cache = InterfaceModule::instance().threadCache(true))
        cache->storeDefaultDevmode(printer_->getPrinterName(), reinterpret_cast<const BYTE*>(out));
}

// The data layer's defaults and validation are not wired to this module yet.
bool ConvertDevmode::writeDefaults(PDEVMODEW, DriverContext*) {
    return false;
}

bool ConvertDevmode::rebuild(const DEVMODEW*, PDEVMODEW, DriverContext*) {
    return false;
}
