// The list of installed extensions: names in list-file order, each with its string settings.
// Read from the JSON file named by the module settings key Extension_Info_Filename and cached
// as the checksummed blob "extension_info.dat" in the driver's common folder, trusted while
// its file time equals the list file's.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <windows.h>

#include "common/foundation/DateTime.h"

class PrinterHandle;

class ExtensionInfo {
  public:
    using Entry = std::map<std::wstring, std::wstring>;

    // Neither the module nor the printer is owned; the printer may be null. The driver name
    // comes from the printer on the first load.
    ExtensionInfo(HMODULE module, PrinterHandle* printer);
    // For callers without a printer: the driver name is given.
    ExtensionInfo(HMODULE module, const std::wstring& driverName);
    virtual ~ExtensionInfo();

    std::vector<std::wstring> getNames();
    Entry getEntry(const std::wstring& name);
    std::wstring getValue(const std::wstring& name, const std::wstring& key);

    // The cache file of a driver: its common folder followed by "extension_info.dat".
    static std::wstring cachePath(const std::wstring& driverName);

  private:
    std::vector<std::wstring> loadedNames();
    void load();
    bool loadCache(const std::wstring& path, const DateTime& listTime);
    void buildFromList(const std::wstring& listPath, const std::wstring& cache,
                       const DateTime& listTime);
    void addEntry(Entry entry);

    HMODULE module_;
    std::wstring driverName_;
    PrinterHandle* printer_;
    std::map<std::wstring, Entry> entries_;
    std::vector<std::wstring> names_;
    bool loaded_ = false;
};
