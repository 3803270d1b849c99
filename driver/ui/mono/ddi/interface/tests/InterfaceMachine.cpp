/*
 * Builds the environment the module tests run in and takes it down again. The files the module
 * depends on go into the driver folder first: the model archive, the driver data, then the
 * settings that name them. Only then are the driver and the printer registered and the module
 * loaded from that same folder, since it reads its settings there when it starts. The export
 * pointers bound last stay usable until TearDown unloads the module.
 */
#include "driver/ui/mono/ddi/interface/tests/InterfaceMachine.h"

#include <fstream>

#include "common/foundation/DateTime.h"
#include "common/foundation/StorageFileAccess.h"
#include "common/foundation/tests/support/SampleDriverData.h"
#include "common/foundation/tests/support/SampleModelArchive.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"
#include "tools/sampleprinter/SamplePrinter.h"

namespace interface_test {

namespace {

const char kTranslationParameter[] = "5146A20C33D1E7094B8E61F0A2C455";

using sampleprinter::windowsPath;

bool addDriver() {
    return sampleprinter::addDriver(
        {L"qivsgr.dll",
         windowsPath(QIVS_TONVEXUI_MODULE),
         L"tonvexcl.ini",
         {windowsPath(QIVS_CAPSDB_MODULE), windowsPath(QIVS_MAKER_MODULES "/qjcode64.dll"),
          L"tonvexcd.psz", L"QIVSDRV.cfz"}});
}

}  // namespace

std::wstring InterfaceMachine::driverFolder() {
    return sampleprinter::driverFolder();
}

void InterfaceMachine::writeSetting(const wchar_t* section, const wchar_t* key,
                                    const wchar_t* value) {
    // Takes the full path because the profile functions look for a bare file name in the Windows
    // directory.
    ASSERT_TRUE(WritePrivateProfileStringW(section, key, value,
                                           (driverFolder() + L"tonvexcl.ini").c_str()));
}

void InterfaceMachine::writeDriverData(const testsupport::SampleDriverData& data) {
    const std::wstring path = driverFolder() + L"QIVSDRV.cfz";
    ASSERT_TRUE(data.write(path));
    // The seconds come from the write counter, so two writes in a row never share a file time: the
    // first gets second 0, the next 1. After 60 writes the value wraps to 0 again.
    DateTime time{2026, 3, 14, 9, 26, static_cast<uint16_t>(driverDataWrites_++ % 60)};
    ASSERT_TRUE(StorageFileAccess::setFileTime(path, time));
}

void InterfaceMachine::SetUp() {
    ASSERT_TRUE(testsupport::SampleModelArchive().write(driverFolder() + L"tonvexcd.psz"));
    writeDriverData(testsupport::SampleDriverData());
    writeSetting(L"common_scope", L"CapsDB_DllName", L"tonvexcd.dll");
    writeSetting(L"common_scope", L"Archive_FileName", L"QIVSDRV.cfz");
    writeSetting(L"common_scope", L"JobCode_DllName", L"qjcode64.dll");
    // sizeof counts the terminating zero, so one is taken off to widen just the characters.
    const std::wstring parameter(kTranslationParameter,
                                 kTranslationParameter + sizeof kTranslationParameter - 1);
    writeSetting(L"common_scope", L"JobCode_TranslationParameter", parameter.c_str());
    // The translator's own settings file must carry the same parameter as the driver's settings
    // above; both come from the one constant.
    platform::testing::writeFile(
        platform::hostPath(driverFolder() + L"qjcode64.ini"),
        std::string("[translator]\r\nParameter=") + kTranslationParameter + "\r\n");
    ASSERT_TRUE(addDriver()) << GetLastError();
    // The printer with the printer data its initialisation seeds: its model and its folder name.
    ASSERT_TRUE(sampleprinter::addPrinter(kPrinterName, nullptr, L"p7k2q1")) << GetLastError();
    module_ = LoadLibraryW((driverFolder() + L"tonvexui.dll").c_str());
    ASSERT_NE(module_, nullptr) << GetLastError();
    convertDevMode_ = entry<PFN_DrvConvertDevMode>("DrvConvertDevMode");
    deviceCapabilities_ = entry<PFN_DrvDeviceCapabilities>("DrvDeviceCapabilities");
    ASSERT_NE(convertDevMode_, nullptr);
    ASSERT_NE(deviceCapabilities_, nullptr);
}

void InterfaceMachine::TearDown() {
    // GoogleTest runs TearDown after a fatal failure in SetUp too, so the module may not have been
    // loaded.
    if (module_)
        FreeLibrary(module_);
}

}  // namespace interface_test
