// Job control: the job header and trailers around the pages, remote-print framing, aborts, and
// the job-level device state.
#include "driver/gr/mono/qivs/post/postprocessor/drv_job.h"

#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/drv_dl.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_io.h"
#include "driver/gr/mono/qivs/post/postprocessor/mm.h"

#include "driver/gr/mono/qivs/post/postprocessor/tests/DitherFile.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/PostInstance.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsStreamDecoder.h"
#include "platform/testing/Faults.h"
#include "platform/testing/PrinterSetup.h"
#include "platform/testing/Utf16Bytes.h"

namespace {

using PostDoubles::jobLanguage;

// The PJL universal exit sequence, which returns the printer to its job language.
const std::string kExit = "\x1B%-12345X";
const std::string kJobText = "@PJL SET RESOLUTION = 600\r\n";
const std::string kEnter = "@PJL ENTER LANGUAGE = QIVS\n";
const PostInstance::Bytes kJobStart = {0x20, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00};

// Builds the expected bytes of a job from three pieces, so a test states its stream as header() +
// page() + trailer(). Settings have to be changed before enable() and startJob(), which take them
// over.
class JobControlTest : public PostInstance {
  protected:
    // The order matters: the exit sequence, the job language text and the language switch come
    // first, and only then the binary comment and the job start. The version reads "?" as long as
    // the printer's data holds none.
    Bytes header() const {
        return text(kExit + kJobText + kEnter) + comment("QIVS driver product version ?") +
               kJobStart;
    }
    // An empty sheet of the fixture's geometry (no height, so no band): page start, the font
    // control of the banding and page end.
    Bytes page() const {
        // These are three commands: 0x22 starts the page, 0x41 0x02 is the font control and 0x23
        // ends the page.
        return Bytes{0x22, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x01, 0x00,
                     0x03, 0xE8, 0x00, 0xC8, 0x01, 0xF4, 0x00, 0x10, 0x00, 0x07,
                     0x65, 0x67, 0x00, 0x64, 0x00, 0x77, 0x00, 0x41, 0x02, 0x23};
    }
    // The binary job end 0x04 has to come before the exit sequence, as the text after it is job
    // language again.
    Bytes trailer(const std::string& name = "report") const {
        return Bytes{0x04} + text(kExit + "@PJL EOJ NAME = \"" + name + "\"\r\n");
    }
};

TEST_F(JobControlTest, OnePageJobIsFramedByHeaderAndTrailer) {
    enable();
    ASSERT_TRUE(startJob());
    ASSERT_TRUE(printPage());
    ASSERT_EQ(ZOZEzoJobEnd(ctx_), 1);
    EXPECT_EQ(hex(printer_.bytes()), hex(header() + page() + trailer()));
    // The language switch ends with a line feed alone.
    const Bytes bytes = printer_.bytes();
    const std::string all(bytes.begin(), bytes.end());
    // 0xF0 is the first byte of the comment, so the binary data begins directly after the line
    // feed.
    EXPECT_NE(all.find("QIVS\n\xF0"), std::string::npos);
    EXPECT_EQ(all.find("QIVS\r\n"), std::string::npos);
}

TEST_F(JobControlTest, StreamDecodesAsOneJob) {
    enable();
    ASSERT_TRUE(startJob());
    ASSERT_TRUE(printPage(1));
    ASSERT_TRUE(printPage(2));
    ASSERT_EQ(ZOZEzoJobEnd(ctx_), 1);
    const QivsStream::DecodedStream stream = QivsStream::decodeStream(printer_.bytes());
    ASSERT_TRUE(stream.ok()) << stream.error << " at " << stream.errorOffset;
    const auto lines = stream.jobLanguage();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), kJobText);
    EXPECT_EQ(lines.back(), "@PJL EOJ NAME = \"report\"\r\n");
    std::vector<uint8_t> opcodes;
    // The opcodes are compared without their operands, so this test follows the order of the
    // commands and leaves the exact bytes to the test above.
    for (const auto& command : stream.commands())
        opcodes.push_back(command.opcode);
    // Comment and job start open the stream once, each of the two pages gives 0x22, 0x41, 0x23,
    // and the job end closes it.
    EXPECT_EQ(opcodes,
              (std::vector<uint8_t>{0xF0, 0x20, 0x22, 0x41, 0x23, 0x22, 0x41, 0x23, 0x04}));
}

