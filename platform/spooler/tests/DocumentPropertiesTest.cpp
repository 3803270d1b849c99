// DocumentPropertiesW and DeviceCapabilitiesW when the printer's driver cannot answer, and the
// spooler keeping a printer's module loaded between its calls; a real driver's answers are
// tested with the printer interface module.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <windows.h>

#include "platform/core/root.h"
#include "platform/spooler/ConfigModule.h"
#include "platform/testing/Machine.h"
#include "platform/testing/PrinterSetup.h"
#include "platform/testing/TempRoot.h"

namespace {

TEST(DocumentProperties, FailsWithoutTheDriversPrinterInterfaceModule) {
    platform::PrinterSetup setup;
    setup.printerName = L"QIVS Lobby";
    setup.driverName = L"QIVS Universal";
    setup.configFile = L"missing.dll";
    ASSERT_TRUE(platform::addPrinter(setup));
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(setup.printerName.data(), &printer, nullptr));
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer, nullptr, nullptr, nullptr, 0), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_PRINTER_DRIVER));
    DEVMODEW out{};
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer, nullptr, &out, nullptr, DM_IN_PROMPT), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    ClosePrinter(printer);
}

TEST(DocumentProperties, RefusesAHandleThatIsNoPrinters) {
    EXPECT_EQ(DocumentPropertiesW(nullptr, nullptr, nullptr, nullptr, nullptr, 0), -1);
}

TEST(DeviceCapabilities, NoAnswerWithoutThePrinterOrItsInterfaceModule) {
    platform::PrinterSetup setup;
    setup.printerName = L"QIVS Annex";
    setup.driverName = L"QIVS Universal";
    setup.configFile = L"missing.dll";
    ASSERT_TRUE(platform::addPrinter(setup));
    EXPECT_EQ(DeviceCapabilitiesW(L"QIVS Annex", nullptr, DC_SIZE, nullptr, nullptr), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_PRINTER_DRIVER));
    EXPECT_EQ(DeviceCapabilitiesW(L"Nobody's Printer", nullptr, DC_SIZE, nullptr, nullptr), -1);
    EXPECT_EQ(DeviceCapabilitiesW(L"", nullptr, DC_SIZE, nullptr, nullptr), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace

namespace {

const wchar_t kInstalledModule[] =
    L"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\devmodedriver.dll";

std::string dllMainLog() {
    return platform::testing::readFile(platform::hostPath(L"C:\\dllmain.log"));
}

// A printer whose interface module records its loads, and its default DEVMODE asked for.
class KeptModule : public ::testing::Test {
  protected:
    void SetUp() override {
        setup_.printerName = L"QIVS Hall";
        setup_.driverName = L"QIVS Recorder";
        setup_.configFile =
            platform::toWindowsPath(std::string(QIVS_SPOOLER_FIXTURES) + "/devmodedriver.dll");
        ASSERT_TRUE(platform::addPrinter(setup_)) << GetLastError();
        ASSERT_TRUE(OpenPrinterW(setup_.printerName.data(), &printer_, nullptr));
        // The printer's install events kept it already: each case starts without it.
        platform::spooler::letGoKeptModules();
        clearLog();
    }
    static void clearLog() { DeleteFileW(L"C:\\dllmain.log"); }
    void TearDown() override {
        if (printer_)
            ClosePrinter(printer_);
    }
    LONG askDefault() {
        DEVMODEW out{};
        return DocumentPropertiesW(nullptr, printer_, nullptr, &out, nullptr, DM_OUT_BUFFER);
    }

    platform::PrinterSetup setup_;
    HANDLE printer_ = nullptr;
};

TEST_F(KeptModule, StaysLoadedBetweenThePrintersCalls) {
    for (int call = 0; call < 3; ++call)
        ASSERT_EQ(askDefault(), IDOK) << "call " << call;
    EXPECT_EQ(dllMainLog(), "attach\n");
    platform::spooler::letGoKeptModules();
    EXPECT_EQ(dllMainLog(), "attach\ndetach\n");
}

TEST_F(KeptModule, IsLoadedAgainOnceTheSettingsChange) {
    ASSERT_EQ(askDefault(), IDOK);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\QIVS Test", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD value = 1;
    ASSERT_EQ(RegSetValueExW(key, L"Changed", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                             sizeof value),
              ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_EQ(askDefault(), IDOK);
    EXPECT_EQ(dllMainLog(), "attach\ndetach\nattach\n");
}

TEST_F(KeptModule, IsLoadedAgainFromANewFile) {
    ASSERT_EQ(askDefault(), IDOK);
    const std::string file = platform::hostPath(kInstalledModule);
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    // A new copy of the driver replaces the file the loaded module was mapped from.
    std::filesystem::copy_file(std::string(QIVS_SPOOLER_FIXTURES) + "/devmodedriver.dll",
                               file + ".copy");
    std::filesystem::rename(file + ".copy", file);
    ASSERT_EQ(askDefault(), IDOK);
    EXPECT_EQ(dllMainLog(), "attach\ndetach\nattach\n");
}

TEST_F(KeptModule, ADriverAddedAgainReplacesTheLoadedFileWhole) {
    ASSERT_EQ(askDefault(), IDOK);
    const std::string file = platform::hostPath(kInstalledModule);
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    ASSERT_TRUE(platform::addPrinter([this] {
        platform::PrinterSetup again = setup_;
        again.printerName = L"QIVS Hall 2";
        return again;
    }()));
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    // Renamed over, not written in place under the loaded module.
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(askDefault(), IDOK);
}

}  // namespace
