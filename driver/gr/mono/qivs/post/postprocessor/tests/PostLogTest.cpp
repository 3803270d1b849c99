// The debug log: line format, name cuts and the exception switch.
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/testing/Clock.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

namespace {

// Writes lines through the log's functions and compares the file with the expected text. SetUp
// sets the path, the flags and the clock, a test then writes, and log() returns the whole file,
// not just the last line. Tests that look at one line from position 14 therefore need a log that
// is empty when they start. Path and flags are shared by the process, so TearDown switches the
// flags on again for later tests.
class PostLogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        POSTLOG_SetFilePath("C:\\qivs.log");
        POSTLOG_SetFlags(POSTLOG_FLAG_TRACE | POSTLOG_FLAG_EXCEPTION | POSTLOG_FLAG_ERROR);
        SYSTEMTIME t = {};
        // Minute, second and millisecond have fewer digits than their fields, so the zero padding
        // of the line shows: 7 s and 42 ms must come out as 07.042.
        t.wYear = 2026, t.wMonth = 12, t.wDay = 27, t.wHour = 9, t.wMinute = 5, t.wSecond = 7;
        t.wMilliseconds = 42;
        platform::clock::fix(t);
    }
    void TearDown() override { POSTLOG_SetFlags(0xFFFF); }
    std::string log() const {
        const std::string path = platform::hostPath(L"C:\\qivs.log");
        return platform::testing::readFile(path);
    }
};

TEST_F(PostLogTest, LineCarriesTimeMessageAndWhere) {
    POSTLOG_Write("Entered.", "VSTOR_Write", "d:\\src\\post\\vstorage.cpp", 983);
    // The file holds this one line, so its length can be compared as a whole.
    const std::string line = log();
    // The local time of a fixed UTC clock depends on the machine's zone; the rest is fixed.
    ASSERT_EQ(line.size(),
              std::string("hh:mm:ss.mmm: ").size() +
                  std::string("Entered. (VSTOR_Write() vstorage.cpp line 983)\r\n").size())
        << line;
    EXPECT_EQ(line.substr(2, 1), ":") << line;
    // The prefix "hh:mm:ss.mmm: " is 14 characters long. Ten characters from position 5 run from
    // the colon before the seconds to the first letter of the message at 14, leaving out the hour
    // and minute, which depend on the zone.
    EXPECT_EQ(line.substr(5, 10), ":07.042: E") << line;
    EXPECT_EQ(line.substr(14), "Entered. (VSTOR_Write() vstorage.cpp line 983)\r\n");
}

TEST_F(PostLogTest, SuffixFollowsWhatIsGiven) {
    struct Case {
        const char* function;
        const char* file;
        const char* suffix;
    } cases[] = {
        {"f", "a\\b.cpp", " (f() b.cpp line 7)\r\n"},
        {nullptr, "a\\b.cpp", " (b.cpp line 7)\r\n"},
        {"f", nullptr, " (f() line 7)\r\n"},
        {nullptr, nullptr, " (line 7)\r\n"},
        {"f", "plain.cpp", " (f() plain.cpp line 7)\r\n"},
        {"f", "../driver/gr/mono/qivs/post/qijllib/qijlconf.cpp", " (f() qijlconf.cpp line 7)\r\n"},
    };
    // Length of the log before the current case. The file grows with each write, so cutting it
    // here leaves just the new line.
    size_t seen = 0;
    for (const Case& c : cases) {
        POSTLOG_Write("m", c.function, c.file, 7);
        const std::string all = log();
        const std::string line = all.substr(seen);
        seen = all.size();
        // A null function or file drops its part with its space, while the line number stays;
        // folders are cut off after either kind of slash.
        EXPECT_EQ(line.substr(14), std::string("m") + c.suffix)
            << (c.function ? c.function : "-") << " " << (c.file ? c.file : "-");
    }
}

TEST_F(PostLogTest, LongNamesAreCutTo31Characters) {
    const std::string function(40, 'f');
    const std::string file = "x\\" + std::string(35, 'n') + ".cpp";
    POSTLOG_Write("m", function.c_str(), file.c_str(), 1);
    // The folder goes before the cut, so the 31 characters kept are all n, and the extension is
    // lost with the rest of the 39-character name.
    EXPECT_EQ(log().substr(14),
              "m (" + std::string(31, 'f') + "() " + std::string(31, 'n') + " line 1)\r\n");
}

TEST_F(PostLogTest, ExceptionAndErrorCodeLinesNeedTheExceptionFlag) {
    POSTLOG_Exception("dorwcwrite", "drv_io.cpp", 12, POSTLOG_FALSE_EXCEPTION);
    POSTLOG_ErrorCode("fontTrans", "font.cpp", 3, 6);
    const std::string both = log();
    EXPECT_NE(both.find("Exception was raised. Reason = FALSE EXCEPTION (dorwcwrite() drv_io.cpp "
                        "line 12)\r\n"),
              std::string::npos)
        << both;
    EXPECT_NE(both.find("Exception was raised. Reason = ERROR. Error code = 6 (fontTrans() "
                        "font.cpp line 3)\r\n"),
              std::string::npos)
        << both;

    // The error flag stays on, yet neither call may write: error code lines also hang on the
    // exception flag. The log must then equal its earlier content exactly.
    POSTLOG_SetFlags(POSTLOG_FLAG_TRACE | POSTLOG_FLAG_ERROR);
    POSTLOG_Exception("dorwcwrite", "drv_io.cpp", 12, POSTLOG_NULL_EXCEPTION);
    POSTLOG_ErrorCode("fontTrans", "font.cpp", 3, 6);
    EXPECT_EQ(log(), both);
}

TEST_F(PostLogTest, LinesAreAppended) {
    POSTLOG_Write("one", nullptr, nullptr, 1);
    POSTLOG_Write("two", nullptr, nullptr, 2);
    const std::string all = log();
    EXPECT_NE(all.find("one (line 1)\r\n"), std::string::npos);
    EXPECT_NE(all.find("two (line 2)\r\n"), std::string::npos);
    // Finding both lines shows that the second write did not replace the first; the positions show
    // their order.
    EXPECT_LT(all.find("one"), all.find("two"));
}

TEST_F(PostLogTest, LogThatCannotBeOpenedLosesTheLine) {
    POSTLOG_SetFilePath("C:\\missing\\folder\\qivs.log");
    // The folder does not exist, so no file can be created. The call must return all the same, and
    // the query below must find no file.
    POSTLOG_Write("lost", nullptr, nullptr, 1);
    EXPECT_EQ(GetFileAttributesA("C:\\missing\\folder\\qivs.log"), INVALID_FILE_ATTRIBUTES);
}

TEST(PostLogPath, LongPathIsCut) {
    const std::string longPath = "C:\\" + std::string(400, 'p');
    POSTLOG_SetFilePath(longPath.c_str());
    // One place of the buffer is kept for the terminator, so the stored path is one character
    // shorter than POSTLOG_PATH_SIZE.
    EXPECT_EQ(std::string(POSTLOG_GetFilePath()), longPath.substr(0, POSTLOG_PATH_SIZE - 1));
    // The path outlives the test, so the overlong one is replaced before another test writes.
    POSTLOG_SetFilePath("c:\\VelmoLog.txt");
}

}  // namespace
