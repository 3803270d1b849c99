// The Setup API stand-in: INF syntax, the size protocol, appended layout files, destination
// folders and the INF store.
#include <gtest/gtest.h>

#include <setupapi.h>

#include <string>

#include <windows.h>

#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

namespace {

// Widens the path character by character, which is right for ASCII paths only.
void writeInf(const char* windowsPath, const std::string& text) {
    std::wstring wide(windowsPath, windowsPath + std::char_traits<char>::length(windowsPath));
    platform::testing::writeFile(platform::hostPath(wide), text);
}

// Turns a failure into text with its error code, so one EXPECT_EQ can check either a value or the
// expected error.
std::string field(INFCONTEXT& context, DWORD index) {
    char text[256] = {};
    if (!SetupGetStringFieldA(&context, index, text, sizeof text, nullptr))
        return "<fail " + std::to_string(GetLastError()) + ">";
    return text;
}

// The null context makes the call find the line by section and key.
std::string lineText(HINF inf, const char* section, const char* key) {
    char text[256] = {};
    if (!SetupGetLineTextA(nullptr, inf, section, key, text, sizeof text, nullptr))
        return "<fail>";
    return text;
}

// Each oddity here is checked by a test: a semicolon inside quotes, a line continued by a
// backslash, doubled quotes, empty fields, a blank line, and [FILES] opened again as [files].
constexpr char kInf[] =
    "; the sample\r\n"
    "[Version]\r\n"
    "Signature = \"$Windows NT$\"  ; comment\r\n"
    "Class=Printer\r\n"
    "LayoutFile=layout.inf\r\n"
    "[Manufacturer]\r\n"
    "%Mfg% = Models, ntamd64, NTx86\r\n"
    "[Models.NTamd64]\r\n"
    "\"QIVS 4536 PCL\" = QIVS4536, \\\r\n"
    "   LPTENUM\\QIVS4536 , \"a, \"\"quoted\"\" field\"\r\n"
    "[FILES]\r\n"
    "QIVSGR.DLL,,,0x20\r\n"
    "\r\n"
    "qivscl.ini\r\n"
    "[DestinationDirs]\r\n"
    "DefaultDestDir=66000\r\n"
    "FILES=11,sub\r\n"
    "[files]\r\n"
    "EXTRA.DAT\r\n"
    "[Strings]\r\n"
    "Mfg=\"QIVS Corp; Ltd\"\r\n";

class SetupApiStandInTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Both files must be written before the open. The layout file's sections stay out of reach
        // until a test appends it.
        writeInf("C:\\Media\\QIVS.INF", kInf);
        writeInf(
            "C:\\Media\\layout.inf",
            "[Version]\r\nSignature=$Windows NT$\r\n[SourceDisksNames]\r\n"
            "1=\"Driver disk\",disk1.tag,,\\x64\r\n[SourceDisksFiles]\r\nQIVSGR.DLL=1,sub\r\n");
        inf_ = SetupOpenInfFileA("C:\\Media\\QIVS.INF", nullptr, INF_STYLE_WIN4, nullptr);
        // A fatal failure here keeps the test body from running with an invalid handle.
        ASSERT_NE(inf_, INVALID_HANDLE_VALUE) << GetLastError();
    }
    void TearDown() override { SetupCloseInfFile(inf_); }
    HINF inf_ = nullptr;
};

