// The Setup API binding: the search path it extends, the exports it requires, the wrappers of a
// partly bound object and the system library behind the INF store copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "installer/support/DetailLog.h"
#include "installer/support/Environment.h"
#include "installer/support/SetupApi.h"
#include "installer/support/tests/InstallerTestSupport.h"
#include "platform/testing/SystemModules.h"

namespace {

using namespace installertest;

// Exercises CSetupApi from its constructor to its destructor. The constructor appends a folder to
// PATH, loads SetupApi.DLL and binds its exports in a fixed order, stopping at the first one
// missing; the numbered exit lines in the detail log tell where it stopped. The wrappers are then
// called on fully bound, partly bound and unbound objects to see what they answer. PATH, the log
// setting and CEnvironment::OsKindFlags are shared by the whole process, so the fixture sets them
// before an object is built and puts them back afterwards.
constexpr char kLog[] = "C:\\Temp\\detail.log";
constexpr char kInf[] = "C:\\Media\\QIVS.INF";

// PATH as the process had it, put back after each case.
class SetupApiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // getenv returns null for an unset variable, and the optional then stays empty. This keeps
        // unset apart from set but empty, so that TearDown can restore either state. The text is
        // copied because a later setenv may invalidate the pointer.
        if (const char* path = std::getenv("PATH"))
            savedPath_ = path;
        makeFolder("C:\\Temp");
        kSetDetailLogSetting(TRUE, kLog, 1);
        CEnvironment::OsKindFlags = kOsKindWin7;
        // Two details matter to the tests: the manufacturer's key is %Mfg%, which the Strings
        // section turns into QIVS, and there is no DestinationDirs section, so a search for it
        // must fail.
        writeMachineFile(kInf,
                         "[Version]\r\nSignature=\"$Windows NT$\"\r\nClass=Printer\r\n"
                         "[Manufacturer]\r\n%Mfg%=Models,NTamd64\r\n"
                         "[Models.NTamd64]\r\n\"QIVS 4536 PCL\"=QIVS4536,QIVS4536\r\n"
                         "[Strings]\r\nMfg=\"QIVS\"\r\n");
    }
    void TearDown() override {
        if (savedPath_)
            setenv("PATH", savedPath_->c_str(), 1);
        else
            unsetenv("PATH");
        kSetDetailLogSetting(FALSE, "", 0);
        CEnvironment::OsKindFlags = 0;
    }
    // The log's lines without the CR that text mode adds.
    std::string log() const {
        std::string text = readMachineFile(kLog);
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        return text;
    }

  private:
    std::optional<std::string> savedPath_;
};

TEST_F(SetupApiTest, AFullLibraryBindsAndPathGainsTheFolder) {
    setenv("PATH", "/usr/bin", 1);
    BOOL result = FALSE;
    {
        // The inner scope destroys the object before PATH is compared a second time.
        CSetupApi api(&result, "C:\\Pkg\\INSTDLL\\DrvInst");
        EXPECT_TRUE(result);
        EXPECT_NE(api.m_hSetupApiDll, nullptr);
        EXPECT_NE(api.pfnSetupDiGetDeviceInstanceId, nullptr);
        EXPECT_STREQ(std::getenv("PATH"), "/usr/bin;C:\\Pkg\\INSTDLL\\DrvInst");
    }
    // The change outlives the object.
    EXPECT_STREQ(std::getenv("PATH"), "/usr/bin;C:\\Pkg\\INSTDLL\\DrvInst");
}

TEST_F(SetupApiTest, ANullFolderLeavesATrailingSeparator) {
    setenv("PATH", "/bin", 1);
    BOOL result = FALSE;
    // The separator is added even when there is no folder to follow it, so "/bin" becomes "/bin;".
    CSetupApi api(&result, nullptr);
    EXPECT_TRUE(result);
    EXPECT_STREQ(std::getenv("PATH"), "/bin;");
}

