// The answers of DrvDeviceCapabilities, one handler per capability index. A handler writes its
// answer to the output when one is given (the caller passes no size: the count a handler
// answers is the caller's only bound, so every entry counted is written), sets *result and
// answers false when it has no answer (the export then returns -1). Failed data-value
// conversions and device-settings loads throw to the export.
#pragma once

#include <cstdint>

class CapabilityCall;

class DeviceCapabilityHandlers {
  public:
    DeviceCapabilityHandlers() = delete;

    typedef bool (*Handler)(CapabilityCall& call, void* output, int32_t* result);

    // Entry widths in characters, the terminating NUL included.
    static constexpr int kBinNameLength = 24;
    static constexpr int kPaperNameLength = 64;
    static constexpr int kPersonalityLength = 32;
    static constexpr int kPlatformLength = 32;

    static bool fields(CapabilityCall& call, void* output, int32_t* result);
    static bool papers(CapabilityCall& call, void* output, int32_t* result);
    static bool paperSize(CapabilityCall& call, void* output, int32_t* result);
    static bool minExtent(CapabilityCall& call, void* output, int32_t* result);
    static bool maxExtent(CapabilityCall& call, void* output, int32_t* result);
    static bool bins(CapabilityCall& call, void* output, int32_t* result);
    static bool duplex(CapabilityCall& call, void* output, int32_t* result);
    static bool size(CapabilityCall& call, void* output, int32_t* result);
    static bool extra(CapabilityCall& call, void* output, int32_t* result);
    static bool version(CapabilityCall& call, void* output, int32_t* result);
    static bool driver(CapabilityCall& call, void* output, int32_t* result);
    static bool binNames(CapabilityCall& call, void* output, int32_t* result);
    static bool enumResolutions(CapabilityCall& call, void* output, int32_t* result);
    static bool fileDependencies(CapabilityCall& call, void* output, int32_t* result);
    static bool trueType(CapabilityCall& call, void* output, int32_t* result);
    static bool paperNames(CapabilityCall& call, void* output, int32_t* result);
    static bool orientation(CapabilityCall& call, void* output, int32_t* result);
    static bool copies(CapabilityCall& call, void* output, int32_t* result);
    static bool binAdjust(CapabilityCall& call, void* output, int32_t* result);
    static bool emfCompliant(CapabilityCall& call, void* output, int32_t* result);
    static bool datatypeProduced(CapabilityCall& call, void* output, int32_t* result);
    static bool collate(CapabilityCall& call, void* output, int32_t* result);
    static bool manufacturer(CapabilityCall& call, void* output, int32_t* result);
    static bool model(CapabilityCall& call, void* output, int32_t* result);
    static bool personality(CapabilityCall& call, void* output, int32_t* result);
    static bool printRate(CapabilityCall& call, void* output, int32_t* result);
    static bool printRateUnit(CapabilityCall& call, void* output, int32_t* result);
    static bool printerMem(CapabilityCall& call, void* output, int32_t* result);
    static bool mediaReady(CapabilityCall& call, void* output, int32_t* result);
    static bool staple(CapabilityCall& call, void* output, int32_t* result);
    static bool printRatePpm(CapabilityCall& call, void* output, int32_t* result);
    static bool colorDevice(CapabilityCall& call, void* output, int32_t* result);
    static bool nup(CapabilityCall& call, void* output, int32_t* result);
    static bool mediaTypeNames(CapabilityCall& call, void* output, int32_t* result);
    static bool mediaTypes(CapabilityCall& call, void* output, int32_t* result);
    static bool controllerPlatform(CapabilityCall& call, void* output, int32_t* result);
};
