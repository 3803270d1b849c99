/*
 * Installs printers and TCP/IP ports from plain setup structures. A printer goes through the
 * spooler calls, driver first and then the queue that names it. A port is written straight into
 * the registry, first its settings and then its entry in the list of ports. Both functions answer
 * false at the first failure and do not undo the steps already done.
 */
#include "platform/testing/PrinterSetup.h"

#include <windows.h>

#include "platform/core/text.h"
#include "platform/registry/registry.h"

namespace platform {

namespace {

// Turns an empty text into a null pointer, for optional members. Otherwise the result points into
// the string, which must outlive the call that uses it.
LPWSTR textOrNull(const std::wstring& s) {
    return s.empty() ? nullptr : const_cast<LPWSTR>(s.c_str());
}

}  // namespace

bool addPrinter(const PrinterSetup& setup) {
    std::wstring environment = L"Windows x64";
    std::wstring dependents;
    // Builds a list ended by an extra NUL: "a.dll" and "b.dll" become a.dll, NUL, b.dll, NUL, NUL.
    // With no files, the single NUL pushed below and the string's own terminator form an empty
    // list.
    for (const auto& f : setup.dependentFiles) {
        dependents += f;
        dependents.push_back(L'\0');
    }
    dependents.push_back(L'\0');

    DRIVER_INFO_3W driver{};
    driver.cVersion = 3;
    driver.pName = const_cast<LPWSTR>(setup.driverName.c_str());
    driver.pEnvironment = const_cast<LPWSTR>(environment.c_str());
    driver.pDriverPath = const_cast<LPWSTR>(setup.driverFile.c_str());
    driver.pDataFile = const_cast<LPWSTR>(setup.dataFile.c_str());
    driver.pConfigFile = const_cast<LPWSTR>(setup.configFile.c_str());
    driver.pHelpFile = textOrNull(setup.helpFile);
    driver.pDependentFiles = const_cast<LPWSTR>(dependents.c_str());
    if (!AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(&driver), APD_COPY_NEW_FILES)) {
        return false;
    }

    // A copy, because the setup is const while pDevMode is a pointer to writable data.
    std::vector<BYTE> devMode(setup.devMode);
    PRINTER_INFO_2W printer{};
    printer.pServerName = textOrNull(setup.serverName);
    printer.pPrinterName = const_cast<LPWSTR>(setup.printerName.c_str());
    printer.pShareName = textOrNull(setup.shareName);
    printer.pPortName = const_cast<LPWSTR>(setup.portName.c_str());
    printer.pDriverName = const_cast<LPWSTR>(setup.driverName.c_str());
    printer.pComment = textOrNull(setup.comment);
    printer.pLocation = textOrNull(setup.location);
    printer.pDevMode = nullptr;
    // A buffer too short for the structure, an empty one included, is no error: the printer is
    // added with a null pDevMode.
    if (devMode.size() >= sizeof(DEVMODEW)) {
        auto* dm = reinterpret_cast<LPDEVMODEW>(devMode.data());
        // The sizes stated inside the structure must fit the buffer, or a reader would run past
        // its end: dmSize 220 with dmDriverExtra 100 needs 320 bytes, so 300 are refused.
        if (static_cast<size_t>(dm->dmSize) + dm->dmDriverExtra > devMode.size()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        printer.pDevMode = dm;
    }
    printer.Attributes = setup.attributes;
    HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&printer));
    if (!h)
        return false;
    // Only the handle is given up; the printer stays installed.
    ClosePrinter(h);
    return true;
}

namespace {

// String values are UTF-16 with their NUL, as Windows stores them.
bool setText(HKEY key, const wchar_t* name, const std::wstring& value) {
    const std::u16string units = platform::toUtf16(value) + u'\0';
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(units.data()),
                          static_cast<DWORD>(units.size() * sizeof(char16_t))) == ERROR_SUCCESS;
}

bool setNumber(HKEY key, const wchar_t* name, DWORD value) {
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                          sizeof(value)) == ERROR_SUCCESS;
}

}  // namespace

bool addTcpIpPort(const TcpIpPortSetup& setup) {
    const std::wstring path =
        L"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Standard TCP/IP Port\\Ports\\" +
        setup.portName;
    HKEY key = nullptr;
    // An empty name would make the path end at the Ports key itself, so it is refused before any
    // key is created.
    if (setup.portName.empty() ||
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return false;
    // The chain stops at the first value that fails, leaving the earlier ones written; the key is
    // closed either way.
    bool ok = setText(key, L"HostName", setup.hostName) &&
              setText(key, L"IPAddress", setup.ipAddress) &&
              setText(key, L"SNMP Community", setup.snmpCommunity) &&
              setText(key, L"Queue", setup.queue) && setNumber(key, L"Protocol", setup.protocol) &&
              setNumber(key, L"PortNumber", setup.portNumber) &&
              setNumber(key, L"SNMP Enabled", setup.snmpEnabled) &&
              setNumber(key, L"SNMP Index", setup.snmpIndex) && setNumber(key, L"Version", 2);
    RegCloseKey(key);
    HKEY ports = nullptr;
    // A port whose settings are incomplete is not listed, because a false ok skips opening this
    // key.
    if (!ok || RegCreateKeyExW(
                   HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Ports", 0,
                   nullptr, 0, KEY_ALL_ACCESS, nullptr, &ports, nullptr) != ERROR_SUCCESS)
        return false;
    // The port's name is the name of the value, and its data is an empty string.
    ok = setText(ports, setup.portName.c_str(), L"");
    RegCloseKey(ports);
    return ok;
}

}  // namespace platform
