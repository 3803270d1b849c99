// Installing the candidate's monitor and driver, the default port, colour profiles and the
// renewal of printers that already use the driver.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <icm.h>
#include <windows.h>

#include "installer/catalogue/CandidateDriver.h"
#include "installer/catalogue/QCDIError.h"
#include "installer/support/DetailLog.h"
#include "installer/support/SpoolerInfomation.h"
#include "installer/support/tests/InstallerTestSupport.h"
#include "installer/support/tests/SpoolerTestSupport.h"
#include "platform/testing/Clock.h"
#include "platform/testing/Machine.h"
#include "platform/testing/MakerLibraries.h"
#include "platform/testing/PrinterSetup.h"
#include "platform/testing/SystemModules.h"

namespace {

using namespace installertest;

constexpr char kDriverFolder[] = "C:\\Windows\\System32\\spool\\drivers\\x64\\3";
constexpr char kColourFolder[] = "C:\\Windows\\System32\\spool\\drivers\\color";
constexpr char kDriverKey[] =
    "SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Version-3\\"
    "QIVS 4536 PCL";

// Returns a value below HKEY_LOCAL_MACHINE with each NUL shown as '|', so that terminators can be
// compared too: the REG_SZ "QIVS" is five bytes and comes back as "QIVS|". A missing key or value
// gives a marker text instead of a failure. A value longer than 1022 bytes also reads as "<no
// value>", because the query then fails.
std::string registryText(const char* key, const char* value) {
    char data[1024] = {};
    DWORD size = sizeof data - 2, type = 0;
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &k) != ERROR_SUCCESS)
        return "<no key>";
    const LSTATUS rc =
        RegQueryValueExA(k, value, nullptr, &type, reinterpret_cast<LPBYTE>(data), &size);
    RegCloseKey(k);
    if (rc != ERROR_SUCCESS)
        return "<no value>";
    // The explicit size keeps the NULs inside a REG_MULTI_SZ; building from the pointer alone
    // would end at the first path.
    std::string text(data, size);
    for (char& c : text)
        if (c == '\0')
            c = '|';
    return text;
}

