// Which driver and printer a module serves, and the printer's data values. With a printer
// handle (online) the answers come from the spooler and the printer's registry data; without
// one (offline) from the JSON file DriverInfo.json in the process's current folder.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

class CriticalSectionLock;
class JsonHelper;
class PrinterHandle;
class RegistryAccess;
class StorageFileAccess;
class WinSpool;

class DriverInfo {
  public:
    // Null on failure. lock and printerHandle stay the caller's and may be null.
    static DriverInfo* create(CriticalSectionLock* lock, HMODULE module,
                              PrinterHandle* printerHandle);
    ~DriverInfo();
    DriverInfo(const DriverInfo&) = delete;
    DriverInfo& operator=(const DriverInfo&) = delete;

    std::wstring getDriverName();
    std::wstring getPrinterName();
    std::wstring getModuleIniPath(const std::wstring& key, const std::wstring& section);
    // Online: whether the test value ui_scope::Registry_Writable (1) could be written.
    // Offline: whether the document was read.
    bool isRegistryWritable();

    bool getRegistryDword(const std::wstring& name, DWORD& out, const std::wstring& scope);
    bool getRegistryString(const std::wstring& name, std::wstring& out, const std::wstring& scope);
    bool getRegistryStringList(const std::wstring& name, std::vector<std::wstring>& out,
                               const std::wstring& scope);

    void getOfflineDword(const std::wstring& path, DWORD& out);
    void getOfflineString(const std::wstring& path, std::wstring& out);
    void getOfflineStringList(const std::wstring& path, std::vector<std::wstring>& out);
    // "registory", the non-empty parts of the scope (split at "\") and the name, joined by ".".
    static std::wstring makeOfflinePath(const std::wstring& name, const std::wstring& scope);

    // The readers for either mode: online the printer data, offline the document (a value
    // missing there reads as 0 or empty, and the read still succeeds).
    bool getPrinterDataDword(const std::wstring& name, DWORD& out, const std::wstring& scope);
    bool getPrinterDataString(const std::wstring& name, std::wstring& out,
                              const std::wstring& scope);
    bool getPrinterDataStringList(const std::wstring& name, std::vector<std::wstring>& out,
                                  const std::wstring& scope);

  private:
    DriverInfo(CriticalSectionLock* lock, HMODULE module, PrinterHandle* printerHandle);

    [[maybe_unused]] CriticalSectionLock* lock_;
    HMODULE module_;
    PrinterHandle* printerHandle_;
    WinSpool* winSpool_;
    RegistryAccess* registry_;
    JsonHelper* document_;
    StorageFileAccess* storage_;
};