TEST_F(JobControlTest, EmptyJobLanguageStillGetsCommentAndJobStart) {
    // Without job language text the exit sequence and the language switch are left out as well, so
    // the stream starts with the binary comment.
    jobLanguage().text.clear();
    enable();
    ASSERT_TRUE(startJob());
    ASSERT_TRUE(printPage());
    ASSERT_EQ(ZOZEzoJobEnd(ctx_), 1);
    EXPECT_EQ(hex(printer_.bytes()),
              hex(comment("QIVS driver product version ?") + kJobStart + page() + trailer()));
}

TEST_F(JobControlTest, JobWithoutPrintedPagesWritesNothing) {
    enable();
    ASSERT_TRUE(startJob());
    ASSERT_EQ(ZOZEzoJobEnd(ctx_), 1);
    // The header is held back until a page ends, so a job without pages has nothing to close and
    // its trailer is left out too.
    EXPECT_TRUE(printer_.bytes().empty());
    EXPECT_EQ(ctx_->dev->charobj.info.outline_dc, nullptr) << "the character cache ended";
}

TEST_F(JobControlTest, NamelessJobEndsWithAPlainEndOfJobLine) {
    copy(global_.job_command_name, "");
    enable();
    ASSERT_TRUE(startJob());
    ASSERT_TRUE(printPage());
    ASSERT_EQ(ZOZEzoJobEnd(ctx_), 1);
    const Bytes expected = Bytes{0x04} + text(kExit + "@PJL EOJ\r\n");
    const Bytes all = printer_.bytes();
    ASSERT_GE(all.size(), expected.size());
    // Only the tail is compared; the header and page before it are the subject of other tests.
    EXPECT_EQ(hex(Bytes(all.end() - expected.size(), all.end())), hex(expected));
}

// The switch string goes out byte for byte after the trailer, where the exit sequence has already
// left the binary language.
TEST_F(JobControlTest, EmulationChangeFollowsTheEndOfJobLine) {
    global_.EMUCHANGEAFTER = 3;
    copy(global_.emulation_switch, "\x1B\x12!-1,1,1@");
    enable();
    ASSERT_TRUE(startJob());
    ASSERT_TRUE(printPage());
    ASSERT_EQ(ZOZEzoJobEnd(ctx_), 1);
    const Bytes expected = trailer() + text("\x1B\x12!-1,1,1@");
    const Bytes all = printer_.bytes();
    EXPECT_EQ(hex(Bytes(all.end() - expected.size(), all.end())), hex(expected));
}

// Adds the values of a remote print to the job. With REMOTEPRINT on, the output consists of an
// unframed header, blocks that each follow an 8-byte block header, and a closing block of length
// 0.
class RemotePrintTest : public JobControlTest {
  protected:
    void SetUp() override {
        JobControlTest::SetUp();
        global_.REMOTEPRINT = QIJL_ON;
        copy(global_.USERID, "alice");
        copy(global_.DATE, "2026/12/27");
        copy(global_.JOBNAME, "the \"big\" report");
        copy(global_.host_computer_name, "HOST1");
        copy(global_.TELNO, "0123");
        copy(global_.TELLINE, "1");
        copy(global_.QIVSVER, "02.00");
    }
    // Double quotes inside the job name become single ones, as they would otherwise end the quoted
    // value early. The lines end with a line feed alone, unlike the job's own trailer.
    std::string remoteHeader() const {
        return kExit + "@PJL JOB\n" + "@PJL SET USERID = \"alice\"\n" +
               "@PJL SET DATE = \"2026/12/27\"\n" + "@PJL SET JOBNAME = \"the 'big' report\"\n" +
               "@PJL SET HOSTNAME = \"HOST1\"\n" +
               "@PJL REMOTEPRINTJOB TELNO=\"0123\" TELLINE=1 QIVSVER=02.00\n";
    }
};

