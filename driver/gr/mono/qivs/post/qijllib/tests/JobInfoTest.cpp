// The job information of the first job text, looked up on a stand-in machine where QIVSed is
// installed beside its settings file and the maker's track-ID library: the track ID and its
// switch, the computer's name, the login name and the address.
#include <gtest/gtest.h>

#include <TrackIdLibrary.h>

#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <windows.h>

#include "driver/gr/mono/qivs/post/qijllib/qijl_writer.h"
#include "driver/gr/mono/qivs/post/qijllib/qijlconf.h"
#include "driver/gr/mono/qivs/post/qijllib/tests/ReaderFixture.h"
#include "platform/testing/MakerLibraries.h"
#include "platform/testing/SystemModules.h"

namespace {

// The trailing backslash is needed: file names are appended to the folder directly.
constexpr const wchar_t* kDriverFolder = L"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
// The same name is spelled out inside kDriverDataKey. The two must change together, or the lookup
// reads another printer's key and the length arithmetic of the key test goes wrong.
constexpr const char* kPrinterName = "QIVS 4536";
constexpr const char* kDriverDataKey =
    "SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\QIVS 4536\\PrinterDriverData";
// What the track-ID library hands out unless a test says otherwise: 20 characters, no NUL.
constexpr const wchar_t* kLibraryTrackId = L"TI202612270955310001";

// Makes setTrackIdUse create the key without writing the value.
constexpr int kNoValue = -1;

// Opens the key if it exists already, so a value written earlier survives a call with kNoValue; a
// test that needs it gone deletes the key first. A failed ASSERT leaves this helper but not the
// test that called it.
void setTrackIdUse(int use) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kDriverDataKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD value = static_cast<DWORD>(use);
    if (use != kNoValue) {
        EXPECT_EQ(RegSetValueExA(key, "TrackIDUse", 0, REG_DWORD,
                                 reinterpret_cast<const BYTE*>(&value), sizeof value),
                  ERROR_SUCCESS);
    }
    RegCloseKey(key);
}

// Narrows character by character without a code page, which is right for ASCII text such as the
// track IDs used here.
std::string narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

// Puts the driver module, its settings file and the track-ID library into one folder and starts
// the reader with that module. The lookup runs at the first job text of a reader, so a test
// changes the machine first, then calls restartReader, then reads a job.
class JobInfoTest : public ReaderFixture {
  protected:
    void SetUp() override {
        ReaderFixture::SetUp();
        // The files must be in place before the module is loaded and the reader is started with
        // it.
        installModule();
        platform::testing::installTrackIdLibrary(kDriverFolder);
        platform::testing::setTrackId(kLibraryTrackId);
        writeSettings("[gr_scope]\r\nTrackID_DllName=qtrkid64.dll\r\n");
        module = LoadLibraryW((std::wstring(kDriverFolder) + L"QIVSed.dll").c_str());
        ASSERT_NE(module, nullptr) << GetLastError();
        restartReader();
    }
    void TearDown() override {
        // The reader was started with the module, so the base fixture is torn down while the
        // module is still loaded. The module is null if loading it failed in SetUp.
        ReaderFixture::TearDown();
        parser = nullptr;
        if (module)
            FreeLibrary(module);
    }