class SpoolerInstallTest : public ::testing::Test {
  protected:
    void SetUp() override {
        useSystem(kOsKindWin7, TRUE);
        // The third member of SYSTEMTIME is the day of the week and the fourth the day of the
        // month, so the two ones mean different things.
        platform::clock::fix(SYSTEMTIME{2026, 6, 1, 1, 8, 0, 0, 0});
        kSetDetailLogSetting(TRUE, "C:\\install.log", 0);
        candidate.strDriverName = "QIVS 4536 PCL";
        candidate.dwDriverVersion = 3;
        candidate.strPlatform = "NTamd64";
        candidate.strDriverFile = "QIVSGR.DLL";
        candidate.strConfigFile = "tonvexui.dll";
        candidate.strDataFile = "qivscl.ini";
        candidate.strHelpFile = "QIVSHLP.HLP";
        candidate.strDefaultDataType = "RAW";
        candidate.strMfgName = "QIVS";
        candidate.strMonitorName = "QIVS Language Monitor";
        candidate.strMonitorDLL = "qivslm.dll";
        candidate.strPrintProcessor = "QIVSPP";
        candidate.strPrintProcessorDLL = "qivspp.dll";
        // The directory id decides how a file is treated: 66000 stands for the driver folder, and
        // the tests below expect a version 3 driver to leave the other three ids out of its
        // dependent files.
        const struct {
            const char* name;
            const char* dir;
        } files[] = {{"QIVSGR.DLL", "66000"},  {"tonvexui.dll", "66000"}, {"qivscl.ini", "66000"},
                     {"QIVSHLP.HLP", "66000"}, {"QIVSed.dll", "66000"},   {"qivspp.dll", "66001"},
                     {"qivslm.dll", "66002"},  {"qivs4536.icm", "66003"}};
        for (const auto& f : files) {
            CDriverFile file;
            file.strFileName = f.name;
            file.strDestDirId = f.dir;
            fileList.AddTail(file);
            // Only five of the eight files are written. The monitor and print processor modules
            // stay absent, so a test that needs one has to supply it, and a test of the refusal
            // needs no preparation.
            if (std::string(f.dir) == "66000")
                writeMachineFile((std::string(kDriverFolder) + "\\" + f.name).c_str(),
                                 std::string("file ") + f.name);
        }
        // The candidate points at the fixture's list and does not copy it here, so a file that a
        // test appends to fileList later is part of the next installation.
        candidate.pDriverFileList = &fileList;
    }
    // The log setting, the clock and the environment flags are global and outlive the fixture, so
    // they are put back for the tests that follow.
    void TearDown() override {
        kSetDetailLogSetting(FALSE, nullptr, 0);
        platform::clock::release();
        useSystem(0, FALSE);
    }
    static std::string log() { return readMachineFile("C:\\install.log"); }
    // Installs the driver and then adds a printer that names it. An ASSERT in here leaves only
    // this helper, so the calling test carries on after a failure. The name is widened character
    // by character, which suits ASCII names only.
    void addPrinterOfTheDriver(const char* name) {
        ASSERT_EQ(state.kAddPrinterDriver(candidate, APD_COPY_NEW_FILES), QCDIERR_SUCCESS);
        std::wstring wide(name, name + std::strlen(name));
        platform::PrinterSetup setup;
        setup.printerName = wide;
        setup.driverName = L"QIVS 4536 PCL";
        setup.driverFile = L"QIVSGR.DLL";
        setup.configFile = L"tonvexui.dll";
        setup.dataFile = L"qivscl.ini";
        ASSERT_TRUE(platform::addPrinter(setup));
    }
    // Puts a profile file into the colour folder without associating it with a printer; the
    // association is left to the code under test or to the test itself.
    static void installedProfile(const char* name) {
        writeMachineFile((std::string(kColourFolder) + "\\" + name).c_str(), "profile");
    }

    CCandidateDriver candidate;
    CDriverFileList fileList;
    CSpoolerInfomation state;
};

TEST_F(SpoolerInstallTest, MonitorIsAddedOnceAndAlreadyInstalledCountsAsSuccess) {
    platform::testing::installLanguageMonitor();
    EXPECT_EQ(state.kAddMonitor(candidate), QCDIERR_SUCCESS);
    EXPECT_NE(log().find("AddMonitor Success \r\n"), std::string::npos);
    EXPECT_EQ(registryText("SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\QIVS Language "
                           "Monitor",
                           "Driver"),
              "qivslm.dll|");
    // The second call succeeds although the spooler refuses it with 3006. That code stays in
    // m_dwLastError, so a nonzero last error does not by itself mean that kAddMonitor failed.
    EXPECT_EQ(state.kAddMonitor(candidate), QCDIERR_SUCCESS);
    EXPECT_EQ(state.m_dwLastError, ERROR_PRINT_MONITOR_ALREADY_INSTALLED);
    EXPECT_NE(log().find("AddMonitor Error = [3006]"), std::string::npos);
}

