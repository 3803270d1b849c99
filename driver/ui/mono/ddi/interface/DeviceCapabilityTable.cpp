// The dispatch of DrvDeviceCapabilities: a table of 37 slots, indexed by the capability for
// DC_FIELDS (1) to DC_MEDIATYPES (35), with the private index 128 in the last slot; slot 0 has
// no handler.
#include <array>

#include "driver/ui/mono/ddi/interface/DeviceCapability.h"

namespace {

using Handler = DeviceCapability::Handler;
using H = DeviceCapabilityHandlers;

// This index lies far outside the public range, so handlerFor maps it to a slot instead of using
// it as a subscript.
constexpr DWORD kPrivateIndex = 128;
constexpr DWORD kLastPublicIndex = DC_MEDIATYPES;
// 35 + 1 = 36, the last of the 37 slots. A longer public range needs a larger array as well.
constexpr size_t kPrivateSlot = kLastPublicIndex + 1;

// Position is the only link between an index and its handler, so inserting or reordering an entry
// shifts the meaning of those after it.
const std::array<Handler, 37>& handlers() {
    static const std::array<Handler, 37> table = {
        nullptr,
        &H::fields,
        &H::papers,
        &H::paperSize,
        &H::minExtent,
        &H::maxExtent,
        &H::bins,
        &H::duplex,
        &H::size,
        &H::extra,
        &H::version,
        &H::driver,
        &H::binNames,
        &H::enumResolutions,
        &H::fileDependencies,
        &H::trueType,
        &H::paperNames,
        &H::orientation,
        &H::copies,
        &H::binAdjust,
        &H::emfCompliant,
        &H::datatypeProduced,
        &H::collate,
        &H::manufacturer,
        &H::model,
        &H::personality,
        &H::printRate,
        &H::printRateUnit,
        &H::printerMem,
        &H::mediaReady,
        &H::staple,
        &H::printRatePpm,
        &H::colorDevice,
        &H::nup,
        &H::mediaTypeNames,
        &H::mediaTypes,
        &H::controllerPlatform,
    };
    return table;
}

}  // namespace

DeviceCapability::Handler DeviceCapability::handlerFor(DWORD index) {
    if (index == kPrivateIndex)
        return handlers()[kPrivateSlot];
    // The bound keeps index 36 from reaching the private handler, which answers only to 128. Index
    // 0 passes the bound and yields the null slot.
    return index <= kLastPublicIndex ? handlers()[index] : nullptr;
}

DWORD DeviceCapability::answer(DWORD index, void* output) {
    Handler handler = handlerFor(index);
    int32_t result = -1;
    // A handler that returns false has its result discarded.
    if (!handler || !handler(*this, output, &result))
        return GDI_ERROR;
    return static_cast<DWORD>(result);
}
