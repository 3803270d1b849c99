// The operation of DrvDeviceCapabilities: one handler per capability index (the answers are
// DeviceCapabilityHandlers) over the printer's capability model, which the component factory
// makes from this operation's references and the call context.
#pragma once

#include <cstdint>
#include <memory>

#include "driver/ui/mono/ddi/interface/CapabilityCall.h"
#include "driver/ui/mono/ddi/interface/DeviceCapabilityHandlers.h"
#include "driver/ui/mono/ddi/interface/Operation.h"

class ComponentFactoryIF;
class DriverContext;

class DeviceCapability : public Operation, public CapabilityCall {
  public:
    using Handler = DeviceCapabilityHandlers::Handler;

    DeviceCapability(HMODULE module, CriticalSectionLock* lock, Encrypt* translator,
                     CapsDBDll* capsDB, PrinterHandle* printer, DriverContext* context,
                     const DEVMODEW* callerDevmode);
    ~DeviceCapability() override;

    // The handler of a capability index: 1 to 35 and 128; null for any other.
    static Handler handlerFor(DWORD index);
    // The export's answer for the index: the handler's result, -1 without one.
    DWORD answer(DWORD index, void* output);

  protected:
    MetaDataIF* createMetaData() override;
    void loadDeviceSettings(MetaDataIF& model, const DEVMODEW* devmode) override;

  private:
    std::unique_ptr<ComponentFactoryIF> factory();

    DriverContext* context_;
};
