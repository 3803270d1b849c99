// The setup options file: defaults, words, the failing keys with their exits, and the plug-in
// sections.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "installer/catalogue/ZQISetupIniInfo.h"
#include "installer/support/DetailLog.h"
#include "installer/support/Environment.h"
#include "installer/support/tests/InstallerTestSupport.h"

namespace {

using namespace installertest;

constexpr char kFolder[] = "C:\\Setup";
constexpr char kIni[] = "C:\\Setup\\ZQISETUP.INI";
constexpr char kLog[] = "C:\\Setup\\detail.log";

// kOpenRead stores its results in static members and depends on the process-wide OS kind and log
// setting. The fixture sets these before each test and puts them back afterwards, so that no test
// sees what another one read.
class ZQISetupIniInfoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::setMachineSetting(L"ProgramFile", L"C:\\Setup\\drvinstall.exe");
        writeMachineFile("C:\\Setup\\drvinstall.exe", "program");
        // The plug-in sections below name this program as "Plugin\status.exe". It has to exist,
        // because a section whose program is missing makes the whole read fail.
        writeMachineFile("C:\\Setup\\Plugin\\status.exe", "program");
        CEnvironment::OsKindFlags = kOsKindWinXP;
        // The log must be on, since the tables tell one failing exit from another by the line it
        // writes there.
        kSetDetailLogSetting(TRUE, kLog, 0);
    }
    void TearDown() override {
        kSetDetailLogSetting(FALSE, "", 0);
        CEnvironment::OsKindFlags = 0;
        // The record and the plug-in list are static and would otherwise outlive the test.
        CZQISetupIniInfo::SETUP_INI_INFO = SetupIniRecord();
        CZQISetupIniInfo::m_listPlugin.RemoveAll();
    }

    // Replaces the options file and empties the log before reading, so log() afterwards holds the
    // lines of this read only. The result is kOpenRead's own; the values are left in the static
    // record and list.
    static BOOL read(const std::string& text) {
        writeMachineFile(kIni, text);
        writeMachineFile(kLog, "");
        return CZQISetupIniInfo::kOpenRead(kIni);
    }
    static std::string log() { return readMachineFile(kLog); }
};

TEST_F(ZQISetupIniInfoTest, MissingSetupSectionGivesEveryDefault) {
    // The second text has a RebootLevel outside the accepted range, but in another section: it
    // must be neither used nor reported as an error.
    for (const char* text : {"", "[Other]\r\nRebootLevel=9\r\n"}) {
        ASSERT_TRUE(read(text)) << text;
        const SetupIniRecord& r = CZQISetupIniInfo::SETUP_INI_INFO;
        EXPECT_TRUE(r.m_bShowLicenseDialog);
        EXPECT_FALSE(r.m_bShowModelDialog);
        EXPECT_FALSE(r.m_bShowConnectDialog);
        EXPECT_TRUE(r.m_bShowSetupDialog);
        EXPECT_TRUE(r.m_bShowCompleteDialog);
        EXPECT_FALSE(r.m_bShowNextComponentDialog);
        EXPECT_EQ(r.m_nConnectKind, 0);
        EXPECT_EQ(r.m_nSetupKind, 0);
        EXPECT_FALSE(r.m_bSpoolerControl);
        EXPECT_EQ(r.m_nRebootLevel, 3);
        EXPECT_EQ(r.m_nPluginOrder, 0);
        EXPECT_FALSE(r.m_bDriverSelectMode);
        EXPECT_TRUE(r.m_bExecAddMonitor);
        EXPECT_TRUE(r.m_bVisibleUpdatePrinter);
        EXPECT_FALSE(r.m_bVisibleDeletePrinter);
        EXPECT_TRUE(r.m_bVisibleUSBPrinter);
        EXPECT_TRUE(r.m_bShowDefaultPrinterDialog);
        EXPECT_TRUE(r.m_bDefaultPrinterDialogOmitValue);
        EXPECT_EQ(r.m_nPrinterType, 0);
        EXPECT_STREQ(r.m_strVendorID, QIVS_INSTALLER_VENDOR_ID);
        // Held in milliseconds, while the file gives seconds: the default is 180 seconds.
        EXPECT_EQ(r.m_dwUSBConnectWaitTime, 180000u);
        EXPECT_TRUE(r.m_bUSBInst);
        EXPECT_EQ(r.m_nDefaultAgreeElement, 1);
        EXPECT_EQ(r.m_nDefaultConnectTypeElement, 1);
        EXPECT_TRUE(r.m_bNetworkPrinterSearch);
        EXPECT_EQ(r.m_nIconType, 1);
        // Texts without a default stay empty; the vendor ID checked above is the text that does
        // have one.
        for (const CString* s : {&r.m_strNextComponent, &r.m_strPortMonitor, &r.m_strPortMonitorDll,
                                 &r.m_strPowerOFFBitmap, &r.m_strPowerONBitmap, &r.m_strProductID,
                                 &r.m_strMultipleInterfaceID, &r.m_strTargetDriverName})
            EXPECT_TRUE(s->IsEmpty()) << s->GetString();
        EXPECT_TRUE(CZQISetupIniInfo::m_listPlugin.IsEmpty());
    }
}

