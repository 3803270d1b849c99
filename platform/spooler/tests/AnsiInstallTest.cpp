// The spooler's ANSI installation calls: drivers kept by environment and version with their
// copy flags, monitors, print processors and changed printers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include <windows.h>

#include "platform/testing/Machine.h"
#include "platform/testing/MakerLibraries.h"
#include "platform/testing/PrinterSetup.h"
#include "platform/testing/TempRoot.h"

namespace {

namespace fs = std::filesystem;
using platform::testing::readFile;
using platform::testing::writeFile;

// Installs drivers, monitors and print processors through the ANSI calls, changes a printer, and
// reads the results back. Windows paths are mapped to host files, so a test can write source files
// and inspect installed copies directly. The fixture lays out the media files before each test,
// and driverOf builds the level 6 record that names them. Outcomes are then checked through the
// enumerations, GetPrinterA or the copied files' contents, with GetLastError telling most refusals
// apart.
std::string host(const char* windowsPath) {
    return platform::hostPath(std::wstring(windowsPath, windowsPath + std::strlen(windowsPath)));
}

// The record only borrows its strings, so the arguments must outlive every call that uses it; the
// callers pass literals. The casts are there because the ANSI structures declare non-const
// pointers.
DRIVER_INFO_6A driverOf(const char* environment, DWORD version, const char* driverPath) {
    DRIVER_INFO_6A info = {};
    info.cVersion = version;
    info.pName = const_cast<LPSTR>("Media Driver");
    info.pEnvironment = const_cast<LPSTR>(environment);
    info.pDriverPath = const_cast<LPSTR>(driverPath);
    info.pDataFile = const_cast<LPSTR>("C:\\media\\drv.ini");
    info.pConfigFile = const_cast<LPSTR>("C:\\media\\drvui.dll");
    // The written NUL plus the literal's own terminator give the double NUL that ends a list of
    // strings.
    info.pDependentFiles = const_cast<LPSTR>("C:\\media\\extra.dat\0");
    info.pszMfgName = const_cast<LPSTR>("QIVS");
    return info;
}

// Gives each test fresh source files whose text identifies them: drv.dll holds "new drv.dll", so a
// later comparison shows which copy ended up installed.
class AnsiInstallTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"drv.dll", "drv.ini", "drvui.dll", "extra.dat"})
            writeFile(host("C:\\media") + "/" + name, std::string("new ") + name);
    }
};