TEST_F(RemotePrintTest, JobIsFramedBetweenTheHeaderAndTheClosingBlock) {
    enable();
    ASSERT_TRUE(startJob());
    ASSERT_TRUE(printPage());
    ASSERT_EQ(ZOZEzoJobEnd(ctx_), 1);
    ASSERT_GE(printer_.writes.size(), 4u);
    // The remote-print header goes out alone, unframed, before any block.
    EXPECT_EQ(std::string(printer_.writes[0].begin(), printer_.writes[0].end()), remoteHeader());
    const Bytes framed = header() + page() + trailer();
    // The first four bytes hold the length, highest byte first. Writing it as a single byte works
    // only while the framed job stays below 256 bytes.
    EXPECT_EQ(hex(printer_.writes[1]), hex({0, 0, 0, uint8_t(framed.size()), 0, 0, 0, 0}));
    EXPECT_EQ(hex(printer_.writes[2]), hex(framed));
    // Eight zero bytes are the block header of length 0 that ends the framing. The end-of-job line
    // then goes out a second time, outside the blocks, for the remote-print job.
    const Bytes closing = Bytes(8, 0) + text(kExit + "@PJL EOJ NAME = \"report\"\r\n");
    EXPECT_EQ(hex(printer_.writes.back()), hex(closing));
    EXPECT_EQ(printer_.writes.size(), 4u);

    const QivsStream::DecodedStream stream = QivsStream::decodeStream(printer_.bytes());
    ASSERT_TRUE(stream.ok()) << stream.error << " at " << stream.errorOffset;
    // The decoder has to find the same framing: one block with the whole job and then the empty
    // one.
    EXPECT_EQ(stream.blockLengths, (std::vector<uint32_t>{uint32_t(framed.size()), 0}));
}

TEST_F(RemotePrintTest, EmptyValuesAreLeftOut) {
    copy(global_.USERID, "");
    copy(global_.DATE, "");
    copy(global_.JOBNAME, "");
    copy(global_.host_computer_name, "");
    enable();
    ASSERT_TRUE(startJob());
    ASSERT_TRUE(printPage());
    // An empty value drops its whole line, while the JOB line and the REMOTEPRINTJOB line remain.
    EXPECT_EQ(std::string(printer_.writes[0].begin(), printer_.writes[0].end()),
              kExit + "@PJL JOB\n@PJL REMOTEPRINTJOB TELNO=\"0123\" TELLINE=1 QIVSVER=02.00\n");
}

TEST_F(RemotePrintTest, LongValuesAreWrittenWhole) {
    // With 500 characters the line is far longer than the others, so a writer that formats into a
    // short buffer would cut it.
    const std::string name(500, 'p');
    copy(global_.HOSTPRINTERNAME, name);
    enable();
    ASSERT_TRUE(startJob());
    ASSERT_TRUE(printPage());
    const std::string first(printer_.writes[0].begin(), printer_.writes[0].end());
    EXPECT_NE(first.find("@PJL SET HOSTPRINTERNAME = \"" + name + "\"\n"), std::string::npos);
}

