/*
 * Supplies the two steps that CapabilityCall leaves open, using the references held by Operation.
 * Each step makes a factory of its own and drops it when done, since the products do not depend on
 * it. Failure differs between them: a model that cannot be made is null, while settings that
 * cannot be loaded raise an exception.
 */
#include "driver/ui/mono/ddi/interface/DeviceCapability.h"

#include <memory>

#include "common/foundation/DriverContext.h"
#include "driver/ui/mono/ddi/interface/BadAllocation.h"
#include "driver/ui/mono/ddi/interface/ComponentFactory.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaDataIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/ValidationIF.h"

// The printer and lock go to both bases, which keep separate copies: one for making components,
// the other for reading printer data.
DeviceCapability::DeviceCapability(HMODULE module, CriticalSectionLock* lock, Encrypt* translator,
                                   CapsDBDll* capsDB, PrinterHandle* printer,
                                   DriverContext* context, const DEVMODEW* callerDevmode)
    : Operation(module, lock, translator, capsDB, printer),
      CapabilityCall(printer, lock, callerDevmode),
      context_(context) {}

DeviceCapability::~DeviceCapability() = default;

// The factory of this call's components; null when one of its references is missing.
std::unique_ptr<ComponentFactoryIF> DeviceCapability::factory() {
    return std::unique_ptr<ComponentFactoryIF>(
        ComponentFactory::create(module_, lock_, translator_, capsDB_, printer_, context_));
}

MetaDataIF* DeviceCapability::createMetaData() {
    auto components = factory();
    return components ? components->createMetaData() : nullptr;
}

void DeviceCapability::loadDeviceSettings(MetaDataIF& model, const DEVMODEW* devmode) {
    auto components = factory();
    std::unique_ptr<ValidationIF> validation(components ? components->createValidation(&model)
                                                        : nullptr);
    // A missing factory and a failed validation both arrive here as null.
    if (!validation)
        throw BadAllocation("ValidationIF");
    // The printer's "Device_Settings" bring its installed options.
    validation->enableRegistry();
    // The registry must be enabled before this call for the installed options to take part in the
    // load.
    validation->load(devmode, nullptr, 0);
}
