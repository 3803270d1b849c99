// The updater over the device-management library DVLApi64.dll, addressed by printer name.
// DeviceUpdaterProxy and ManagementQuery carry out their work through it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/capsdb/capsdb/DataAccessAdapter.h"
#include "driver/capsdb/capsdb/SettingsEntry.h"
#include "driver/capsdb/capsdb/ValueEntry.h"

class ManagementUpdater {
  public:
    // Loads the library and opens the device of the printer (narrow name, thread ANSI code
    // page); null with code 2 when the library cannot be loaded, else with the result of
    // opening: 1 no answer in time or cancelled, 2 failure, 3 no address (library error 50).
    static std::unique_ptr<ManagementUpdater> create(const std::string& printerName, int32_t* code);

    virtual ~ManagementUpdater() = default;
    ManagementUpdater(const ManagementUpdater&) = delete;
    ManagementUpdater& operator=(const ManagementUpdater&) = delete;

    virtual bool getPrinterAddress(const std::wstring& printerName, std::wstring* address) = 0;
    virtual bool getCustomMediaTypes(std::vector<ValueEntry>* list, DataAccessAdapter* adapter) = 0;
    virtual bool getTrayPapers(std::vector<SettingsEntry>* list) = 0;
    virtual std::vector<DWORD> getOptions() = 0;
    virtual std::vector<DWORD> getGenericOptions() = 0;
    virtual std::vector<std::wstring> getInstalledPlugins() = 0;
    virtual bool getMemorySize(std::wstring* size) = 0;
    virtual std::wstring getModelName(int32_t* code) = 0;
    virtual std::wstring getColorMode(int32_t* code) = 0;
    virtual bool hasPclXlEmulation(int32_t* code) = 0;

    BYTE getSecurityPrint();

  protected:
    ManagementUpdater() = default;
    // What getSecurityPrint answers, read by the library's binding.
    virtual BYTE readSecurityPrint() = 0;
};
