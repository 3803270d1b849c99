#include "driver/ui/mono/ddi/interface/tests/InterfaceMachine.h"

#include <fstream>

#include "common/foundation/tests/support/SampleDriverData.h"
#include "common/foundation/tests/support/SampleModelArchive.h"

namespace interface_test {

namespace {

// A Linux path as the stand-in machine names it, on drive Z:.
std::wstring windowsPath(const std::string& linuxPath) {
    std::wstring path = L"Z:";
    for (char c : linuxPath)
        path.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return path;
}

bool addDriver() {
    std::wstring environment = L"Windows x64";
    std::wstring driverFile = L"qivsgr.dll";
    std::wstring configFile = windowsPath(QIVS_TONVEXUI_MODULE);
    std::wstring dataFile = L"tonvexcl.ini";
    std::wstring dependents = windowsPath(QIVS_CAPSDB_MODULE) + L'\0' + L"tonvexcd.psz" + L'\0' +
                              L"QIVSDRV.cfz" + L'\0' + L'\0';
    DRIVER_INFO_3W driver{};
    driver.cVersion = 3;
    driver.pName = const_cast<LPWSTR>(kDriverName.c_str());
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
    printer.pDriverName = const_cast<LPWSTR>(kDriverName.c_str());
    printer.Attributes = PRINTER_ATTRIBUTE_LOCAL;
    HANDLE handle = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&printer));
    if (!handle)
        return false;
    ClosePrinter(handle);
    return true;
}

}  // namespace

std::wstring InterfaceMachine::driverFolder() {
    wchar_t folder[MAX_PATH] = {};
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder),
                                    sizeof(folder), &needed))
        return std::wstring();
    return std::wstring(folder) + L"\\";
}

void InterfaceMachine::writeSetting(const wchar_t* section, const wchar_t* key,
                                    const wchar_t* value) {
    ASSERT_TRUE(WritePrivateProfileStringW(section, key, value,
                                           (driverFolder() + L"tonvexcl.ini").c_str()));
}

void InterfaceMachine::SetUp() {
    ASSERT_TRUE(testsupport::SampleModelArchive().write(driverFolder() + L"tonvexcd.psz"));
    ASSERT_TRUE(testsupport::SampleDriverData().write(driverFolder() + L"QIVSDRV.cfz"));
    writeSetting(L"common_scope", L"CapsDB_DllName", L"tonvexcd.dll");
    writeSetting(L"common_scope", L"Archive_FileName", L"QIVSDRV.cfz");
    ASSERT_TRUE(addDriver()) << GetLastError();
    ASSERT_TRUE(addPrinter(kPrinterName)) << GetLastError();
    module_ = LoadLibraryW((driverFolder() + L"tonvexui.dll").c_str());
    ASSERT_NE(module_, nullptr) << GetLastError();
    convertDevMode_ = entry<PFN_DrvConvertDevMode>("DrvConvertDevMode");
    deviceCapabilities_ = entry<PFN_DrvDeviceCapabilities>("DrvDeviceCapabilities");
    ASSERT_NE(convertDevMode_, nullptr);
    ASSERT_NE(deviceCapabilities_, nullptr);
}

void InterfaceMachine::TearDown() {
    if (module_)
        FreeLibrary(module_);
}

}  // namespace interface_test
