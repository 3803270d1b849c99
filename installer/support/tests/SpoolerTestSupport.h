// Helpers of the spooler tests: drivers of any environment and version written where the
// spooler keeps them, and the same-kind machine a test starts from.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <icm.h>
#include <windows.h>
#include <winspool.h>

#include "installer/support/Environment.h"

namespace installertest {

inline void setSz(HKEY key, const char* name, const std::string& value) {
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
}

// A driver record of an environment ("Windows NT x86", "Windows 4.0", ...) as the spooler
// lists it; no files are installed.
inline void addDriverRecord(const std::string& environment, const std::string& name, DWORD version,
                            const std::string& driverPath,
                            const std::vector<std::string>& dependents = {}) {
    const std::string path = "SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\" +
                             environment + "\\Drivers\\Version-" +
                             std::to_string(version == 1024 ? 0 : version) + "\\" + name;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, "Version", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&version),
                   sizeof(version));
    setSz(key, "Driver", driverPath);
    setSz(key, "Data File", "data.ini");
    setSz(key, "Configuration File", "ui.dll");
    std::string multi;
    for (const std::string& d : dependents)
        multi += d + '\0';
    multi += '\0';
    RegSetValueExA(key, "Dependent Files", 0, REG_MULTI_SZ,
                   reinterpret_cast<const BYTE*>(multi.data()), static_cast<DWORD>(multi.size()));
    RegCloseKey(key);
}

inline void useSystem(DWORD osKind, BOOL amd64) {
    CEnvironment::OsKindFlags = osKind;
    CEnvironment::m_bAMD64 = amd64;
    CEnvironment::m_bX86 = !amd64;
}

// A text field of the printer's PRINTER_INFO_2A ("<none>" without the printer).
inline std::string printerField(const char* printer, LPSTR PRINTER_INFO_2A::*field) {
    HANDLE h = nullptr;
    if (!OpenPrinterA(const_cast<LPSTR>(printer), &h, nullptr))
        return "<none>";
    BYTE buffer[4096];
    DWORD needed = 0;
    std::string text = "<unread>";
    if (GetPrinterA(h, 2, buffer, sizeof buffer, &needed))
        text = reinterpret_cast<PRINTER_INFO_2A*>(buffer)->*field;
    ClosePrinter(h);
    return text;
}

inline std::string printProcessorOf(const char* printer) {
    return printerField(printer, &PRINTER_INFO_2A::pPrintProcessor);
}

// The colour profiles associated with the printer, as the colour management lists them.
inline std::vector<std::string> associated(const char* printer) {
    ENUMTYPEA type = {};
    type.dwSize = sizeof type;
    type.dwVersion = ENUM_TYPE_VERSION;
    type.dwFields = ET_DEVICENAME;
    type.pDeviceName = printer;
    BYTE buffer[1024];
    DWORD size = sizeof buffer, count = 0;
    std::vector<std::string> names;
    if (!EnumColorProfilesA(nullptr, &type, buffer, &size, &count))
        return {"<failed>"};
    for (const char* n = reinterpret_cast<const char*>(buffer); *n; n += std::strlen(n) + 1)
        names.push_back(n);
    return names;
}

}  // namespace installertest