TEST_F(SetupApiTest, PathUnsetOrEmptyLoadsNothing) {
    // Reading PATH returns zero characters in both cases, and the log says so in both, but the
    // exit number still tells an unset variable (3) from an empty one (4).
    struct Case {
        bool set;
        const char* exitLine;
    } cases[] = {{false, "return (3)"}, {true, "return (4)"}};
    for (const Case& c : cases) {
        if (c.set)
            setenv("PATH", "", 1);
        else
            unsetenv("PATH");
        // The log is emptied between rounds so that the exit line found belongs to this round.
        DeleteFileA(kLog);
        // Starting from TRUE shows that the constructor itself writes FALSE on failure.
        BOOL result = TRUE;
        CSetupApi api(&result, "C:\\Pkg");
        EXPECT_FALSE(result) << c.exitLine;
        EXPECT_EQ(api.m_hSetupApiDll, nullptr) << c.exitLine;
        EXPECT_EQ(api.pfnSetupOpenInfFile, nullptr) << c.exitLine;
        EXPECT_NE(log().find(std::string("CSetupApi::CSetupApi() ") + c.exitLine),
                  std::string::npos)
            << log();
        EXPECT_NE(log().find("GetEnvironmentVariable returned zero."), std::string::npos);
    }
}

TEST_F(SetupApiTest, AMissingLibraryFailsWithExitSix) {
    platform::removeSystemModule(L"SetupApi.DLL");
    BOOL result = TRUE;
    CSetupApi api(&result, "C:\\Pkg");
    EXPECT_FALSE(result);
    EXPECT_EQ(api.m_hSetupApiDll, nullptr);
    // 126 is ERROR_MOD_NOT_FOUND, the error LoadLibrary leaves for an absent DLL.
    EXPECT_NE(log().find("return (6) LastError=126 LoadLibrary fail.\n"
                         "  strSetupApiDLLName=[SetupApi.DLL]\n"),
              std::string::npos)
        << log();
}

// Every export is required; the first one missing names itself and stops the binding.
TEST_F(SetupApiTest, EachMissingExportStopsTheBindingAtItsRow) {
    // The exit number identifies the export, from 7 for SetupOpenInfFileA to 36 for
    // SetupDiGetDeviceInstanceIdA, and 127 is ERROR_PROC_NOT_FOUND. Adding or moving an export in
    // the binding order would shift these numbers.
    struct Case {
        const char* name;
        const char* line;
    } cases[] = {
        {"SetupOpenInfFileA",
         "return (7) LastError=127 GetProcAddress fail.\n"
         "  DEF_SETUP_OPEN_INF_FILE=[SetupOpenInfFileA]\n"},
        {"SetupCopyOEMInfA",
         "return (16) LastError=127 GetProcAddress fail.\n"
         "  DEF_SETUP_COPY_OEM_INF=[SetupCopyOEMInfA]\n"},
        {"SetupTermDefaultQueueCallback",
         "return (23) LastError=127 GetProcAddress(SetupTermDefaultQueueCallback) fail.\n"},
        {"SetupDiGetDeviceInstanceIdA",
         "return (36) LastError=127 GetProcAddress fail.\n"
         "  DEF_SETUP_DI_GET_DEVICE_INSTANCE_ID=[SetupDiGetDeviceInstanceIdA]\n"},
    };
    for (const Case& c : cases) {
        // Each round needs a complete library to start from: if SetupOpenInfFileA were still
        // missing in the second round, binding would stop at 7 and not reach 16. The log folder
        // and setting are made again for the new root.
        platform::testing::TempRoot root;
        makeFolder("C:\\Temp");
        kSetDetailLogSetting(TRUE, kLog, 0);
        platform::removeSystemExport(L"SetupApi.DLL", c.name);
        BOOL result = TRUE;
        CSetupApi api(&result, "C:\\Pkg");
        std::string text = readMachineFile(kLog);
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        EXPECT_FALSE(result) << c.name;
        // A missing export does not unload the library; the handle stays set although the result
        // is FALSE.
        EXPECT_NE(api.m_hSetupApiDll, nullptr) << c.name;
        EXPECT_NE(text.find(c.line), std::string::npos) << c.name << "\n" << text;
    }
}

