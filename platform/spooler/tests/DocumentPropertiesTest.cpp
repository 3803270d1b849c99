// DocumentPropertiesW and DeviceCapabilitiesW when the printer's driver cannot answer, the
// direct property-sheet call DocumentPropertiesW makes, the printer's default DEVMODE set
// through SetPrinterW, and the spooler keeping a printer's module loaded between its calls; a
// real driver's answers are tested with the printer interface module.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

#include "platform/core/root.h"
#include "platform/spooler/ConfigModule.h"
#include "platform/testing/Machine.h"
#include "platform/testing/PrinterSetup.h"
#include "platform/testing/TempRoot.h"

namespace {

// Adding the printer and opening it both succeed although the module file does not exist. The gap
// shows once a call needs the driver's own code, and the size query, the prompt and the property
// sheet then give the same error.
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
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_PRINTER_DRIVER));
    EXPECT_FALSE(PrinterPropertiesW(nullptr, printer));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_PRINTER_DRIVER));
    ClosePrinter(printer);
}

// Only the return values are pinned here: -1 from the call that answers a LONG, FALSE from the one
// that answers a BOOL.
TEST(DocumentProperties, RefusesAHandleThatIsNoPrinters) {
    EXPECT_EQ(DocumentPropertiesW(nullptr, nullptr, nullptr, nullptr, nullptr, 0), -1);
    EXPECT_FALSE(PrinterPropertiesW(nullptr, nullptr));
}

// Three ways to get -1: the printer exists but its module does not, the printer is unknown, or the
// name is empty. The error code is checked for the first and the last; for the unknown printer
// only the -1 matters.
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

// Where the fixture module ends up once the printer is added. The tests that replace or stat the
// file turn this path into a host path first.
const wchar_t kInstalledModule[] =
    L"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\devmodedriver.dll";

// The fixture module's record of its loads, one line for each attach and detach, so the whole
// string gives both their number and their order.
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
        // Null defaults give a handle without administrative rights. The level 8 test depends on
        // that when it expects ERROR_ACCESS_DENIED through printer_.
        ASSERT_TRUE(OpenPrinterW(setup_.printerName.data(), &printer_, nullptr));
        // The printer's install events kept it already: each case starts without it.
        platform::spooler::letGoKeptModules();
        // Must follow the release above: unloading the module writes a detach line, which would
        // otherwise stand at the head of the log each test compares.
        clearLog();
    }
    // The result is ignored because the log may not exist yet.
    static void clearLog() { DeleteFileW(L"C:\\dllmain.log"); }
    void TearDown() override {
        // TearDown runs even when an assertion in SetUp fails, and printer_ is then still null.
        if (printer_)
            ClosePrinter(printer_);
    }
    // Asks for the default DEVMODE, which needs the driver's module in memory. The tests use it as
    // the probe that causes a load, or reuses the module already loaded.
    LONG askDefault() {
        DEVMODEW out{};
        return DocumentPropertiesW(nullptr, printer_, nullptr, &out, nullptr, DM_OUT_BUFFER);
    }

    platform::PrinterSetup setup_;
    HANDLE printer_ = nullptr;
};

TEST_F(KeptModule, StaysLoadedBetweenThePrintersCalls) {
    // Three calls must leave a single attach line. The detach appears only after the explicit
    // release, which shows that the module was held between the calls and not unloaded after each.
    for (int call = 0; call < 3; ++call)
        ASSERT_EQ(askDefault(), IDOK) << "call " << call;
    EXPECT_EQ(dllMainLog(), "attach\n");
    platform::spooler::letGoKeptModules();
    EXPECT_EQ(dllMainLog(), "attach\ndetach\n");
}

// A value written under a key that has nothing to do with the printer is enough: the next call
// drops the kept module and loads it afresh, hence attach, detach, attach.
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
    // The rename puts a different file under the same name in one step and leaves the old file's
    // contents alone. Copying straight over the name would rewrite the file that the loaded module
    // is mapped from.
    std::filesystem::rename(file + ".copy", file);
    ASSERT_EQ(askDefault(), IDOK);
    EXPECT_EQ(dllMainLog(), "attach\ndetach\nattach\n");
}

TEST_F(KeptModule, ADriverAddedAgainReplacesTheLoadedFileWhole) {
    ASSERT_EQ(askDefault(), IDOK);
    const std::string file = platform::hostPath(kInstalledModule);
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    // A second printer with the same driver and module file makes the setup install the module
    // again while the first printer's copy is still loaded.
    ASSERT_TRUE(platform::addPrinter([this] {
        platform::PrinterSetup again = setup_;
        again.printerName = L"QIVS Hall 2";
        return again;
    }()));
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    // Renamed over, not written in place under the loaded module.
    EXPECT_NE(after.st_ino, before.st_ino);
    // The first printer must still get its answer after the file under its module was exchanged.
    EXPECT_EQ(askDefault(), IDOK);
}

