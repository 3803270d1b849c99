// What the device-capability answers of one call share: the printer's capability model,
// prepared one of three ways, the caller's DEVMODE, the driver-default DEVMODE made on first
// need, and the printer's data. The operation of the call supplies the model and the loading
// of device settings into it.
#pragma once

#include <memory>
#include <string>

#include <windows.h>

#include "common/foundation/DrvDevmode.h"

class CriticalSectionLock;
class MetaDataIF;
class PrinterHandle;

class CapabilityCall {
  public:
    enum class Preparation {
        // The model's defaults, nothing loaded.
        Plain,
        // The printer's installed options loaded.
        Device,
        // Installed options and a DEVMODE: the caller's, else the driver default.
        DeviceAndDevmode,
    };

    // The caller's DEVMODE may be null.
    CapabilityCall(PrinterHandle* printer, CriticalSectionLock* lock,
                   const DEVMODEW* callerDevmode);
    virtual ~CapabilityCall();
    CapabilityCall(const CapabilityCall&) = delete;
    CapabilityCall& operator=(const CapabilityCall&) = delete;

    // A new model prepared so; null when it cannot be made. Throws when its device settings
    // cannot be loaded.
    std::unique_ptr<MetaDataIF> prepareModel(Preparation preparation);
    const DEVMODEW* callerDevmode() const { return callerDevmode_; }
    // The driver default, filled from the model's device database the first time; null when
    // the database has none.
    const DEVMODEW* defaultDevmode(MetaDataIF& model);
    // A printer-data string of common_scope; empty when missing.
    std::wstring printerString(const wchar_t* name);

  protected:
    // A new model of the printer; null when it cannot be made.
    virtual MetaDataIF* createMetaData() = 0;
    // Loads the printer's device settings and the DEVMODE (when not null) into the model.
    // Throws when the loader cannot be made.
    virtual void loadDeviceSettings(MetaDataIF& model, const DEVMODEW* devmode) = 0;

  private:
    PrinterHandle* dataPrinter_;
    CriticalSectionLock* dataLock_;
    const DEVMODEW* callerDevmode_;
    std::unique_ptr<DrvDevmode_S> defaultDevmode_;
};
