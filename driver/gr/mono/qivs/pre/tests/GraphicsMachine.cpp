#include "driver/gr/mono/qivs/pre/tests/GraphicsMachine.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "common/foundation/CriticalSectionLock.h"
#include "common/foundation/DriverContext.h"
#include "common/foundation/DrvDevmode.h"
#include "common/foundation/PrinterHandle.h"
#include "common/foundation/tests/support/SampleDriverData.h"
#include "common/foundation/tests/support/SampleModelArchive.h"
#include "common/foundation/tests/support/ZipBuilder.h"
#include "driver/ui/mono/ddi/interface/datalayer/DevmodeAccess.h"
#include "driver/ui/mono/ddi/interface/datalayer/DriverDevmode.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaData.h"
#include "driver/ui/mono/ddi/interface/datalayer/StreamAccess.h"
#include "driver/ui/mono/ddi/interface/datalayer/Validation.h"
#include "driver/ui/mono/ddi/interface/services/Encrypt.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

namespace graphics_test {

namespace {

std::wstring windowsPath(const std::string& linuxPath) {
    std::wstring path = L"Z:";
    for (char c : linuxPath)
        path.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return path;
}

bool addDriver() {
    std::wstring environment = L"Windows x64";
    std::wstring driverFile = windowsPath(QIVS_QIVSGR_MODULE);
    std::wstring configFile = driverFile;
    std::wstring dataFile = L"qivscl.ini";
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

void setText(HANDLE printer, const wchar_t* name, const std::wstring& text) {
    std::vector<BYTE> bytes;
    for (wchar_t c : text + L'\0') {
        bytes.push_back(static_cast<BYTE>(c));
        bytes.push_back(static_cast<BYTE>(c >> 8));
    }
    std::wstring value = name;
    EXPECT_EQ(SetPrinterDataW(printer, value.data(), REG_SZ, bytes.data(),
                              static_cast<DWORD>(bytes.size())),
              static_cast<DWORD>(ERROR_SUCCESS));
}

// A printer of the sample model, as the printer's initialisation leaves it.
bool addPrinter(const std::wstring& name, std::vector<BYTE>* devmode) {
    std::wstring port = L"LPT1:";
    PRINTER_INFO_2W printer{};
    printer.pPrinterName = const_cast<LPWSTR>(name.c_str());
    printer.pPortName = port.data();
    printer.pDriverName = const_cast<LPWSTR>(kDriverName.c_str());
    printer.pDevMode = devmode ? reinterpret_cast<DEVMODEW*>(devmode->data()) : nullptr;
    printer.Attributes = PRINTER_ATTRIBUTE_LOCAL;
    HANDLE handle = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&printer));
    if (!handle)
        return false;
    setText(handle, L"common_scope::PrinterModelName", L"QIVS 4536");
    setText(handle, L"common_scope::PrinterDirectoryName", L"g7k2p1");
    setText(handle, L"common_scope::PDL", L"QIVS");  // the hook modules get it
    ClosePrinter(handle);
    return true;
}

// The driver's default DEVMODE of a printer, as the data layer makes it for the module.
std::vector<BYTE> factoryDefault(HMODULE module, const std::wstring& printerName) {
    CriticalSectionLock lock;
    lock.initialize();
    DriverContext context(DriverContext::kPrinterNameFromSpooler);
    std::unique_ptr<PrinterHandle> printer(
        PrinterHandle::createByName(printerName.c_str(), 1, &context));
    std::unique_ptr<MetaDataIF> metadata(
        MetaData::create(module, &lock, printer.get(), &context, nullptr));
    std::unique_ptr<Encrypt> translator(Encrypt::create(module));
    std::unique_ptr<ValidationIF> validation(Validation::create(
        module, &lock, translator.get(), printer.get(), printer->getPrinterName(),
        printer->getDriverName(), metadata.get(), &context));
    std::vector<BYTE> devmode(kDrvDevmodeSize);
    EXPECT_TRUE(validation && validation->resetToDefaults(devmode.data(), kDrvDevmodeSize));
    return devmode;
}

void writeSetting(const wchar_t* section, const wchar_t* key, const wchar_t* value) {
    ASSERT_TRUE(WritePrivateProfileStringW(
        section, key, value, (GraphicsMachine::driverFolder() + L"qivscl.ini").c_str()));
}

// The package's plug-in repository with the maker's render hook, which hookmodules.json lists.
void addPluginRepository() {
    writeSetting(L"common_scope", L"Plugin_Repository_Filename", L"plugins.dlz");
    testsupport::ZipBuilder zip;
    zip.file("renderhook.dll", platform::testing::readFile(QIVS_RENDERHOOK_MODULE),
             testsupport::ZipMethod::Stored);
    ASSERT_TRUE(zip.write(platform::hostPath(GraphicsMachine::driverFolder() + L"plugins.dlz")));
}

}  // namespace

std::wstring GraphicsMachine::driverFolder() {
    wchar_t folder[MAX_PATH] = {};
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder),
                                    sizeof(folder), &needed))
        return std::wstring();
    return std::wstring(folder) + L"\\";
}