// The driver sees the mode and the buffers of the call; without an input nothing is merged.
TEST_F(KeptModule, AsksTheDriverDirectlyForTheSizeTheDefaultAndTheMerge) {
    // Mode 0 with no buffers asks for the size needed. The answer equals sizeof(DEVMODEW), so this
    // driver adds no private data.
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, nullptr, nullptr, nullptr, 0),
              static_cast<LONG>(sizeof(DEVMODEW)));
    DEVMODEW in{};
    in.dmSize = sizeof in;
    in.dmCopies = 7;
    DEVMODEW out{};
    EXPECT_EQ(
        DocumentPropertiesW(nullptr, printer_, nullptr, &out, &in, DM_IN_BUFFER | DM_OUT_BUFFER),
        IDOK);
    EXPECT_EQ(out.dmCopies, 7);
    // DM_IN_BUFFER is set but the input is null, so the driver's default of 1 copy comes back and
    // not the 7 of the call before.
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, nullptr, &out, nullptr,
                                  DM_IN_BUFFER | DM_OUT_BUFFER),
              IDOK);
    EXPECT_EQ(out.dmCopies, 1);
    // The 9 is a marker: without DM_OUT_BUFFER the call succeeds but must leave the output alone,
    // so neither the 7 of the input nor the default 1 may appear.
    out.dmCopies = 9;
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, nullptr, &out, &in, DM_IN_BUFFER), IDOK);
    EXPECT_EQ(out.dmCopies, 9);
    // The opposite mismatch, DM_OUT_BUFFER with no buffer to fill, is an error.
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, nullptr, nullptr, &in, DM_OUT_BUFFER), -1);
}

// Returns the printer's stored DEVMODE as raw bytes, private driver data included, or an empty
// vector if there is none or the query fails. The first GetPrinterW call only measures. pDevMode
// points into info, so the bytes are copied out before that buffer goes.
std::vector<BYTE> defaultDevmode(HANDLE printer) {
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    if (!GetPrinterW(printer, 2, info.data(), needed, &needed))
        return {};
    const DEVMODEW* devmode = reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->pDevMode;
    if (!devmode)
        return {};
    const BYTE* bytes = reinterpret_cast<const BYTE*>(devmode);
    return std::vector<BYTE>(bytes, bytes + devmode->dmSize + devmode->dmDriverExtra);
}

TEST_F(KeptModule, Level8ReplacesTheDefaultDevmodeAndLevel7IsAnUpdateOnly) {
    HANDLE admin = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(setup_.printerName.data(), &admin, &all));
    // The filler makes the comparison cover the 12 private bytes and the fields left unset. dmSize
    // and dmDriverExtra must be right, because defaultDevmode adds them up to know how much to
    // read back: sizeof(DEVMODEW) + 12.
    std::vector<BYTE> devmode(sizeof(DEVMODEW) + 12, 0x5A);
    auto* record = reinterpret_cast<DEVMODEW*>(devmode.data());
    record->dmSize = sizeof(DEVMODEW);
    record->dmDriverExtra = 12;
    PRINTER_INFO_8W level8{record};
    EXPECT_TRUE(SetPrinterW(admin, 8, reinterpret_cast<LPBYTE>(&level8), 0));
    EXPECT_EQ(defaultDevmode(admin), devmode);
    // The caller's plain handle may not change the printer.
    EXPECT_FALSE(SetPrinterW(printer_, 8, reinterpret_cast<LPBYTE>(&level8), 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // A null DEVMODE is refused and does not clear the default: the one set before must still be
    // there.
    PRINTER_INFO_8W none{nullptr};
    EXPECT_FALSE(SetPrinterW(admin, 8, reinterpret_cast<LPBYTE>(&none), 0));
    EXPECT_EQ(defaultDevmode(admin), devmode);

    // Level 7 accepts DSPRINT_UPDATE and refuses DSPRINT_PUBLISH, even through the administrative
    // handle.
    PRINTER_INFO_7W update{nullptr, DSPRINT_UPDATE};
    EXPECT_TRUE(SetPrinterW(admin, 7, reinterpret_cast<LPBYTE>(&update), 0));
    PRINTER_INFO_7W publish{nullptr, DSPRINT_PUBLISH};
    EXPECT_FALSE(SetPrinterW(admin, 7, reinterpret_cast<LPBYTE>(&publish), 0));
    EXPECT_FALSE(SetPrinterW(admin, 6, reinterpret_cast<LPBYTE>(&update), 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
    ClosePrinter(admin);
}

}  // namespace
