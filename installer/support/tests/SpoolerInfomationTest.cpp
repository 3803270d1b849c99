// The present spooler state: the copied driver, printer and port lists, the derived lists and
// the queries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/support/DetailLog.h"
#include "installer/support/SpoolerInfomation.h"
#include "installer/support/tests/InstallerTestSupport.h"
#include "installer/support/tests/SpoolerTestSupport.h"
#include "platform/testing/Machine.h"
#include "platform/testing/PrinterSetup.h"

namespace {

using namespace installertest;

// Checks the picture of the spooler that CSpoolerInfomation keeps: copied lists of drivers,
// printers and ports, lists derived from them, and queries over those lists. The lists are
// snapshots, so a kMake method has to run before a query and again after the spooler changes.
// Which environments are listed depends on the system kind, a global that the fixture sets before
// a test and clears after it. The tests put printers and driver records into the spooler first,
// take the snapshot and then compare the lists or ask the queries.
class SpoolerInfomationTest : public ::testing::Test {
  protected:
    void SetUp() override { useSystem(kOsKindWin7, TRUE); }
    void TearDown() override { useSystem(0, FALSE); }

    // Adding a printer brings a driver record with it, which is why tests find a "Windows x64"
    // version 3 driver that they did not add themselves.
    static void addPrinter(const wchar_t* printer, const wchar_t* driver,
                           const wchar_t* port = L"LPT1:") {
        platform::PrinterSetup setup;
        setup.printerName = printer;
        setup.driverName = driver;
        setup.portName = port;
        ASSERT_TRUE(platform::addPrinter(setup));
    }
    // Joins name, environment and version into one text per driver and keeps the list order, so a
    // single comparison covers content and order. GetNext moves the position on and makes it null
    // after the last entry, which ends the loop.
    static std::vector<std::string> driverNames(const CList<DRIVER_INFO_3A>& list) {
        std::vector<std::string> names;
        for (POSITION pos = list.GetHeadPosition(); pos;) {
            const DRIVER_INFO_3A& d = list.GetNext(pos);
            names.push_back(std::string(d.pName) + "/" + d.pEnvironment + "/" +
                            std::to_string(d.cVersion));
        }
        return names;
    }
    CSpoolerInfomation state;
};

TEST_F(SpoolerInfomationTest, DriversOfEveryEnvironmentInOrderWithVersionAndFilesNormalised) {
    addPrinter(L"Office", L"QIVS 4536 PCL");
    // The version 1024 of this old environment is stored as 0 in the snapshot. It is added before
    // the x86 record but listed after it, so the order follows the environments and not the
    // adding.
    addDriverRecord("Windows 4.0", "Old Driver", 1024, "C:\\old\\OLD.DRV", {"a.dll", "b.hlp"});
    addDriverRecord("Windows NT x86", "QIVS 4536 PCL", 3, "C:\\x86\\qivsgr.dll");
    ASSERT_TRUE(state.kMakePresentDriverList());
    EXPECT_EQ(
        driverNames(state.m_lstPresentDrivers),
        (std::vector<std::string>{"QIVS 4536 PCL/Windows x64/3", "QIVS 4536 PCL/Windows NT x86/3",
                                  "Old Driver/Windows 4.0/0"}));
    // A driver without dependent files gets an empty text and not a null pointer.
    EXPECT_STREQ(state.m_lstPresentDrivers.GetHead().pDependentFiles, "");
    EXPECT_STREQ(state.m_lstPresentDrivers.GetTail().pDependentFiles, "a.dll,b.hlp,");
    // The search ignores case and sees the stored version: 0 is found at a limit of 0, where the
    // raw 1024 would have been above it.
    EXPECT_EQ(state.kGetTopPresentDriverVersionNo("old driver", 0), 0u);

    // A 32-bit system adds only "Windows 4.0" to its own drivers.
    useSystem(kOsKindWinXP, FALSE);
    // The second call replaces the list. The x86 record is still in the spooler but is not asked
    // for now, so three entries become two.
    ASSERT_TRUE(state.kMakePresentDriverList());
    EXPECT_EQ(
        driverNames(state.m_lstPresentDrivers),
        (std::vector<std::string>{"QIVS 4536 PCL/Windows x64/3", "Old Driver/Windows 4.0/0"}));
}

TEST_F(SpoolerInfomationTest, DependentFilesText) {
    struct {
        // A std::string built with a length keeps the NULs inside the list. The first row is 5
        // letters, the written NUL and the literal's own NUL, 7 bytes in all.
        std::string list;
        BOOL result;
        const char* text;
    } cases[] = {
        {std::string("a.dll\0", 7), TRUE, "a.dll,"},
        {std::string("a.dll\0b.hlp\0", 13), TRUE, "a.dll,b.hlp,"},
        {std::string("\0", 2), FALSE, ""},
    };
    for (const auto& c : cases) {
        char buffer[32] = {};
        EXPECT_EQ(
            CSpoolerInfomation::kGetDrvInfoDependentFiles(c.list.c_str(), buffer, sizeof(buffer)),
            c.result)
            << c.text;
        EXPECT_STREQ(buffer, c.text);
    }
    EXPECT_FALSE(CSpoolerInfomation::kGetDrvInfoDependentFiles(nullptr, nullptr, 0));
    char small[5] = {};
    // The full text "a.dll," needs 7 bytes. With 5 it is cut to four letters and a NUL, and the
    // result is still TRUE, so TRUE does not promise the whole text.
    EXPECT_TRUE(CSpoolerInfomation::kGetDrvInfoDependentFiles("a.dll\0", small, sizeof(small)));
    EXPECT_STREQ(small, "a.dl");
}

TEST_F(SpoolerInfomationTest, TopVersionBelowTheStart) {
    addDriverRecord("Windows NT x86", "QIVS A", 2, "C:\\a\\qa.dll");
    addDriverRecord("Windows x64", "QIVS A", 3, "C:\\a\\qa.dll");
    ASSERT_TRUE(state.kMakePresentDriverList());
    // The second argument is the highest version allowed, itself included. With versions 2 and 3
    // present, a limit of 3 gives 3, a limit of 2 gives 2, and a limit of 1 gives 0xFFFF, the
    // answer for no match. Records of different environments are searched together.
    EXPECT_EQ(state.kGetTopPresentDriverVersionNo("qivs a", 3), 3u);
    EXPECT_EQ(state.kGetTopPresentDriverVersionNo("QIVS A", 2), 2u);
    EXPECT_EQ(state.kGetTopPresentDriverVersionNo("QIVS A", 1), 0xFFFFu);
    EXPECT_EQ(state.kGetTopPresentDriverVersionNo("QIVS B", 3), 0xFFFFu);
}

TEST_F(SpoolerInfomationTest, PortsFoldCaseAndNetworkPrintersBorrowLpt1) {
    addPrinter(L"Office", L"QIVS 4536 PCL", L"LPT1:");
    addPrinter(L"Lab", L"QIVS 4536 PCL", L"COM1:");
    addPrinter(L"Remote", L"QIVS 4536 PCL", L"\\\\server\\queue");
    HKEY key = nullptr;
    ASSERT_EQ(
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Ports",
                      0, KEY_ALL_ACCESS, &key),
        ERROR_SUCCESS);
    // With its registry value gone the spooler no longer lists this port, so the entry expected
    // below has to come from the printer that uses it.
    RegDeleteValueW(key, L"\\\\server\\queue");
    RegCloseKey(key);
    // Gives a second monitor a port called com1:, which differs from COM1: in case alone. The
    // result must hold that port once, in the spelling and with the monitor found first.
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_LOCAL_MACHINE,
                        "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Standard TCP/IP "
                        "Port\\Ports\\com1:",
                        0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    RegCloseKey(key);

