// The validation object of one conversion, property-sheet operation or PDEV: its DriverDevmode
// work copy, the field rules over the call's metadata, and the three source flags, all off
// at creation.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "driver/ui/mono/ddi/interface/datalayer/ValidationIF.h"

class CriticalSectionLock;
class DevmodeFieldRules;
class DriverContext;
class DriverDevmode;
class Encrypt;
class FeatureValueSource;
class MetaDataIF;
class PrinterHandle;

class Validation : public ValidationIF {
  public:
    // Null when the module, the printer, either name, the metadata or the context is null,
    // or when memory runs out. The lock may be null; the translator is needed only for
    // "Device_Settings".
    static ValidationIF* create(HMODULE module, CriticalSectionLock* lock, Encrypt* translator,
                                PrinterHandle* printer, const wchar_t* printerName,
                                const wchar_t* driverName, MetaDataIF* metadata,
                                DriverContext* context);
    ~Validation() override;
    Validation(const Validation&) = delete;
    Validation& operator=(const Validation&) = delete;

    bool convert(const DEVMODEW* input, BYTE* output, DWORD outputSize) override;
    bool load(const DEVMODEW* input, BYTE* output, DWORD outputSize) override;
    bool store() override;
    bool resetToDefaults(BYTE* output, DWORD outputSize) override;
    void enableJobcode() override { jobcode_ = true; }
    void enableRegistry() override { registry_ = true; }
    void enablePlugin() override { plugin_ = true; }
    void disableJobcode() override { jobcode_ = false; }
    void disableRegistry() override { registry_ = false; }
    void disablePlugin() override { plugin_ = false; }

  private:
    Validation(HMODULE module, CriticalSectionLock* lock, Encrypt* translator,
               PrinterHandle* printer, const wchar_t* printerName, const wchar_t* driverName,
               MetaDataIF* metadata, DriverContext* context);
    bool loadSources(const DEVMODEW* input, FeatureValueSource& source);
    bool storeSources(FeatureValueSource& source);
    bool storeDevmode(class Serialize& serialize);

    HMODULE module_;
    CriticalSectionLock* lock_;
    Encrypt* translator_;
    PrinterHandle* printer_;
    std::wstring printerName_;
    std::wstring driverName_;
    MetaDataIF* metadata_;
    std::unique_ptr<DevmodeFieldRules> rules_;
    std::unique_ptr<DriverDevmode> work_;
    bool jobcode_ = false;
    bool registry_ = false;
    bool plugin_ = false;
    DriverContext* context_;
    bool hasOutput_ = false;
};
