// The driver's own screens over a printer of the stand-in machine, as its property sheets
// change settings: the installable options stored in the printer's device settings, and a
// job's DEVMODE loaded, its features set in the capability database, stored and its public
// fields brought in step with them. They play the printer interface module over the data
// layer, as the features command does.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/foundation/CriticalSectionLock.h"
#include "common/foundation/DriverContext.h"

class CapsDBIF;
class Encrypt;
class MetaDataIF;
class PrinterHandle;
class ValidationIF;

namespace qivsprint {

using Settings = std::vector<std::pair<std::wstring, std::wstring>>;

class DriverScreens {
  public:
    explicit DriverScreens(const std::wstring& printerName);
    ~DriverScreens();
    DriverScreens(const DriverScreens&) = delete;
    DriverScreens& operator=(const DriverScreens&) = delete;

    // False, with error() telling why, when the data layer could not be had.
    bool isReady() const { return validation_ != nullptr; }
    const std::string& error() const { return error_; }
    // The capability database with the printer's device settings loaded.
    CapsDBIF* caps();

    // The options set in the printer's device settings, as its device sheet stores them.
    bool install(const Settings& options);
    // The printer's default DEVMODE with the settings set in order, as the document sheet
    // hands it back; empty when a setting is refused or the DEVMODE cannot be stored.
    std::vector<BYTE> devmodeWith(const Settings& settings);

  private:
    bool fail(const std::string& what);

    CriticalSectionLock lock_;
    DriverContext context_;
    HMODULE module_ = nullptr;
    HANDLE printer_ = nullptr;
    std::unique_ptr<PrinterHandle> handle_;
    std::unique_ptr<MetaDataIF> metaData_;
    std::unique_ptr<Encrypt> translator_;
    std::unique_ptr<ValidationIF> validation_;
    std::string error_;
};

}  // namespace qivsprint
