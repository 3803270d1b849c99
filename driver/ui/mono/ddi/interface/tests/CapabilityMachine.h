// A capability call over the sample printer's model, as the device-capability operation makes
// it, with the loading of device settings recorded and open to failure.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "driver/ui/mono/ddi/interface/CapabilityCall.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaData.h"
#include "driver/ui/mono/ddi/interface/datalayer/tests/MetaDataMachine.h"

namespace interface_test {

class SampleCapabilityCall : public CapabilityCall {
  public:
    SampleCapabilityCall(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer,
                         DriverContext* context, const DEVMODEW* callerDevmode)
        : CapabilityCall(printer, lock, callerDevmode),
          module_(module),
          lock_(lock),
          printer_(printer),
          context_(context) {}

    // Values set in the model after each load, as a loaded DEVMODE would set them.
    std::map<std::wstring, std::wstring> loadedValues;
    bool modelFails = false;
    bool loadThrows = false;
    int modelsMade = 0;
    std::vector<const DEVMODEW*> loads;

  protected:
    MetaDataIF* createMetaData() override {
        ++modelsMade;
        return modelFails ? nullptr
                          : MetaData::create(module_, lock_, printer_, context_, nullptr);
    }
    void loadDeviceSettings(MetaDataIF& model, const DEVMODEW* devmode) override {
        if (loadThrows)
            throw std::runtime_error("Bad Allocation : ValidationIF.");
        loads.push_back(devmode);
        for (const auto& value : loadedValues)
            model.getCapsDB()->setItemCurrentValue(value.first.c_str(), value.second.c_str(), 0);
    }

  private:
    HMODULE module_;
    CriticalSectionLock* lock_;
    PrinterHandle* printer_;
    DriverContext* context_;
};

class CapabilityMachine : public datalayertest::MetaDataMachine {
  protected:
    SampleCapabilityCall makeCall(const DEVMODEW* callerDevmode = nullptr) {
        return SampleCapabilityCall(module, &lock, printer.get(), &context, callerDevmode);
    }
};

}  // namespace interface_test