TEST_F(SpoolerInstallTest, MonitorRefusalsAndTheCandidateWithoutAMonitor) {
    // The monitor's module is not in the system folder.
    EXPECT_EQ(state.kAddMonitor(candidate), QCDIERR_ADDMONITORERR);
    EXPECT_EQ(state.m_dwLastError, static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_NE(log().find("kAddMonitor() return [17] (2) LastError=126"), std::string::npos);

    candidate.strMonitorName = "";
    // The refused call above left 126 here. Without the reset, the check for 0 could not show that
    // the empty monitor name returns before any error is recorded.
    state.m_dwLastError = 0;
    EXPECT_EQ(state.kAddMonitor(candidate), QCDIERR_SUCCESS);
    EXPECT_EQ(state.m_dwLastError, 0u);
    EXPECT_NE(log().find("kAddMonitor() return [0] (1)"), std::string::npos);
}

TEST_F(SpoolerInstallTest, VersionThreeDriverLeavesSystemFolderFilesOutOfItsDependents) {
    candidate.strDrvInstMonitorName = "QIVS Language Monitor";
    ASSERT_EQ(state.kAddPrinterDriver(candidate, APD_COPY_NEW_FILES), QCDIERR_SUCCESS);
    // The paths follow the order of the candidate's file list. Of the two bars at the end, one
    // closes the last path and the other closes the whole REG_MULTI_SZ.
    EXPECT_EQ(registryText(kDriverKey, "Dependent Files"),
              std::string(kDriverFolder) + "\\QIVSGR.DLL|" + kDriverFolder + "\\tonvexui.dll|" +
                  kDriverFolder + "\\qivscl.ini|" + kDriverFolder + "\\QIVSHLP.HLP|" +
                  kDriverFolder + "\\QIVSed.dll||");
    EXPECT_EQ(registryText(kDriverKey, "Manufacturer"), "QIVS|");
    EXPECT_EQ(registryText(kDriverKey, "Monitor"), "QIVS Language Monitor|");
    EXPECT_NE(log().find("File qivspp.dll not include DependentFiles. strDestDirNo[66001]"),
              std::string::npos);
    EXPECT_NE(log().find("File qivs4536.icm not include DependentFiles. strDestDirNo[66003]"),
              std::string::npos);
    EXPECT_NE(log().find("AddPrinterDriverEx Success\r\n"), std::string::npos);
    // Installing again replaces it.
    EXPECT_EQ(state.kAddPrinterDriver(candidate, APD_COPY_ALL_FILES), QCDIERR_SUCCESS);
}

TEST_F(SpoolerInstallTest, AMissingFileFailsAndLeavesTheInstalledDriverAsItWas) {
    ASSERT_EQ(state.kAddPrinterDriver(candidate, APD_COPY_NEW_FILES), QCDIERR_SUCCESS);
    // Taken before the failing call, so the comparison at the end shows that a refused
    // installation does not rewrite the existing record.
    const std::string before = registryText(kDriverKey, "Dependent Files");
    CDriverFile extra;
    extra.strFileName = "missing.dll";
    // Id 66000 makes the file a dependent one, so its absence from the driver folder matters. With
    // 66001 it would be left out of the list, as qivspp.dll is.
    extra.strDestDirId = "66000";
    fileList.AddTail(extra);
    EXPECT_EQ(state.kAddPrinterDriver(candidate, APD_COPY_ALL_FILES), QCDIERR_ADDDRIVERERR);
    EXPECT_EQ(state.m_dwLastError, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_NE(log().find("AddPrinterDriverEx Error = [2]"), std::string::npos);
    EXPECT_EQ(registryText(kDriverKey, "Dependent Files"), before);
}

TEST_F(SpoolerInstallTest, VersionZeroOnNTx86GoesToWindows40) {
    const std::string win40 = "C:\\Windows\\System32\\spool\\drivers\\WIN40";
    // All eight files are needed here, since none is left out before version 3, and the fixture
    // wrote its five to the x64 folder only. They go straight into WIN40, while the registered
    // path has a further "\\0" folder.
    for (const char* name : {"QIVSGR.DLL", "tonvexui.dll", "qivscl.ini", "QIVSHLP.HLP",
                             "QIVSed.dll", "qivspp.dll", "qivslm.dll", "qivs4536.icm"})
        writeMachineFile((win40 + "\\" + name).c_str(), "old");
    candidate.dwDriverVersion = 0;
    candidate.strPlatform = "NTx86";
    ASSERT_EQ(state.kAddPrinterDriver(candidate, APD_COPY_NEW_FILES), QCDIERR_SUCCESS);
    EXPECT_EQ(registryText("SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows "
                           "4.0\\Drivers\\Version-0\\QIVS 4536 PCL",
                           "Driver"),
              win40 + "\\0\\QIVSGR.DLL|");
    // Before version 3 every file is a dependent file.
    EXPECT_NE(registryText("SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows "
                           "4.0\\Drivers\\Version-0\\QIVS 4536 PCL",
                           "Dependent Files")
                  .find("qivs4536.icm"),
              std::string::npos);
}

TEST_F(SpoolerInstallTest, DriverCallsThatAreMissing) {
    // The export goes first and the module second, so both ways of lacking the function are
    // covered: a loaded library without it, and no library at all. Both end in the same error
    // code.
    platform::removeSystemExport(L"winspool.drv", "AddPrinterDriverExA");
    EXPECT_EQ(state.kAddPrinterDriver(candidate, APD_COPY_NEW_FILES), QCDIERR_ADDDRIVERERR);
    EXPECT_NE(log().find("kAddPrinterDriver() return [18] (2)"), std::string::npos);
    platform::removeSystemModule(L"winspool.drv");
    EXPECT_EQ(state.kAddPrinterDriver(candidate, APD_COPY_NEW_FILES), QCDIERR_ADDDRIVERERR);
    EXPECT_NE(log().find("  DI3.pName=[QIVS 4536 PCL]"), std::string::npos);
}

// An LPT1: port wins wherever it stands and in any case, and is returned in capitals: "COM1:",
// "lpt1:" gives "LPT1:". Otherwise the first name that is not empty is taken, so "", "COM1:",
// "FILE:" gives "COM1:". With no usable name the result is FALSE.
TEST_F(SpoolerInstallTest, DefaultPortPrefersLpt1) {
    struct Case {
        std::vector<const char*> ports;
        const char* expected;
        BOOL result;
    };
    const Case cases[] = {
        {{"COM1:", "lpt1:"}, "LPT1:", TRUE},
        {{"", "COM1:", "FILE:"}, "COM1:", TRUE},
        {{""}, "", FALSE},
        {{}, "", FALSE},
    };
    for (const Case& c : cases) {
        // Ports of the case before would otherwise still be candidates; a leftover "lpt1:" would
        // decide each later case.
        state.m_lstPresentPorts.RemoveAll();
        for (const char* name : c.ports) {
            PORT_INFO_2A port = {};
            port.pPortName = const_cast<LPSTR>(name);
            state.m_lstPresentPorts.AddTail(port);
        }
        // The start value shows that the method writes its argument even when it returns FALSE:
        // the last two cases expect an empty text, not "unset".
        CString port = "unset";
        EXPECT_EQ(state.kGetDefaultPort(port), c.result) << c.expected;
        EXPECT_STREQ(port, c.expected);
    }
    state.m_lstPresentPorts.RemoveAll();
}

TEST_F(SpoolerInstallTest, InstallingProfilesIgnoresTextAfterTheLastComma) {
    addPrinterOfTheDriver("Office");
    installedProfile("a.icm");
    installedProfile("b.icm");
    // A name counts only when a comma follows it. Both files exist, so b.icm is missing from the
    // associations solely because nothing closes it.
    EXPECT_TRUE(state.kInstallICMVer2("a.icm,b.icm", "Office"));
    EXPECT_EQ(associated("Office"), (std::vector<std::string>{"a.icm"}));
    // Here the comma makes the name count, and the call fails because no such file was put into
    // the colour folder.
    EXPECT_FALSE(state.kInstallICMVer2("missing.icm,", "Office"));
    EXPECT_NE(log().find("kInstallICMVer2() return FALSE (3)"), std::string::npos);
    EXPECT_NE(log().find("  strICMFile=[missing.icm]"), std::string::npos);
}

TEST_F(SpoolerInstallTest, RenewalGivesThePrinterTheCandidatesProcessorAndExactlyItsProfiles) {
    addPrinterOfTheDriver("Office");
    for (const char* name : {"old.icm", "keep.icm", "new.icm"})
        installedProfile(name);
    // Starting with old.icm and keep.icm, the renewal has to do all three things: remove old.icm,
    // leave keep.icm and add new.icm.
    ASSERT_TRUE(AssociateColorProfileWithDeviceA(nullptr, "old.icm", "Office"));
    ASSERT_TRUE(AssociateColorProfileWithDeviceA(nullptr, "keep.icm", "Office"));
    writeMachineFile("C:\\Windows\\System32\\spool\\prtprocs\\x64\\qivspp.dll", "processor");
    // The closing comma is required, or new.icm would be ignored.
    candidate.strColorProfiles = "keep.icm,new.icm,";

    ASSERT_TRUE(state.kRenewPrinterObject("Office", candidate));
    EXPECT_EQ(printProcessorOf("Office"), "QIVSPP");
    EXPECT_EQ(associated("Office"), (std::vector<std::string>{"keep.icm", "new.icm"}));
    // The driver installed again keeps its printer; renewing again changes nothing.
    ASSERT_EQ(state.kAddPrinterDriver(candidate, APD_COPY_NEW_FILES), QCDIERR_SUCCESS);
    EXPECT_EQ(printProcessorOf("Office"), "QIVSPP");
    ASSERT_TRUE(state.kRenewPrinterObject("Office", candidate));
    EXPECT_EQ(printProcessorOf("Office"), "QIVSPP");
    EXPECT_EQ(associated("Office"), (std::vector<std::string>{"keep.icm", "new.icm"}));
    CStringList processors;
    ASSERT_TRUE(state.kGetPrintProcessors(processors));
    // Still two after two renewals, so the second one did not register the candidate's processor
    // again.
    EXPECT_EQ(processors.GetCount(), 2);

    // Drivers of other versions are not renewed.
    candidate.dwDriverVersion = 2;
    // The printer does not exist, yet version 2 gives TRUE because the renewal is skipped. The
    // same name with version 3 gives FALSE, which shows that the version alone decides.
    EXPECT_TRUE(state.kRenewPrinterObject("Missing", candidate));
    candidate.dwDriverVersion = 3;
    EXPECT_FALSE(state.kRenewPrinterObject("Missing", candidate));
}

TEST_F(SpoolerInstallTest, PrintProcessorAlreadyInstalledCountsAsSuccess) {
    writeMachineFile("C:\\Windows\\System32\\spool\\prtprocs\\x64\\qivspp.dll", "processor");
    EXPECT_TRUE(state.kAddPrintProcessor("QIVSPP", "qivspp.dll"));
    EXPECT_TRUE(state.kAddPrintProcessor("QIVSPP", "qivspp.dll"));
    EXPECT_NE(log().find("AddPrintProcessor Already Installed"), std::string::npos);
    // No other.dll was written, so this is refused. The next call names the same module but
    // succeeds, because an empty processor name means there is nothing to install.
    EXPECT_FALSE(state.kAddPrintProcessor("Other", "other.dll"));
    EXPECT_TRUE(state.kAddPrintProcessor("", "other.dll"));
}

TEST_F(SpoolerInstallTest, AStoppedSpoolerRefusesTheInstallation) {
    state.kStopSpoolerService(nullptr);
    EXPECT_EQ(state.kAddPrinterDriver(candidate, APD_COPY_NEW_FILES), QCDIERR_ADDDRIVERERR);
    EXPECT_EQ(state.m_dwLastError, static_cast<DWORD>(RPC_S_SERVER_UNAVAILABLE));
    // The start works from the service names that the stop recorded in this same object; another
    // CSpoolerInfomation would have nothing to start.
    ASSERT_TRUE(state.kStartSpoolerService(nullptr));
    EXPECT_EQ(state.kAddPrinterDriver(candidate, APD_COPY_NEW_FILES), QCDIERR_SUCCESS);
}

}  // namespace