// No value can start a line of its own: every field loses its CR and LF, a NUL ends it, and the
// header keeps its order, its LF line ends and TELLINE unquoted.
TEST_F(RemotePrintTest, ValuesLoseTheirLineBreaks) {
    // The array holds 9 bytes: a, CR, LF, @, P, a quote, NUL, z and the literal's own NUL. What
    // should be left is a@P and the quote, since the z stands behind the first NUL.
    const char dirty[] = "a\r\n@P\"\0z";
    const std::string kept = "a@P\"";
    struct Field {
        char* value;
        size_t size;
        const char* line;  // the line written, %s for what is kept of the value
    };
    // The entries stand in the order in which the header writes them, because the expected text is
    // built by appending line after line. The last three make up one line together.
    const Field fields[] = {
        {global_.USERCODE, sizeof global_.USERCODE, "@PJL SET USERCODE = \"%s\"\n"},
        {global_.USERID, sizeof global_.USERID, "@PJL SET USERID = \"%s\"\n"},
        {global_.TRACKID, sizeof global_.TRACKID, "@PJL SET TRACKID = \"%s\"\n"},
        {global_.DATE, sizeof global_.DATE, "@PJL SET DATE = \"%s\"\n"},
        {global_.TIME, sizeof global_.TIME, "@PJL SET TIME = \"%s\"\n"},
        {global_.JOBNAME, sizeof global_.JOBNAME, "@PJL SET JOBNAME = \"a@P'\"\n"},
        {global_.host_computer_name, sizeof global_.host_computer_name,
         "@PJL SET HOSTNAME = \"%s\"\n"},
        {global_.host_login_name, sizeof global_.host_login_name,
         "@PJL SET HOSTLOGINNAME = \"%s\"\n"},
        {global_.HOSTPORTNAME, sizeof global_.HOSTPORTNAME, "@PJL SET HOSTPORTNAME = \"%s\"\n"},
        {global_.HOSTPRINTERNAME, sizeof global_.HOSTPRINTERNAME,
         "@PJL SET HOSTPRINTERNAME = \"%s\"\n"},
        {global_.HOSTCHARSET, sizeof global_.HOSTCHARSET, "@PJL SET HOSTCHARSET = \"%s\"\n"},
        {global_.TELNO, sizeof global_.TELNO, "@PJL REMOTEPRINTJOB TELNO=\"%s\""},
        {global_.TELLINE, sizeof global_.TELLINE, " TELLINE=%s"},
        {global_.QIVSVER, sizeof global_.QIVSVER, " QIVSVER=%s\n"},
    };
    std::string want = kExit + "@PJL JOB\n";
    for (const Field& f : fields) {
        ASSERT_GE(f.size, sizeof dirty);
        // memcpy brings the z behind the inner NUL into the field; a string copy would stop before
        // it and the NUL rule would go untested.
        std::memcpy(f.value, dirty, sizeof dirty);
        std::string line = f.line;
        // The JOBNAME entry has no %s, as its quote turns into an apostrophe and its line is
        // spelled out in full.
        if (const size_t at = line.find("%s"); at != std::string::npos)
            line.replace(at, 2, kept);
        want += line;
    }
    enable();
    ASSERT_TRUE(startJob());
    ASSERT_TRUE(printPage());
    EXPECT_EQ(std::string(printer_.writes[0].begin(), printer_.writes[0].end()), want);
}

TEST_F(RemotePrintTest, AbortClosesTheFramingToo) {
    enable();
    ASSERT_TRUE(startJob());
    ASSERT_TRUE(printPage());
    ASSERT_TRUE(startPage(2));
    ASSERT_EQ(ZOZEzoAbort(ctx_), 1);
    // The second page was started but not ended, so nothing of it is in the block. The abort is
    // 0x26 in place of the job end 0x04, and its end-of-job line has no name and ends with a line
    // feed alone.
    const Bytes framed = header() + page() + Bytes{0x26} + text(kExit + "@PJL EOJ\n");
    EXPECT_EQ(hex(printer_.writes[2]), hex(framed));
    EXPECT_EQ(hex(printer_.writes.back()), hex(Bytes(8, 0) + text(kExit + "@PJL EOJ\n")));
    // The framing has to be off afterwards, or output that follows the abort would be wrapped in
    // blocks again.
    EXPECT_EQ(ctx_->block_framing, 0u);
}

TEST_F(JobControlTest, AbortAfterTheHeaderWritesTheAbortTrailer) {
    enable();
    ASSERT_TRUE(startJob());
    ASSERT_TRUE(printPage());
    ASSERT_TRUE(startPage(2));
    ASSERT_EQ(ZOZEzoAbort(ctx_), 1);
    EXPECT_EQ(hex(printer_.bytes()),
              hex(header() + page() + Bytes{0x26} + text(kExit + "@PJL EOJ\n")));
    // After an abort the context keeps no job, stream or page, so the same instance can start a
    // job again.
    EXPECT_EQ(ctx_->job, nullptr);
    EXPECT_EQ(ctx_->stream, nullptr);
    EXPECT_EQ(ctx_->page, nullptr);
}

TEST_F(JobControlTest, AbortBeforeAnyOutputWritesNothing) {
    enable();
    ASSERT_TRUE(startJob());
    ASSERT_TRUE(startPage());
    ASSERT_EQ(ZOZEzoAbort(ctx_), 1);
    // The page was started only, and the header waits for a page to end. With no header sent, the
    // abort trailer is left out as well.
    EXPECT_TRUE(printer_.bytes().empty());
    EXPECT_EQ(ctx_->job, nullptr);
}

