// INI values, key lists, file tests, path elements, full paths and the system folders.
#include <gtest/gtest.h>

#include <string>

#include "installer/support/CommonFunction.h"
#include "installer/support/DetailLog.h"
#include "installer/support/tests/InstallerTestSupport.h"

namespace {

using namespace installertest;

// Checks what the CCommonFunction helpers return and store, using files and folders that each test
// lays out on the machine with writeMachineFile and makeFolder. Several tests push a table of
// cases through one helper and preload the output with "old", so a call that leaves its output
// untouched shows up as a mismatch. The profile tests share this INI path, and each of them
// rewrites the file before it reads, so they do not depend on their order. The detail log is
// switched on by the integer test and off again by the fixture after each test.
constexpr char kIni[] = "C:\\Setup\\ZQISETUP.INI";

class CommonFunctionTest : public ::testing::Test {
  protected:
    // The log setting outlives a test body. Resetting it here also covers a test that an ASSERT
    // ended early, so later tests do not write into its log file.
    void TearDown() override { kSetDetailLogSetting(FALSE, "", 0); }
};

// Without the flag, a key with no text and a missing key both give FALSE and cannot be told apart.
// With the flag they can: A gives FALSE with exists TRUE, Missing gives FALSE with exists FALSE.
// The flagged form also takes the text nokey, in either letter case, as an absent key, while the
// plain form returns it as an ordinary value.
TEST_F(CommonFunctionTest, ProfileValuesTellEmptyMissingAndNokey) {
    writeMachineFile(kIni, "[Setup]\r\nA=\r\nB=value\r\nC=nokey\r\nD=NoKey\r\n");
    struct Case {
        const char* section;
        const char* key;
        BOOL plain;
        const char* plainValue;
        BOOL flagged;
        BOOL keyExists;
        const char* flaggedValue;
    } cases[] = {
        {"Setup", "A", FALSE, "", FALSE, TRUE, ""},
        {"Setup", "B", TRUE, "value", TRUE, TRUE, "value"},
        {"Setup", "C", TRUE, "nokey", FALSE, FALSE, ""},
        {"Setup", "D", TRUE, "NoKey", FALSE, FALSE, ""},
        {"Setup", "Missing", FALSE, "", FALSE, FALSE, ""},
        {"NoSection", "A", FALSE, "", FALSE, FALSE, ""},
    };
    for (const Case& c : cases) {
        CString value = "old";
        EXPECT_EQ(CCommonFunction::kStdAfxGetPrivateProfile(kIni, c.section, c.key, value), c.plain)
            << c.section << "/" << c.key;
        EXPECT_STREQ(value, c.plainValue) << c.section << "/" << c.key;
        // 99 is neither TRUE nor FALSE, so the comparison fails unless the call writes the flag on
        // every path, the missing section included.
        BOOL exists = 99;
        // The first call has already stored its result here. Without a fresh marker, row B would
        // pass even if the flagged call wrote nothing.
        value = "old";
        EXPECT_EQ(CCommonFunction::kStdAfxGetPrivateProfile(kIni, c.section, c.key, value, &exists),
                  c.flagged)
            << c.section << "/" << c.key;
        EXPECT_EQ(exists, c.keyExists) << c.section << "/" << c.key;
        EXPECT_STREQ(value, c.flaggedValue) << c.section << "/" << c.key;
    }
}

TEST_F(CommonFunctionTest, LongValuesAreReadWholeAcrossBufferSteps) {
    // GetPrivateProfileString reports a cut value only by returning the buffer size less one, so a
    // value that fits exactly looks like a cut one. In a buffer of 128 bytes, 127 characters and
    // the terminator are such a fit; the lengths around it test both sides, and 255 and 300 need
    // further growth.
    for (size_t length : {125u, 126u, 127u, 128u, 255u, 300u}) {
        const std::string text(length, 'v');
        writeMachineFile(kIni, "[Setup]\r\nPath=" + text + "\r\n");
        CString value;
        EXPECT_TRUE(CCommonFunction::kStdAfxGetPrivateProfile(kIni, "Setup", "Path", value))
            << length;
        EXPECT_EQ(std::string(value), text) << length;
        BOOL exists = FALSE;
        EXPECT_TRUE(
            CCommonFunction::kStdAfxGetPrivateProfile(kIni, "Setup", "Path", value, &exists))
            << length;
        EXPECT_EQ(std::string(value), text) << length;
    }
}

// Each name such as FileKey007 takes 10 characters and a null, so the list needs 40 * 11 + 1 = 441
// bytes. A reader that stopped at a smaller buffer would return fewer keys.
TEST_F(CommonFunctionTest, KeyListsGrowUntilTheSectionFitsAndAppend) {
    std::string ini = "[Files]\r\n";
    for (int i = 0; i < 40; ++i) {
        char key[16];
        snprintf(key, sizeof key, "FileKey%03d", i);
        ini += std::string(key) + "=x\r\n";
    }
    // The second section proves that the key list stops at the end of Files: K must not be counted
    // among its keys.
    ini += "[Other]\r\nK=1\r\n";
    writeMachineFile(kIni, ini);
    CStringList keys;
    // Entries already in the list have to survive at its head, hence 1 + 40 = 41 entries below.
    keys.AddTail("before");
    ASSERT_TRUE(CCommonFunction::kStdAfxEnumPrivateProfileKeys(kIni, "Files", keys));
    ASSERT_EQ(keys.GetCount(), 41);
    // GetNext advances the position, so one walk checks both that the old entry stays first and
    // that the keys follow in file order.
    POSITION pos = keys.GetHeadPosition();
    EXPECT_STREQ(keys.GetNext(pos), "before");
    for (int i = 0; i < 40; ++i) {
        char key[16];
        snprintf(key, sizeof key, "FileKey%03d", i);
        EXPECT_STREQ(keys.GetNext(pos), key);
    }

    CStringList sections;
    // Here the call lists the section names of the file, Files and Other, instead of the keys of
    // one section.
    ASSERT_TRUE(CCommonFunction::kStdAfxEnumPrivateProfileKeys(kIni, "", sections));
    ASSERT_EQ(sections.GetCount(), 2);
    EXPECT_STREQ(sections.GetTail(), "Other");

    CStringList none;
    // A missing section and a missing file fail alike. Both calls share one list, so the single
    // check at the end shows that neither added anything.
    EXPECT_FALSE(CCommonFunction::kStdAfxEnumPrivateProfileKeys(kIni, "Missing", none));
    EXPECT_FALSE(CCommonFunction::kStdAfxEnumPrivateProfileKeys("C:\\none.ini", "Files", none));
    EXPECT_TRUE(none.IsEmpty());
}

TEST_F(CommonFunctionTest, ProfileIntAlwaysSucceedsAndLogsItsValue) {
    writeMachineFile(kIni, "[Setup]\r\nCount=42\r\n");
    // The folder has to exist before the log is used, because a line whose file cannot be opened
    // is dropped.
    makeFolder("C:\\Temp");
    // Level 0 is enough for the helper's trace to appear, so it does not depend on the higher
    // detail levels.
    kSetDetailLogSetting(TRUE, "C:\\Temp\\detail.log", 0);
    UINT value = 0;
    EXPECT_TRUE(CCommonFunction::kStdAfxGetPrivateProfileInt(kIni, "Setup", "Count", 7, &value));
    EXPECT_EQ(value, 42u);
    // None is not in the file, so the default 7 is stored and the result is still TRUE. A caller
    // cannot tell a stored 7 from the default.
    EXPECT_TRUE(CCommonFunction::kStdAfxGetPrivateProfileInt(kIni, "Setup", "None", 7, &value));
    EXPECT_EQ(value, 7u);
    const std::string log = readMachineFile("C:\\Temp\\detail.log");
    EXPECT_NE(log.find("CCommonFunction::kStdAfxGetPrivateProfileInt() return TRUE (1) LastError="),
              std::string::npos);
    EXPECT_NE(log.find("  pszKey=[Count]\r\n  pUint=[42]\r\n"), std::string::npos);
}

TEST_F(CommonFunctionTest, PathElements) {
    // The selectors show as pairs: 0 and 10 give the folder without and with its closing
    // backslash, 3 and 30 the same without the drive. At the root, 0 keeps the backslash and gives
    // C:\, while 3 gives no text. The extension starts at the last dot of the file name, so
    // Model.tar.gz splits into Model.tar and .gz, and the dot in the folder a.b plays no part.
    struct Case {
        const char* path;
        int element;
        const char* expected;
    } cases[] = {
        {"C:\\Drivers\\X64\\Model.inf", 0, "C:\\Drivers\\X64"},
        {"C:\\Drivers\\X64\\Model.inf", 10, "C:\\Drivers\\X64\\"},
        {"C:\\Drivers\\X64\\Model.inf", 1, "Model.inf"},
        {"C:\\Drivers\\X64\\Model.inf", 2, "C:"},
        {"C:\\Drivers\\X64\\Model.inf", 3, "\\Drivers\\X64"},
        {"C:\\Drivers\\X64\\Model.inf", 30, "\\Drivers\\X64\\"},
        {"C:\\Drivers\\X64\\Model.inf", 4, "Model"},
        {"C:\\Drivers\\X64\\Model.inf", 5, ".inf"},
        {"C:\\Drivers\\X64\\Model.inf", 6, "C:\\Drivers\\X64\\Model"},
        {"C:\\Drivers\\X64\\Model.inf", 7, ""},
        {"C:\\Model.inf", 0, "C:\\"},
        {"C:\\Model.inf", 3, ""},
        {"C:\\Model.inf", 30, "\\"},
        {"Model", 5, ""},
        {"Model", 0, ""},
        {"a.b\\Model.tar.gz", 5, ".gz"},
        {"a.b\\Model.tar.gz", 4, "Model.tar"},
    };
    for (const Case& c : cases) {
        // Even a selector without a meaning, such as 7, has to overwrite this text, or a caller
        // would go on with the element from an earlier call.
        CString element = "old";
        CCommonFunction::kStdAfxGetPathElement(c.path, c.element, element);
        EXPECT_STREQ(element, c.expected) << c.path << " element " << c.element;
    }
}

TEST_F(CommonFunctionTest, FullPathsResolveAgainstTheRootOrTheCurrentFolder) {
    // Only the root is created. Disk2 and Other never are, so the cases also show that the
    // resolved target need not exist, although the root must.
    makeFolder("C:\\Media\\Disk1");
    // The current folder belongs to the whole process. It is saved here and put back at the end
    // for the tests that follow.
    char before[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, before);
    // In the second row, .. leads from C:\Media\Disk1 up to C:\Media, Disk2 is entered and the
    // single dot drops out. The last two rows are already full paths, one with a drive and one a
    // network share, and ignore the root.
    struct Case {
        const char* root;
        const char* relative;
        const char* expected;
    } cases[] = {
        {"C:\\Media\\Disk1", "Drivers\\Model.inf", "C:\\Media\\Disk1\\Drivers\\Model.inf"},
        {"C:\\Media\\Disk1", "..\\Disk2\\.\\Model.inf", "C:\\Media\\Disk2\\Model.inf"},
        {"C:\\Media\\Disk1", "C:\\Other\\Model.inf", "C:\\Other\\Model.inf"},
        {"C:\\Media\\Disk1", "\\\\server\\share\\Model.inf", "\\\\server\\share\\Model.inf"},
    };
    for (const Case& c : cases) {
        CString full;
        EXPECT_TRUE(CCommonFunction::kStdAfxGetFullPath(c.root, c.relative, full)) << c.relative;
        EXPECT_STREQ(full, c.expected) << c.relative;
    }
    // An empty root takes the current folder, which the call leaves as it was.
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\Media"));
    CString full;
    EXPECT_TRUE(CCommonFunction::kStdAfxGetFullPath("", "Disk1", full));
    EXPECT_STREQ(full, "C:\\Media\\Disk1");
    char now[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, now);
    EXPECT_STREQ(now, "C:\\Media");

    full = "old";
    // C:Model.inf names a drive but no root folder, so its meaning would hang on that drive's
    // current folder; it is refused. A root that does not exist is refused as well.
    EXPECT_FALSE(CCommonFunction::kStdAfxGetFullPath("C:\\Media\\Disk1", "C:Model.inf", full));
    EXPECT_FALSE(CCommonFunction::kStdAfxGetFullPath("C:\\Missing", "Model.inf", full));
    // The failing calls must leave the current folder alone too, not just the successful one
    // above.
    GetCurrentDirectoryA(MAX_PATH, now);
    EXPECT_STREQ(now, "C:\\Media");
    SetCurrentDirectoryA(before);
}

TEST_F(CommonFunctionTest, FileTests) {
    writeMachineFile("C:\\Drivers\\Model.inf", "[Version]\r\n");
    EXPECT_TRUE(CCommonFunction::kStdAfxFileIsExisted("C:\\Drivers\\Model.inf"));
    // Existence here means that the path matches something: a folder counts, and so does a
    // wildcard with at least one match.
    EXPECT_TRUE(CCommonFunction::kStdAfxFileIsExisted("C:\\Drivers"));
    EXPECT_TRUE(CCommonFunction::kStdAfxFileIsExisted("C:\\Drivers\\*.inf"));
    EXPECT_FALSE(CCommonFunction::kStdAfxFileIsExisted("C:\\Drivers\\Model.dll"));

    EXPECT_FALSE(CCommonFunction::kStdAfxFileIsUsed("C:\\Drivers\\Model.inf"));
    EXPECT_FALSE(CCommonFunction::kStdAfxFileIsUsed("C:\\Drivers\\Missing.inf"));
    // This handle shares reading only, so while it is open any attempt to open the file for
    // writing fails, which is what in use amounts to here.
    HANDLE reader = CreateFileA("C:\\Drivers\\Model.inf", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CCommonFunction::kStdAfxFileIsUsed("C:\\Drivers\\Model.inf"));
    // The handle does not share deletion either, so it has to be closed before the delete below
    // can succeed.
    CloseHandle(reader);

    // A read-only file counts as in use, and is deleted all the same.
    ASSERT_TRUE(SetFileAttributesA("C:\\Drivers\\Model.inf", FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(CCommonFunction::kStdAfxFileIsUsed("C:\\Drivers\\Model.inf"));
    // DeleteFile refuses a read-only file, so the helper has to clear the attribute before it
    // deletes.
    EXPECT_TRUE(CCommonFunction::kStdAfxDeleteFile("C:\\Drivers\\Model.inf"));
    EXPECT_FALSE(machineFileExists("C:\\Drivers\\Model.inf"));
    // The file is gone by now: deleting it again fails, whereas resetting its attribute still
    // reports TRUE.
    EXPECT_FALSE(CCommonFunction::kStdAfxDeleteFile("C:\\Drivers\\Model.inf"));
    EXPECT_TRUE(CCommonFunction::kResetReadOnly("C:\\Drivers\\Model.inf"));
}

TEST_F(CommonFunctionTest, SystemWindowsAndShortPaths) {
    CString system;
    ASSERT_TRUE(CCommonFunction::kStdAfxGetSystemDirectory(system));
    EXPECT_STREQ(system, "C:\\Windows\\System32");
    char windows[MAX_PATH];
    CCommonFunction::kStdAfxGetWindowsDir(windows, sizeof windows);
    EXPECT_STREQ(windows, "C:\\Windows");
    // Five bytes hold four characters and the null, so C:\Windows is cut to C:\W and stays
    // terminated. The filler shows that every character was replaced.
    char small[5] = "xxxx";
    CCommonFunction::kStdAfxGetWindowsDir(small, sizeof small);
    EXPECT_STREQ(small, "C:\\W");

    writeMachineFile("C:\\Drivers\\Model.inf", "");
    // The path comes back unchanged with TRUE even where the file or its folder is missing, so
    // TRUE does not prove that the file exists.
    struct Case {
        const char* path;
        BOOL result;
        const char* shortPath;
    } cases[] = {
        {"C:\\Drivers\\Model.inf", TRUE, "C:\\Drivers\\Model.inf"},
        {"C:\\Drivers\\Missing.inf", TRUE, "C:\\Drivers\\Missing.inf"},
        {"C:\\Missing\\Model.inf", TRUE, "C:\\Missing\\Model.inf"},
    };
    for (const Case& c : cases) {
        CString shortPath = "old";
        EXPECT_EQ(CCommonFunction::kGetShortPathName(c.path, shortPath), c.result) << c.path;
        EXPECT_STREQ(shortPath, c.shortPath) << c.path;
    }
    // 3 + 257 = 260 characters equal MAX_PATH before the null is counted, so the path cannot fit a
    // buffer of that size. The call then fails and clears the output instead of leaving the old
    // text.
    const std::string tooLong = "C:\\" + std::string(257, 'a');
    CString shortPath = "old";
    EXPECT_FALSE(CCommonFunction::kGetShortPathName(tooLong.c_str(), shortPath));
    EXPECT_TRUE(shortPath.IsEmpty());
}

}  // namespace
