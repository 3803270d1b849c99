// The operation of DrvDeviceCapabilities: one handler per capability index answers from the
// printer's capability model. A handler writes its answer to the output (when given) and its
// result to *result, and answers false when it has none; the export then returns -1.
#pragma once

#include <cstdint>
#include <memory>

#include "common/foundation/DrvDevmode.h"
#include "driver/ui/mono/ddi/interface/Operation.h"

class DriverContext;

class DeviceCapability : public Operation {
  public:
    typedef bool (*Handler)(DeviceCapability& operation, void* output, int32_t* result);

    DeviceCapability(HMODULE module, CriticalSectionLock* lock, Encrypt* translator,
                     CapsDBDll* capsDB, PrinterHandle* printer, DriverContext* context,
                     const DEVMODEW* callerDevmode);
    ~DeviceCapability() override;

    // The handler of a capability index: 1 to 35 and 128; null for any other.
    static Handler handlerFor(DWORD index);
    // The export's answer for the index: the handler's result, -1 without one.
    DWORD answer(DWORD index, void* output);

    // The handlers, by capability.
    static bool fields(DeviceCapability& op, void* output, int32_t* result);
    static bool papers(DeviceCapability& op, void* output, int32_t* result);
    static bool paperSize(DeviceCapability& op, void* output, int32_t* result);
    static bool minExtent(DeviceCapability& op, void* output, int32_t* result);
    static bool maxExtent(DeviceCapability& op, void* output, int32_t* result);
    static bool bins(DeviceCapability& op, void* output, int32_t* result);
    static bool duplex(DeviceCapability& op, void* output, int32_t* result);
    static bool size(DeviceCapability& op, void* output, int32_t* result);
    static bool extra(DeviceCapability& op, void* output, int32_t* result);
    static bool version(DeviceCapability& op, void* output, int32_t* result);
    static bool driver(DeviceCapability& op, void* output, int32_t* result);
    static bool binNames(DeviceCapability& op, void* output, int32_t* result);
    static bool enumResolutions(DeviceCapability& op, void* output, int32_t* result);
    static bool fileDependencies(DeviceCapability& op, void* output, int32_t* result);
    static bool trueType(DeviceCapability& op, void* output, int32_t* result);
    static bool paperNames(DeviceCapability& op, void* output, int32_t* result);
    static bool orientation(DeviceCapability& op, void* output, int32_t* result);
    static bool copies(DeviceCapability& op, void* output, int32_t* result);
    static bool binAdjust(DeviceCapability& op, void* output, int32_t* result);
    static bool emfCompliant(DeviceCapability& op, void* output, int32_t* result);
    static bool datatypeProduced(DeviceCapability& op, void* output, int32_t* result);
    static bool collate(DeviceCapability& op, void* output, int32_t* result);
    static bool manufacturer(DeviceCapability& op, void* output, int32_t* result);
    static bool model(DeviceCapability& op, void* output, int32_t* result);
    static bool personality(DeviceCapability& op, void* output, int32_t* result);
    static bool printRate(DeviceCapability& op, void* output, int32_t* result);
    static bool printRateUnit(DeviceCapability& op, void* output, int32_t* result);
    static bool printerMem(DeviceCapability& op, void* output, int32_t* result);
    static bool mediaReady(DeviceCapability& op, void* output, int32_t* result);
    static bool staple(DeviceCapability& op, void* output, int32_t* result);
    static bool printRatePpm(DeviceCapability& op, void* output, int32_t* result);
    static bool colorDevice(DeviceCapability& op, void* output, int32_t* result);
    static bool nup(DeviceCapability& op, void* output, int32_t* result);
    static bool mediaTypeNames(DeviceCapability& op, void* output, int32_t* result);
    static bool mediaTypes(DeviceCapability& op, void* output, int32_t* result);
    static bool controllerPlatform(DeviceCapability& op, void* output, int32_t* result);

  private:
    DriverContext* context_;
    const DEVMODEW* callerDevmode_;
    // The driver default, made when a handler first needs it.
    std::unique_ptr<DrvDevmode_S> defaultDevmode_;
};
