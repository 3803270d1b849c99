// The spooler enumeration wrappers, the default printer and the same-kind driver rule.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "installer/support/DetailLog.h"
#include "installer/support/SpoolerFunction.h"
#include "installer/support/tests/InstallerTestSupport.h"
#include "installer/support/tests/SpoolerTestSupport.h"
#include "platform/testing/PrinterSetup.h"

namespace {

using namespace installertest;

// Checks the wrappers CSpoolerFunction puts around the spooler and the rule CSpoolerUtility uses
// to compare two drivers. The enumerations return one heap block that starts with an array of
// records, and give the number of records through a separate count. A null block means failure,
// while a block with a count of 0 means there was nothing to list. Results depend on the system
// kind chosen with useSystem, which is global like the log setting, so the fixture resets both
// after a test.
constexpr char kLog[] = "C:\\Logs\\detail.log";

class SpoolerFunctionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        useSystem(kOsKindWin7, TRUE);
        writeMachineFile(kLog, "");
        kSetDetailLogSetting(TRUE, kLog, 0);
    }
    void TearDown() override {
        kSetDetailLogSetting(FALSE, "", 0);
        useSystem(0, FALSE);
    }
    // A failed ASSERT in this helper leaves the helper and not the calling test, which runs on
    // with the printer missing.
    static void addPrinter(const wchar_t* printer, const wchar_t* driver, const wchar_t* port) {
        platform::PrinterSetup setup;
        setup.printerName = printer;
        setup.driverName = driver;
        setup.portName = port;
        ASSERT_TRUE(platform::addPrinter(setup));
    }
    CSpoolerFunction spooler;
};

TEST_F(SpoolerFunctionTest, NothingToListIsAnEmptyBlockNotAFailure) {
    // 99 is a marker: reading 0 afterwards proves that the wrapper wrote the count.
    DWORD count = 99;
    // The caller owns the block and must free it as a BYTE array, which the unique_ptr does. A
    // null environment asks for the running one.
    std::unique_ptr<BYTE[]> drivers(spooler.kEnumPrinterDrivers(nullptr, &count));
    EXPECT_NE(drivers, nullptr);
    EXPECT_EQ(count, 0u);
    count = 99;
    std::unique_ptr<BYTE[]> printers(spooler.kEnumPrinters(PRINTER_ENUM_LOCAL, &count));
    EXPECT_NE(printers, nullptr);
    EXPECT_EQ(count, 0u);
    for (const char* environment : {"Windows NT x86", "Windows 4.0"}) {
        count = 99;
        std::unique_ptr<BYTE[]> none(spooler.kEnumPrinterDrivers(environment, &count));
        EXPECT_NE(none, nullptr) << environment;
        EXPECT_EQ(count, 0u) << environment;
    }
}

TEST_F(SpoolerFunctionTest, RejectedEnvironmentIsNullAndLogged) {
    DWORD count = 99;
    // 1805 is ERROR_INVALID_ENVIRONMENT. The count is 0 here as well as for an empty list, so the
    // null pointer is what marks the failure.
    EXPECT_EQ(spooler.kEnumPrinterDrivers("Windows IA64", &count), nullptr);
    EXPECT_EQ(count, 0u);
    const std::string log = readMachineFile(kLog);
    EXPECT_NE(log.find("EnumPrinterDrivers Error 1: GetLastError[1805]"), std::string::npos) << log;
    EXPECT_NE(log.find("  pEnvironment=[Windows IA64]"), std::string::npos) << log;
}

TEST_F(SpoolerFunctionTest, BlocksHoldTheSpoolersRecords) {
    addPrinter(L"Office", L"QIVS 4536 PCL", L"LPT1:");
    addPrinter(L"Lab", L"QIVS 4536 PCL", L"COM1:");
    addDriverRecord("Windows 4.0", "Old Driver", 0, "C:\\old\\OLD.DRV", {"a.dll", "b.hlp"});

    DWORD count = 0;
    std::unique_ptr<BYTE[]> printers(spooler.kEnumPrinters(PRINTER_ENUM_LOCAL, &count));
    ASSERT_EQ(count, 2u);
    // The strings of the records lie inside the same block, so these pointers are good for as long
    // as the unique_ptr lives.
    const auto* p = reinterpret_cast<const PRINTER_INFO_2A*>(printers.get());
    EXPECT_STREQ(p[0].pDriverName, "QIVS 4536 PCL");
    // Lab comes before Office although it was added later, so callers cannot rely on the order of
    // adding.
    EXPECT_STREQ(p[0].pPrinterName, "Lab");
    EXPECT_STREQ(p[1].pPortName, "LPT1:");

    std::unique_ptr<BYTE[]> drivers(spooler.kEnumPrinterDrivers(nullptr, &count));
    // Two printers use this driver, but it is listed once.
    ASSERT_EQ(count, 1u);
    const auto* d = reinterpret_cast<const DRIVER_INFO_3A*>(drivers.get());
    EXPECT_STREQ(d->pName, "QIVS 4536 PCL");
    EXPECT_STREQ(d->pEnvironment, "Windows x64");
    EXPECT_EQ(d->cVersion, 3u);

    // The environment was registered as "Windows 4.0"; the lower-case request finds it because
    // case does not matter.
    std::unique_ptr<BYTE[]> old(spooler.kEnumPrinterDrivers("windows 4.0", &count));
    ASSERT_EQ(count, 1u);
    const auto* o = reinterpret_cast<const DRIVER_INFO_3A*>(old.get());
    // The file list is a run of strings closed by an extra NUL: 5+1 bytes, 5+1 bytes and 1 more
    // make 13. An ordinary string comparison would stop after a.dll.
    EXPECT_EQ(std::string(o->pDependentFiles, 13), std::string("a.dll\0b.hlp\0\0", 13));

    std::unique_ptr<BYTE[]> ports(spooler.kEnumPorts(&count));
    ASSERT_EQ(count, 2u);
    const auto* port = reinterpret_cast<const PORT_INFO_2A*>(ports.get());
    EXPECT_STREQ(port[0].pMonitorName, "Local Port");
}

