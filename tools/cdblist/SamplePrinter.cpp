/*
 * Sets up the sample printer through the spooler in three steps joined by &&: the driver with its
 * module, the archive written into the driver directory, then the printer. The first failure skips
 * the later steps, but nothing already added is taken back. The driver must come before the
 * printer, since AddPrinterW accepts only a driver name the spooler already knows; both calls take
 * that name from kSampleDriver.
 */
#include "tools/cdblist/SamplePrinter.h"

#include <windows.h>

#include "common/foundation/tests/support/SampleModelArchive.h"

namespace cdblist {

namespace {

std::wstring driverDirectory() {
    wchar_t folder[MAX_PATH] = {};
    DWORD needed = 0;
    // The buffer size is in bytes, so it is sizeof(folder) and not MAX_PATH.
    if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder),
                                    sizeof(folder), &needed)) {
        return std::wstring();
    }
    return folder;
}

// A Linux path as the stand-in machine names it, on drive Z:.
std::wstring windowsPath(const std::string& linuxPath) {
    std::wstring path = L"Z:";
    for (char c : linuxPath) {
        // The unsigned char step keeps a byte such as 0xE9 at 0x00E9 where plain char is signed.
        // "/opt/m.so" becomes "Z:\opt\m.so".
        path.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c)));
    }
    return path;
}

bool addDriver(const std::wstring& module) {
    std::wstring environment = L"Windows x64";
    std::wstring driverFile = L"qivsgr.dll";
    std::wstring configFile = L"tonvexui.dll";
    std::wstring dataFile = L"tonvexcl.ini";
    // The dependent files form a list of null-terminated names closed by one more null, hence the
    // two nulls at the end.
    std::wstring dependents = module + L'\0' + L"tonvexcd.psz" + L'\0' + L'\0';
    DRIVER_INFO_3W driver{};
    driver.cVersion = 3;
    driver.pName = const_cast<LPWSTR>(kSampleDriver.c_str());
    driver.pEnvironment = environment.data();
    driver.pDriverPath = driverFile.data();
    driver.pDataFile = dataFile.data();
    driver.pConfigFile = configFile.data();
    driver.pDependentFiles = dependents.data();
    return AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(&driver), APD_COPY_NEW_FILES) !=
           FALSE;
}

bool addPrinter(const std::wstring& printerName) {
    std::wstring port = L"LPT1:";
    PRINTER_INFO_2W printer{};
    printer.pPrinterName = const_cast<LPWSTR>(printerName.c_str());
    printer.pPortName = port.data();
    printer.pDriverName = const_cast<LPWSTR>(kSampleDriver.c_str());
    printer.Attributes = PRINTER_ATTRIBUTE_LOCAL;
    HANDLE handle = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&printer));
    if (!handle) {
        return false;
    }
    ClosePrinter(handle);
    return true;
}

}  // namespace

std::wstring installedModulePath() {
    return driverDirectory() + L"\\tonvexcd.dll";
}

bool installSamplePrinter(const std::wstring& printerName, const std::string& modulePath) {
    // The spooler copies the module into its driver folder; the archive goes beside it.
    return addDriver(windowsPath(modulePath)) &&
           testsupport::SampleModelArchive().write(driverDirectory() + L"\\tonvexcd.psz") &&
           addPrinter(printerName);
}

}  // namespace cdblist