// The edit module aborts a failed job between its pages: left open, the job would later be
// ended as printed.
TEST_F(JobControlTest, AbortBetweenPagesEndsTheJobWithTheAbortTrailer) {
    enable();
    ASSERT_TRUE(startJob());
    ASSERT_TRUE(printPage());
    ASSERT_EQ(ZOZEzoAbort(ctx_), 1);
    EXPECT_EQ(ctx_->job, nullptr);
    EXPECT_EQ(ctx_->stream, nullptr);
    EXPECT_EQ(hex(printer_.bytes()),
              hex(header() + page() + Bytes{0x26} + text(kExit + "@PJL EOJ\n")));
}

// After a block the printer refused, the abort trailer still goes out once the printer takes
// bytes again; the refused block is not sent after it.
TEST_F(JobControlTest, AbortAfterARefusedBlockWritesItsTrailerWhenThePrinterTakesItAgain) {
    struct Case {
        unsigned refusals;
        int aborted;
        Bytes sent;
    };
    // With 21 refusals the printer takes bytes again in time for the abort trailer; 1000 outlast
    // all attempts, so the abort reports 0 and nothing is sent.
    const Case cases[] = {
        {21, 1, Bytes{0x26} + text(kExit + "@PJL EOJ\n")},
        {1000, 0, Bytes{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusals);
        enable();
        ASSERT_TRUE(startJob());
        ASSERT_TRUE(printPage());
        ASSERT_TRUE(startPage(2));
        // The page printed before must not count, so the record of writes is emptied and sent
        // holds only what the printer accepts from here on.
        printer_.writes.clear();
        printer_.refuse = c.refusals;
        ASSERT_EQ(Fflush(ctx_), -1);
        EXPECT_EQ(ZOZEzoAbort(ctx_), c.aborted);
        EXPECT_EQ(ctx_->job, nullptr);
        EXPECT_EQ(hex(printer_.bytes()), hex(c.sent));
        // Each case runs on an instance of its own. The context ends with this call, so the
        // pointer is cleared before enable() makes the next one.
        ZOZEzoDisable(ctx_);
        ctx_ = nullptr;
        printer_.writes.clear();
        printer_.refuse = 0;
    }
}

TEST_F(JobControlTest, AbortThatCannotWriteReportsFailureAndClosesTheJob) {
    enable();
    ASSERT_TRUE(startJob());
    ASSERT_TRUE(printPage());
    ASSERT_TRUE(startPage(2));
    printer_.refuse = 1000;
    // The failure is reported as 0, yet the job and its stream are closed all the same, so a
    // caller does not have to abort again.
    EXPECT_EQ(ZOZEzoAbort(ctx_), 0);
    EXPECT_EQ(ctx_->job, nullptr);
    EXPECT_EQ(ctx_->stream, nullptr);
    EXPECT_NE(log().find("WritePrinter Error ,Process Stopped."), std::string::npos);
}

TEST_F(JobControlTest, JobEndThatCannotWriteTheTrailerFails) {
    enable();
    ASSERT_TRUE(startJob());
    ASSERT_TRUE(printPage());
    printer_.refuse = 1000;
    EXPECT_EQ(ZOZEzoJobEnd(ctx_), 0);
    // Even a failed job end closes the job and ends the character cache, so the state is the same
    // as after a success apart from the result.
    EXPECT_EQ(ctx_->job, nullptr);
    EXPECT_EQ(ctx_->dev->charobj.info.outline_dc, nullptr) << "the character cache ended";
}

TEST_F(JobControlTest, SecondJobOfAnInstanceGetsOnlyItsJobLanguage) {
    enable();
    ASSERT_TRUE(startJob(1));
    ASSERT_TRUE(printPage());
    ASSERT_EQ(ZOZEzoJobEnd(ctx_), 1);
    printer_.writes.clear();
    QIJLDATA* first = &settings_;
    QIJLDATA second = {};
    ASSERT_EQ(ZOZEzoJobStart(ctx_, 2, &second, storage_), 1);
    // The trailer goes out even before the second job prints a page.
    ASSERT_EQ(ZOZEzoJobEnd(ctx_), 1);
    EXPECT_EQ(hex(printer_.bytes()), hex(trailer()));
    printer_.writes.clear();
    ASSERT_EQ(ZOZEzoJobStart(ctx_, 2, &second, storage_), 1);
    ASSERT_TRUE(printPage());
    ASSERT_EQ(ZOZEzoJobEnd(ctx_), 1);
    // The comment and the job start are not repeated for a later job of the same instance; only
    // the job language text is written again before the page.
    EXPECT_EQ(hex(printer_.bytes()), hex(text(kExit + kJobText + kEnter) + page() + trailer()));
    // The language writer gets the settings of the first job as the previous ones, although a job
    // without pages that used the second settings ran in between.
    EXPECT_EQ(jobLanguage().previous, first);
}

TEST_F(JobControlTest, JobResetWithANewNumberRepeatsTheJobLanguage) {
    enable();
    ASSERT_TRUE(startJob(1));
    ASSERT_TRUE(printPage(1));
    QIJLDATA next = {};
    ASSERT_EQ(ZOZEzoJobReset(ctx_, 2, &next, storage_), 1);
    // The job keeps the pointer it is given and makes no copy, so the settings passed to a reset
    // have to outlive the job.
    EXPECT_EQ(ctx_->job->settings, &next);
    ASSERT_TRUE(printPage(2));
    // The job number is still 2, so this reset writes nothing. That leaves two calls of the
    // language writer: one for the header and one for the change from 1 to 2.
    ASSERT_EQ(ZOZEzoJobReset(ctx_, 2, &next, storage_), 1);
    ASSERT_TRUE(printPage(3));
    ASSERT_EQ(ZOZEzoJobEnd(ctx_), 1);
    EXPECT_EQ(hex(printer_.bytes()), hex(header() + page() + text(kExit + kJobText + kEnter) +
                                         page() + page() + trailer()));
    EXPECT_EQ(jobLanguage().calls, 2u);
}

TEST_F(JobControlTest, FailingJobLanguageWriterFailsTheHeader) {
    jobLanguage().result = -1;
    enable();
    ASSERT_TRUE(startJob());
    ASSERT_TRUE(startPage());
    // The header is written when the first page ends, so this is where the writer's -1 shows.
    // Starting the job and the page has succeeded before, and not a byte may reach the printer.
    EXPECT_EQ(ZOZEzoPageEnd(ctx_), 0);
    EXPECT_NE(log().find("TRUE EXCEPTION (writeJobLanguage()"), std::string::npos);
    EXPECT_TRUE(printer_.bytes().empty());
}

TEST_F(JobControlTest, JobStartFillsTheJobLevelState) {
    // The first row of fields holds the settings of a case, the second the state expected from
    // them. The coordinate width is taken over as it is; the others become flags, such as mode1,
    // which is 1 only for QIVSMODE 1.
    struct Case {
        const char* what;
        BYTE qivsMode, coord, imgComp, modifierFlag, scanline, brushMethod;
        BYTE width, mode1, compression, modifier, windowsRule, brush;
    } cases[] = {
        {"defaults", 1, 2, 1, 1, 1, 1, 2, 1, 0, 0, 1, 0},
        {"4-byte mode 3", 3, 4, 2, 1, 2, 2, 4, 0, 1, 1, 0, 1},
        {"modifier flag without compression", 2, 2, 1, 1, 1, 1, 2, 0, 0, 0, 1, 0},
        {"compression without modifier flag", 2, 2, 2, 2, 1, 1, 2, 0, 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        global_.QIVSMODE = c.qivsMode;
        global_.CDCCOORD = c.coord;
        global_.IMGCOMPMODE = c.imgComp;
        global_.other_flags[QIJL_OTHER_MODIFIER] = c.modifierFlag;
        global_.SCANLINERULE = c.scanline;
        global_.DRAWBRUSHMETHOD = c.brushMethod;
        global_.DRAWLINEBLACK = QIJL_ON;
        global_.CDCBITBLTVER = 7;
        enable();
        ASSERT_TRUE(startJob()) << c.what;
        const DEVSTATE* dev = ctx_->dev;
        EXPECT_EQ(dev->coord_width, c.width) << c.what;
        EXPECT_EQ(dev->mode1, c.mode1) << c.what;
        EXPECT_EQ(dev->image_compression, c.compression) << c.what;
        EXPECT_EQ(dev->modifier_mode, c.modifier) << c.what;
        EXPECT_EQ(dev->windows_scanline_rule, c.windowsRule) << c.what;
        EXPECT_EQ(dev->brush_method, c.brush) << c.what;
        EXPECT_EQ(dev->black_line, 1) << c.what;
        // Only the line setting was turned on, so the fill flag has to stay 0: the two are
        // independent.
        EXPECT_EQ(dev->black_fill, 0) << c.what;
        EXPECT_EQ(dev->bitblt_version, 7u) << c.what;
        EXPECT_EQ(dev->band_size, 256) << c.what;
        EXPECT_EQ(dev->output_page_no, 1) << c.what;
        EXPECT_EQ(dev->brush_used, 556) << c.what;
        EXPECT_EQ(dev->brush_next_id, 1) << c.what;
        EXPECT_STREQ(dev->job_name, "report") << c.what;
        EXPECT_EQ(dev->track_id, nullptr) << c.what;
        EXPECT_EQ(dev->os_version.dwMajorVersion, 10u) << c.what;
        ASSERT_NE(dev->job_pool, nullptr) << c.what;
        EXPECT_EQ(dev->job_pool->capacity, 524280u) << c.what;
        // The single free block of a new pool is 24 bytes smaller than the pool's capacity: 524280
        // - 24 = 524256.
        EXPECT_EQ(dev->job_pool->free.next->size, 524256u) << c.what;
        ASSERT_NE(ctx_->dispatch, nullptr) << c.what;
        EXPECT_EQ(ctx_->dispatch->ctx, ctx_) << c.what;
        int slots = 0;
        // Counts the handlers that are set, so a handler added to or removed from the dispatch
        // table changes the 25 expected below.
        for (IDLHANDLER h : ctx_->dispatch->handlers)
            slots += h != nullptr;
        EXPECT_EQ(slots, 25) << c.what;
        EXPECT_NE(ctx_->stream, nullptr) << c.what;
        // The job is still open here, so disabling also has to cope with an instance whose job was
        // not ended. The next case then starts with fresh state.
        ZOZEzoDisable(ctx_);
        ctx_ = nullptr;
    }
}

TEST_F(JobControlTest, CharacterCacheGetsTheJobsSwitches) {
    // Four settings with different values reach four different fields, so two that were exchanged
    // on the way would show.
    settings_.CHARCOMPRESSION = 3;
    global_.CHARCOMPRESSIONENABLE = QIJL_ON;
    global_.ENHANCEBOLDENABLE = QIJL_OFF;
    global_.CHARPROCESSSPEC = 2;
    enable();
    ASSERT_TRUE(startJob());
    const CHARINFO& info = ctx_->dev->charobj.info;
    EXPECT_NE(info.memory_dc, nullptr) << "the rasteriser starts below processing mode 3";
    EXPECT_EQ(info.regist_mode, 3);
    EXPECT_EQ(info.compression_on, 1u);
    EXPECT_EQ(info.emboldening_on, 0u);
    EXPECT_EQ(info.process_mode, 2);
    EXPECT_NE(info.outline_dc, nullptr);
    EXPECT_EQ(info.outline_threshold, 90u) << "no printer value";
}

TEST_F(JobControlTest, FailedCharacterCacheOpensNoJob) {
    enable();
    // Armed after enable() so that the failure falls into the job start.
    platform::faults::arm("CreateCompatibleDC");  // the rasteriser gets no drawing context
    EXPECT_FALSE(startJob());
    // The failed start has to undo its earlier steps: job, stream, pool and dispatch table are all
    // null again. The start that follows succeeds on the same instance because the fault strikes
    // once.
    EXPECT_EQ(ctx_->job, nullptr);
    EXPECT_EQ(ctx_->stream, nullptr);
    EXPECT_EQ(ctx_->dev->job_pool, nullptr);
    EXPECT_EQ(ctx_->dispatch, nullptr);
    EXPECT_TRUE(startJob());
}

TEST_F(JobControlTest, DitherFileIsLoadedOnceAndForgottenWhenUnreadable) {
    ditherfile::Table table;
    // The table needs one threshold per cell, here 8 x 1 = 8 equal values.
    table.width = 8;
    table.height = 1;
    table.thresholds.assign(8, 100);
    platform::testing::writeFile(platform::hostPath(L"C:\\dither.dat"),
                                 ditherfile::layoutA({table}, false));
    copy(settings_.DITHERFILE, "C:\\dither.dat");
    enable();
    ASSERT_TRUE(startJob());
    EXPECT_STREQ(ctx_->dev->dither_file, "C:\\dither.dat");
    ASSERT_NE(ctx_->dev->dither_tables, nullptr);
    EXPECT_EQ(ctx_->dev->dither_count, 1);
    EXPECT_EQ(ctx_->dev->dither_index, -1);
    // The tables belong to the job and go with it. The count falls back to 0, which differs from
    // the -1 that marks a file that could not be read.
    ASSERT_EQ(ZOZEzoJobEnd(ctx_), 1);
    EXPECT_EQ(ctx_->dev->dither_tables, nullptr);
    EXPECT_EQ(ctx_->dev->dither_count, 0);

    platform::testing::writeFile(platform::hostPath(L"C:\\dither.dat"), "broken");
    ASSERT_TRUE(startJob(2));  // the job goes on without tables
    EXPECT_EQ(ctx_->dev->dither_file, nullptr);
    EXPECT_EQ(ctx_->dev->dither_tables, nullptr);
    EXPECT_EQ(ctx_->dev->dither_count, -1);
    ASSERT_EQ(ZOZEzoJobEnd(ctx_), 1);

    // A file that could not be read is not tried again by this instance.
    platform::testing::writeFile(platform::hostPath(L"C:\\dither.dat"),
                                 ditherfile::layoutA({table}, false));
    // The file is readable again, but the -1 left by the second job still holds for this instance,
    // so no tables are loaded.
    ASSERT_TRUE(startJob(3));
    EXPECT_EQ(ctx_->dev->dither_tables, nullptr);
    EXPECT_EQ(ctx_->dev->dither_count, -1);
}

TEST_F(JobControlTest, ProductVersionComesFromThePrintersData) {
    platform::PrinterSetup setup;
    setup.printerName = L"QIVS Office";
    setup.driverName = L"QIVS Universal";
    ASSERT_TRUE(platform::addPrinter(setup));
    HANDLE printer = nullptr;
    // SetPrinterDataW needs administrative access to the printer, which a handle opened without
    // defaults would not give.
    PRINTER_DEFAULTSW admin = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(L"QIVS Office"), &printer, &admin));
    // The size passed below counts bytes and includes the terminating NUL, as a REG_SZ value
    // requires.
    std::vector<BYTE> version = platform::testing::utf16z(L"3.1.0.7");
    ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(L"common_scope::DriverProductVersion"),
                              REG_SZ, version.data(), DWORD(version.size())),
              DWORD(ERROR_SUCCESS));
    // The capture is attached before the driver is enabled, so output through this handle is
    // recorded from the start.
    printer_.attach(printer);
    ctx_ = ZOZEzoEnable(printer, &options_, &global_);
    ASSERT_TRUE(driver_is_valid(ctx_));
    ASSERT_TRUE(startJob());
    ASSERT_TRUE(printPage());
    ASSERT_EQ(ZOZEzoJobEnd(ctx_), 1);
    EXPECT_EQ(hex(printer_.bytes()),
              hex(text(kExit + kJobText + kEnter) + comment("QIVS driver product version 3.1.0.7") +
                  kJobStart + page() + trailer()));
    // The driver still works with the printer handle, so it is disabled before the handle is
    // closed.
    ZOZEzoDisable(ctx_);
    ctx_ = nullptr;
    ClosePrinter(printer);
}

TEST_F(JobControlTest, HeaderNeedsAnOpenJob) {
    enable();
    // Without a job each of these calls returns 0 and must not reach through the null job pointer.
    EXPECT_EQ(drv_job_print_start(ctx_), 0);
    EXPECT_EQ(drv_job_print_end(ctx_), 0);
    EXPECT_EQ(drv_job_print_abort(ctx_), 0);
    EXPECT_EQ(drv_job_end(ctx_), 0);
    EXPECT_EQ(drv_job_reset(ctx_, 1, &settings_, storage_), 0);
}

}  // namespace
