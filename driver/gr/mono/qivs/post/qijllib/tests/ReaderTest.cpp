// The reader: tokens and lines, the variable lookup, the kept lines, and the job, page and
// option reads.
#include <gtest/gtest.h>

#include <string>

#include "driver/gr/mono/qivs/post/qijllib/tests/ReaderFixture.h"

namespace {

using ReaderTest = ReaderFixture;

TEST_F(ReaderTest, SetLineStoresItsValue) {
    // The fixture puts its job selection in front of this text. Without those lines the read would
    // fail the paper check and return -1.
    ASSERT_EQ(readJob("@PJL SET COPIES = 3\n"), 0);
    EXPECT_EQ(global.COPIES, 3u);
    EXPECT_STREQ(global.host_computer_name, "QIVS-PC");  // the job-information lookup ran
}

TEST_F(ReaderTest, WarningsReachTheLogOnlyWithItsErrorFlag) {
    POSTLOG_SetFlags(POSTLOG_FLAG_EXCEPTION);
    // The trailing x makes the whole value invalid: it is not read as 3, and the read still
    // returns 0 because a bad value is a warning.
    ASSERT_EQ(readJob("@PJL SET COPIES = 3x\n"), 0);
    EXPECT_EQ(log().find("unknowun PJL value"), std::string::npos) << log();
    POSTLOG_SetFlags(POSTLOG_FLAG_ERROR);
    ASSERT_EQ(readJob("@PJL SET COPIES = 4x\n"), 0);
    // The severity tag follows its message in the log. This message ends with its own CR LF, so
    // the tag opens the next line. The search text must keep the spelling the reader logs.
    EXPECT_NE(log().find("unknowun PJL value (cmd=COPIES, value=4x)\r\n[Warning]  (PjlDebugPrint()"),
              std::string::npos)
        << log();
    // The default of 1 is left over from the first read, which rejected 3x. The second job text
    // would not have changed this record in either case.
    EXPECT_EQ(global.COPIES, 1u);
}

TEST_F(ReaderTest, NameAndValueWithoutBlanksAreAFormatError) {
    VSTOR* kept = nullptr;
    ASSERT_EQ(readJob("@PJL SET COPIES=3\n", &kept), 0);
    // Tokens are split at blanks, so COPIES=3 arrives as one token and is logged whole as the
    // command name.
    EXPECT_NE(log().find("PJL format error (cmd=COPIES=3)\r\n"), std::string::npos) << log();
    EXPECT_EQ(global.COPIES, 1u);
    EXPECT_EQ(keptLines(kept), "");  // not kept
}

TEST_F(ReaderTest, FormatErrorsNeverLogAPassword) {
    ASSERT_EQ(readJob("@PJL SET JOBPASSWORD=s3cr3t\n@PJL SET AUTHENTICATIONPASSWORD=hunter2\n"),
              0);
    // For the password variables the logged command ends before the equals sign, unlike the
    // COPIES=3 message of the test above, which shows the whole token.
    EXPECT_NE(log().find("PJL format error (cmd=JOBPASSWORD)"), std::string::npos) << log();
    EXPECT_EQ(log().find("s3cr3t"), std::string::npos) << log();
    EXPECT_EQ(log().find("hunter2"), std::string::npos) << log();
}

TEST_F(ReaderTest, KeptLinesAreWrittenAgainWithSingleBlanks) {
    VSTOR* kept = nullptr;
    // The text mixes CR LF and LF line ends, and blanks of different widths; a kept line comes out
    // with single blanks and CR LF. Blanks inside quotes belong to the value and survive.
    ASSERT_EQ(readJob("@PJL   SET  COPIES =  2\r\n"
                      "@PJL SET JOBNAME = \"two  spaces\"  \n"
                      "@PJL SET NEWTHING = 5\n"
                      "@PJL SET GRAYMODE = CMYK\n"
                      "; a comment\n"
                      "@PJL ENTER LANGUAGE = QIVS\n"
                      "@PJL COMMENT hello there\n",
                      &kept),
              0);
    // COPIES has mask 1, JOBNAME 0, an unknown name 1, GRAYMODE 2 (merge jobs only), COMMENT 8.
    EXPECT_EQ(keptLines(kept), "@PJL SET COPIES = 2\r\n@PJL SET NEWTHING = 5\r\n");
    EXPECT_STREQ(global.JOBNAME, "two  spaces");
    // Storing and keeping are separate: GRAYMODE is stored although its line is left out of the
    // kept text.
    EXPECT_EQ(data.GRAYMODE, 2);
}

TEST_F(ReaderTest, MergeJobsWriteTheirOwnLines) {
    VSTOR* kept = nullptr;
    ASSERT_EQ(readJob("@PJL SET FILEMERGEPRINT = ON\n@PJL SET NEWTHING = 5\n"
                      "@PJL SET GRAYMODE = CMYK\n",
                      &kept),
              0);
    // In a merge job the choice turns round: NEWTHING, kept in a plain job, is dropped, and
    // GRAYMODE, dropped there, is kept.
    EXPECT_EQ(keptLines(kept), "@PJL SET GRAYMODE = CMYK\r\n");
}

TEST_F(ReaderTest, AnUnclosedQuoteFailsTheRead) {
    EXPECT_EQ(readJob("@PJL SET JOBNAME = \"open\n"), -1);
}

TEST_F(ReaderTest, UserNameMayBeEmpty) {
    ASSERT_EQ(readJob("@PJL SET AUTHENTICATIONUSERNAME =\n"), 0);
    EXPECT_STREQ(global.AUTHENTICATIONUSERNAME, "");
    // The flag tells a name given as empty from one not given at all, since both leave an empty
    // string.
    EXPECT_EQ(global.AUTHENTICATIONUSERNAMEGIVEN, 1);
}

TEST_F(ReaderTest, NullAndEmptyJobTexts) {
    // A value that no default produces, so that an untouched record can be told from one filled
    // with defaults.
    global.COPIES = 77;
    ASSERT_EQ(PJL_ReadJobIQIJL(kPrinter, parser, nullptr, nullptr, &global, &data), 0);
    EXPECT_EQ(global.COPIES, 77u);  // not touched
    EXPECT_EQ(data.GRAYMODE, 3);    // the defaults
    EXPECT_EQ(data.captions[2].CAPTION, 2);
    // An empty storage is not the same as a null one: null gives the defaults and returns 0, an
    // empty text fails the read.
    EXPECT_EQ(readBareJob(""), -1);
    EXPECT_EQ(PJL_ReadJobIQIJL(nullptr, parser, text("@PJL SET COPIES = 2\n"), nullptr, &global,
                               &data),
              -1);
}

TEST_F(ReaderTest, OnlyTheFirstJobTextReachesTheJobRecord) {
    ASSERT_EQ(readJob("@PJL SET COPIES = 2\n@PJL SET DUPLEX = ON\n"), 0);
    // Renaming the machine between the two reads makes a second lookup visible, as it would put
    // the new name into the parser's record.
    platform::setMachineSetting(L"ComputerName", L"LATER-PC");
    ASSERT_EQ(readJob("@PJL SET COPIES = 5\n@PJL SET DUPLEX = OFF\n"), 0);
    EXPECT_EQ(global.COPIES, 2u);
    EXPECT_EQ(data.DUPLEX, 2);  // job settings follow every job text
    // The job-information lookup ran at the first job text only.
    EXPECT_STREQ(parser->global.host_computer_name, "QIVS-PC");
}

TEST_F(ReaderTest, AJobWithoutItsSelectionFailsTheRead) {
    VSTOR* kept = nullptr;
    EXPECT_EQ(readBareJob("@PJL SET COPIES = 2\n", &kept), -1);
    EXPECT_EQ(keptLines(kept), "");
    EXPECT_NE(log().find("chkQijlJobInfo(): no select paper param[Error] "), std::string::npos)
        << log();
}

TEST_F(ReaderTest, PassThroughLinesGoToTheJobRecord) {
    VSTOR* kept = nullptr;
    ASSERT_EQ(readJob("@PJL OPPCONTROL  \"x  y\"\n@PJL SET COPIES = 2\n", &kept), 0);
    // Pass-through lines of a later job text are still added to the job record, although its
    // settings, such as COPIES, no longer reach it.
    ASSERT_EQ(readJob("@PJL COMMENT kept for later\n"), 0);
    EXPECT_EQ(keptLines(kept), "@PJL SET COPIES = 2\r\n");  // not in the job header
    VSTOR* out = text("");
    EXPECT_EQ(flushPassThroughQijl(&global, out), 1);
    // The lines come out in the order read, with blanks reduced outside the quotes and left alone
    // inside them.
    EXPECT_EQ(contents(out), "@PJL OPPCONTROL \"x  y\"\r\n@PJL COMMENT kept for later\r\n");
    EXPECT_EQ(flushPassThroughQijl(nullptr, out), 0);
}

TEST_F(ReaderTest, PageTextsStartFromZeroAndKeepTheirPageLines) {
    VSTOR* kept = nullptr;
    ASSERT_EQ(readJob(""), 0);
    // COPIES belongs to the job, so its line in a page text is not among the kept page lines.
    ASSERT_EQ(readPage("@PJL SET APLPAGESIZE = A3\n@PJL SET COPIES = 9\n"
                       "@PJL SET SRCRESOLUTIONH = 300\n",
                       &kept),
              0);
    EXPECT_EQ(page.APLPAGESIZE, 6);
    EXPECT_EQ(page.SRCRESOLUTIONH, 300);
    EXPECT_EQ(page.SRCRESOLUTIONW, 0);  // zeroed, not defaulted
    EXPECT_EQ(keptLines(kept), "@PJL SET APLPAGESIZE = A3\r\n@PJL SET SRCRESOLUTIONH = 300\r\n");
    // The fixture's source page gives a width of 4960 first; the later line replaces it with 0,
    // and the check then fails the page.
    EXPECT_EQ(readPage("@PJL SET SRCPAPERWIDTHDOT = 0\n"), -1);  // no source size
    ASSERT_EQ(PJL_ReadPageIQIJL(parser, nullptr, nullptr, &page), 0);
    EXPECT_EQ(page.SRCRESOLUTIONW, 600);  // a page without text has the defaults
}

TEST_F(ReaderTest, JobCaptionsLockThePageCaptions) {
    ASSERT_EQ(readJob("@PJL SET CAPTION1 = ON\n@PJL SET CAPCHAR1 = \"Job\"\n"), 0);
    ASSERT_EQ(readPage("@PJL SET CAPCHAR1 = \"Page\"\n"), 0);
    // The page record receives the job's caption, not an empty one: the page's CAPCHAR1 line is
    // overridden.
    EXPECT_STREQ(page.captions[0].CAPCHAR, "Job");
    EXPECT_EQ(page.captions[0].CAPTION, 1);
}

TEST_F(ReaderTest, WithoutJobCaptionsAPageSetsItsOwn) {
    ASSERT_EQ(readJob("@PJL SET COPIES = 1\n"), 0);
    ASSERT_EQ(readPage("@PJL SET CAPCHAR1 = \"Page\"\n"), 0);
    EXPECT_STREQ(page.captions[0].CAPCHAR, "Page");
    // The page's caption goes into the page record and leaves the job's data as it was.
    EXPECT_STREQ(data.captions[0].CAPCHAR, "");
}

TEST_F(ReaderTest, LongLinesAreCutNeverOverrun) {
    std::string line = "@PJL COMMENT";
    // The line grows to 2902 bytes: 12 for the command, then 10 tokens of 3 bytes, 90 of 4 and 500
    // of 5. The next line must still be read from its start.
    for (int i = 0; i < 600; ++i)
        line += " t" + std::to_string(i);
    ASSERT_EQ(readJob(line + "\n@PJL SET COPIES = 4\n"), 0);
    EXPECT_EQ(global.COPIES, 4u);
}

// A kept line is cut to 255 bytes with its line end: the end goes first, then the line.
// A line cut to its 255 bytes keeps its CR LF, so that it cannot run into the next one.
TEST_F(ReaderTest, KeptLinesAreCutTo255BytesWithTheirLineEnd) {
    const std::string head = "@PJL SET NEWTHING = ";
    // The lengths straddle the limit: 253 bytes plus CR LF make exactly 255, so 253 is kept whole
    // and 254 loses its last byte.
    for (size_t length : {250u, 251u, 252u, 253u, 254u, 255u, 256u, 300u}) {
        const std::string line = head + std::string(length - head.size(), 'v');
        VSTOR* kept = nullptr;
        ASSERT_EQ(readJob(line + "\n", &kept), 0) << length;
        const std::string want = line.substr(0, 253) + "\r\n";
        EXPECT_EQ(keptLines(kept), want) << "a line of " << length;
    }
}

TEST_F(ReaderTest, OptionFileOrItsDefaults) {
    OPTIONQIJL option{};
    // A null storage stands for a missing option file and is no error; a null record to fill, as
    // in the last check, is one.
    ASSERT_EQ(PJL_ReadOptionIQIJL(parser, nullptr, &option), 0);
    EXPECT_EQ(option.PHYSMEMRATIO, 50);
    EXPECT_EQ(option.QRPIRATIO, -1);
    VSTOR* file = VSTOR_CreateFile("C:\\qivsopt.pjl");
    ASSERT_NE(file, nullptr);
    const std::string body = "@PJL SET PHYSMEMRATIO = 30\n@PJL SET NOOPTIMIZE = ON\n";
    VSTOR_Write(file, body.data(), static_cast<DWORD>(body.size()));
    ASSERT_EQ(PJL_ReadOptionIQIJL(parser, file, &option), 0);
    EXPECT_EQ(option.PHYSMEMRATIO, 30);
    EXPECT_EQ(option.NOOPTIMIZE, 1);
    // This storage was not made by text(), so TearDown does not know it and the test has to delete
    // it.
    VSTOR_DeleteObj(file);
    EXPECT_EQ(PJL_ReadOptionIQIJL(parser, nullptr, nullptr), -1);
}

}  // namespace