TEST_F(SetupApiTest, APartlyBoundObjectCallsOnlyWhatItBound) {
    // Binding stops at this export, so pointers bound before it, such as pfnSetupGetTargetPath,
    // are set and later ones, such as pfnSetupFindNextLine, remain null.
    platform::removeSystemExport(L"SetupApi.DLL", "SetupCopyOEMInfA");
    BOOL result = TRUE;
    CSetupApi api(&result, "C:\\Pkg");
    ASSERT_FALSE(result);
    EXPECT_NE(api.pfnSetupGetTargetPath, nullptr);
    EXPECT_EQ(api.pfnSetupFindNextLine, nullptr);

    HINF inf = api.kSetupOpenInfFile(kInf, nullptr, INF_STYLE_WIN4, nullptr);
    ASSERT_NE(inf, INVALID_HANDLE_VALUE);
    INFCONTEXT context{};
    ASSERT_TRUE(api.kSetupFindFirstLine(inf, "Manufacturer", nullptr, &context));
    INFCONTEXT next = context;
    DeleteFileA(kLog);
    // The wrapper checks its pointer first and returns FALSE with a log line, where a call through
    // the null pointer would crash.
    EXPECT_FALSE(api.kSetupFindNextLine(&context, &next));
    EXPECT_NE(log().find("CSetupApi::kSetupFindNextLine() return FALSE (1) LastError="),
              std::string::npos);
    EXPECT_NE(log().find("pfnSetupFindNextLine is NULL.\n"), std::string::npos);
    // An unbound wrapper answers null here, whereas the system function reports failure as
    // INVALID_HANDLE_VALUE. Callers have to allow for both.
    EXPECT_EQ(api.kSetupDiGetClassDevs(nullptr, nullptr, nullptr, DIGCF_PRESENT), nullptr);

    // Without its own pointer the copy takes the system folder's library, once that has the
    // export again.
    BOOL apiError = TRUE;
    // The export is still missing from the system library too, so the fallback ends with error
    // 127. The flag is cleared even so, which means the return value is what tells failure from
    // success.
    EXPECT_FALSE(api.kSetupCopyOEMInf(kInf, nullptr, SPOST_PATH, 0, nullptr, 0, nullptr, nullptr,
                                      &apiError));
    EXPECT_FALSE(apiError);
    EXPECT_NE(log().find("CSetupApi::kSetupCopyOEMInf LoadLibrary Error GetLastError [127]\n"),
              std::string::npos)
        << log();
    // The hooks bring the removed export back. The object is not rebuilt, so its own pointer stays
    // null and the successful copy below must have gone through the fallback.
    platform::runResetHooks();
    char name[MAX_PATH] = {};
    EXPECT_TRUE(api.kSetupCopyOEMInf(kInf, nullptr, SPOST_PATH, 0, name, MAX_PATH, nullptr, nullptr,
                                     &apiError));
    EXPECT_FALSE(apiError);
    EXPECT_STREQ(name, "C:\\Windows\\INF\\oem0.inf");
    EXPECT_EQ(api.pfnSetupCopyOEMInf, nullptr);
    BOOL closed = FALSE;
    api.kSetupCloseInfFile(inf, &closed);
    EXPECT_TRUE(closed);
}

