// Message files and texts, message boxes and the facade's setting and copies.
#include <gtest/gtest.h>

#include <string>

#include "installer/support/DetailLog.h"
#include "installer/support/RscCommon.h"
#include "installer/support/tests/SampleInstallerResources.h"
#include "platform/testing/Recorder.h"
#include "platform/testing/SystemModules.h"

namespace {

using namespace installertest;

// Checks how CRscCommon finds message texts for a chosen language and how it reports failures. The
// fixture places the sample resources and runs kCollectiveFileAnalyze; kDecideLanguage then reads
// the message file of that language, and kGetMessageText answers from what was read. A test that
// needs another message file, code page or system export must therefore change the machine before
// it calls kDecideLanguage. Failures are observed in three places: the stored text of
// kGetErrorMessage, the recorded message boxes and the detail log.
class RscMessageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        installSampleResources();
        // The prefix becomes part of the message file name, as in ZQ_DrvInstEN.irc.
        // writeMessageFile uses the same prefix, so the two have to change together.
        rsc_ = std::make_unique<CRscCommon>("ZQ_");
        ASSERT_TRUE(rsc_->kCollectiveFileAnalyze());
    }
    std::unique_ptr<CRscCommon> rsc_;
};

// Widens byte by byte, which is right for ASCII text alone; a multi-byte character would come out
// as several wrong ones.
std::wstring wide(const std::string& narrow) {
    return std::wstring(narrow.begin(), narrow.end());
}

TEST_F(RscMessageTest, EscapesAreExpandedAndOtherBackslashesKept) {
    ASSERT_TRUE(rsc_->kDecideLanguage("en"));
    struct Case {
        const char* id;
        const char* text;
    } cases[] = {
        {"AFX_IDS_APP_TITLE", "QIVS Printer Driver Setup"},
        {"IDS_CONFIRMCANCEL",
         "Do you want to cancel the installation?\nThe printer driver is not installed."},
        {"IDS_COPYFILES", "Copying files:\t%s"},
        {"IDS_FINISH", "The printer driver was installed.\r\nClick Finish to close the wizard."},
        {"IDS_PATHSAMPLE", "C:\\Drivers\\X64 stays as written"},
    };
    // The expected texts hold real newline, tab and CR LF characters, while the backslashes before
    // D and X in the path sample remain as two ordinary characters of the text.
    for (const Case& c : cases)
        EXPECT_STREQ(rsc_->kGetMessageText(c.id, 1), c.text) << c.id;
    // The show flag 1 opens a box when the lookup fails, so five found texts leave no box behind.
    EXPECT_TRUE(platform::recordedMessageBoxes().empty());
}

TEST_F(RscMessageTest, AnIdInAnotherCaseIsMissing) {
    ASSERT_TRUE(rsc_->kDecideLanguage("en"));
    rsc_->kSetCaption(rsc_->kGetMessageText("AFX_IDS_APP_TITLE", 1));
    // A window handle is set on purpose: the box for a missing ID still has a null owner, unlike
    // the boxes of kDispMessageBox, while it does take the caption set above.
    rsc_->kSetWindowHandle(reinterpret_cast<HWND>(0x1234));
    EXPECT_TRUE(rsc_->kGetMessageText("ids_errkind", 1).IsEmpty());
    // The error repeats the ID as it was asked for and gives the full path of the message file,
    // prefix included.
    const std::string error =
        "There is not a message text of the message ID.\nID=ids_errkind, IRC File="
        "C:\\Setup\\DrvInst\\ZQ_DrvInstEN.irc";
    EXPECT_STREQ(rsc_->kGetErrorMessage(), error.c_str());
    const auto boxes = platform::recordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_EQ(boxes[0].type, MB_ICONINFORMATION);
    EXPECT_EQ(boxes[0].text, wide(error));
    EXPECT_EQ(boxes[0].caption, L"QIVS Printer Driver Setup");
    // Any other show flag only stores the text.
    EXPECT_TRUE(rsc_->kGetMessageText("IDS_NONE", 0).IsEmpty());
    EXPECT_EQ(platform::recordedMessageBoxes().size(), 1u);
    EXPECT_NE(std::string(rsc_->kGetErrorMessage()).find("ID=IDS_NONE"), std::string::npos);
}