    static void installModule() {
        const std::string target = platform::hostPath(std::wstring(kDriverFolder) + L"QIVSed.dll");
        // copy_file creates no folders, and without overwrite_existing it fails when an earlier
        // test has left its copy behind.
        std::filesystem::create_directories(std::filesystem::path(target).parent_path());
        std::filesystem::copy_file(QIVS_QIVSED_MODULE, target,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    static void writeSettings(const std::string& text) {
        platform::testing::writeFile(
            platform::hostPath(std::wstring(kDriverFolder) + L"qivscl.ini"), text);
    }
    // A reader of its own for the next first job text.
    void restartReader(HMODULE readerModule) {
        PJL_ParseEnd(parser);
        parser = PJL_ParseStart(readerModule);
        // PJL_ParseStart reports failure as -1 cast to a pointer, not as null.
        ASSERT_NE(parser, reinterpret_cast<PJLPARSER*>(-1));
        // Without this, a field that the next lookup leaves alone would still show the previous
        // case's value.
        global = GLOBALQIJL{};
    }
    void restartReader() { restartReader(module); }
    // A job text of the printer, with the lines given.
    int readPrinterJob(const std::string& lines = "") {
        // The printer name leads to the registry key that holds TrackIDUse, so it goes in front of
        // the lines of the test.
        return readJob(std::string("@PJL SET HOSTPRINTERNAME = \"") + kPrinterName + "\"\n" +
                       lines);
    }
    // Writes the header from the records the last read filled, which shows whether a looked-up
    // value travels on to the output.
    std::string jobHeader() {
        VSTOR* header = text("");
        EXPECT_EQ(PJL_WriteJobQIJL(header, &global, nullptr, &data, &page), 0);
        return contents(header);
    }
    static size_t libraryCalls() { return platform::testing::trackIdCalls().size(); }

    HMODULE module = nullptr;
};

// --- the track ID and its switch ------------------------------------------------------------

TEST_F(JobInfoTest, TheSwitchAndTheJobTextDecideTheTrackId) {
    // A switch of 0 beats everything and clears even an ID from the job text. Otherwise the job's
    // own ID wins, INVALID included, and the library is asked once when the job gives none. The
    // call count proves that the library is left alone when its answer is not needed.
    struct Case {
        const char* what;
        int trackIdUse;
        const char* jobTrackId;  // null: the job text gives none
        std::string expected;
        size_t calls;
    };
    const std::string library = narrow(kLibraryTrackId);
    const Case cases[] = {
        {"no TrackIDUse value", kNoValue, nullptr, library, 1},
        {"TrackIDUse 1", 1, nullptr, library, 1},
        {"TrackIDUse 2", 2, nullptr, library, 1},
        {"TrackIDUse 0", 0, nullptr, "", 0},
        {"TrackIDUse 0 clears the job text's ID", 0, "JOB-77", "", 0},
        {"the job text's ID is kept", 1, "JOB-77", "JOB-77", 0},
        {"INVALID is kept", kNoValue, "INVALID", "INVALID", 0},
    };
    for (const Case& c : cases) {
        // Removes the value written by the previous case, which setTrackIdUse would leave in place
        // for kNoValue.
        RegDeleteTreeW(HKEY_LOCAL_MACHINE,
                       L"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\QIVS 4536");
        setTrackIdUse(c.trackIdUse);
        // The calls are recorded in a machine setting that outlasts the reader, so the count has
        // to start from zero for every case.
        platform::clearMachineSetting(L"qtrkid64.Calls");
        restartReader();
        const std::string given =
            c.jobTrackId ? std::string("@PJL SET TRACKID = \"") + c.jobTrackId + "\"\n" : "";
        ASSERT_EQ(readPrinterJob(given), 0) << c.what;
        EXPECT_EQ(std::string(global.TRACKID), c.expected) << c.what;
        EXPECT_EQ(libraryCalls(), c.calls) << c.what;
    }
}

TEST_F(JobInfoTest, ATrackIdOfTwentyCharactersLandsWholeAndReachesTheHeader) {
    platform::clearMachineSetting(L"qtrkid64.TrackID");  // the library's own IDs
    ASSERT_EQ(readPrinterJob(), 0);
    // The library hands out its 20 characters without a NUL, so this length also proves that the
    // reader terminated the field itself.
    ASSERT_EQ(std::strlen(global.TRACKID), TI_TRACKID_SIZE) << global.TRACKID;
    EXPECT_EQ(std::string(global.TRACKID, 2), "TI");
    const std::string header = jobHeader();
    EXPECT_NE(header.find(std::string("@PJL SET TRACKID = \"") + global.TRACKID + "\"\r\n"),
              std::string::npos)
        << header;
    // The library is loaded for the call only.
    EXPECT_EQ(GetModuleHandleW(L"qtrkid64.dll"), nullptr);
}

TEST_F(JobInfoTest, WhatTheLibraryAnswersIsTakenAsFarAsItIsSound) {
    // Any result other than 0, above or below it, leaves the track ID empty. A reported length of
    // 4 cuts the ID to TI20, while 24 is more than the buffer holds and yields just the 20
    // characters that are there.
    struct Case {
        const char* what;
        int result;
        unsigned length;  // 0: the characters written
        std::wstring id;
        std::string expected;
    };
    const Case cases[] = {
        {"a short ID", 0, 0, L"T-1", "T-1"},
        {"a failure code", 3, 0, L"T-1", ""},
        {"a failure code below zero", -1, 0, L"T-1", ""},
        {"a length beyond the buffer", 0, 24, kLibraryTrackId, narrow(kLibraryTrackId)},
        {"a length shorter than the ID", 0, 4, kLibraryTrackId, "TI20"},
    };
    for (const Case& c : cases) {
        platform::testing::setTrackIdResult(c.result);
        // The length of an earlier case would otherwise still apply to a case that sets none.
        platform::clearMachineSetting(L"qtrkid64.Length");
        if (c.length)
            platform::testing::setTrackIdLength(c.length);
        platform::testing::setTrackId(c.id);
        restartReader();
        ASSERT_EQ(readPrinterJob(), 0) << c.what;
        EXPECT_EQ(std::string(global.TRACKID), c.expected) << c.what;
    }
}

TEST_F(JobInfoTest, ALibraryWithoutTheFunctionMakesNoTrackId) {
    // This library loads but has no track-ID function, so the failure comes after loading. The job
    // is still read, and the module must be released on this path too.
    platform::testing::installUserCodeProvider(std::wstring(kDriverFolder) + L"ucprovider.dll");
    writeSettings("[gr_scope]\r\nTrackID_DllName=ucprovider.dll\r\n");
    ASSERT_EQ(readPrinterJob(), 0);
    EXPECT_STREQ(global.TRACKID, "");
    EXPECT_EQ(GetModuleHandleW(L"ucprovider.dll"), nullptr);
}

TEST_F(JobInfoTest, WithoutTheLibraryTheLoadFailureIsReportedAndTheJobReads) {
    struct Case {
        const char* what;
        std::string settings;  // null module: the reader has none
        bool withModule;
        const char* report;
    };
    const Case cases[] = {
        {"no settings key", "[gr_scope]\r\n", true, "FALSE EXCEPTION"},
        {"no settings file", "", true, "FALSE EXCEPTION"},
        {"a library that is not there", "[gr_scope]\r\nTrackID_DllName=absent.dll\r\n", true,
         "FALSE EXCEPTION"},
        {"a reader without its module", "[gr_scope]\r\nTrackID_DllName=qtrkid64.dll\r\n", false,
         "NULL EXCEPTION"},
    };
    // The report is looked for in the log, so these kinds of messages have to be switched on.
    POSTLOG_SetFlags(POSTLOG_FLAG_EXCEPTION | POSTLOG_FLAG_ERROR);
    for (const Case& c : cases) {
        // SetUp or the previous case has left a settings file, which would hide the case that has
        // none.
        std::filesystem::remove(platform::hostPath(std::wstring(kDriverFolder) + L"qivscl.ini"));
        if (!c.settings.empty())
            writeSettings(c.settings);
        // With a fresh log, a report found below belongs to this case.
        std::filesystem::remove(platform::hostPath(L"C:\\qijl.log"));
        restartReader(c.withModule ? module : nullptr);
        ASSERT_EQ(readPrinterJob(), 0) << c.what;
        EXPECT_STREQ(global.TRACKID, "") << c.what;
        // The lookup goes on after the failed load: the computer name is still filled in.
        EXPECT_STREQ(global.host_computer_name, "QIVS-PC") << c.what;
        // The expected text ends right after the function name, so whatever the log adds behind it
        // is not compared.
        const std::string expected =
            std::string("Exception was raised. Reason = ") + c.report + " (LoadTrackID()";
        EXPECT_NE(log().find(expected), std::string::npos) << c.what << "\n" << log();
    }
    EXPECT_EQ(libraryCalls(), 0u);
}

TEST_F(JobInfoTest, APrinterNameTooLongForTheKeyIsRefused) {
    POSTLOG_SetFlags(POSTLOG_FLAG_EXCEPTION);
    // The key is formatted into 1024 bytes, NUL included.
    const size_t fixed = std::strlen(kDriverDataKey) - std::strlen(kPrinterName);
    for (size_t length : {1022 - fixed, 1023 - fixed, 1024 - fixed, 1025 - fixed, size_t{4000}}) {
        std::filesystem::remove(platform::hostPath(L"C:\\qijl.log"));
        const std::string name(length, 'P');
        // A refused name and a printer without a key both give the default of 1, so just the log
        // tells them apart.
        EXPECT_EQ(pjl_chk_trackiduse(parser, name.c_str()), 1u) << length;
        const bool refused =
            log().find("TRUE EXCEPTION (pjl_chk_trackiduse()") != std::string::npos;
        EXPECT_EQ(refused, fixed + length > 1023) << length;
    }
}

TEST_F(JobInfoTest, TrackIdUseNeedsAThirtyTwoBitValue) {
    setTrackIdUse(kNoValue);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDriverDataKey, 0, KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    // Both byte values are zero on purpose: if a value of the wrong size were accepted, the result
    // would be 0 instead of the default 1.
    const BYTE shortValue[2] = {0, 0};
    ASSERT_EQ(RegSetValueExA(key, "TrackIDUse", 0, REG_BINARY, shortValue, sizeof shortValue),
              ERROR_SUCCESS);
    EXPECT_EQ(pjl_chk_trackiduse(parser, kPrinterName), 1u);
    const BYTE longValue[8] = {};
    ASSERT_EQ(RegSetValueExA(key, "TrackIDUse", 0, REG_BINARY, longValue, sizeof longValue),
              ERROR_SUCCESS);
    EXPECT_EQ(pjl_chk_trackiduse(parser, kPrinterName), 1u);
    RegCloseKey(key);
    // Writes the value again as a four-byte REG_DWORD, replacing the binary one. From here on the
    // stored number comes back as it is, 7 included.
    setTrackIdUse(0);
    EXPECT_EQ(pjl_chk_trackiduse(parser, kPrinterName), 0u);
    setTrackIdUse(7);
    EXPECT_EQ(pjl_chk_trackiduse(parser, kPrinterName), 7u);
}

// --- the host -------------------------------------------------------------------------------

TEST_F(JobInfoTest, TheHostFieldsComeFromTheMachine) {
    // The first read shows what the machine answers before a test changes it; the second proves
    // that the fields follow the machine.
    ASSERT_EQ(readPrinterJob(), 0);
    EXPECT_STREQ(global.host_computer_name, "QIVS-PC");
    EXPECT_STREQ(global.host_login_name, "TestUser");
    EXPECT_STREQ(global.ipAddress, "127.0.0.1");

    platform::setMachineSetting(L"ComputerName", L"FRONT-DESK");
    platform::setMachineSetting(L"ProcessUser", L"m.jones");
    platform::setMachineSetting(L"HostName", L"front-desk.example.test");
    platform::setMachineSetting(L"HostAddress", L"192.168.200.17");
    // The first reader has done its lookup already, so a new one is needed to see the changed
    // settings.
    restartReader();
    ASSERT_EQ(readPrinterJob(), 0);
    EXPECT_STREQ(global.host_computer_name, "FRONT-DESK");
    EXPECT_STREQ(global.host_login_name, "m.jones");
    EXPECT_STREQ(global.ipAddress, "192.168.200.17");
    const std::string header = jobHeader();
    // HOSTNAME in the header carries the computer name, not the longer network name set above.
    EXPECT_NE(header.find("@PJL SET HOSTNAME = \"FRONT-DESK\"\r\n"), std::string::npos) << header;
    EXPECT_NE(header.find("@PJL SET HOSTLOGINNAME = \"m.jones\"\r\n"), std::string::npos) << header;
}

TEST_F(JobInfoTest, AComputerNameTooLongForItsBufferLeavesTheFieldEmpty) {
    // Windows computer names have at most 15 characters, so the usual buffer holds 16 with the
    // NUL. This name fills it without room for the NUL, and the field stays empty instead of
    // taking a cut name.
    platform::setMachineSetting(L"ComputerName", L"FRONT-DESK-0042X");  // 16 characters
    platform::setMachineSetting(L"HostName", L"front");
    ASSERT_EQ(readPrinterJob(), 0);
    EXPECT_STREQ(global.host_computer_name, "");
    EXPECT_STREQ(global.host_login_name, "TestUser");
    EXPECT_STREQ(global.ipAddress, "127.0.0.1");
}

// The field takes 20 bytes, not 20 characters. Ten double-byte characters fill it exactly. With an
// a in front they need 21 bytes, and a cut at 20 would split the tenth, so it is dropped whole and
// 1 + 18 = 19 bytes remain.
TEST_F(JobInfoTest, ALongLoginNameIsCutAtAWholeCharacter) {
    // The byte strings expected below hold for code page 932, in which this character takes two
    // bytes.
    platform::setMachineSetting(L"AnsiCodePage", L"932");
    const std::wstring yama = L"\u5c71";  // one double-byte character: 0x8E 0x52
    struct Case {
        std::wstring user;
        std::string expected;
    };
    std::wstring tenYama;
    std::string tenYamaBytes;
    for (int i = 0; i < 10; ++i) {
        tenYama += yama;
        tenYamaBytes += "\x8e\x52";
    }
    const Case cases[] = {
        {L"abcdefghijklmnopqrst", "abcdefghijklmnopqrst"},
        {L"abcdefghijklmnopqrstu", "abcdefghijklmnopqrst"},
        {tenYama, tenYamaBytes},
        {tenYama + L"b", tenYamaBytes},
        {L"a" + tenYama, "a" + tenYamaBytes.substr(0, 18)},
    };
    for (const Case& c : cases) {
        platform::setMachineSetting(L"ProcessUser", c.user);
        restartReader();
        ASSERT_EQ(readPrinterJob(), 0);
        EXPECT_EQ(std::string(global.host_login_name), c.expected) << c.expected.size();
    }
}

TEST_F(JobInfoTest, NoValueOfTheLookupReachesTheLog) {
    POSTLOG_SetFlags(0xFFFF);
    platform::setMachineSetting(L"ProcessUser", L"secret-user");
    platform::setMachineSetting(L"HostAddress", L"10.99.98.97");
    // The malformed number still lets the job be read.
    ASSERT_EQ(readPrinterJob("@PJL SET COPIES = 3x\n"), 0);  // a warning: the log is written
    ASSERT_STREQ(global.host_login_name, "secret-user");
    const std::string written = log();
    // Finding the warning first shows that the log was written; in an empty log the searches below
    // would prove nothing. The spelling has to match the reader's message.
    EXPECT_NE(written.find("unknowun PJL value"), std::string::npos) << written;
    for (const char* value : {"QIVS-PC", "secret-user", "10.99.98.97", "TI2026"})
        EXPECT_EQ(written.find(value), std::string::npos) << value << "\n" << written;
}

// A host whose sockets cannot name its address: the address stays empty, the rest is filled.
struct SocketsCase {
    // Also serves as the test's name suffix, so it must be unique and made of letters, digits or
    // underscores.
    const char* what;
    void (*setUp)();
};

// GoogleTest finds this function through the namespace of the type; without it, failure messages
// would show the raw bytes of the struct.
void PrintTo(const SocketsCase& c, std::ostream* out) {
    *out << c.what;
}

class UnresolvedHostTest : public JobInfoTest, public ::testing::WithParamInterface<SocketsCase> {};

TEST_P(UnresolvedHostTest, LeavesTheAddressEmpty) {
    // Takes effect after the fixture has loaded the module but before the job text that triggers
    // the lookup.
    GetParam().setUp();
    restartReader();
    ASSERT_EQ(readPrinterJob(), 0);
    EXPECT_STREQ(global.ipAddress, "");
    EXPECT_STREQ(global.host_computer_name, "QIVS-PC");
    EXPECT_STREQ(global.host_login_name, "TestUser");
}

// The first case keeps the sockets working but gives the name no address; the others take away the
// module or one function of it. Even a missing WSACleanup, which is not needed to find an address,
// leaves the field empty.
const SocketsCase kSocketsCases[] = {
    {"NameWithoutAddress", [] { platform::setMachineSetting(L"HostAddress", L""); }},
    {"NoSocketsModule", [] { platform::removeSystemModule(L"WSOCK32.DLL"); }},
    {"NoWSAStartup", [] { platform::removeSystemExport(L"WSOCK32.DLL", "WSAStartup"); }},
    {"NoGethostname", [] { platform::removeSystemExport(L"WSOCK32.DLL", "gethostname"); }},
    {"NoGethostbyname", [] { platform::removeSystemExport(L"WSOCK32.DLL", "gethostbyname"); }},
    {"NoWSACleanup", [] { platform::removeSystemExport(L"WSOCK32.DLL", "WSACleanup"); }},
};

INSTANTIATE_TEST_SUITE_P(Sockets, UnresolvedHostTest, ::testing::ValuesIn(kSocketsCases),
                         [](const ::testing::TestParamInfo<SocketsCase>& info) {
                             return std::string(info.param.what);
                         });

}  // namespace