TEST_F(ZQISetupIniInfoTest, MissingFileReadsAsEmpty) {
    // A missing file counts as success with every default, so the return value doesn't tell a
    // caller whether the file was there.
    EXPECT_TRUE(CZQISetupIniInfo::kOpenRead("C:\\Nowhere\\ZQISETUP.INI"));
    EXPECT_EQ(CZQISetupIniInfo::SETUP_INI_INFO.m_nRebootLevel, 3);
}

using Check = std::function<void(const SetupIniRecord&)>;

// A row either succeeds, with errorKey and exitLine null and a check to run on the record, or
// fails, with both set and no check.
struct Case {
    const char* lines;     // of the "Setup" section
    const char* errorKey;  // null when kOpenRead succeeds
    const char* exitLine;  // kOpenRead's failure line, when it fails
    Check check;
};

// Words match in any case and with blanks around them: "  OFF  " switches off. An unknown word, or
// NOKEY in any case, leaves the key's default, so "maybe" gives FALSE for ShowModelDialog but TRUE
// for ShowLicenseDialog.
TEST_F(ZQISetupIniInfoTest, SetupKeysTable) {
    // Numbers out of range are treated in two ways. RebootLevel accepts 1 to 5, and 0, 6, "two" or
    // an empty value fail the read; only NOKEY gives the default 3. USBConnectWaitTime accepts 60
    // to 600 seconds and never fails here: 60 is stored as 60000 and 600 as 600000, while 59, 601,
    // "soon" and -100 all fall back to 180000.
    const Case cases[] = {
        {"ShowModelDialog=on", nullptr, nullptr,
         [](const SetupIniRecord& r) { EXPECT_TRUE(r.m_bShowModelDialog); }},
        {"ShowModelDialog=maybe", nullptr, nullptr,
         [](const SetupIniRecord& r) { EXPECT_FALSE(r.m_bShowModelDialog); }},
        {"ShowLicenseDialog=  OFF  ", nullptr, nullptr,
         [](const SetupIniRecord& r) { EXPECT_FALSE(r.m_bShowLicenseDialog); }},
        {"ShowLicenseDialog=maybe", nullptr, nullptr,
         [](const SetupIniRecord& r) { EXPECT_TRUE(r.m_bShowLicenseDialog); }},
        {"ShowLicenseDialog=nOkEy", nullptr, nullptr,
         [](const SetupIniRecord& r) { EXPECT_TRUE(r.m_bShowLicenseDialog); }},
        {"ShowModelDialog=NOKEY", nullptr, nullptr,
         [](const SetupIniRecord& r) { EXPECT_FALSE(r.m_bShowModelDialog); }},
        {"SetupKind=del\r\nConnectKind=Other", nullptr, nullptr,
         [](const SetupIniRecord& r) {
             // Both words are stored as numbers and differ from the default 0, so neither value
             // can come from a key that was skipped.
             EXPECT_EQ(r.m_nSetupKind, 2);
             EXPECT_EQ(r.m_nConnectKind, 1);
         }},
        {"RebootLevel=1", nullptr, nullptr,
         [](const SetupIniRecord& r) { EXPECT_EQ(r.m_nRebootLevel, 1); }},
        {"RebootLevel=5", nullptr, nullptr,
         [](const SetupIniRecord& r) { EXPECT_EQ(r.m_nRebootLevel, 5); }},
        {"RebootLevel=0", "RebootLevel", "FALSE (10)", nullptr},
        {"RebootLevel=6", "RebootLevel", "FALSE (10)", nullptr},
        {"RebootLevel=two", "RebootLevel", "FALSE (10)", nullptr},
        {"RebootLevel=", "RebootLevel", "FALSE (10)", nullptr},
        {"RebootLevel=NOKEY", nullptr, nullptr,
         [](const SetupIniRecord& r) { EXPECT_EQ(r.m_nRebootLevel, 3); }},
        {"USBConnectWaitTime=59", nullptr, nullptr,
         [](const SetupIniRecord& r) { EXPECT_EQ(r.m_dwUSBConnectWaitTime, 180000u); }},
        {"USBConnectWaitTime=60", nullptr, nullptr,
         [](const SetupIniRecord& r) { EXPECT_EQ(r.m_dwUSBConnectWaitTime, 60000u); }},
        {"USBConnectWaitTime=600", nullptr, nullptr,
         [](const SetupIniRecord& r) { EXPECT_EQ(r.m_dwUSBConnectWaitTime, 600000u); }},
        {"USBConnectWaitTime=601", nullptr, nullptr,
         [](const SetupIniRecord& r) { EXPECT_EQ(r.m_dwUSBConnectWaitTime, 180000u); }},
        {"USBConnectWaitTime=soon", nullptr, nullptr,
         [](const SetupIniRecord& r) { EXPECT_EQ(r.m_dwUSBConnectWaitTime, 180000u); }},
        {"USBConnectWaitTime=-100", nullptr, nullptr,
         [](const SetupIniRecord& r) { EXPECT_EQ(r.m_dwUSBConnectWaitTime, 180000u); }},
        {"PortMonitor=QIVS Port", nullptr, nullptr,
         [](const SetupIniRecord& r) {
             // Without a comma the whole value is the monitor name and the DLL stays empty.
             EXPECT_STREQ(r.m_strPortMonitor, "QIVS Port");
             EXPECT_STREQ(r.m_strPortMonitorDll, "");
         }},
        {"PortMonitor=QIVS Port,qport.dll,extra", nullptr, nullptr,
         [](const SetupIniRecord& r) {
             // Only the first comma divides the value; later ones belong to the DLL part, hence
             // "qport.dll,extra".
             EXPECT_STREQ(r.m_strPortMonitor, "QIVS Port");
             EXPECT_STREQ(r.m_strPortMonitorDll, "qport.dll,extra");
         }},
        {"PortMonitor=QIVS Port , qport.dll", nullptr, nullptr,
         [](const SetupIniRecord& r) {
             // Blanks at the comma are kept on both sides, so a name written with a space before
             // the comma is stored with that space.
             EXPECT_STREQ(r.m_strPortMonitor, "QIVS Port ");
             EXPECT_STREQ(r.m_strPortMonitorDll, " qport.dll");
         }},
        {"PrinterType=Multi\r\nMultipleInterfaceID=MI_00", "VendorID ProductID MultipleInterfaceID",
         "FALSE (28)", nullptr},
        {"PrinterType=Multi\r\nVendorID=\r\nProductID=Pid_0001\r\nMultipleInterfaceID=MI_00",
         "VendorID ProductID MultipleInterfaceID", "FALSE (28)", nullptr},
        {"PrinterType=multi\r\nProductID=Pid_0001\r\nMultipleInterfaceID=MI_00", nullptr, nullptr,
         [](const SetupIniRecord& r) {
             // Type Multi also needs the IDs. A missing VendorID key is filled with the built-in
             // vendor, as here, but "VendorID=" stays empty and fails, as does a missing
             // ProductID. The error then names the IDs together, not the one at fault. With
             // another printer type an empty VendorID is accepted.
             EXPECT_EQ(r.m_nPrinterType, 1);
             EXPECT_STREQ(r.m_strVendorID, QIVS_INSTALLER_VENDOR_ID);
             EXPECT_STREQ(r.m_strProductID, "Pid_0001");
         }},
        {"PrinterType=Single", nullptr, nullptr,
         [](const SetupIniRecord& r) { EXPECT_EQ(r.m_nPrinterType, 0); }},
        {"VendorID=", nullptr, nullptr,
         [](const SetupIniRecord& r) { EXPECT_STREQ(r.m_strVendorID, ""); }},
        {"TargetDriverName=   ", "TargetDriverName", "FALSE (30)", nullptr},
        {"TargetDriverName=", "TargetDriverName", "FALSE (30)", nullptr},
        {"TargetDriverName=  QIVS 4536 PCL  ", nullptr, nullptr,
         [](const SetupIniRecord& r) { EXPECT_STREQ(r.m_strTargetDriverName, "QIVS 4536 PCL"); }},
        {"PowerONBitmap=on.bmp\r\nNextComponent= next ", nullptr, nullptr,
         [](const SetupIniRecord& r) {
             // Blanks around the value are removed: " next " is stored as "next".
             EXPECT_STREQ(r.m_strPowerONBitmap, "on.bmp");
             EXPECT_STREQ(r.m_strNextComponent, "next");
         }},
        {"DefaultAgreeElement=notagree\r\nDefaultConnectTypeElement=NoSelect\r\nIconType=2",
         nullptr, nullptr,
         [](const SetupIniRecord& r) {
             // NoSelect is stored as 0 and the default is 1, so 0 here is a choice read from the
             // file and not an unset field.
             EXPECT_EQ(r.m_nDefaultAgreeElement, 2);
             EXPECT_EQ(r.m_nDefaultConnectTypeElement, 0);
             EXPECT_EQ(r.m_nIconType, 2);
         }},
        {"IconType=3\r\nPluginOrder=dsc", nullptr, nullptr,
         [](const SetupIniRecord& r) {
             // An IconType out of range quietly becomes the default 1, whereas RebootLevel stops
             // the read.
             EXPECT_EQ(r.m_nIconType, 1);
             EXPECT_EQ(r.m_nPluginOrder, 1);
         }},
    };
    for (const Case& c : cases) {
        // Starts each row from a fresh record, so that a value left by the row before can't
        // satisfy this row's check.
        CZQISetupIniInfo::SETUP_INI_INFO = SetupIniRecord();
        // No row and no default gives 77. Finding it after a failed read shows that the field was
        // not written; the "IconType=3" row shows the reverse, that a successful read replaces it
        // with 1.
        CZQISetupIniInfo::SETUP_INI_INFO.m_nIconType = 77;  // must survive a failure
        const BOOL ok = read(std::string("[Setup]\r\n") + c.lines + "\r\n");
        EXPECT_EQ(ok, c.errorKey == nullptr) << c.lines;
        if (c.errorKey) {
            EXPECT_STREQ(CZQISetupIniInfo::kGetErrorKeyName(), c.errorKey) << c.lines;
            // The number in the line tells which exit was taken, since every failure returns the
            // same FALSE. For the IDs of type Multi it is 28, for an empty target driver name 30.
            EXPECT_NE(log().find(std::string("kOpenRead() return ") + c.exitLine),
                      std::string::npos)
                << c.lines << "\n"
                << log();
            EXPECT_EQ(CZQISetupIniInfo::SETUP_INI_INFO.m_nIconType, 77) << c.lines;
        } else if (c.check) {
            // The checks don't print the row themselves; the trace adds its text to any failure
            // inside them.
            SCOPED_TRACE(c.lines);
            c.check(CZQISetupIniInfo::SETUP_INI_INFO);
        }
    }
}

