/*
 * Prepares capability models for one call through two virtual steps, createMetaData and
 * loadDeviceSettings, which the derived class supplies. The driver-default DEVMODE is decoded once
 * into a member, so later models of the same call reuse it, and a pointer to it holds until this
 * object goes.
 */
#include "driver/ui/mono/ddi/interface/CapabilityCall.h"

#include <vector>

#include "common/foundation/RegistryAccess.h"
#include "driver/ui/mono/ddi/interface/datalayer/DeviceDBIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaDataIF.h"

CapabilityCall::CapabilityCall(PrinterHandle* printer, CriticalSectionLock* lock,
                               const DEVMODEW* callerDevmode)
    : dataPrinter_(printer), dataLock_(lock), callerDevmode_(callerDevmode) {}

CapabilityCall::~CapabilityCall() = default;

std::unique_ptr<MetaDataIF> CapabilityCall::prepareModel(Preparation preparation) {
    std::unique_ptr<MetaDataIF> model(createMetaData());
    if (!model || preparation == Preparation::Plain)
        return model;
    if (preparation == Preparation::Device) {
        loadDeviceSettings(*model, nullptr);
        return model;
    }
    // The default is read from the very model being prepared, so this comes before any settings
    // are loaded into it.
    const DEVMODEW* devmode = callerDevmode_ ? callerDevmode_ : defaultDevmode(*model);
    // Without any DEVMODE the model keeps its defaults.
    if (devmode)
        loadDeviceSettings(*model, devmode);
    return model;
}

const DEVMODEW* CapabilityCall::defaultDevmode(MetaDataIF& model) {
    if (defaultDevmode_)
        return &defaultDevmode_->dmPublic;
    DeviceDBIF* deviceDB = model.getDeviceDB();
    if (!deviceDB)
        return nullptr;
    std::vector<BYTE> bytes(kDrvDevmodeSize, 0);
    // The member is still unset here, so a failure is not remembered and the next request tries
    // the database again.
    if (!deviceDB->getFactoryDefaultDevmode(bytes.data()))
        return nullptr;
    defaultDevmode_ = std::make_unique<DrvDevmode_S>();
    DrvDevmode::decode(bytes.data(), *defaultDevmode_);
    return &defaultDevmode_->dmPublic;
}

std::wstring CapabilityCall::printerString(const wchar_t* name) {
    RegistryAccess registry(dataPrinter_, dataLock_, L"PrinterDriverData");
    std::wstring text;
    registry.getString(name, text, L"common_scope");
    return text;
}
