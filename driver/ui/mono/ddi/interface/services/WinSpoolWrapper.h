// The printer interface module's spooler calls on a printer: its level-2 information and the
// SNMP community of its port, asked of the port's monitor.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class CriticalSectionLock;
class PrinterHandle;

class WinSpoolWrapper {
  public:
    // Throws "Bad Allocation : WinSpoolWrapper." when it cannot be made.
    static WinSpoolWrapper* create(PrinterHandle* printerHandle, CriticalSectionLock* lock);
    virtual ~WinSpoolWrapper() = default;

    // GetPrinterW of the level into bytes (size query, then the call).
    bool getPrinter(DWORD level, std::vector<BYTE>& bytes);

    // A printer of the spooler's list.
    struct ListedPrinter {
        std::wstring printerName;
        std::wstring driverName;
        std::wstring serverName;  // empty for a local printer
    };
    // Every local printer and printer connection (EnumPrintersW, level 2); false when the
    // spooler cannot list them. "Cannot allocate prn_info." is raised when the list buffer
    // cannot be had.
    static bool enumPrinters(std::vector<ListedPrinter>& printers);

    // The community configured for the printer's port; "public" whenever it cannot be read.
    static std::wstring getSnmpCommunity(PrinterHandle* printerHandle, CriticalSectionLock* lock);
    // The printer is a connection to another computer's printer (level 2 names a server);
    // false also when that cannot be read.
    static bool isConnection(PrinterHandle* printerHandle, CriticalSectionLock* lock);
    // pPortName / pServerName of level-2 information; empty when null.
    static std::wstring portName(const PRINTER_INFO_2W& info);
    static std::wstring serverName(const PRINTER_INFO_2W& info);

    static constexpr wchar_t kDefaultCommunity[] = L"public";

  private:
    WinSpoolWrapper(PrinterHandle* printerHandle, CriticalSectionLock* lock)
        : printerHandle_(printerHandle), lock_(lock) {}

    PrinterHandle* printerHandle_;
    [[maybe_unused]] CriticalSectionLock* lock_;
};