// sections holds a section heading and the key under test. The test appends the remaining keys, so
// the text must end with a line break inside that section.
struct PluginCase {
    const char* sections;
    DWORD osKind;
    const char* errorKey;  // null when kOpenRead succeeds
    const char* pluginExit;
    // Zero together with a null errorKey means that the section was passed over without an error.
    int plugins;  // accepted sections
};

// A section counts as a plug-in when its name contains "PLUGIN." in any case: "MyPLUGIN.status"
// does, "PLUGINstatus" has no dot and is ignored. SupportOS is read from the left and stops at the
// first match. On XP "WINXP,WIN11" is accepted before WIN11 is looked at; on 2000 the search goes
// on, meets the unknown WIN11 and fails. "WIN11,WINXP" fails at once, even on XP.
TEST_F(ZQISetupIniInfoTest, PluginSectionsTable) {
    // The keys a plug-in section can't do without, with valid values, so that only the row's own
    // line decides the outcome.
    const std::string ok = "ComponentName=Status\r\nSetup=Plugin\\status.exe /quiet\r\n";
    // A known system other than the running one is no error: WINVISTA on XP only leaves the
    // plug-in out. The comma after "WINXP," does no harm on XP, but "WIN2K," on XP reaches the
    // empty word behind it and fails. An empty Platform and the unsupported NTia64 fail through
    // different exits, 9 and 10; an empty StatusMonitorSupport fails too.
    const PluginCase cases[] = {
        {"[plugin.status]\r\n", kOsKindWinXP, nullptr, nullptr, 1},
        {"[MyPLUGIN.status]\r\n", kOsKindWinXP, nullptr, nullptr, 1},
        {"[PLUGINstatus]\r\n", kOsKindWinXP, nullptr, nullptr, 0},
        {"[PLUGIN.A]\r\nSupportOS=WINXP, WIN2K\r\n", kOsKindWin2000, nullptr, nullptr, 1},
        {"[PLUGIN.A]\r\nSupportOS=WINXP,WIN11\r\n", kOsKindWinXP, nullptr, nullptr, 1},
        {"[PLUGIN.A]\r\nSupportOS=WINXP,WIN11\r\n", kOsKindWin2000, "SupportOS", "(2)", 0},
        {"[PLUGIN.A]\r\nSupportOS=WIN11,WINXP\r\n", kOsKindWinXP, "SupportOS", "(3)", 0},
        {"[PLUGIN.A]\r\nSupportOS=WINXP,\r\n", kOsKindWinXP, nullptr, nullptr, 1},
        {"[PLUGIN.A]\r\nSupportOS=WIN2K,\r\n", kOsKindWinXP, "SupportOS", "(2)", 0},
        {"[PLUGIN.A]\r\nSupportOS=WINVISTA\r\n", kOsKindWinXP, nullptr, nullptr, 0},
        {"[PLUGIN.A]\r\nSupportOS=WINVISTA\r\n", kOsKindWinVista, nullptr, nullptr, 1},
        {"[PLUGIN.A]\r\nPlatform=ntAMD64\r\n", kOsKindWinXP, nullptr, nullptr, 1},
        {"[PLUGIN.A]\r\nPlatform=NTia64\r\n", kOsKindWinXP, "Platform", "(10)", 0},
        {"[PLUGIN.A]\r\nPlatform=\r\n", kOsKindWinXP, "Platform", "(9)", 0},
        {"[PLUGIN.A]\r\nStatusMonitorSupport=\r\n", kOsKindWinXP, "StatusMonitorSupport", "(8)", 0},
    };
    for (const PluginCase& c : cases) {
        // Must be set before the read, because sections are chosen for this system while the file
        // is being read.
        CEnvironment::OsKindFlags = c.osKind;
        const BOOL result = read(std::string(c.sections) + ok);
        EXPECT_EQ(result, c.errorKey == nullptr) << c.sections << " on " << c.osKind;
        // Checked after failures too. The fifth row leaves one plug-in, and the sixth, which
        // fails, must show none, so a read can't keep the list of the one before.
        EXPECT_EQ(CZQISetupIniInfo::m_listPlugin.GetCount(), c.plugins) << c.sections;
        if (!c.errorKey)
            continue;
        EXPECT_STREQ(CZQISetupIniInfo::kGetErrorKeyName(), c.errorKey) << c.sections;
        EXPECT_NE(log().find(std::string("kPluginList() return FALSE ") + c.pluginExit),
                  std::string::npos)
            << c.sections << "\n"
            << log();
        // Whatever exit the plug-in check took, kOpenRead reports its own single exit 13; the
        // cause shows only in the plug-in line checked above and in the error key.
        EXPECT_NE(log().find("kOpenRead() return FALSE (13)"), std::string::npos) << c.sections;
    }
}

