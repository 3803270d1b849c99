// The updater over the device-management library DVLApi64.dll, addressed by printer name.
// DeviceUpdaterProxy and ManagementQuery carry out their work through it. It reads what
// DeviceUpdater reads, with the library's own tray records (no custom media bitmap), and
// answers the model name, colour and "PCL XL Emulation" questions of ManagementQuery.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/capsdb/capsdb/DataAccessAdapter.h"
#include "driver/capsdb/capsdb/ManagementDll.h"
#include "driver/capsdb/capsdb/SettingsEntry.h"
#include "driver/capsdb/capsdb/ValueEntry.h"

class ManagementUpdater {
  public:
    // Loads the library and opens the device of the printer (narrow name, thread ANSI code
    // page); null with code 2 when the library cannot be loaded or memory runs out, else with the
    // result of opening: 1 no answer in time or cancelled, 2 failure, 3 no address (library error
    // 50).
    static std::unique_ptr<ManagementUpdater> create(const std::string& printerName, int32_t* code);

    // Closes the device, then unloads the library.
    virtual ~ManagementUpdater();
    ManagementUpdater(const ManagementUpdater&) = delete;
    ManagementUpdater& operator=(const ManagementUpdater&) = delete;

    virtual bool getPrinterAddress(const std::wstring& printerName, std::wstring* address);
    // The library has no media type list: false, the list untouched, so that no caller takes
    // the empty list for the device's answer.
    virtual bool getCustomMediaTypes(std::vector<ValueEntry>* list, DataAccessAdapter* adapter);
    virtual bool getTrayPapers(std::vector<SettingsEntry>* list);
    virtual std::vector<DWORD> getOptions();
    virtual std::vector<DWORD> getGenericOptions();
    virtual std::vector<std::wstring> getInstalledPlugins();
    virtual bool getMemorySize(std::wstring* size);
    // The three codes are written only when the category cannot be asked (2).
    virtual std::wstring getModelName(int32_t* code);
    // "color" for more than three colorants, else "monochrome".
    virtual std::wstring getColorMode(int32_t* code);
    virtual bool hasPclXlEmulation(int32_t* code);

    BYTE getSecurityPrint();

  protected:
    ManagementUpdater() = default;
    // What getSecurityPrint answers, read by the library's binding.
    virtual BYTE readSecurityPrint();

  private:
    std::unique_ptr<ManagementDll> dll_;
};