void GraphicsMachine::SetUp() {
    ASSERT_TRUE(testsupport::SampleModelArchive().write(driverFolder() + L"tonvexcd.psz"));
    ASSERT_TRUE(testsupport::SampleDriverData().write(driverFolder() + L"QIVSDRV.cfz"));
    writeSetting(L"common_scope", L"CapsDB_DllName", L"tonvexcd.dll");
    writeSetting(L"common_scope", L"Archive_FileName", L"QIVSDRV.cfz");
    addPluginRepository();
    ASSERT_TRUE(addDriver()) << GetLastError();
    ASSERT_TRUE(addPrinter(kSeedPrinterName, nullptr)) << GetLastError();
    HMODULE module = LoadLibraryW((driverFolder() + L"qivsgr.dll").c_str());
    ASSERT_NE(module, nullptr) << GetLastError();
    std::vector<BYTE> devmode = factoryDefault(module, kSeedPrinterName);
    FreeLibrary(module);
    ASSERT_TRUE(addPrinter(kPrinterName, &devmode)) << GetLastError();
}

void GraphicsMachine::TearDown() {
    if (module_)
        FreeLibrary(module_);
}

HMODULE GraphicsMachine::loadModule() {
    module_ = LoadLibraryW((driverFolder() + L"qivsgr.dll").c_str());
    return module_;
}

DEVMODEW GraphicsMachine::applicationDevmode(short paperSize, short orientation, short resolution) {
    DEVMODEW devmode;
    std::memset(&devmode, 0, sizeof devmode);
    devmode.dmSpecVersion = DM_SPECVERSION;
    devmode.dmSize = sizeof devmode;
    devmode.dmFields =
        DM_ORIENTATION | DM_PAPERSIZE | DM_PRINTQUALITY | DM_YRESOLUTION | DM_COPIES | DM_SCALE;
    devmode.dmOrientation = orientation;
    devmode.dmPaperSize = paperSize;
    devmode.dmPrintQuality = resolution;
    devmode.dmYResolution = resolution;
    devmode.dmCopies = 1;
    devmode.dmScale = 100;
    return devmode;
}

std::vector<BYTE> GraphicsMachine::sampleDevmode(short paperSize, short orientation,
                                                 short resolution) {
    HANDLE printer = nullptr;
    std::wstring name = kPrinterName;
    EXPECT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    EXPECT_TRUE(GetPrinterW(printer, 2, info.data(), needed, &needed));
    ClosePrinter(printer);
    const auto* stored = reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode;
    std::vector<BYTE> bytes(reinterpret_cast<const BYTE*>(stored),
                            reinterpret_cast<const BYTE*>(stored) + kDrvDevmodeSize);
    DrvDevmode_S record;
    DrvDevmode::decode(bytes.data(), record);
    record.dmPublic.dmPaperSize = paperSize;
    record.dmPublic.dmOrientation = orientation;
    record.dmPublic.dmPrintQuality = record.dmPublic.dmYResolution = resolution;
    DrvDevmode::encode(record, bytes.data());
    setSettings(bytes,
                {{L"documentsize", paperSize == 8 ? L"a3" : L"a4"},
                 {L"orientation", orientation == DMORIENT_LANDSCAPE ? L"landscape" : L"portrait"},
                 {L"resolution", resolution == 1200 ? L"1200x1200dpi" : L"600x600dpi"}});
    return bytes;
}

void GraphicsMachine::setSettings(
    std::vector<BYTE>& devmode,
    std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> values) {
    DrvDevmode_S record;
    DrvDevmode::decode(devmode.data(), record);
    std::vector<BYTE> area(record.stream0, record.stream0 + kDrvDevmodeStream0Size);
    {
        std::unique_ptr<StreamAccess> settings(StreamAccess::create(area));
        ASSERT_NE(settings, nullptr);
        for (const auto& [name, value] : values)
            settings->setValue(name, value);
    }
    ASSERT_LE(area.size(), kDrvDevmodeStream0Size);
    std::memset(record.stream0, 0, sizeof(record.stream0));
    std::memcpy(record.stream0, area.data(), area.size());
    record.publicChecksum = DriverDevmode::computePublicChecksum(&record);
    record.privateChecksum = DriverDevmode::computePrivateChecksum(&record);
    DrvDevmode::encode(record, devmode.data());
}

std::wstring GraphicsMachine::settingOf(const std::vector<BYTE>& devmode, const wchar_t* name) {
    DrvDevmode_S record;
    DrvDevmode::decode(devmode.data(), record);
    std::unique_ptr<DevmodeAccess> access(DevmodeAccess::create(&record));
    return access ? access->getValue(name) : std::wstring();
}

void GraphicsMachine::useCapturingPostProcessor(const char* file) {
    const std::wstring name(file, file + std::strlen(file));
    const std::wstring from = windowsPath(std::string(QIVS_GR_FIXTURES) + "/" + file);
    ASSERT_TRUE(CopyFileW(from.c_str(), (driverFolder() + name).c_str(), FALSE)) << file;
    writeSetting(L"gr_scope", L"GraphicsCore_DllName", name.c_str());
}

std::vector<uint8_t> GraphicsMachine::capturedStream() {
    const std::string bytes =
        platform::testing::readFile(platform::hostPath(L"C:\\spoolcapture.bin"));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace graphics_test
