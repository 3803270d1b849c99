#include "driver/ui/mono/ddi/interface/tests/InterfaceMachine.h"

#include <fstream>

#include "common/foundation/DateTime.h"
#include "common/foundation/StorageFileAccess.h"
#include "common/foundation/tests/support/SampleDriverData.h"
#include "common/foundation/tests/support/SampleModelArchive.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"
#include "platform/testing/Utf16Bytes.h"

namespace interface_test {

namespace {

const char kTranslationParameter[] = "5146A20C33D1E7094B8E61F0A2C455";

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
    std::wstring dependents = windowsPath(QIVS_CAPSDB_MODULE) + L'\0' +
                              windowsPath(QIVS_MAKER_MODULES "/qjcode64.dll") + L'\0' +
                              L"tonvexcd.psz" + L'\0' + L"QIVSDRV.cfz" + L'\0' + L'\0';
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

void setPrinterText(HANDLE printer, const wchar_t* name, const std::wstring& text) {
    std::vector<BYTE> bytes = platform::testing::utf16z(text);
    std::wstring value = name;
    EXPECT_EQ(SetPrinterDataW(printer, value.data(), REG_SZ, bytes.data(),
                              static_cast<DWORD>(bytes.size())),
              static_cast<DWORD>(ERROR_SUCCESS));
}

// The printer with the printer data its initialisation seeds: its model and its folder name.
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
    setPrinterText(handle, L"common_scope::PrinterModelName", kModelName);
    setPrinterText(handle, L"common_scope::PrinterDirectoryName", L"p7k2q1");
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

void InterfaceMachine::writeDriverData(const testsupport::SampleDriverData& data) {
    const std::wstring path = driverFolder() + L"QIVSDRV.cfz";
    ASSERT_TRUE(data.write(path));
    DateTime time{2026, 3, 14, 9, 26, static_cast<uint16_t>(driverDataWrites_++ % 60)};
    ASSERT_TRUE(StorageFileAccess::setFileTime(path, time));
}

void InterfaceMachine::SetUp() {
    ASSERT_TRUE(testsupport::SampleModelArchive().write(driverFolder() + L"tonvexcd.psz"));
    writeDriverData(testsupport::SampleDriverData());
    writeSetting(L"common_scope", L"CapsDB_DllName", L"tonvexcd.dll");
    writeSetting(L"common_scope", L"Archive_FileName", L"QIVSDRV.cfz");
    writeSetting(L"common_scope", L"JobCode_DllName", L"qjcode64.dll");
    const std::wstring parameter(kTranslationParameter,
                                 kTranslationParameter + sizeof kTranslationParameter - 1);
    writeSetting(L"common_scope", L"JobCode_TranslationParameter", parameter.c_str());
    platform::testing::writeFile(
        platform::hostPath(driverFolder() + L"qjcode64.ini"),
        std::string("[translator]\r\nParameter=") + kTranslationParameter + "\r\n");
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
