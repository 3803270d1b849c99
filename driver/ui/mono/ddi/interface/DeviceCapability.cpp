#include "driver/ui/mono/ddi/interface/DeviceCapability.h"

#include "common/foundation/DriverContext.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaData.h"

DeviceCapability::DeviceCapability(HMODULE module, CriticalSectionLock* lock, Encrypt* translator,
                                   CapsDBDll* capsDB, PrinterHandle* printer,
                                   DriverContext* context, const DEVMODEW* callerDevmode)
    : Operation(module, lock, translator, capsDB, printer),
      CapabilityCall(printer, lock, callerDevmode),
      context_(context) {}

DeviceCapability::~DeviceCapability() = default;

MetaDataIF* DeviceCapability::createMetaData() {
    return MetaData::create(module_, lock_, printer_, context_, capsDB_);
}

// The DEVMODE validation does not exist yet: the model keeps its defaults.
void DeviceCapability::loadDeviceSettings(MetaDataIF&, const DEVMODEW*) {}