    // The printer list is made first, so that the network printer's port is known when the port
    // list is put together.
    ASSERT_TRUE(state.kMakePresentPrinterList(FALSE));
    ASSERT_TRUE(state.kMakePortList());
    std::vector<std::string> ports;
    for (POSITION pos = state.m_lstPresentPorts.GetHeadPosition(); pos;) {
        const PORT_INFO_2A& p = state.m_lstPresentPorts.GetNext(pos);
        // The monitor name may be null, and building a std::string from null is undefined, so a
        // dash takes its place.
        ports.push_back(std::string(p.pPortName) + "|" + (p.pMonitorName ? p.pMonitorName : "-"));
    }
    EXPECT_EQ(ports, (std::vector<std::string>{"LPT1:|Local Port", "COM1:|Local Port",
                                               "\\\\server\\queue|Local Port"}));
}

TEST_F(SpoolerInfomationTest, UpdatePrintersAndSameKindDrivers) {
    addPrinter(L"Office", L"QIVS 4536 PCL");
    addPrinter(L"Lab", L"QIVS 4536 pcl");  // the spooler's driver, named in other letters
    addPrinter(L"Hall", L"QIVS 4536 PS");
    ASSERT_TRUE(state.kMakePresentAllList(FALSE));
    // All three drivers share the main file qivsgr.dll of the driver folder.
    const char* file = "C:\\media\\QIVSGR.DLL";
    auto names = [](const CList<PRINTER_INFO_2A>* list) {
        std::vector<std::string> out;
        for (POSITION pos = list->GetHeadPosition(); pos;)
            out.push_back(list->GetNext(pos).pPrinterName);
        return out;
    };
    // Without the last flag the driver name must match exactly, case included, which leaves Lab
    // out because its driver is written "pcl".
    EXPECT_EQ(names(state.kGetUpdatePrinterList("QIVS 4536 PCL", 3, file, "NTamd64", FALSE)),
              (std::vector<std::string>{"Office"}));
    // The last flag adds printers whose driver is of the same kind. Hall joins because its PS
    // driver shares the main file; Lab stays out, since its spelling matches no driver record.
    EXPECT_EQ(names(state.kGetUpdatePrinterList("QIVS 4536 PCL", 3, file, "NTamd64", TRUE)),
              (std::vector<std::string>{"Hall", "Office"}));
    EXPECT_EQ(names(state.kGetUpdatePrinterList("QIVS 4536 pcl", 3, file, "NTamd64", FALSE)),
              (std::vector<std::string>{"Lab"}));

    CList<DRIVER_INFO_3A>* same =
        state.kGetSameKindDriverList("QIVS 4536 PCL", 3, file, "NTamd64", FALSE, FALSE);
    // The driver asked about is not of the same kind as itself, so just the PS driver is left.
    EXPECT_EQ(driverNames(*same), (std::vector<std::string>{"QIVS 4536 PS/Windows x64/3"}));
    // In lower case the name equals neither record exactly, so the PCL and the PS driver both
    // count.
    same = state.kGetSameKindDriverList("qivs 4536 pcl", 3, file, "NTamd64", FALSE, TRUE);
    EXPECT_EQ(same->GetCount(), 2);
    // Both records have version 3, so asking with version 2 finds nothing, although name, file and
    // platform are as before.
    same = state.kGetSameKindDriverList("QIVS 4536 PCL", 2, file, "NTamd64", FALSE, TRUE);
    EXPECT_EQ(same->GetCount(), 0);
}