TEST_F(SpoolerFunctionTest, NameListsAreAppendedTo) {
    CStringList monitors;
    // An entry from before the call must survive it: 1 earlier name plus 2 monitors gives 3. A
    // caller who wants a fresh list has to empty it first.
    monitors.AddTail("Earlier");
    ASSERT_TRUE(spooler.kEnumMonitors(monitors));
    ASSERT_EQ(monitors.GetCount(), 3);
    EXPECT_STREQ(monitors.GetHead(), "Earlier");
    EXPECT_STREQ(monitors.GetTail(), "Standard TCP/IP Port");
    CStringList processors;
    ASSERT_TRUE(spooler.kEnumPrintProcessors(processors));
    ASSERT_EQ(processors.GetCount(), 1);
    EXPECT_STREQ(processors.GetHead(), "winprint");
}

TEST_F(SpoolerFunctionTest, DriverDirectoryOfTheRunningEnvironment) {
    CString folder;
    ASSERT_TRUE(spooler.kGetDriverDirectory(folder));
    EXPECT_STREQ(folder, "C:\\Windows\\System32\\spool\\drivers\\x64\\3");
    // The 32-bit system gives W32X86 without a version folder. The same CString is used again,
    // which shows that the path is replaced and not appended.
    useSystem(kOsKindWinXP, FALSE);
    ASSERT_TRUE(spooler.kGetDriverDirectory(folder));
    EXPECT_STREQ(folder, "C:\\Windows\\System32\\spool\\drivers\\W32X86");
}

TEST_F(SpoolerFunctionTest, DefaultPrinterBySystem) {
    addPrinter(L"Office", L"QIVS 4536 PCL", L"LPT1:");
    EXPECT_TRUE(spooler.kSetDefaultPrinter("Office", "LPT1:", "C:\\x\\QIVSGR.DLL"));
    char device[256] = {};
    DWORD size = sizeof(device);
    HKEY key = nullptr;
    // On this newer system the choice is kept in the user's registry, and the driver file passed
    // in leaves no trace there: the middle field is winspool.
    ASSERT_EQ(
        RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows",
                      0, KEY_READ, &key),
        ERROR_SUCCESS);
    RegQueryValueExA(key, "Device", nullptr, nullptr, reinterpret_cast<BYTE*>(device), &size);
    RegCloseKey(key);
    EXPECT_STREQ(device, "Office,winspool,LPT1:");
    EXPECT_FALSE(spooler.kSetDefaultPrinter("Nobody", "LPT1:", "QIVSGR.DLL"));

    // The older systems keep the entry in win.ini. NT 4 writes the fixed word WINSPOOL, while
    // Windows 98 takes the driver file without folder and extension, so C:\x\QIVSGR.DLL becomes
    // QIVSGR.
    struct {
        DWORD osKind;
        const char* entry;
    } cases[] = {
        {kOsKindWinNT4, "Office,WINSPOOL,LPT1:"},
        {kOsKindWin98, "Office,QIVSGR,LPT1:"},
    };
    for (const auto& c : cases) {
        useSystem(c.osKind, FALSE);
        EXPECT_TRUE(spooler.kSetDefaultPrinter("Office", "LPT1:", "C:\\x\\QIVSGR.DLL"));
        char value[256] = {};
        GetPrivateProfileStringA("windows", "device", "", value, sizeof(value),
                                 "C:\\Windows\\win.ini");
        EXPECT_STREQ(value, c.entry) << c.osKind;
    }
}

TEST_F(SpoolerFunctionTest, SameKindDriverRule) {
    // Two drivers are of the same kind when file name, platform and version agree but the driver
    // names differ. Folders are ignored, and so is case in file and platform. Names are compared
    // with case, so "QIVS A" and "qivs a" count as different and the first row is TRUE; the second
    // row has identical names and is FALSE. The other rows break the file, the platform and the
    // version in turn.
    struct {
        const char *name1, *file1, *platform1;
        DWORD version1;
        const char *name2, *file2, *platform2;
        DWORD version2;
        BOOL same;
    } cases[] = {
        {"QIVS A", "C:\\a\\qivsgr.dll", "NTamd64", 3, "qivs a", "D:\\b\\QIVSGR.DLL", "ntamd64", 3,
         TRUE},
        {"QIVS A", "C:\\a\\qivsgr.dll", "NTamd64", 3, "QIVS A", "D:\\b\\QIVSGR.DLL", "NTamd64", 3,
         FALSE},
        {"QIVS A", "C:\\a\\qivsgr.dll", "NTamd64", 3, "QIVS B", "C:\\a\\other.dll", "NTamd64", 3,
         FALSE},
        {"QIVS A", "C:\\a\\qivsgr.dll", "NTamd64", 3, "QIVS B", "C:\\a\\qivsgr.dll", "NTx86", 3,
         FALSE},
        {"QIVS A", "C:\\a\\qivsgr.dll", "NTx86", 3, "QIVS B", "C:\\a\\qivsgr.dll", "NTx86", 2,
         FALSE},
    };
    CSpoolerUtility utility;
    for (const auto& c : cases)
        EXPECT_EQ(utility.kCheckSameKindDriver(c.name1, c.version1, c.file1, c.platform1, c.name2,
                                               c.version2, c.file2, c.platform2),
                  c.same)
            << c.name1 << " / " << c.name2 << " " << c.file2 << " " << c.platform2;
}

}  // namespace