TEST_F(RscMessageTest, BeforeAnyDecisionEveryIdIsMissing) {
    EXPECT_TRUE(rsc_->kGetMessageText("AFX_IDS_APP_TITLE", 1).IsEmpty());
    const auto boxes = platform::recordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // No caption was set in this test, so the box has an empty one.
    EXPECT_EQ(boxes[0].caption, L"");
}

TEST_F(RscMessageTest, ASectionWithoutIdsFailsTheDecisionAtTheMessageFile) {
    // The section exists but holds just a comment, so it yields no ID. That alone makes the
    // decision fail, and the error names both file and section.
    writeMessageFile("DrvInstJP.irc", "[Japanese]\r\n; no texts yet\r\n");
    EXPECT_FALSE(rsc_->kDecideLanguage("ja"));
    EXPECT_STREQ(rsc_->kGetErrorMessage(),
                 "There is not a message text.\nIRC File=C:\\Setup\\DrvInst\\ZQ_DrvInstJP.irc, "
                 "Section name=Japanese");
}

TEST_F(RscMessageTest, ASecondDecisionReplacesTheMessages) {
    // Code page 932 can hold the katakana title. It must be in force before the file is read,
    // because the texts are converted to the ANSI code page then, and ansiText uses the same page
    // for the comparison.
    platform::setMachineSetting(L"AnsiCodePage", L"932");
    writeMessageFile("DrvInstJP.irc", "[Japanese]\r\nAFX_IDS_APP_TITLE=セットアップ\r\n");
    ASSERT_TRUE(rsc_->kDecideLanguage("en"));
    EXPECT_FALSE(rsc_->kGetMessageText("IDS_ERRKIND", 0).IsEmpty());
    ASSERT_TRUE(rsc_->kDecideLanguage("ja"));
    EXPECT_STREQ(rsc_->kGetMessageText("AFX_IDS_APP_TITLE", 0), ansiText(L"セットアップ").c_str());
    // This ID was found in the English file and is absent from the Japanese one, so an empty
    // answer shows that the old messages are gone and not merged.
    EXPECT_TRUE(rsc_->kGetMessageText("IDS_ERRKIND", 0).IsEmpty());
    EXPECT_STREQ(rsc_->kGetLanguage().strTwoLetter, "ja");
}

TEST_F(RscMessageTest, LongListsAndTextsAreReadWhole) {
    std::string section = "[English]\r\n";
    // The 600 IDs alone come to 13,090 characters (10 of 20, 90 of 21 and 500 of 22), so finding
    // number 599 proves that a long ID list is not cut off.
    for (int i = 0; i < 600; ++i)
        section +=
            "IDS_MESSAGE_NUMBER_" + std::to_string(i) + "=text " + std::to_string(i) + "\r\n";
    const std::string longText(5000, 'x');
    section += "IDS_LONG=" + longText + "\r\n";
    writeMessageFile("DrvInstEN.irc", section);
    ASSERT_TRUE(rsc_->kDecideLanguage("en"));
    EXPECT_STREQ(rsc_->kGetMessageText("IDS_MESSAGE_NUMBER_599", 0), "text 599");
    EXPECT_STREQ(rsc_->kGetMessageText("IDS_LONG", 0), longText.c_str());
}

TEST_F(RscMessageTest, TextsTheCodePageCannotHoldInTwoBytesStopTheAnalysis) {
    // 65001 is UTF-8, where kana and kanji take three bytes. A buffer of two bytes per character
    // is then too small, which gives error 122, ERROR_INSUFFICIENT_BUFFER.
    platform::setMachineSetting(L"AnsiCodePage", L"65001");
    EXPECT_FALSE(rsc_->kDecideLanguage("ja"));
    EXPECT_STREQ(rsc_->kGetErrorMessage(),
                 "Windows API error.\nAPI=WideCharToMultiByte, LastCode=122\n"
                 "Infomation=CRscIRCFile::kConvWideToMulti");
}