TEST_F(SpoolerInfomationTest, LostDriversFollowTheLatestSnapshot) {
    addDriverRecord("Windows x64", "Unused A", 3, "C:\\a\\a.dll");
    addPrinter(L"Office", L"QIVS 4536 PCL");
    ASSERT_TRUE(state.kMakePresentAllList(FALSE));
    // m_lstLDL holds the drivers that no printer uses. Office uses the PCL driver, which keeps it
    // off the list.
    EXPECT_EQ(driverNames(state.m_lstLDL), (std::vector<std::string>{"Unused A/Windows x64/3"}));
    addDriverRecord("Windows 4.0", "Unused B", 0, "C:\\b\\b.drv");
    ASSERT_TRUE(state.kMakePresentAllList(FALSE));
    // Two entries and not three: the second snapshot starts the list afresh, or Unused A would
    // appear twice.
    EXPECT_EQ(driverNames(state.m_lstLDL),
              (std::vector<std::string>{"Unused A/Windows x64/3", "Unused B/Windows 4.0/0"}));
    // Two snapshots were taken and the count is still 2, so the monitor names are not piled up
    // either.
    EXPECT_EQ(state.m_lstMonitors.GetCount(), 2);
}

TEST_F(SpoolerInfomationTest, SharesAndSharingAvailability) {
    // The setting holds name|path pairs separated by semicolons; the list receives the names.
    platform::setMachineSetting(L"Shares", L"print$|C:\\Windows\\spool\\drivers;Public|C:\\Public");
    ASSERT_TRUE(state.kEnumShareFolder());
    EXPECT_TRUE(state.m_bShareEnable);
    ASSERT_EQ(state.m_lstShareNames.GetCount(), 2);
    EXPECT_STREQ(state.m_lstShareNames.GetHead(), "print$");
    // The test empties the list itself, so the check at the end shows that the second call adds
    // nothing, not that it clears old names.
    state.m_lstShareNames.RemoveAll();
    platform::setMachineSetting(L"ServerService", L"stopped");
    // A stopped server service is not an error: the call returns TRUE and reports the state
    // through m_bShareEnable.
    EXPECT_TRUE(state.kEnumShareFolder());
    EXPECT_FALSE(state.m_bShareEnable);
    EXPECT_TRUE(state.m_lstShareNames.IsEmpty());
}

TEST_F(SpoolerInfomationTest, PrintProcessorsAndSpooler) {
    CString processor;
    ASSERT_TRUE(state.kGetDefaultPrintProcessor(processor));
    EXPECT_STREQ(processor, "winprint");
    CStringList processors;
    // The old entry must vanish. This method replaces the caller's list, unlike the enumerations
    // of CSpoolerFunction, which append to it.
    processors.AddTail("stale");
    ASSERT_TRUE(state.kGetPrintProcessors(processors));
    ASSERT_EQ(processors.GetCount(), 1);
    EXPECT_STREQ(processors.GetHead(), "winprint");
    EXPECT_TRUE(state.kCheckSpoolerStatus());
}

}  // namespace