TEST_F(AnsiInstallTest, DriversAreKeptByEnvironmentAndVersion) {
    DRIVER_INFO_6A info = driverOf("Windows NT x86", 3, "C:\\media\\drv.dll");
    ASSERT_TRUE(
        AddPrinterDriverExA(nullptr, 6, reinterpret_cast<LPBYTE>(&info), APD_COPY_NEW_FILES));
    // The folder comes from the record: environment "Windows NT x86" gives W32X86 and version 3
    // gives the subfolder 3.
    EXPECT_EQ(readFile(host("C:\\Windows\\System32\\spool\\drivers\\W32X86\\3\\drv.dll")),
              "new drv.dll");
    BYTE buffer[4096];
    DWORD needed = 0, returned = 0;
    ASSERT_TRUE(EnumPrinterDriversA(nullptr, const_cast<LPSTR>("Windows NT x86"), 3, buffer,
                                    sizeof buffer, &needed, &returned));
    ASSERT_EQ(returned, 1u);
    const auto* listed = reinterpret_cast<const DRIVER_INFO_3A*>(buffer);
    EXPECT_EQ(listed->cVersion, 3u);
    // The listed paths are those of the installed copies, not the C:\media sources passed in.
    EXPECT_STREQ(listed->pDriverPath, "C:\\Windows\\System32\\spool\\drivers\\W32X86\\3\\drv.dll");
    EXPECT_STREQ(listed->pDependentFiles,
                 "C:\\Windows\\System32\\spool\\drivers\\W32X86\\3\\extra.dat");
    // The machine's own environment does not list it.
    ASSERT_TRUE(
        EnumPrinterDriversA(nullptr, nullptr, 3, buffer, sizeof buffer, &needed, &returned));
    EXPECT_EQ(returned, 0u);

    info = driverOf("Windows IA64", 3, "C:\\media\\drv.dll");
    EXPECT_FALSE(AddPrinterDriverExA(nullptr, 6, reinterpret_cast<LPBYTE>(&info), 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ENVIRONMENT));
    // The record still names the refused environment, yet the error concerns the level, so the
    // level is checked first.
    EXPECT_FALSE(AddPrinterDriverExA(nullptr, 4, reinterpret_cast<LPBYTE>(&info), 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
}

TEST_F(AnsiInstallTest, CopyNewFilesKeepsNewerInstalledFilesAndCopyAllReplacesThem) {
    DRIVER_INFO_6A info = driverOf("", 3, "C:\\media\\drv.dll");
    ASSERT_TRUE(
        AddPrinterDriverExA(nullptr, 6, reinterpret_cast<LPBYTE>(&info), APD_COPY_NEW_FILES));
    const std::string installed = host("C:\\Windows\\System32\\spool\\drivers\\x64\\3\\drv.dll");
    const std::string source = host("C:\\media\\drv.dll");
    writeFile(source, "older drv.dll");
    // Rewriting the source has just given it a fresh time. Dating it one hour before the installed
    // copy makes it the older file; otherwise the next call would have a newer file to copy.
    fs::last_write_time(source, fs::last_write_time(installed) - std::chrono::hours(1));
    ASSERT_TRUE(
        AddPrinterDriverExA(nullptr, 6, reinterpret_cast<LPBYTE>(&info), APD_COPY_NEW_FILES));
    EXPECT_EQ(readFile(installed), "new drv.dll");
    // Same record and same older source as the call before; only the flag differs, so the
    // replacement is due to it.
    ASSERT_TRUE(
        AddPrinterDriverExA(nullptr, 6, reinterpret_cast<LPBYTE>(&info), APD_COPY_ALL_FILES));
    EXPECT_EQ(readFile(installed), "older drv.dll");

    // A file that is not there changes nothing, not even the files found before it.
    writeFile(source, "newest drv.dll");
    info.pDependentFiles = const_cast<LPSTR>("missing.dat\0");
    EXPECT_FALSE(
        AddPrinterDriverExA(nullptr, 6, reinterpret_cast<LPBYTE>(&info), APD_COPY_ALL_FILES));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // The source now reads "newest drv.dll", so a copy made before the missing dependent file was
    // noticed would show here.
    EXPECT_EQ(readFile(installed), "older drv.dll");
}

TEST_F(AnsiInstallTest, MonitorsLoadFromTheSystemFolderAndInitialise) {
    MONITOR_INFO_2A info = {const_cast<LPSTR>("QIVS Language Monitor"), nullptr,
                            const_cast<LPSTR>("qivslm.dll")};
    // No module of this name has been put in the system folder yet, so the load itself fails. The
    // identical record succeeds once the helper has installed the module.
    EXPECT_FALSE(AddMonitorA(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    platform::testing::installLanguageMonitor();
    ASSERT_TRUE(AddMonitorA(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
    EXPECT_FALSE(AddMonitorA(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINT_MONITOR_ALREADY_INSTALLED));
    BYTE buffer[1024];
    DWORD needed = 0, returned = 0;
    ASSERT_TRUE(EnumMonitorsA(nullptr, 1, buffer, sizeof buffer, &needed, &returned));
    // Two monitors are present beforehand and the added one comes last, at index 2. The refused
    // duplicate adds no entry.
    ASSERT_EQ(returned, 3u);
    EXPECT_STREQ(reinterpret_cast<const MONITOR_INFO_1A*>(buffer)[2].pName,
                 "QIVS Language Monitor");

    // A module that is no monitor.
    platform::testing::installJobCodeTranslator(L"C:\\Windows\\System32\\");
    MONITOR_INFO_2A other = {const_cast<LPSTR>("Other"), nullptr,
                             const_cast<LPSTR>("qjcode64.dll")};
    // The error differs from the first refusal: this module is found, but it lacks the entry point
    // a monitor must export.
    EXPECT_FALSE(AddMonitorA(nullptr, 2, reinterpret_cast<LPBYTE>(&other)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
}

TEST_F(AnsiInstallTest, PrintProcessorsFollowTheSystemsOwn) {
    // The text "pp" is no loadable module, yet adding it succeeds below. A print processor
    // therefore needs only its file in this folder, unlike a monitor, which is loaded.
    writeFile(host("C:\\Windows\\System32\\spool\\prtprocs\\x64") + "/qivspp.dll", "pp");
    EXPECT_FALSE(AddPrintProcessorA(nullptr, nullptr, const_cast<LPSTR>("gone.dll"),
                                    const_cast<LPSTR>("Gone")));
    ASSERT_TRUE(AddPrintProcessorA(nullptr, nullptr, const_cast<LPSTR>("qivspp.dll"),
                                   const_cast<LPSTR>("QIVSPP")));
    EXPECT_FALSE(AddPrintProcessorA(nullptr, nullptr, const_cast<LPSTR>("qivspp.dll"),
                                    const_cast<LPSTR>("QIVSPP")));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINT_PROCESSOR_ALREADY_INSTALLED));
    BYTE buffer[512];
    DWORD needed = 0, returned = 0;
    ASSERT_TRUE(
        EnumPrintProcessorsA(nullptr, nullptr, 1, buffer, sizeof buffer, &needed, &returned));
    // The system's winprint keeps index 0 and the new processor follows it; neither the missing
    // file nor the repeated name leaves an entry.
    ASSERT_EQ(returned, 2u);
    EXPECT_STREQ(reinterpret_cast<const PRINTPROCESSOR_INFO_1A*>(buffer)[0].pName, "winprint");
    EXPECT_STREQ(reinterpret_cast<const PRINTPROCESSOR_INFO_1A*>(buffer)[1].pName, "QIVSPP");
}

TEST_F(AnsiInstallTest, SetPrinterChangesThePrinterButNotItsName) {
    platform::PrinterSetup setup;
    setup.printerName = L"Office";
    setup.driverName = L"Any Driver";
    ASSERT_TRUE(platform::addPrinter(setup));
    HANDLE reader = nullptr;
    // Null defaults request no particular access, which is enough to read the printer but not to
    // change it.
    ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>("Office"), &reader, nullptr));
    BYTE buffer[2048];
    DWORD needed = 0;
    ASSERT_TRUE(GetPrinterA(reader, 2, buffer, sizeof buffer, &needed));
    // The record is edited in place. Fields left alone still point into buffer, so it must stay
    // alive and unmodified by other calls until the last SetPrinterA.
    auto* info = reinterpret_cast<PRINTER_INFO_2A*>(buffer);
    info->pPrintProcessor = const_cast<LPSTR>("QIVSPP");
    info->pComment = const_cast<LPSTR>("renewed");
    // Refused because of the handle's access, not the contents: the admin handle later accepts
    // these same edits.
    EXPECT_FALSE(SetPrinterA(reader, 2, buffer, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    PRINTER_DEFAULTSA all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE admin = nullptr;
    ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>("Office"), &admin, &all));
    info->pPrinterName = const_cast<LPSTR>("Renamed");
    // The call succeeds although the record carries a new name; the name is ignored while the
    // other edits are applied.
    ASSERT_TRUE(SetPrinterA(admin, 2, buffer, 0));
    info->pDriverName = const_cast<LPSTR>("No Such Driver");
    // An unknown driver fails the whole call, and the earlier driver is still in place when the
    // printer is read back.
    EXPECT_FALSE(SetPrinterA(admin, 2, buffer, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_PRINTER_DRIVER));
    // A separate buffer ensures the checks see what the spooler stored rather than the edited
    // record.
    BYTE after[2048];
    ASSERT_TRUE(GetPrinterA(admin, 2, after, sizeof after, &needed));
    const auto* changed = reinterpret_cast<const PRINTER_INFO_2A*>(after);
    EXPECT_STREQ(changed->pPrinterName, "Office");
    EXPECT_STREQ(changed->pPrintProcessor, "QIVSPP");
    EXPECT_STREQ(changed->pComment, "renewed");
    EXPECT_STREQ(changed->pDriverName, "Any Driver");
    ClosePrinter(admin);
    ClosePrinter(reader);
}

}  // namespace
