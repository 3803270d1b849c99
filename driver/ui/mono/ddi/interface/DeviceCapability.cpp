#include "driver/ui/mono/ddi/interface/DeviceCapability.h"

#include "common/foundation/DriverContext.h"

DeviceCapability::DeviceCapability(HMODULE module, CriticalSectionLock* lock, Encrypt* translator,
                                   CapsDBDll* capsDB, PrinterHandle* printer,
                                   DriverContext* context, const DEVMODEW* callerDevmode)
    : Operation(module, lock, translator, capsDB, printer),
      context_(context),
      callerDevmode_(callerDevmode) {}

DeviceCapability::~DeviceCapability() = default;

// No capability is answered yet: every handler has no answer, so the export returns -1.
bool DeviceCapability::fields(DeviceCapability&, void*, int32_t*) {
    return false;
}

bool DeviceCapability::papers(DeviceCapability&, void*, int32_t*) {
    return false;
}

bool DeviceCapability::paperSize(DeviceCapability&, void*, int32_t*) {
    return false;
}

bool DeviceCapability::minExtent(DeviceCapability&, void*, int32_t*) {
    return false;
}

bool DeviceCapability::maxExtent(DeviceCapability&, void*, int32_t*) {
    return false;
}

bool DeviceCapability::bins(DeviceCapability&, void*, int32_t*) {
    return false;
}

bool DeviceCapability::duplex(DeviceCapability&, void*, int32_t*) {
    return false;
}

bool DeviceCapability::size(DeviceCapability&, void*, int32_t*) {
    return false;
}

bool DeviceCapability::extra(DeviceCapability&, void*, int32_t*) {
    return false;
}

bool DeviceCapability::version(DeviceCapability&, void*, int32_t*) {
    return false;
}

bool DeviceCapability::driver(DeviceCapability&, void*, int32_t*) {
    return false;
}

bool DeviceCapability::binNames(DeviceCapability&, void*, int32_t*) {
    return false;
}

bool DeviceCapability::enumResolutions(DeviceCapability&, void*, int32_t*) {
    return false;
}

bool DeviceCapability::fileDependencies(DeviceCapability&, void*, int32_t*) {
    return false;
}

bool DeviceCapability::trueType(DeviceCapability&, void*, int32_t*) {
    return false;
}

bool DeviceCapability::paperNames(DeviceCapability&, void*, int32_t*) {
    return false;
}

bool DeviceCapability::orientation(DeviceCapability&, void*, int32_t*) {
    return false;
}

bool DeviceCapability::copies(DeviceCapability&, void*, int32_t*) {
    return false;
}

bool DeviceCapability::binAdjust(DeviceCapability&, void*, int32_t*) {
    return false;
}

bool DeviceCapability::emfCompliant(DeviceCapability&, void*, int32_t*) {
    return false;
}

bool DeviceCapability::datatypeProduced(DeviceCapability&, void*, int32_t*) {
    return false;
}

bool DeviceCapability::collate(DeviceCapability&, void*, int32_t*) {
    return false;
}

bool DeviceCapability::manufacturer(DeviceCapability&, void*, int32_t*) {
    return false;
}

bool DeviceCapability::model(DeviceCapability&, void*, int32_t*) {
    return false;
}

bool DeviceCapability::personality(DeviceCapability&, void*, int32_t*) {
    return false;
}

bool DeviceCapability::printRate(DeviceCapability&, void*, int32_t*) {
    return false;
}

bool DeviceCapability::printRateUnit(DeviceCapability&, void*, int32_t*) {
    return false;
}

bool DeviceCapability::printerMem(DeviceCapability&, void*, int32_t*) {
    return false;
}

bool DeviceCapability::mediaReady(DeviceCapability&, void*, int32_t*) {
    return false;
}

bool DeviceCapability::staple(DeviceCapability&, void*, int32_t*) {
    return false;
}

bool DeviceCapability::printRatePpm(DeviceCapability&, void*, int32_t*) {
    return false;
}

bool DeviceCapability::colorDevice(DeviceCapability&, void*, int32_t*) {
    return false;
}

bool DeviceCapability::nup(DeviceCapability&, void*, int32_t*) {
    return false;
}

bool DeviceCapability::mediaTypeNames(DeviceCapability&, void*, int32_t*) {
    return false;
}

bool DeviceCapability::mediaTypes(DeviceCapability&, void*, int32_t*) {
    return false;
}

bool DeviceCapability::controllerPlatform(DeviceCapability&, void*, int32_t*) {
    return false;
}
