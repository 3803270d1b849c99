#include "driver/ui/mono/ddi/interface/ConvertDevmode.h"

#include <cstring>
#include <memory>

#include <winddiui.h>

#include "common/foundation/DrvDevmode.h"
#include "common/foundation/PrinterHandle.h"
#include "driver/ui/mono/ddi/interface/BadAllocation.h"
#include "driver/ui/mono/ddi/interface/ComponentFactory.h"
#include "driver/ui/mono/ddi/interface/InterfaceModule.h"
#include "driver/ui/mono/ddi/interface/ThreadCache.h"
#include "driver/ui/mono/ddi/interface/datalayer/DriverDevmode.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaDataIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/ValidationIF.h"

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

// The data layer of one step: a component factory, its metadata and its validation, released
// in the reverse order.
struct ConvertDevmode::DataLayer {
    std::unique_ptr<ComponentFactoryIF> factory;
    std::unique_ptr<MetaDataIF> metadata;
    std::unique_ptr<ValidationIF> validation;
};

std::unique_ptr<ConvertDevmode::DataLayer> ConvertDevmode::makeDataLayer(DriverContext* context) {
    auto layer = std::make_unique<DataLayer>();
    layer->factory.reset(
        required(ComponentFactory::create(module_, lock_, translator_, capsDB_, printer_, context),
                 "ComponentFactoryIF"));
    layer->metadata.reset(required(layer->factory->createMetaData(), "MetaDataIF"));
    layer->validation.reset(
        required(layer->factory->createValidation(layer->metadata.get()), "ValidationIF"));
    return layer;
}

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

// A sound DEVMODE of the driver is copied; a foreign one with a whole public part, and one of
// the driver's sizes whose checksums fail, are rebuilt over the defaults, keeping the public
// fields they declare that the printer allows (an application's paper, copies and
// orientation must survive the conversion). A shorter foreign one gives the defaults.
bool ConvertDevmode::convertInto(const DEVMODEW* in, PDEVMODEW out, DriverContext* context) {
    if (!hasDriverSizes(in)) {
        if (in->dmSize < kDrvDevmodePublicSize)
            return writeDefaults(out, context);
        return rebuild(in, out, context);
    }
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

bool ConvertDevmode::writeDefaults(PDEVMODEW out, DriverContext* context) {
    try {
        return makeDataLayer(context)->validation->resetToDefaults(reinterpret_cast<BYTE*>(out),
                                                                   kDrvDevmodeSize);
    } catch (...) {
        return false;
    }
}

// The second settings area (the plug-ins') is carried over too.
bool ConvertDevmode::rebuild(const DEVMODEW* in, PDEVMODEW out, DriverContext* context) {
    std::unique_ptr<DataLayer> layer = makeDataLayer(context);
    layer->validation->enablePlugin();
    return layer->validation->convert(in, reinterpret_cast<BYTE*>(out), kDrvDevmodeSize);
}
