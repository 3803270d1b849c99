// The detail log: the enabled switch, the levels of the four writers, dropped lines, literal
// arguments, the time stamp and the last error each writer leaves.
#include <gtest/gtest.h>

#include <wincrt.h>

#include "installer/support/DetailLog.h"
#include "installer/support/tests/InstallerTestSupport.h"

namespace {

using namespace installertest;

// Drives the log writers through a real file: a test stores switch, path and level with
// kSetDetailLogSetting, writes lines, then compares the file's bytes or GetLastError. The stored
// setting is shared by all four writers and lasts until the next call, so the fixture switches the
// log off after each test. A newline in a format reaches the file as a carriage return and line
// feed. The writers report nothing to the caller, which leaves the last error as the one trace of
// a lost line.
constexpr char kLog[] = "C:\\Temp\\ZQ_SETUPDetail.LOG";

class DetailLogTest : public ::testing::Test {
  protected:
    // The missing-folder case further down shows that a line is lost if its folder does not exist,
    // so the folder comes first.
    void SetUp() override { makeFolder("C:\\Temp"); }
    void TearDown() override { kSetDetailLogSetting(FALSE, "", 0); }
};

void writeAllFour() {
    kWriteDetailLog("basic\n");
    kWriteDetailLogLevel("level\n");
    kWriteDetailLogDebug("debug\n");
    kWriteDetailLogTime("timed\n");
}

TEST_F(DetailLogTest, DisabledTouchesNoFileAtAnyLevel) {
    // 99 is a level at which all four writers would write, so the loop shows that the switch
    // outranks the level.
    for (DWORD level : {0u, 1u, 99u}) {
        kSetDetailLogSetting(FALSE, kLog, level);
        writeAllFour();
        EXPECT_FALSE(machineFileExists(kLog)) << "level " << level;
    }
}

TEST_F(DetailLogTest, EachWriterWritesFromItsLevelOn) {
    // The levelled writer starts at 1 and the debug writer at 99; 98 is the last level without
    // debug lines. The basic writer appears in each row.
    struct Case {
        DWORD level;
        bool levelled;
        bool debug;
    } cases[] = {{0, false, false}, {1, true, false}, {98, true, false}, {99, true, true}};
    for (const Case& c : cases) {
        // Writers append, so the lines of the previous level would otherwise still be in the file.
        DeleteFileA(kLog);
        kSetDetailLogSetting(TRUE, kLog, c.level);
        kWriteDetailLog("basic\n");
        kWriteDetailLogLevel("level\n");
        kWriteDetailLogDebug("debug\n");
        std::string expected = "basic\r\n";
        if (c.levelled)
            expected += "level\r\n";
        if (c.debug)
            expected += "debug\r\n";
        EXPECT_EQ(readMachineFile(kLog), expected) << "level " << c.level;
    }
}

TEST_F(DetailLogTest, LinesAreAppendedAndALineWithoutEndContinues) {
    kSetDetailLogSetting(TRUE, kLog, 0);
    // No newline ends this piece, so the next call continues the same line. Callers use this to
    // build one line from several calls.
    kWriteDetailLog("CInfFile::kOpen ");
    kWriteDetailLog("return [%d] (%d) LastError=%u\n", -1, 2, 5u);
    kWriteDetailLog("  pointer=[%I64X]\n", 0x1234ABCDEF56ull);
    EXPECT_EQ(readMachineFile(kLog),
              "CInfFile::kOpen return [-1] (2) LastError=5\r\n  pointer=[1234ABCDEF56]\r\n");
}

TEST_F(DetailLogTest, AnEmptyPathDropsEveryLine) {
    kSetDetailLogSetting(TRUE, "", 99);
    // 1234 is a marker. Afterwards 0 would mean that a line was written, and 1234 that the writers
    // returned at once as if disabled; a dropped line leaves a real error instead.
    SetLastError(1234);
    writeAllFour();
    EXPECT_NE(GetLastError(), 0u);
    EXPECT_NE(GetLastError(), 1234u);
}

TEST_F(DetailLogTest, ANullPathKeepsThePathAndChangesTheLevel) {
    kSetDetailLogSetting(TRUE, kLog, 0);
    // The null path changes the level from 0 to 5 alone, which is why the levelled line below now
    // reaches the earlier file.
    kSetDetailLogSetting(TRUE, nullptr, 5);
    EXPECT_EQ(detailLogSetting().logFilePath, kLog);
    kWriteDetailLogLevel("level\n");
    EXPECT_EQ(readMachineFile(kLog), "level\r\n");
}

TEST_F(DetailLogTest, PerCentSignsOfArgumentsAreWrittenLiterally) {
    kSetDetailLogSetting(TRUE, kLog, 99);
    // If a writer used its finished text as a format again, %s and %d would fetch arguments that
    // were not passed and %n would write to memory.
    const char* folder = "C:\\Drivers\\%s%d%n\\x";
    kWriteDetailLog("[%s]\n", folder);
    kWriteDetailLogLevel("[%s]\n", folder);
    kWriteDetailLogDebug("[%s]\n", folder);
    kWriteDetailLogTime("[%s]\n", folder);
    const std::string text = readMachineFile(kLog);
    const std::string line = "[C:\\Drivers\\%s%d%n\\x]\r\n";
    // The fourth line starts with a time stamp that varies, so the first three are compared from
    // the front and the last from the end.
    EXPECT_EQ(text.substr(0, 3 * line.size()), line + line + line);
    EXPECT_EQ(text.substr(text.size() - line.size()), line);
}

TEST_F(DetailLogTest, TheTimedWriterStampsLocalTime) {
    // With a bias of zero, local time equals the system time set below, which makes the stamp
    // predictable.
    platform::setMachineSetting(L"TimeZoneBias", L"0");
    platform::setMachineSetting(L"SystemTime", L"2026-03-04 05:06:07");
    kSetDetailLogSetting(TRUE, kLog, 0);
    kWriteDetailLogTime("Install start %s\n", "QIVS 4536");
    EXPECT_EQ(readMachineFile(kLog), "2026/03/04 05:06:07 Install start QIVS 4536\r\n");
}

TEST_F(DetailLogTest, TheLastErrorAfterWrittenDroppedAndDisabledLines) {
    kSetDetailLogSetting(TRUE, kLog, 0);
    SetLastError(ERROR_ACCESS_DENIED);
    kWriteDetailLog("written\n");
    // Writing resets the last error to 0, so code that still needs its own error has to save it
    // before it logs.
    EXPECT_EQ(GetLastError(), 0u);

    kSetDetailLogSetting(TRUE, "C:\\Missing\\ZQ_SETUPDetail.LOG", 0);
    SetLastError(1234);
    kWriteDetailLog("dropped\n");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    kSetDetailLogSetting(FALSE, kLog, 0);
    SetLastError(1234);
    kWriteDetailLog("disabled\n");
    EXPECT_EQ(GetLastError(), 1234u);
}

TEST_F(DetailLogTest, AFileHeldOpenByAnotherWriterLosesTheLine) {
    kSetDetailLogSetting(TRUE, kLog, 0);
    kWriteDetailLog("first\n");
    FILE* held = nullptr;
    // fopen_s opens the file without sharing, so the writer's own open fails until this handle is
    // closed. The line is not kept for later: after the close only the second line follows.
    ASSERT_EQ(fopen_s(&held, kLog, "a+"), 0);
    kWriteDetailLog("lost\n");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    fclose(held);
    kWriteDetailLog("second\n");
    EXPECT_EQ(readMachineFile(kLog), "first\r\nsecond\r\n");
}

}  // namespace