TEST_F(SetupApiTest, AnUnboundObjectAnswersTheFailureValues) {
    // Without PATH the constructor gives up before it loads the library, so no export gets bound.
    unsetenv("PATH");
    BOOL result = TRUE;
    CSetupApi api(&result, "C:\\Pkg");
    ASSERT_FALSE(result);
    EXPECT_EQ(api.kSetupOpenInfFile(kInf, nullptr, INF_STYLE_WIN4, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(api.kSetupDiGetClassDevs(nullptr, nullptr, nullptr, 0), nullptr);
    BOOL closed = TRUE;
    // The flag starts as TRUE and must come back FALSE, since nothing was closed.
    api.kSetupCloseInfFile(nullptr, &closed);
    EXPECT_FALSE(closed);
    // The marker value 1234 survives the call, so after an unbound search the last error says
    // nothing about why it failed.
    SetLastError(1234);
    INFCONTEXT context{};
    EXPECT_FALSE(api.kSetupFindFirstLine(nullptr, "Version", nullptr, &context));
    EXPECT_EQ(GetLastError(), 1234u);
    PSTR actual = nullptr;
    DWORD size = 0, target = 0;
    UINT type = 0;
    EXPECT_EQ(api.kSetupGetFileCompressionInfo(kInf, &actual, &size, &target, &type), 0u);
}

TEST_F(SetupApiTest, WrappersPassTheLastErrorRulesOn) {
    BOOL result = FALSE;
    CSetupApi api(&result, "C:\\Pkg");
    ASSERT_TRUE(result);
    HINF inf = api.kSetupOpenInfFile(kInf, nullptr, INF_STYLE_WIN4, nullptr);
    ASSERT_NE(inf, INVALID_HANDLE_VALUE);
    INFCONTEXT context{};
    // The log line in between would clear it; the find's own error survives.
    EXPECT_FALSE(api.kSetupFindFirstLine(inf, "DestinationDirs", nullptr, &context));
    // The wrapper writes a log line after the search, so it has to put the search's error back
    // before it returns.
    EXPECT_EQ(GetLastError(), ERROR_LINE_NOT_FOUND);
    ASSERT_TRUE(api.kSetupFindFirstLine(inf, "Manufacturer", nullptr, &context));
    char text[64] = {};
    // Field 0 is the key of the line; %Mfg% arrives already replaced by its string, QIVS.
    EXPECT_TRUE(api.kSetupGetStringField(&context, 0, text, sizeof text, nullptr));
    EXPECT_STREQ(text, "QIVS");
    EXPECT_NE(log().find("CSetupApi::kSetupFindFirstLine() return [0] (2) LastError="),
              std::string::npos);
    BOOL closed = FALSE;
    api.kSetupCloseInfFile(inf, &closed);
    EXPECT_TRUE(closed);
}

TEST_F(SetupApiTest, Windows95PlacesOnlyCopiesItMadeAndRemovesThem) {
    // The system kind must be set before construction, because the constructor decides there
    // whether to copy the DLLs into the system folder.
    CEnvironment::OsKindFlags = kOsKindWin95;
    writeMachineFile("C:\\Pkg\\SetupApi.DLL", "package copy");
    writeMachineFile("C:\\Pkg\\CFGMGR32.DLL", "package cfgmgr");
    // This file is already in place, so copying over it fails with 80, ERROR_FILE_EXISTS. The
    // constructor carries on, and the empty m_strCopySetupApi records that this file is not its
    // own.
    writeMachineFile("C:\\Windows\\System32\\SetupApi.DLL", "system's own");
    {
        BOOL result = FALSE;
        CSetupApi api(&result, "C:\\Pkg");
        EXPECT_TRUE(result);
        EXPECT_TRUE(api.m_strCopySetupApi.IsEmpty());
        // The stored path marks a copy the object made, and the destructor removes that one. Were
        // the path also kept for a failed copy, the system's own file would be deleted.
        EXPECT_STREQ(api.m_strCopyCfgMgr32, "C:\\Windows\\System32\\CFGMGR32.DLL");
        EXPECT_EQ(readMachineFile("C:\\Windows\\System32\\CFGMGR32.DLL"), "package cfgmgr");
        EXPECT_NE(log().find("CSetupApi::CSetupApi() return (1) LastError=80 CopyFile fail.\n"),
                  std::string::npos)
            << log();
    }
    EXPECT_EQ(readMachineFile("C:\\Windows\\System32\\SetupApi.DLL"), "system's own");
    EXPECT_FALSE(machineFileExists("C:\\Windows\\System32\\CFGMGR32.DLL"));
}

}  // namespace
