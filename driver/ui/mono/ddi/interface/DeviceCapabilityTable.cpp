// The dispatch of DrvDeviceCapabilities: a table of 37 slots, indexed by the capability for
// DC_FIELDS (1) to DC_MEDIATYPES (35), with the private index 128 in the last slot; slot 0 has
// no handler.
#include <array>

#include "driver/ui/mono/ddi/interface/DeviceCapability.h"

namespace {

using Handler = DeviceCapability::Handler;

constexpr DWORD kPrivateIndex = 128;
constexpr DWORD kLastPublicIndex = DC_MEDIATYPES;
constexpr size_t kPrivateSlot = kLastPublicIndex + 1;

const std::array<Handler, 37>& handlers() {
    static const std::array<Handler, 37> table = {
        nullptr,
        &DeviceCapability::fields,
        &DeviceCapability::papers,
        &DeviceCapability::paperSize,
        &DeviceCapability::minExtent,
        &DeviceCapability::maxExtent,
        &DeviceCapability::bins,
        &DeviceCapability::duplex,
        &DeviceCapability::size,
        &DeviceCapability::extra,
        &DeviceCapability::version,
        &DeviceCapability::driver,
        &DeviceCapability::binNames,
        &DeviceCapability::enumResolutions,
        &DeviceCapability::fileDependencies,
        &DeviceCapability::trueType,
        &DeviceCapability::paperNames,
        &DeviceCapability::orientation,
        &DeviceCapability::copies,
        &DeviceCapability::binAdjust,
        &DeviceCapability::emfCompliant,
        &DeviceCapability::datatypeProduced,
        &DeviceCapability::collate,
        &DeviceCapability::manufacturer,
        &DeviceCapability::model,
        &DeviceCapability::personality,
        &DeviceCapability::printRate,
        &DeviceCapability::printRateUnit,
        &DeviceCapability::printerMem,
        &DeviceCapability::mediaReady,
        &DeviceCapability::staple,
        &DeviceCapability::printRatePpm,
        &DeviceCapability::colorDevice,
        &DeviceCapability::nup,
        &DeviceCapability::mediaTypeNames,
        &DeviceCapability::mediaTypes,
        &DeviceCapability::controllerPlatform,
    };
    return table;
}

}  // namespace

DeviceCapability::Handler DeviceCapability::handlerFor(DWORD index) {
    if (index == kPrivateIndex)
        return handlers()[kPrivateSlot];
    return index <= kLastPublicIndex ? handlers()[index] : nullptr;
}

DWORD DeviceCapability::answer(DWORD index, void* output) {
    Handler handler = handlerFor(index);
    int32_t result = -1;
    if (!handler || !handler(*this, output, &result))
        return GDI_ERROR;
    return static_cast<DWORD>(result);
}
