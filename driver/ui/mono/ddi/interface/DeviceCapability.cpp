#include "driver/ui/mono/ddi/interface/DeviceCapability.h"

#include <memory>

#include "common/foundation/DriverContext.h"
#include "common/foundation/PrinterHandle.h"
#include "driver/ui/mono/ddi/interface/BadAllocation.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaData.h"
#include "driver/ui/mono/ddi/interface/datalayer/Validation.h"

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

void DeviceCapability::loadDeviceSettings(MetaDataIF& model, const DEVMODEW* devmode) {
    if (!printer_)
        throw BadAllocation("ValidationIF");
    std::unique_ptr<ValidationIF> validation(
        Validation::create(module_, lock_, translator_, printer_, printer_->getPrinterName(),
                           printer_->getDriverName(), &model, context_));
    if (!validation)
        throw BadAllocation("ValidationIF");
    // The printer's "Device_Settings" bring its installed options.
    validation->enableRegistry();
    validation->load(devmode, nullptr, 0);
}
