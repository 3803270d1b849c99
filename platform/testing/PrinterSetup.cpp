#include "platform/testing/PrinterSetup.h"

#include <windows.h>

namespace platform {

namespace {

LPWSTR textOrNull(const std::wstring& s) {
    return s.empty() ? nullptr : const_cast<LPWSTR>(s.c_str());
}

}  // namespace

bool addPrinter(const PrinterSetup& setup) {
    std::wstring environment = L"Windows x64";
    std::wstring dependents;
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
    if (devMode.size() >= sizeof(DEVMODEW)) {
        auto* dm = reinterpret_cast<LPDEVMODEW>(devMode.data());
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
    ClosePrinter(h);
    return true;
}

}  // namespace platform
