// The QIJL job header and page blocks, from records the reader filled.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "driver/gr/mono/qivs/post/qijllib/qijl_writer.h"
#include "driver/gr/mono/qivs/post/qijllib/tests/ReaderFixture.h"

namespace {

// Drives the header and page-block writers with records that the reader filled from small job and
// page texts, and compares the bytes they produce. The inherited readJob and readPage fill the
// records; jobHeader and pageBlock write these to a storage and return its contents. Some tests
// change a record between read and write, to reach values their text did not give. Passing an
// earlier record to a writer asks for the differences only, and golden loads the expected header
// of the full job from a file.
std::string golden(const std::string& name) {
    std::ifstream file(std::string(QIJL_TEST_DATA) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    // The golden files keep LF line ends for reading; the header ends every line in CR LF.
    std::string crlf;
    for (char c : text.str()) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    return crlf;
}

class HeaderWriterTest : public ReaderFixture {
  protected:
    std::string jobHeader(QIJLDATA* previous = nullptr) {
        // The storage starts with old bytes, so a writer that appended instead of replacing would
        // fail the checks on the start of the header.
        VSTOR* out = text("stale bytes");
        EXPECT_EQ(PJL_WriteJobQIJL(out, &global, previous, &data, &page), 0);
        return contents(out);
    }
    std::string pageBlock(PAGEQIJL* previous) {
        VSTOR* out = text("");
        EXPECT_EQ(PJL_WritePageQIJL(out, previous, &page, &global), 0);
        return contents(out);
    }
    // The line end is part of the search, so COPIES = 1 is not found in COPIES = 10. The start of
    // the line is not anchored.
    static bool has(const std::string& header, const std::string& line) {
        return header.find(line + "\r\n") != std::string::npos;
    }
};

// A duplex, stapled, collated job of the sample model with a user code and a comment line.
const char kFixtureJob[] =
    "@PJL SET JOBNAME = \"Quarterly \"report\" Q3\"\n"
    "@PJL SET USERID = \"jdoe\"\n"
    "@PJL SET USERCODE = \"4711\"\n"
    "@PJL SET COPIES = 3\n"
    "@PJL SET COLLATE = SORT\n"
    "@PJL SET DUPLEX = ON\n"
    "@PJL SET BINDING = LEFT\n"
    "@PJL SET MARGINODDMM = 50\n"
    "@PJL SET STAPLE = LEFTTOP\n"
    "@PJL SET PUNCH = LEFT\n"
    "@PJL SET PUNCHHOLE = EU4\n"
    "@PJL SET ECONOMODE = ON\n"
    "@PJL SET DATE = \"2026/12/27\"\n"
    "@PJL SET HOSTPRINTERNAME = \"QIVS 4536\"\n"
    "@PJL SET MACHINEID = \"QIVS4536\"\n"
    "@PJL COMMENT sample driver\n";

TEST_F(HeaderWriterTest, FullJobHeaderOfTheFixtureJob) {
    ASSERT_EQ(readJob(kFixtureJob), 0);
    ASSERT_EQ(readPage("@PJL SET APLPAGESIZE = A4\n@PJL SET APLPAGELAYOUT = PORTRAIT\n"
                       "@PJL SET SRCRESOLUTIONW = 600\n@PJL SET SRCRESOLUTIONH = 600\n"),
              0);
    page.horizontalScale = page.verticalScale = 10000;
    EXPECT_EQ(jobHeader(), golden("fixture_job_header.txt"));
}

TEST_F(HeaderWriterTest, JobNamesLoseTheirQuotesAndControlCharacters) {
    // The reader takes everything up to the last quote as one value, the inner quote, tab and CR
    // included. In the header the inner quote has become an apostrophe, the tab is still there and
    // the CR is gone.
    ASSERT_EQ(readJob("@PJL SET JOBNAME = \"a\"b\tc\rd\"\n"), 0);
    const std::string header = jobHeader();
    EXPECT_EQ(header.rfind("@PJL JOB NAME = \"a'b\tcd\"\r\n", 0), 0u) << header;
    EXPECT_TRUE(has(header, "@PJL SET JOBNAME = \"a'b\tcd\"")) << header;
}

TEST_F(HeaderWriterTest, AnEmptyJobNameGivesTheBareJobLine) {
    ASSERT_EQ(readJob(""), 0);
    const std::string header = jobHeader();
    EXPECT_EQ(header.rfind("@PJL JOB\r\n", 0), 0u) << header;
    EXPECT_EQ(header.find("SET JOBNAME"), std::string::npos) << header;
}

TEST_F(HeaderWriterTest, NoValueCanStartALineOfItsOwn) {
    // A CR can come through the reader, because inside quotes only LF ends the scan. An LF cannot,
    // so the value with CR LF is put straight into the record below.
    ASSERT_EQ(readJob("@PJL SET USERID = \"x\r@PJL\"\n@PJL SET TIME = \"12:00\rX\"\n"), 0);
    std::strcpy(global.host_login_name, "eve\r\n@PJL SET COPIES = 99");
    const std::string header = jobHeader();
    EXPECT_TRUE(has(header, "@PJL SET USERID = \"x@PJL\"")) << header;
    EXPECT_TRUE(has(header, "@PJL SET HOSTLOGINNAME = \"eve@PJL SET COPIES = 99\"")) << header;
    // Every CR must have an LF behind it. For a CR at the very end, the index reads the string's
    // terminating NUL and the check fails as it should.
    for (size_t at = header.find('\r'); at != std::string::npos; at = header.find('\r', at + 1))
        EXPECT_EQ(header[at + 1], '\n') << "a bare CR at " << at;
}

// A value too long for its 255-byte line is cut, and the line keeps its closing quote and CR LF:
// every line of the header still starts with @PJL.
TEST_F(HeaderWriterTest, LongValuesAreCutBeforeTheLineEnd) {
    ASSERT_EQ(readJob(""), 0);
    struct Field {
        const char* name;
        char* value;
        size_t size;
    };
    const Field fields[] = {
        {"BILLINGCODE", global.BILLINGCODE, sizeof global.BILLINGCODE},
        {"JOBPASSWORD3", global.JOBPASSWORD3, sizeof global.JOBPASSWORD3},
        {"JOBPASSWORD4", global.JOBPASSWORD4, sizeof global.JOBPASSWORD4},
        {"AUTHENTICATIONUSERNAME", global.AUTHENTICATIONUSERNAME,
         sizeof global.AUTHENTICATIONUSERNAME},
        {"AUTHENTICATIONPASSWORD", global.AUTHENTICATIONPASSWORD,
         sizeof global.AUTHENTICATIONPASSWORD},
        {"MEDIA1NAME", global.mediaNames[0].MEDIANAME, sizeof global.mediaNames[0].MEDIANAME},
        {"MEDIA8NAME", global.mediaNames[7].MEDIANAME, sizeof global.mediaNames[7].MEDIANAME},
    };
    global.BILLINGCODEGIVEN = 1;
    global.AUTHENTICATIONUSERNAMEGIVEN = global.AUTHENTICATIONPASSWORDGIVEN = 1;
    for (const Field& f : fields) {
        std::memset(f.value, 'v', f.size - 1);
        f.value[f.size - 1] = '\0';
    }
    const std::string header = jobHeader();
    for (const Field& f : fields) {
        const std::string head = std::string("@PJL SET ") + f.name + " = \"";
        // The 3 stands for the closing quote, CR and LF. For BILLINGCODE the head has 24
        // characters, so 255 - 24 - 3 = 228 letters are left of the value, and the whole line has
        // 255 bytes.
        const std::string want = head + std::string(255 - head.size() - 3, 'v') + "\"\r\n";
        EXPECT_TRUE(has(header, "\r\n" + want.substr(0, want.size() - 2))) << f.name << header;
    }
    size_t start = 0;
    for (size_t end = header.find("\r\n"); end != std::string::npos;
         start = end + 2, end = header.find("\r\n", start)) {
        const std::string line = header.substr(start, end - start);
        EXPECT_EQ(line.rfind("@PJL ", 0), 0u) << line;
        EXPECT_LE(line.size() + 2, 255u) << line;
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    }
    // After the last CR LF, start points just behind it; any text without a line end would leave
    // it short of the size.
    EXPECT_EQ(start, header.size()) << "the header ends with a whole line";
}

TEST_F(HeaderWriterTest, ChangedJobWritesOnlyWhatDiffers) {
    ASSERT_EQ(readJob("@PJL SET DUPLEX = OFF\n@PJL SET BINDING = LEFT\n"), 0);
    QIJLDATA first = data;
    ASSERT_EQ(readJob("@PJL SET DUPLEX = ON\n"), 0);
    // The second text has only DUPLEX, yet the expected block also holds the binding and both
    // margins.
    EXPECT_EQ(jobHeader(&first),
              "@PJL SET DUPLEX = ON\r\n@PJL SET BINDING = LEFT\r\n"
              "@PJL SET MARGINODD = 0.0\r\n@PJL SET MARGINEVEN = 0.0\r\n");
}

TEST_F(HeaderWriterTest, StapleAndPunchSpellings) {
    struct Case {
        const char* lines;
        const char* expected;
    } cases[] = {
        {"@PJL SET STAPLE = LEFTTOP\n", "@PJL SET STAPLE = LEFTTOP"},
        {"@PJL SET STAPLE = LEFT2\n", "@PJL SET STAPLE = LEFT2PORT"},
        {"@PJL SET PUNCH = LEFT\n", "@PJL SET PUNCH = LEFTPORT"},
        {"@PJL SET PUNCH = ON\n", "@PJL SET PUNCH = ON"},
        {"@PJL SET PUNCH = OFF\n", "@PJL SET PUNCH = OFF"},
    };
    for (const Case& c : cases) {
        // Each case gets a new reader, because a reader fills the global record just once, at its
        // first job. The old one is ended before global is reset, as PJL_ParseEnd walks the
        // pass-through list of the job record.
        PJL_ParseEnd(parser);
        parser = PJL_ParseStart(nullptr);
        global = GLOBALQIJL{};
        ASSERT_EQ(readJob(c.lines), 0) << c.lines;
        EXPECT_TRUE(has(jobHeader(), c.expected)) << c.lines;
    }
}

// A cut tray (29 to 32) is named by the entry its code less 29 and the last roll number read
// point to; past the list's end it is named by its own code.
TEST_F(HeaderWriterTest, CutTraysAreNamedThroughTheRollNumber) {
    // The index into the list is tray - 29 + roll: 29 with roll 2 gives 2 and so TRAY3, 32 with
    // roll 4 gives 7 and so TRAY8. 30 with roll 40 gives 41, past the end, and falls back to
    // TRAY2.
    struct Case {
        BYTE tray;
        int32_t roll;
        const char* expected;
    } cases[] = {
        {29, 0, "TRAY1"}, {31, 0, "TRAY3"}, {32, 0, "TRAY4"},
        {29, 2, "TRAY3"}, {32, 4, "TRAY8"}, {30, 40, "TRAY2"},
    };
    for (const Case& c : cases) {
        // The read comes before the two assignments, since the first job read copies over the
        // whole global record.
        ASSERT_EQ(readJob(""), 0);
        global.FRONTCOVERPRINTTRAY = c.tray;
        global.ROLLPAPERNUMBER = c.roll;
        const std::string header = jobHeader();
        EXPECT_TRUE(has(header, std::string("@PJL SET FRONTCOVERPRINTTRAY = ") + c.expected))
            << int(c.tray) << " roll " << c.roll << "\n"
            << header;
    }
}

TEST_F(HeaderWriterTest, CopiesWithSortAreMadeByThePrinter) {
    ASSERT_EQ(readJob("@PJL SET COPIES = 3\n@PJL SET COLLATE = SORT\n"), 0);
    const std::string header = jobHeader();
    EXPECT_TRUE(has(header, "@PJL SET COPIES = 1")) << header;
    EXPECT_TRUE(has(header, "@PJL SET QTY = 3")) << header;
}

TEST_F(HeaderWriterTest, InvalidTrackIdsAreNotSent) {
    ASSERT_EQ(readJob("@PJL SET TRACKID = \"INVALID\"\n"), 0);
    EXPECT_EQ(jobHeader().find("TRACKID"), std::string::npos);
    std::strcpy(global.TRACKID, "T-0042");
    EXPECT_TRUE(has(jobHeader(), "@PJL SET TRACKID = \"T-0042\""));
}

TEST_F(HeaderWriterTest, ScalingOfThePrintInformation) {
    ASSERT_EQ(readJob("@PJL SET SCALETYPE = PAPERSCALE\n"), 0);
    ASSERT_EQ(readPage("@PJL SET APLPAGESIZE = A4\n@PJL SET SRCRESOLUTIONW = 600\n"
                       "@PJL SET SRCRESOLUTIONH = 600\n"),
              0);
    // Pins both sides of each limit: 5000 and 20000 still give 2 and 4, while 4999 and 20001 give
    // 1 and 5. In those last two the vertical scale stays at 10000, so the horizontal one alone
    // decides.
    struct Case {
        LONG horizontal, vertical;
        const char* scaling;
    } cases[] = {{5000, 10000, "SCALING=2"},
                 {20000, 20000, "SCALING=4"},
                 {4999, 10000, "SCALING=1"},
                 {20001, 10000, "SCALING=5"},
                 {10000, 10000, "SCALING=3"}};
    for (const Case& c : cases) {
        page.horizontalScale = c.horizontal;
        page.verticalScale = c.vertical;
        EXPECT_NE(jobHeader().find(c.scaling), std::string::npos) << c.horizontal;
    }
}

TEST_F(HeaderWriterTest, PageBlocksWriteWhatChanged) {
    ASSERT_EQ(readJob(""), 0);
    ASSERT_EQ(readPage("@PJL SET APLPAGESIZE = A4\n@PJL SET APLPAGELAYOUT = PORTRAIT\n"
                       "@PJL SET SRCRESOLUTIONW = 600\n@PJL SET SRCRESOLUTIONH = 600\n"),
              0);
    EXPECT_EQ(pageBlock(nullptr),
              "@PJL SET APLPAGELAYOUT = PORTRAIT\r\n@PJL SET PAPER = A4\r\n"
              "@PJL SET APLPAGESIZE = A4\r\n@PJL SET RESOLUTION = 600\r\n"
              "@PJL SET BITSPERDOT = 1\r\n@PJL SET PAGEORIGINX = 120\r\n"
              "@PJL SET PAGEORIGINY = 120\r\n@PJL SET ROTATE = OFF\r\n");
    // Compared with an equal copy the page gives no line at all, and after one changed field just
    // that field's line.
    PAGEQIJL previous = page;
    EXPECT_EQ(pageBlock(&previous), "");
    page.rotate = 1;
    EXPECT_EQ(pageBlock(&previous), "@PJL SET ROTATE = RIGHT\r\n");
}

TEST_F(HeaderWriterTest, NullStorageFails) {
    EXPECT_EQ(PJL_WriteJobQIJL(nullptr, &global, nullptr, &data, &page), -1);
    EXPECT_EQ(PJL_WritePageQIJL(nullptr, nullptr, &page, &global), -1);
}

TEST(HeaderWriterCopies, PrintableAndWholeCharacterCuts) {
    char out[8];
    // The size counts the terminator: of eight bytes, seven hold text. The control character 1 is
    // dropped and the tab kept, and a cut copy still returns 1.
    EXPECT_EQ(pjl_copy_printable(out, sizeof out, "ab\x01\tcdefghij"), 1);
    EXPECT_STREQ(out, "ab\tcdef");
    EXPECT_EQ(pjl_copy_printable(out, sizeof out, nullptr), 0);
    // Here 3 is the number of characters, without the terminator, so the destination needs four
    // bytes.
    EXPECT_EQ(pjl_copy_string(out, 3, "abcdef"), 1);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(pjl_copy_string(out, 3, nullptr), 0);
}

}  // namespace