TEST_F(SetupApiStandInTest, LinesAndFieldsFollowTheSyntax) {
    INFCONTEXT c{};
    // The section is found although its case differs from the file's.
    ASSERT_TRUE(SetupFindFirstLineA(inf_, "manufacturer", nullptr, &c));
    // Field 0 is the key, here with %Mfg% replaced from [Strings]. The semicolon survives because
    // it stands inside quotes.
    EXPECT_EQ(field(c, 0), "QIVS Corp; Ltd");
    EXPECT_EQ(field(c, 1), "Models");
    EXPECT_EQ(field(c, 2), "ntamd64");
    // The line has three values, so field 4 is out of range; 87 is ERROR_INVALID_PARAMETER.
    EXPECT_EQ(field(c, 4), "<fail 87>");
    ASSERT_TRUE(SetupFindFirstLineA(inf_, "Models.NTamd64", "qivs 4536 pcl", &c));
    // This value stands on the continued line, so the two physical lines were joined and the
    // spaces around the value dropped.
    EXPECT_EQ(field(c, 2), "LPTENUM\\QIVS4536");
    EXPECT_EQ(field(c, 3), "a, \"quoted\" field");
    // The quotes and the trailing comment are not part of the value.
    EXPECT_EQ(lineText(inf_, "Version", "Signature"), "$Windows NT$");
    // Keyless lines have an empty key; blank lines are no lines; sections of one name merge.
    ASSERT_TRUE(SetupFindFirstLineA(inf_, "FILES", nullptr, &c));
    EXPECT_EQ(field(c, 0), "");
    EXPECT_EQ(field(c, 1), "QIVSGR.DLL");
    // Empty fields still count: in "QIVSGR.DLL,,,0x20" fields 2 and 3 are empty and the flag is
    // field 4.
    EXPECT_EQ(field(c, 4), "0x20");
    std::string names;
    // The context already stands on the first line, so its name is taken before moving on. The
    // same context serves as input and output.
    do
        names += field(c, 1) + ";";
    while (SetupFindNextLine(&c, &c));
    // EXTRA.DAT comes from the later [files] section, after the lines of the first.
    EXPECT_EQ(names, "QIVSGR.DLL;qivscl.ini;EXTRA.DAT;");
    EXPECT_EQ(GetLastError(), ERROR_LINE_NOT_FOUND);
    EXPECT_FALSE(SetupFindFirstLineA(inf_, "NoSuch", nullptr, &c));
    EXPECT_EQ(GetLastError(), ERROR_LINE_NOT_FOUND);
    // A missing key gives the same error as a missing section.
    EXPECT_FALSE(SetupFindFirstLineA(inf_, "Version", "NoKey", &c));
    EXPECT_EQ(GetLastError(), ERROR_LINE_NOT_FOUND);
}

