// Driver file checks: pending spooler upgrades, driver modules in use by other processes, the
// drivers-name file and the hexadecimal test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

#include "installer/catalogue/CandidateDriver.h"
#include "installer/support/CommonFunction.h"
#include "installer/support/DetailLog.h"
#include "installer/support/tests/InstallerTestSupport.h"
#include "installer/support/tests/SpoolerTestSupport.h"
#include "platform/testing/Faults.h"
#include "platform/testing/Machine.h"
#include "platform/testing/SystemModules.h"

namespace {

using namespace installertest;

// Sets up pending registry keys, process records and faults, then checks what CCommonFunction
// concludes about one candidate driver. The fixture fills that candidate, links it to a list of
// three driver files, turns the log on and looks up the driver folder; each test then varies the
// surroundings. Many different endings return the same FALSE, so the tests read the numbered exit
// lines in the log to learn which one was taken. The last tests cover the file of driver names and
// the digit test, which do not use the candidate.
constexpr char kPending[] = "SYSTEM\\CurrentControlSet\\Control\\Print\\PendingUpgrades\\Version-";

void addPendingUpgrade(DWORD version, const std::string& name) {
    // The driver's name is itself the key: version 3 and Old Name give a key Old Name below
    // Version-3. No value is needed in it.
    const std::string path = kPending + std::to_string(version) + "\\" + name;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// Only the fields set here carry data; the rest stay zero. The record borrows both strings, so
// they have to outlive it, and the casts are there because the structure declares plain LPSTR
// members.
DRIVER_INFO_3A presentDriver(const char* name, const char* driverPath) {
    DRIVER_INFO_3A driver = {};
    driver.cVersion = 3;
    driver.pName = const_cast<LPSTR>(name);
    driver.pDriverPath = const_cast<LPSTR>(driverPath);
    return driver;
}

// Returns the whole log. It grows from call to call, so a search can also hit a line written by an
// earlier call of the same test.
std::string logText() {
    return readMachineFile("C:\\checks.log");
}

class DriverFileChecksTest : public ::testing::Test {
  protected:
    void SetUp() override {
        useSystem(kOsKindWin7, TRUE);
        kSetDetailLogSetting(TRUE, "C:\\checks.log", 0);
        candidate.strDriverName = "QIVS 4536 PCL";
        candidate.strDriverFile = "qivsgr.dll";
        candidate.dwDriverVersion = 3;
        for (const char* name : {"qivsgr.dll", "qivsui.dll", "qivs.ini"}) {
            CDriverFile file;
            file.strFileName = name;
            files.AddTail(file);
        }
        // The candidate holds just a pointer, so the list is a fixture member that lives as long
        // as the candidate does.
        candidate.pDriverFileList = &files;
        char folder[MAX_PATH] = {};
        DWORD needed = 0;
        // At level 1 the buffer receives the folder as plain text, hence the cast from a char
        // array.
        ASSERT_TRUE(GetPrinterDriverDirectoryA(
            nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder, &needed));
        driverFolder = folder;
    }
    void TearDown() override {
        // A null path leaves the stored path as it is; this call switches the log off.
        kSetDetailLogSetting(FALSE, nullptr, 0);
        useSystem(0, FALSE);
    }
    // Records are separated by semicolons. Each has the form id:program:user, followed by its
    // loaded modules after bars, so 7000:hh.exe:gina|C:\a.hlp is one process with one module. The
    // text is widened character by character, which is enough for ASCII.
    void runningProcesses(const std::string& records) {
        platform::setMachineSetting(L"Processes", std::wstring(records.begin(), records.end()));
    }

    CCandidateDriver candidate;
    CDriverFileList files;
    CList<DRIVER_INFO_3A> present;
    std::string driverFolder;
};

TEST_F(DriverFileChecksTest, PendingUpgradeOfThePresentDriverByNameOrDriverFile) {
    // A pending name has to belong to a present driver. Exit 1 means that the name equals the
    // candidate's, ignoring case. Exit 2 means that the name differs but the file at the end of
    // the present driver's path equals the candidate's driver file. That second comparison
    // respects case, so QIVSGR.DLL does not match qivsgr.dll and ends at exit 3.
    struct Case {
        const char* what;
        DWORD candidateVersion;
        DWORD pendingVersion;
        const char* pending;
        const char* presentName;
        const char* presentPath;
        BOOL expected;
        const char* exitLine;
    };
    const Case cases[] = {
        {"same name, other case", 3, 3, "qivs 4536 pcl", "QIVS 4536 PCL", "C:\\drv\\other.dll",
         TRUE, "return TRUE (1)"},
        {"other name, same driver file", 3, 3, "Old Name", "Old Name", "C:\\drv\\qivsgr.dll", TRUE,
         "return TRUE (2)"},
        {"driver file differs in case only", 3, 3, "Old Name", "Old Name", "C:\\drv\\QIVSGR.DLL",
         FALSE, "return FALSE (3)"},
        {"version 2 key", 2, 2, "QIVS 4536 PCL", "QIVS 4536 PCL", "x.dll", TRUE, "return TRUE (1)"},
        {"pending under the other version", 2, 3, "QIVS 4536 PCL", "QIVS 4536 PCL", "x.dll", FALSE,
         "return FALSE (3)"},
        {"no pending name of a present driver", 3, 3, "Not Installed", "QIVS 4536 PCL",
         "qivsgr.dll", FALSE, "return FALSE (3)"},
        {"a version other than 2 and 3 reads no key", 0, 0, "QIVS 4536 PCL", "QIVS 4536 PCL",
         "qivsgr.dll", FALSE, "return FALSE (3)"},
    };
    for (const Case& c : cases) {
        // Each row gets a root of its own, because a pending key or an exit line left from an
        // earlier row could satisfy the checks of the next one.
        platform::testing::TempRoot root;
        kSetDetailLogSetting(TRUE, "C:\\checks.log", 0);
        addPendingUpgrade(c.pendingVersion, c.pending);
        candidate.dwDriverVersion = c.candidateVersion;
        // The list belongs to the fixture, not to the row, so the driver of the previous row has
        // to be removed.
        present.RemoveAll();
        present.AddTail(presentDriver(c.presentName, c.presentPath));
        EXPECT_EQ(CCommonFunction::kIsExistPendingUpgradesDriver(candidate, present), c.expected)
            << c.what;
        // The result alone cannot tell a match by name from a match by driver file; the exit
        // number can.
        EXPECT_NE(logText().find("CCommonFunction::kIsExistPendingUpgradesDriver() " +
                                 std::string(c.exitLine)),
                  std::string::npos)
            << c.what << "\n"
            << logText();
    }
}

TEST_F(DriverFileChecksTest, ModuleInUseCountsOnlyOutsideTheSpoolerAndFromTheDriverFolder) {
    // The file list has this name in lower case, so a hit also shows that module names are
    // compared without regard to case.
    const std::string module = driverFolder + "\\3\\QIVSUI.DLL";
    struct Case {
        const char* what;
        std::string processes;
        BOOL expected;
    };
    // A module counts when its path lies in the driver folder, its file belongs to the candidate
    // and its process is not the spooler. In the fourth row the spooler's record is passed over
    // and the search goes on to process 7001, which gives TRUE.
    const Case cases[] = {
        {"loaded by an application from the driver folder",
         "7000:notepad.exe:gina|C:\\WINDOWS\\system32\\kernel32.dll|" + module, TRUE},
        {"loaded only by the spooler", "1480:spoolsv.exe:SYSTEM|" + module, FALSE},
        {"same file name from another folder", "7000:notepad.exe:gina|C:\\Apps\\qivsui.dll", FALSE},
        {"the spooler and an application",
         "1480:spoolsv.exe:SYSTEM|" + module + ";7001:write.exe:gina|" + module, TRUE},
        {"another file of the driver folder",
         "7000:notepad.exe:gina|" + driverFolder + "\\3\\OTHER.DLL", FALSE},
    };
    for (const Case& c : cases) {
        runningProcesses(c.processes);
        EXPECT_EQ(CCommonFunction::kIsFileUsingExceptSpooler(candidate), c.expected)
            << c.what << ": " << c.processes;
    }
    // Exit 6 is the ordinary ending after a complete search without a hit; the smaller numbers
    // stand for checks that could not be carried out.
    EXPECT_NE(logText().find("kIsFileUsingExceptSpooler() return FALSE (6) LastError="),
              std::string::npos);
}

TEST_F(DriverFileChecksTest, ModuleNamedByTheDriverRecordEntriesCounts) {
    // This help file is not among the three listed files, so the hit can come only from the
    // candidate's own help file entry, which here holds a full path.
    const std::string helpPath = driverFolder + "\\3\\qivs.hlp";
    candidate.strHelpFile = helpPath.c_str();
    runningProcesses("7000:hh.exe:gina|" + helpPath);
    EXPECT_TRUE(CCommonFunction::kIsFileUsingExceptSpooler(candidate));
}

TEST_F(DriverFileChecksTest, InUseCheckFailuresAreNumberedExits) {
    useSystem(kOsKindWinNT4, FALSE);
    EXPECT_FALSE(CCommonFunction::kIsFileUsingExceptSpooler(candidate));
    EXPECT_NE(logText().find("return FALSE (1) LastError=0 detect not 2k OS."), std::string::npos);
    // The system has to be put back, or every later call would stop at exit 1 and hide the exits
    // tested below.
    useSystem(kOsKindWin7, TRUE);

    // Many processes: the identifier buffer grows until they fit.
    std::string many;
    // 255 records and the last one make 256, whose identifiers take 256 * 4 = 1024 bytes.
    // EnumProcesses does not say that a buffer was too small, and the only match is in the final
    // record, so a list cut short would give FALSE.
    for (int id = 8000; id < 8255; ++id)
        many += std::to_string(id) + ":app.exe:gina;";
    runningProcesses(many + "9000:last.exe:gina|" + driverFolder + "\\3\\qivsgr.dll");
    EXPECT_TRUE(CCommonFunction::kIsFileUsingExceptSpooler(candidate));

    // From here the exits are provoked from the latest to the earliest, 5 down to 2. An earlier
    // exit ends the call before the later ones are reached, and the removals below are not undone
    // within the test.
    platform::faults::arm("EnumProcesses");
    EXPECT_FALSE(CCommonFunction::kIsFileUsingExceptSpooler(candidate));
    EXPECT_NE(logText().find("return FALSE (5) LastError=31 EnumProcesses fail."),
              std::string::npos);
    platform::faults::arm("HeapAlloc");
    EXPECT_FALSE(CCommonFunction::kIsFileUsingExceptSpooler(candidate));
    EXPECT_NE(logText().find("return FALSE (4) LastError=8 HeapAlloc returned NULL."),
              std::string::npos);

    // psapi.dll still loads but the lookup of this function fails, which the log shows as a zero
    // pointer and error 127, procedure not found.
    platform::removeSystemExport(L"psapi.dll", "GetModuleFileNameExA");
    EXPECT_FALSE(CCommonFunction::kIsFileUsingExceptSpooler(candidate));
    EXPECT_NE(logText().find("return FALSE (3) LastError=127 GetProcAddress fail."),
              std::string::npos);
    EXPECT_NE(logText().find("  lpfGetModuleFileNameEx=[0]"), std::string::npos);
    // With the whole module gone, the call already ends at loading, with error 126, module not
    // found.
    platform::removeSystemModule(L"psapi.dll");
    EXPECT_FALSE(CCommonFunction::kIsFileUsingExceptSpooler(candidate));
    EXPECT_NE(logText().find("return FALSE (2) LastError=126 LoadLibrary fail."),
              std::string::npos);
}

TEST_F(DriverFileChecksTest, DriversNameFileTakesTheFirstFreeKey) {
    const char* file = "C:\\drvname.ini";
    // Starts as TRUE so that the check below proves the call clears it when a two-digit key is
    // free.
    BOOL over = TRUE;
    ASSERT_TRUE(CCommonFunction::kMakePrinterDriverNameFile(file, "First", &over));
    EXPECT_FALSE(over);
    ASSERT_TRUE(CCommonFunction::kMakePrinterDriverNameFile(file, "Second", &over));
    // A null value deletes the key. That leaves a gap at 01 while 02 is still taken, so the next
    // name has to fill 01 and leave Second where it is.
    WritePrivateProfileStringA("Drivers", "DriverName01", nullptr, file);
    ASSERT_TRUE(CCommonFunction::kMakePrinterDriverNameFile(file, "Gap", &over));
    char value[64];
    GetPrivateProfileStringA("Drivers", "DriverName01", "", value, sizeof value, file);
    EXPECT_STREQ(value, "Gap");
    GetPrivateProfileStringA("Drivers", "DriverName02", "", value, sizeof value, file);
    EXPECT_STREQ(value, "Second");

    std::string full = "[Drivers]\r\n";
    // Numbers below 10 get a leading zero, as in DriverName07. With 01 to 99 all taken, the next
    // name goes to DriverName100, and the flag tells the caller that the two-digit range has been
    // passed.
    for (int n = 1; n <= 99; ++n)
        full += "DriverName" + std::string(n < 10 ? "0" : "") + std::to_string(n) + "=More\r\n";
    writeMachineFile(file, full);
    ASSERT_TRUE(CCommonFunction::kMakePrinterDriverNameFile(file, "Hundredth", &over));
    EXPECT_TRUE(over);
    GetPrivateProfileStringA("Drivers", "DriverName100", "", value, sizeof value, file);
    EXPECT_STREQ(value, "Hundredth");
}

TEST_F(DriverFileChecksTest, DriversNameFileRefusals) {
    BOOL over = FALSE;
    // Each call has one null argument, so each ends at a different numbered exit. The log is read
    // once afterwards, as the lines of all three calls stay in it.
    EXPECT_FALSE(CCommonFunction::kMakePrinterDriverNameFile(nullptr, "x", &over));
    EXPECT_FALSE(CCommonFunction::kMakePrinterDriverNameFile("C:\\n.ini", nullptr, &over));
    EXPECT_FALSE(CCommonFunction::kMakePrinterDriverNameFile("C:\\n.ini", "x", nullptr));
    const std::string log = logText();
    EXPECT_NE(log.find("kMakePrinterDriverNameFile() return FALSE (1) pszDriversNameIniFile Is "
                       "NULL."),
              std::string::npos);
    EXPECT_NE(log.find("return FALSE (2) pszDriverName Is NULL."), std::string::npos);
    EXPECT_NE(log.find("return FALSE (3) lpbOverDriversNameKey Is NULL."), std::string::npos);
    // The arguments are valid this time, so the failure comes from the write itself. The log has
    // to be read again, because the copy above was taken before this call.
    platform::faults::arm("WritePrivateProfileString");
    EXPECT_FALSE(CCommonFunction::kMakePrinterDriverNameFile("C:\\n.ini", "x", &over));
    EXPECT_NE(logText().find("return FALSE (4) LastError=29 WritePrivateProfileString fail."),
              std::string::npos)
        << logText();
}

// Needs no machine or fixture, as the result depends on the text alone. Digits and letters up to F
// pass in either case; a space, a sign or a later letter anywhere in the text fails, so 04 11 is
// refused although 0411 passes.
TEST(KIsHexStringTest, HexadecimalDigitsOnly) {
    const struct {
        const char* text;
        BOOL expected;
    } cases[] = {{"0411", TRUE},   {"04e9", TRUE},  {"ABCDEF", TRUE}, {"", TRUE},
                 {"04 11", FALSE}, {"041G", FALSE}, {"x", FALSE},     {"-1", FALSE}};
    for (const auto& c : cases)
        EXPECT_EQ(CCommonFunction::kIsHexString(c.text), c.expected) << "[" << c.text << "]";
}

}  // namespace
