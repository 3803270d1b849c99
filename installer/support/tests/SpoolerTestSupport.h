// Helpers of the spooler tests: drivers of any environment and version written where the
// spooler keeps them, and the same-kind machine a test starts from.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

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

}  // namespace installertest