TEST_F(SetupApiStandInTest, TextAnswersFollowTheSizeProtocol) {
    DWORD needed = 0;
    // With no buffer the call succeeds and only reports the size: "Printer" has 7 characters, plus
    // the NUL makes 8.
    EXPECT_TRUE(SetupGetLineTextA(nullptr, inf_, "Version", "Class", nullptr, 0, &needed));
    EXPECT_EQ(needed, 8u);
    // One byte short, with room for the text but not for its NUL.
    char small[7] = {};
    EXPECT_FALSE(
        SetupGetLineTextA(nullptr, inf_, "Version", "Class", small, sizeof small, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    char exact[8] = {};
    EXPECT_TRUE(SetupGetLineTextA(nullptr, inf_, "Version", "Class", exact, sizeof exact, &needed));
    EXPECT_STREQ(exact, "Printer");
}

TEST_F(SetupApiStandInTest, DestinationFoldersResolveByDirectoryId) {
    char path[MAX_PATH] = {};
    // FILES=11,sub names directory 11, the system folder, and a subfolder beneath it.
    EXPECT_TRUE(SetupGetTargetPathA(inf_, nullptr, "FILES", path, MAX_PATH, nullptr));
    EXPECT_STREQ(path, "C:\\Windows\\System32\\sub");
    // OTHER has no entry of its own, so DefaultDestDir=66000 applies and gives the printer driver
    // folder.
    EXPECT_TRUE(SetupGetTargetPathA(inf_, nullptr, "OTHER", path, MAX_PATH, nullptr));
    EXPECT_STREQ(path, "C:\\Windows\\System32\\spool\\drivers\\x64\\3");
    // Once the setting lists 66000 as unknown, the same request gives the UNKNOWN folder instead.
    platform::setMachineSetting(L"SetupUnknownDirIds", L"66000");
    EXPECT_TRUE(SetupGetTargetPathA(inf_, nullptr, "OTHER", path, MAX_PATH, nullptr));
    EXPECT_STREQ(path, "C:\\Windows\\UNKNOWN");
}

TEST_F(SetupApiStandInTest, LayoutFilesAppendTheirSections) {
    UINT id = 0;
    char text[MAX_PATH] = {};
    // [SourceDisksFiles] exists only in the layout file, so the lookup must fail before the
    // append.
    EXPECT_FALSE(
        SetupGetSourceFileLocationA(inf_, nullptr, "QIVSGR.DLL", &id, text, MAX_PATH, nullptr));
    // No file name is given, so the one to append comes from the LayoutFile entry in [Version].
    ASSERT_TRUE(SetupOpenAppendInfFileA(nullptr, inf_, nullptr));
    ASSERT_TRUE(
        SetupGetSourceFileLocationA(inf_, nullptr, "qivsgr.dll", &id, text, MAX_PATH, nullptr));
    // The line QIVSGR.DLL=1,sub gives source disk 1 and the subfolder.
    EXPECT_EQ(id, 1u);
    EXPECT_STREQ(text, "sub");
    ASSERT_TRUE(SetupGetSourceInfoA(inf_, 1, SRCINFO_DESCRIPTION, text, MAX_PATH, nullptr));
    EXPECT_STREQ(text, "Driver disk");
    DWORD needed = 0;
    // The first call asks for the size only; the second fills a buffer of exactly that size.
    ASSERT_TRUE(SetupGetInfInformationA(inf_, INFINFO_INF_SPEC_IS_HINF, nullptr, 0, &needed));
    std::string buffer(needed, '\0');
    auto* info = reinterpret_cast<PSP_INF_INFORMATION>(&buffer[0]);
    ASSERT_TRUE(SetupGetInfInformationA(inf_, INFINFO_INF_SPEC_IS_HINF, info, needed, nullptr));
    EXPECT_EQ(info->InfStyle, INF_STYLE_WIN4);
    // Two files are counted: the INF itself and the appended layout.
    EXPECT_EQ(info->InfCount, 2u);
}

TEST(SetupApiStandInSyntaxTest, BadFilesAreRefusedWithTheirLine) {
    struct Case {
        std::string text;
        DWORD style;
        DWORD error;
        // Counted from 1 for the offending line. It is 0 where no single line is at fault, as with
        // the wrong signature.
        UINT line;
    } cases[] = {
        {"key=value\r\n", INF_STYLE_WIN4, ERROR_EXPECTED_SECTION_NAME, 1},
        {"[Version]\r\nSignature=$Windows NT$\r\n[Broken\r\n", INF_STYLE_WIN4,
         ERROR_BAD_SECTION_NAME_LINE, 3},
        {"[" + std::string(300, 'S') + "]\r\n", INF_STYLE_WIN4, ERROR_SECTION_NAME_TOO_LONG, 1},
        {"[Version]\r\nSignature=$Windows NT$\r\n", INF_STYLE_WIN4, ERROR_SUCCESS, 0},
        {"[Version]\r\nSignature=$Other$\r\n", INF_STYLE_WIN4, ERROR_WRONG_INF_STYLE, 0},
    };
    for (const Case& c : cases) {
        writeInf("C:\\Media\\T.INF", c.text);
        // Starts at a value no case expects, so a call that leaves it untouched fails the
        // comparison.
        UINT line = 99;
        HINF inf = SetupOpenInfFileA("C:\\Media\\T.INF", nullptr, c.style, &line);
        // The valid file shows that the refusals come from the faults in the other texts. Its
        // handle has to be closed here.
        if (c.error == ERROR_SUCCESS) {
            EXPECT_NE(inf, INVALID_HANDLE_VALUE) << c.text;
            SetupCloseInfFile(inf);
            continue;
        }
        EXPECT_EQ(inf, INVALID_HANDLE_VALUE) << c.text;
        EXPECT_EQ(GetLastError(), c.error) << c.text;
        EXPECT_EQ(line, c.line) << c.text;
    }
    EXPECT_EQ(SetupOpenInfFileA("C:\\Media\\None.INF", nullptr, INF_STYLE_WIN4, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(SetupApiStandInStoreTest, TheStoreKeepsOneCopyPerInf) {
    writeInf("C:\\Media\\A.INF", "[Version]\r\nSignature=$Windows NT$\r\n");
    // The signature differs from A's so that the bytes differ; an identical file would be answered
    // with A's name.
    writeInf("C:\\Media\\B.INF", "[Version]\r\nSignature=$Chicago$\r\n");
    char name[MAX_PATH] = {};
    PSTR component = nullptr;
    // Expecting oem0 requires a store with no INF in it yet.
    ASSERT_TRUE(SetupCopyOEMInfA("C:\\Media\\A.INF", nullptr, SPOST_PATH, 0, name, MAX_PATH,
                                 nullptr, &component));
    EXPECT_STREQ(name, "C:\\Windows\\INF\\oem0.inf");
    EXPECT_STREQ(component, "oem0.inf");
    ASSERT_TRUE(SetupCopyOEMInfA("C:\\Media\\B.INF", nullptr, SPOST_PATH, 0, name, MAX_PATH,
                                 nullptr, nullptr));
    EXPECT_STREQ(name, "C:\\Windows\\INF\\oem1.inf");
    // Copying A again finds the same bytes under oem0, so that name comes back instead of a new
    // oem2. Copy style 0 lets this count as success.
    ASSERT_TRUE(SetupCopyOEMInfA("C:\\Media\\A.INF", nullptr, SPOST_PATH, 0, name, MAX_PATH,
                                 nullptr, nullptr));
    EXPECT_STREQ(name, "C:\\Windows\\INF\\oem0.inf");
}

}  // namespace
