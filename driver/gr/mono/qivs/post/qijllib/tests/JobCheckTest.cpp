// The checks after a job text: copies, emulation switch, the option string, versions, special
// orders, the comparison of job settings, and the automatic rendering mode.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "driver/gr/mono/qivs/post/qijllib/qijlauto.h"
#include "driver/gr/mono/qivs/post/qijllib/qijlconf.h"
#include "driver/gr/mono/qivs/post/qijllib/tests/ReaderFixture.h"
#include "platform/testing/Clock.h"

namespace {

using JobCheckTest = ReaderFixture;

// A count of 3 lands in a different field depending on the collation: SORT puts it in QTY, OFF in
// COPIES, DRIVERSORT in DRIVERCOPIES. STAPLE without any COLLATE line gives the same result as
// SORT. With ROTATE1 or LOCALSTORAGEPRINT the 3 shows up in none of the three fields.
TEST_F(JobCheckTest, CopiesGoWhereTheCollationSaysTheyAreMade) {
    struct Case {
        const char* lines;
        DWORD copies;
        DWORD qty;
        LONG driverCopies;
    } cases[] = {
        {"@PJL SET COPIES = 3\n@PJL SET COLLATE = SORT\n", 1, 3, 1},
        {"@PJL SET COPIES = 3\n@PJL SET COLLATE = OFF\n", 3, 0, 1},
        {"@PJL SET COPIES = 3\n@PJL SET COLLATE = DRIVERSORT\n", 1, 0, 3},
        {"@PJL SET COPIES = 3\n@PJL SET COLLATE = ROTATE1\n", 1, 0, 1},
        {"@PJL SET COPIES = 3\n@PJL SET STAPLE = LEFTTOP\n", 1, 3, 1},
        {"@PJL SET COPIES = 3\n@PJL SET LOCALSTORAGEPRINT = ON\n", 1, 0, 1},
    };
    for (const Case& c : cases) {
        // A new parser per case keeps the settings of one job text out of the next; the old one is
        // ended first so that it does not leak.
        PJL_ParseEnd(parser);
        parser = PJL_ParseStart(nullptr);
        ASSERT_EQ(readJob(c.lines), 0) << c.lines;
        EXPECT_EQ(global.COPIES, c.copies) << c.lines;
        EXPECT_EQ(global.QTY, c.qty) << c.lines;
        EXPECT_EQ(global.DRIVERCOPIES, c.driverCopies) << c.lines;
    }
}

TEST_F(JobCheckTest, EmulationSwitchSequences) {
    // In the literals the hex escape \x12 ends at the exclamation mark, which is no hex digit. A
    // digit or a letter from a to f in that place would be swallowed into the escape.
    struct Case {
        const char* keyword;
        const char* sequence;
    } cases[] = {{"P12", "\033\x12!0,1,2@P12\033 "},
                 {"P3", "\033\x12!0,1,2@P03\033 "},
                 {"QCS", "\033\x12!-1,1,1@QCS\033 "},
                 {"PS3", "\033\x12!-1,1,1@QPS\033 "},
                 {"NONE", ""}};
    for (const Case& c : cases) {
        PJL_ParseEnd(parser);
        parser = PJL_ParseStart(nullptr);
        // Clearing the record shows that the empty result for NONE comes from this read and is not
        // left over from PS3 before it.
        global = GLOBALQIJL{};
        ASSERT_EQ(readJob(std::string("@PJL SET EMUCHANGEAFTER = ") + c.keyword + "\n"), 0)
            << c.keyword;
        EXPECT_EQ(std::string(global.emulation_switch), c.sequence) << c.keyword;
    }
}

// Eleven digits are five bytes and a half, too few for the decoding that the 18-digit string of
// the next test gets. The text stays as given, and flag 1 keeps its 0.
TEST_F(JobCheckTest, ShortOptionStringsSetOnlyTheDefaults) {
    ASSERT_EQ(readJob("@PJL SET OTHER = 80ff0a0b00c\n"), 0);
    EXPECT_STREQ(global.OTHER, "80ff0a0b00c");  // unchanged
    EXPECT_EQ(global.bandsize, 256);
    EXPECT_EQ(global.band_limit, 2048);
    EXPECT_EQ(global.other_flags[0], 2);
    EXPECT_EQ(global.other_flags[1], 0);  // kept
}

TEST_F(JobCheckTest, LongOptionStringsAreDecodedAndCleared) {
    // Byte 0 0xE7: bits 7, 6, 5, 2, 1, 0; byte 3 0x02 shifts the band size; bytes 4 and 5 the
    // work memory; byte 6 the work size.
    ASSERT_EQ(readJob("@PJL SET OTHER = e78003020102050000\n"), 0);
    // Byte 4 is the high half and byte 5 the low half: 0x01 and 0x02 give 0x0102, which is 258.
    EXPECT_EQ(global.workmemsize, 0x0102);
    // Byte 3 is 2, so the default of 256 is shifted left twice: 256, 512, 1024.
    EXPECT_EQ(global.bandsize, 1024);
    // Byte 6 is 0x05 and gives 500, a hundred for each unit.
    EXPECT_EQ(global.work_size, 500);
    EXPECT_EQ(global.other_flags[0], 1);  // decoded before the bits are cleared
    EXPECT_EQ(global.other_flags[6], 2);
    EXPECT_EQ(global.other_flags[7], 2);
    EXPECT_EQ(global.other_flags[8], 2);  // byte 2 is 0x03: bit 7 clear, number 3
    EXPECT_EQ(global.other_flags[9], 3);
    // 2-byte coordinates clear bit 7, no overprint bit 6, no matching bit 2, no image
    // compression bits 1 and 5, MODE1 byte 1 bit 1.
    EXPECT_STREQ(global.OTHER, "018003020102050000");
}

// The value has 34 characters, one more than fits. It is dropped whole and not cut to 33, so the
// field is still empty afterwards.
TEST_F(JobCheckTest, AnOptionStringLongerThanItsFieldIsRefused) {
    // The field holds 33 characters: a longer value keeps the field and the job goes on.
    ASSERT_EQ(readJob("@PJL SET OTHER = 0123456789abcdef0123456789abcdef01\n"), 0);
    EXPECT_STREQ(global.OTHER, "");
}

// A version that is too new makes the read return -1, so the parser is replaced before the
// accepted version is read. That second read also leaves both processing settings at 2.
TEST_F(JobCheckTest, NewerDataVersionsFailTheJob) {
    EXPECT_EQ(readBareJob(kSelection + "@PJL SET ICDCVER = \"02.10\"\n"), -1);
    PJL_ParseEnd(parser);
    parser = PJL_ParseStart(nullptr);
    ASSERT_EQ(readBareJob(kSelection + "@PJL SET IQIJLVER = \"01.00\"\n"), 0);
    EXPECT_EQ(global.CHARPROCESSSPEC, 2);
    EXPECT_EQ(global.ICMPROCESSOR, 2);
}

// The job text has no WATERMARK line: the special order itself switches the watermark on and fills
// in its angle, patterns and colour.
TEST_F(JobCheckTest, CopyGuardSpecialOrder) {
    ASSERT_EQ(readJob("@PJL SET SPECIALORDER = COPYGUARD\n@PJL SET MACHINEID = \"ZOL-P2\"\n"), 0);
    const WMKINFO& w = data.WMKINFO;
    EXPECT_EQ(w.WATERMARK, 1);
    EXPECT_EQ(w.WMKANGLE, 45);
    EXPECT_EQ(w.WMKFONTPATTERN, 23);
    EXPECT_EQ(w.WMKBACKGROUND, 3);
    EXPECT_EQ(w.WMKFONTCOLORBLUE, 0);  // monochrome: black
}

// The bracketed prefix of WMKCHAR is taken as parameters and stripped, so that just the word after
// it remains as the watermark text. The line pitch of 40 equals the font point given in the job.
TEST_F(JobCheckTest, DemoCopyGuardReadsItsParametersFromTheText) {
    ASSERT_EQ(readJob("@PJL SET SPECIALORDER = VELMOKCOPYGUARD\n@PJL SET WATERMARK = ON\n"
                      "@PJL SET WMKCHAR = \"FNQ[3,1,1,4]Secret\"\n@PJL SET WMKFONTPOINT = 40\n"),
              0);
    const WMKINFO& w = data.WMKINFO;
    EXPECT_STREQ(w.WMKCHAR, "Secret");
    EXPECT_EQ(w.WMKFONTPATTERN, 102);  // (107, 102) swapped
    EXPECT_EQ(w.WMKBACKGROUND, 107);
    EXPECT_EQ(w.WMKTILEROTATE, 3);
    EXPECT_EQ(w.WMKMASKPATTERN, 5);
    EXPECT_EQ(w.WMKLINEPITCH, 40);
}

// Record b gets its defaults back before each new change, so every unequal result has exactly one
// cause. A null second record counts as unequal.
TEST_F(JobCheckTest, JobSettingsCompareFieldByField) {
    QIJLDATA a, b;
    PJL_DefaultQijlData(&a);
    PJL_DefaultQijlData(&b);
    EXPECT_EQ(QIJLDATA_IsEqual(&a, &b), 1);
    b.DUPLEX = 1;
    EXPECT_EQ(QIJLDATA_IsEqual(&a, &b), 0);
    PJL_DefaultQijlData(&b);
    std::strcpy(b.captions[3].CAPCHAR, "x");
    EXPECT_EQ(QIJLDATA_IsEqual(&a, &b), 0);
    PJL_DefaultQijlData(&b);
    b.WMKINFO.WATERMARK = 1;  // not part of the comparison
    EXPECT_EQ(QIJLDATA_IsEqual(&a, &b), 1);
    EXPECT_EQ(QIJLDATA_IsEqual(&a, nullptr), 0);
}

// The second page text is empty, so what the page holds afterwards must come from the first.
// Keywords count captions from 1 and the array from 0: CAPTION2 is captions[1].
TEST_F(JobCheckTest, PageCaptionsCarryOverFromPageToPage) {
    ASSERT_EQ(readJob(""), 0);
    ASSERT_EQ(readPage("@PJL SET CAPTION2 = ON\n@PJL SET CAPCHAR2 = \"Draft\"\n"
                       "@PJL SET CAPSHIFTX2 = 30\n"),
              0);
    ASSERT_EQ(readPage(""), 0);
    EXPECT_EQ(page.captions[1].CAPTION, 1);
    EXPECT_STREQ(page.captions[1].CAPCHAR, "Draft");
    EXPECT_EQ(page.captions[1].CAPSHIFTX, 30);
    EXPECT_EQ(page.captions[0].CAPTION, 0);  // never switched
}

// Runs the decision with default job settings at 600 dots and one bit, so that the result depends
// on the elapsed time, the weight in qrpiValue and the ratio. The ratio lives in the parser and
// carries over from one call to the next.
class RenderingModeTest : public ReaderFixture {
  protected:
    int decide(DWORD elapsed) {
        GLOBALQIJL g;
        PJL_DefaultGlobalQijl(&g);
        g.QRPIVALUE = qrpiValue;
        // No table is listed under this ID, so the default values apply and the log says so.
        std::strcpy(g.MACHINEID, "UNLISTED");
        parser->selection.DSTRESOLUTIONW = 600;
        parser->selection.BITSPERDOT = 1;
        return PJL_DecideRenderingMode(parser, elapsed, &g);
    }
    LONG qrpiValue = -1;
};

TEST_F(RenderingModeTest, FastHostsPrintInModeOne) {
    struct Case {
        DWORD elapsed;
        int mode;
    } cases[] = {{150, 1}, {151, 1}, {482, 1}, {483, 3}, {5000, 3}};
    for (const Case& c : cases) {
        // The decision writes the ratio it used back to the parser, 100 here, so -1 has to be set
        // again before each call.
        parser->option.QRPIRATIO = -1;
        EXPECT_EQ(decide(c.elapsed), c.mode) << c.elapsed;
    }
    EXPECT_EQ(parser->option.QRPIRATIO, 100);
    EXPECT_NE(log().find("Can't find QRPI Table for \"UNLISTED\", Use default value.\r\n"),
              std::string::npos)
        << log();
}

// Weight 0 gives mode 1 even at 100000. Ratio 0 turns an elapsed time of 200 into mode 3, although
// the cases above give mode 1 up to 482.
TEST_F(RenderingModeTest, WeightAndRatioOverrides) {
    qrpiValue = 0;
    EXPECT_EQ(decide(100000), 1);
    qrpiValue = -1;
    parser->option.QRPIRATIO = 0;
    EXPECT_EQ(decide(200), 3);
    EXPECT_EQ(decide(100), 1);  // within MODE1LIMIT
}

TEST_F(RenderingModeTest, AutomaticModeIsDecidedAtTheFirstJobText) {
    SYSTEMTIME t = {};
    t.wYear = 2026, t.wMonth = 12, t.wDay = 27, t.wHour = 9;
    platform::clock::fix(t);  // the measurement takes no time on a fixed clock
    // Start and end of the measurement read the same time, so the elapsed time is 0 and AUTO
    // becomes mode 1 however slow the test machine is.
    ASSERT_EQ(readJob("@PJL SET QIVSMODE = AUTO\n"), 0);
    EXPECT_EQ(global.QIVSMODE, 1);
}

TEST_F(RenderingModeTest, MeasurementRestoresThePriority) {
    // The test starts from a priority other than normal, because a measurement that simply set the
    // thread back to normal would otherwise pass.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
    PJL_MeasureHostSpeed();
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_HIGHEST);
    // The tests that follow run on this same thread, so it goes back to normal.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
}

}  // namespace
