// Sets up a printer of the stand-in machine the way an installer does: the driver first
// (AddPrinterDriverExW, level 3), then the printer (AddPrinterW, level 2).
#pragma once

#include <string>
#include <vector>

#include <windows.h>

namespace platform {

struct PrinterSetup {
    std::wstring printerName;
    std::wstring driverName;
    std::wstring portName = L"LPT1:";
    // Driver files: a bare name names a file of the driver folder; a path is copied there.
    std::wstring driverFile = L"qivsgr.dll";
    std::wstring configFile = L"tonvexui.dll";
    std::wstring dataFile = L"tonvexcl.ini";
    std::wstring helpFile;
    std::vector<std::wstring> dependentFiles;
    std::wstring serverName;  // set for a printer connection ("\\server")
    std::wstring shareName;
    std::wstring comment;
    std::wstring location;
    std::vector<BYTE> devMode;  // the printer's default DEVMODE, empty for none
    DWORD attributes = PRINTER_ATTRIBUTE_LOCAL;
};

// Adds the driver and the printer. False (with the spooler's last error) when either fails.
bool addPrinter(const PrinterSetup& setup);

// A port of the standard TCP/IP port monitor, kept where that monitor keeps its ports.
struct TcpIpPortSetup {
    std::wstring portName;
    std::wstring hostName;
    std::wstring ipAddress;
    std::wstring snmpCommunity = L"public";
    DWORD protocol = 1;  // raw
    DWORD portNumber = 9100;
    DWORD snmpEnabled = 1;
    DWORD snmpIndex = 1;
    std::wstring queue;
};

// Adds (or replaces) the port and lists it among the machine's ports.
bool addTcpIpPort(const TcpIpPortSetup& setup);

}  // namespace platform