TEST_F(ZQISetupIniInfoTest, PluginProgramAndNamesAreChecked) {
    // A program that doesn't exist and a missing Setup key both report "Setup". The "/quiet" is
    // not part of the file looked for: the table above accepts status.exe with the same argument.
    struct {
        const char* body;
        const char* errorKey;
    } cases[] = {
        {"ComponentName=Status\r\nSetup=Plugin\\missing.exe /quiet\r\n", "Setup"},
        {"ComponentName=Status\r\n", "Setup"},
        {"Setup=Plugin\\status.exe\r\n", "ComponentName"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(read(std::string("[PLUGIN.A]\r\n") + c.body)) << c.body;
        EXPECT_STREQ(CZQISetupIniInfo::kGetErrorKeyName(), c.errorKey) << c.body;
    }
}

TEST_F(ZQISetupIniInfoTest, AcceptedPluginKeepsItsValuesInFileOrder) {
    // The [Setup] section stands between the two plug-ins to show that the order of sections is
    // free: it is still read, and the plug-ins on both sides of it are kept.
    ASSERT_TRUE(
        read("[PLUGIN.second]\r\nComponentName=Two\r\nSetup=Plugin\\status.exe /a /b\r\n"
             "StatusMonitorSupport=Yes\r\nPlatform=NTx86\r\n"
             "[Setup]\r\nRebootLevel=2\r\n"
             "[Plugin.First]\r\nComponentName=One\r\nSetup=Plugin\\status.exe\r\n"));
    ASSERT_EQ(CZQISetupIniInfo::m_listPlugin.GetCount(), 2);
    POSITION pos = CZQISetupIniInfo::m_listPlugin.GetHeadPosition();
    // GetNext hands out the entry and moves pos to the next one. The references stay valid because
    // nothing changes the list until the test ends.
    const CPluginInfo& first = CZQISetupIniInfo::m_listPlugin.GetNext(pos);
    // Section names are stored in capitals; the values below keep the case they have in the file.
    EXPECT_STREQ(first.m_strSectionName, "PLUGIN.SECOND");
    EXPECT_STREQ(first.m_strComponentName, "Two");
    // The command line is kept whole, arguments included, although only its program part has to
    // exist.
    EXPECT_STREQ(first.m_strSetup, "Plugin\\status.exe /a /b");
    EXPECT_STREQ(first.m_strStatusMonitorSupport, "Yes");
    EXPECT_STREQ(first.m_strPlatform, "NTx86");
    const CPluginInfo& second = CZQISetupIniInfo::m_listPlugin.GetNext(pos);
    EXPECT_STREQ(second.m_strSectionName, "PLUGIN.FIRST");
    // A missing Platform key is accepted and stays empty, whereas "Platform=" with nothing after
    // it fails the read.
    EXPECT_STREQ(second.m_strPlatform, "");
    EXPECT_EQ(CZQISetupIniInfo::SETUP_INI_INFO.m_nRebootLevel, 2);
}

TEST_F(ZQISetupIniInfoTest, SamplePackageOptionsRead) {
    const std::string sample = platform::testing::readFile(std::string(QIVS_TESTDATA_DIR) +
                                                           "/sample/installer/ZQISETUP.INI");
    ASSERT_TRUE(read(sample)) << CZQISetupIniInfo::kGetErrorKeyName().GetString();
    const SetupIniRecord& r = CZQISetupIniInfo::SETUP_INI_INFO;
    EXPECT_STREQ(r.m_strTargetDriverName, "QIVS 4536 PCL");
    // 120 seconds in milliseconds, within the accepted 60 to 600 and different from the default,
    // so it must come from the file.
    EXPECT_EQ(r.m_dwUSBConnectWaitTime, 120000u);
    EXPECT_STREQ(r.m_strPortMonitor, "QIVS Port Monitor");
    EXPECT_STREQ(r.m_strPortMonitorDll, "zqiport.dll");
}

}  // namespace

namespace {

TEST_F(ZQISetupIniInfoTest, EmptyValuesReadTheSameWithoutTheDetailLog) {
    // SetUp has switched the log on, so it is switched off here before the first read; the values
    // must not depend on it.
    kSetDetailLogSetting(FALSE, "", 0);
    ASSERT_TRUE(read("[Setup]\r\nVendorID=\r\nShowLicenseDialog=\r\nIconType=\r\n"));
    // An empty value means something different for each key: VendorID stays empty and does not
    // take the built-in vendor, while the licence switch and the icon type below take their
    // defaults.
    EXPECT_STREQ(CZQISetupIniInfo::SETUP_INI_INFO.m_strVendorID, "");
    EXPECT_TRUE(CZQISetupIniInfo::SETUP_INI_INFO.m_bShowLicenseDialog);
    EXPECT_EQ(CZQISetupIniInfo::SETUP_INI_INFO.m_nIconType, 1);
    // An empty RebootLevel stays an error without the log, just as in the table above.
    EXPECT_FALSE(read("[Setup]\r\nRebootLevel=\r\n"));
}

}  // namespace