TEST_F(RscMessageTest, AMissingWideProfileFunctionFailsTheAnalysis) {
    // Removing the export after SetUp is early enough, because the decision below is where its
    // absence is noticed.
    platform::removeSystemExport(L"kernel32.dll", "GetPrivateProfileStringW");
    EXPECT_FALSE(rsc_->kDecideLanguage("en"));
    EXPECT_NE(
        std::string(rsc_->kGetErrorMessage()).find("API=GetProcAddress (GetPrivateProfileStringW)"),
        std::string::npos);
}

TEST_F(RscMessageTest, MessageBoxesTakeTheOwnerAndCaption) {
    // The answers are handed out in call order. The last one, 0, is what MessageBox returns when
    // it fails, so the third call must also store an API error.
    platform::scriptMessageBoxAnswers({IDOK, IDCANCEL, 0});
    rsc_->kSetCaption("Setup");
    // A null caption falls back to the one from kSetCaption, and without a window handle the owner
    // is null.
    EXPECT_EQ(rsc_->kDispMessageBox("first", nullptr, MB_OK), IDOK);
    rsc_->kSetWindowHandle(reinterpret_cast<HWND>(0x42));
    EXPECT_EQ(rsc_->kDispMessageBox("second", "Own caption", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(rsc_->kDispMessageBox("third", nullptr, MB_OK), 0);
    const auto boxes = platform::recordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_EQ(boxes[0].caption, L"Setup");
    EXPECT_EQ(boxes[1].owner, reinterpret_cast<HWND>(0x42));
    EXPECT_EQ(boxes[1].caption, L"Own caption");
    EXPECT_EQ(boxes[1].type, MB_OKCANCEL);
    EXPECT_NE(std::string(rsc_->kGetErrorMessage()).find("API=MessageBox"), std::string::npos);
}

TEST_F(RscMessageTest, TheLanguageIsHandedOutAsACopy) {
    ASSERT_TRUE(rsc_->kDecideLanguage("en"));
    CLangInfo copy = rsc_->kGetLanguage();
    copy.strOmittedName = "XX";
    EXPECT_STREQ(rsc_->kGetLanguage().strOmittedName, "EN");
}

TEST_F(RscMessageTest, TheLogSettingReachesEveryComponent) {
    rsc_->kSetDetailLogFileSetting(TRUE, "C:\\Setup\\detail.log", 1);
    // An empty section makes the decision fail, so the message file class and the facade both
    // write a failure line; finding both shows that the setting reached the two of them.
    writeMessageFile("DrvInstJP.irc", "[Japanese]\r\n");
    rsc_->kDecideLanguage("ja");
    const std::string log = readMachineFile("C:\\Setup\\detail.log");
    EXPECT_NE(log.find("CRscCommon::kSetDetailLogFileSetting(1,C:\\Setup\\detail.log)\r\n"),
              std::string::npos);
    EXPECT_NE(log.find("CRscIRCFile::kIRCFileAnalysis() return FALSE (5)"), std::string::npos);
    EXPECT_NE(log.find("CRscCommon::kDecideLanguage() return FALSE (2)"), std::string::npos);

    // A null path drops every line, whatever the flag.
    rsc_->kSetDetailLogFileSetting(TRUE, nullptr, 99);
    // The earlier log has to go first, or the existence check would find the old file. The same
    // failing decision is then repeated, which did write lines above.
    DeleteFileA("C:\\Setup\\detail.log");
    rsc_->kDecideLanguage("ja");
    EXPECT_FALSE(machineFileExists("C:\\Setup\\detail.log"));
}

}  // namespace
