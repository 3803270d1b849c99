// Printing sheets: the page's job-language text and page start, the watermark form, the page
// feed, the band height, and the decorations the watermark library adds to the sheet.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/banding.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_dl.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_page.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/ReaderFixture.h"

namespace {

using PostDoubles::jobLanguage;
using QivsStream::Command;
using reader::Bytes;
using reader::drawnText;
using reader::withId;

// Opcodes as they come out of the decoded printer stream. Both the counts and the exact sequences
// checked below are built on them.
constexpr uint8_t kPageStart = 0x22, kPageEnd = 0x23, kBandStart = 0x24, kBandEnd = 0x25;
const char kJobLine[] = "@PJL SET RESOLUTION = 600\r\n";  // the job-language double's
constexpr uint8_t kDefineForm = 0x90, kDeleteForms = 0x91, kPaintForm = 0x92;

// Gives the tests a 4800 x 6800 dot sheet at 600 dpi with the decorations off, so each test turns
// on only what it examines. Results are read in two ways: from the open sheet's object list before
// the page ends, or from the decoded printer stream after the job ends.
class PagePrintTest : public PostInstance {
  protected:
    void SetUp() override {
        // The base set-up comes first, and the values below are then laid over whatever it leaves
        // in the shared geometry, settings and global data.
        PostInstance::SetUp();
        PAGEQIJL& g = geometry_;
        // Page, printable area and source paper all share one size, so no scaling or offset enters
        // the expected positions. A test that needs them to differ changes a single field or works
        // on a copy.
        g.pageWidth = g.printableWidth = g.SRCPAPERWIDTHDOT = g.SRCPAPERPRNWIDTHDOT = 4800;
        g.pageLength = g.printableLength = g.SRCPAPERLENGTHDOT = g.SRCPAPERPRNLENGTHDOT = 6800;
        g.deviceResolutionV = g.deviceResolutionH = g.SRCRESOLUTIONH = g.SRCRESOLUTIONW = 600;
        g.BITSPERDOT = g.BITSPERDOTV = g.DEPTHPERDOTS = 1;
        g.APLPAGELAYOUT = 1;
        // These choices count from 1, not 0. For the enclosure 1 means off and 2 on, and for the
        // print marks 2 means crop marks, so a zeroed field would not be the same as "off".
        settings_.SCALETYPE = 1;
        settings_.PAPERSCALEMODE = 1;
        settings_.NUPPARAM.NUP = 1;
        settings_.NUPPARAM.NUPENCLOSURE = 1;
        settings_.PRINTMARKS = 1;
        for (ICM& o : settings_.ICMPARAM.objects)
            o.CMMOBJ = 1;  // OFF
        global_.BOOKLET = 1;
        global_.NUPLAYOUT = 2;
        // The page feed tests depend on this switch. With it on, a feed writes no bands, and the
        // test of the drawn feed has to turn it off before it starts the job.
        global_.DUP1PFEED = QIJL_ON;
        // Upper bound for a band height computed from work memory. The band height table below
        // expects 2048 where the memory alone would allow far more.
        global_.band_limit = 2048;
    }
    // A failed ASSERT in here returns only from this helper, not from the test that called it.
    // Tests put their job-wide settings in place before the call.
    void start() {
        enable();
        ASSERT_TRUE(startJob());
    }
    // Decodes everything the printer has received, so it belongs after the job end, when the
    // stream is complete. A stream that does not decode is a test failure with its offset, but the
    // caller still gets the commands decoded so far.
    std::vector<Command> commands() const {
        const QivsStream::DecodedStream stream = QivsStream::decodeStream(printer_.bytes());
        EXPECT_TRUE(stream.ok()) << stream.error << " at " << stream.errorOffset;
        return stream.commands();
    }
    size_t count(uint8_t opcode) const { return countOf(opcodes(), opcode); }
    // A patterned text watermark on the sheet, printed as the device form where it may be.
    void formWatermark() {
        WMKINFO& w = settings_.WMKINFO;
        w.WATERMARK = QIJL_ON;
        w.WMKORDER = WMKORDER_PAPER;
        w.WMKKIND = WMKKIND_TEXT;
        w.WMKFONTPATTERN = 2;
        w.WMKBACKGROUND = WMKPATTERN_NONE;
        w.WMKPAGE = WMKPAGE_ALL;
        // A form needs this value to be 2. WithoutFormSupportTheWatermarkGoesOnTheSheet sets it
        // back to 1 with the rest unchanged, and no form is defined.
        options_.form_support = 2;
        global_.JIMONCDCFORM = QIJL_ON;
    }
    // Takes 1 for marks on all pages and 2 for the first page only. Duplex is switched off because
    // marks are left off back sides, which would hide them on even sheets. The length is in
    // hundredths of a millimetre, so 1000 is 10 mm.
    void cropMarks(BYTE pages) {
        settings_.PRINTMARKS = 2;  // CROPMARKS
        settings_.PRINTMARKSPAGE = pages;
        settings_.DUPLEX = QIJL_OFF;
        settings_.CROPMARKSLENGTHMM = 1000;
    }
    // The open sheet's page list, object by object.
    std::vector<Bytes> sheetObjects() const { return reader::pageObjects(ctx_->sdl_head); }
    // Requests the crop marks of the cell as the end of its logical page does.
    void requestMarks(int32_t cell, int32_t page) {
        // The context only borrows this local, so the pointer must be cleared before the method
        // returns. The check between is an EXPECT for that reason: an ASSERT would leave early on
        // failure and keep a dangling pointer in the context.
        PPPAGEDATA data{page, cell, geometry()};
        ctx_->logical_page = &data;
        EXPECT_EQ(drv_page_mark_request(ctx_), 1);
        ctx_->logical_page = nullptr;
    }
};

// ---- sheet print ----

TEST_F(PagePrintTest, ASheetGoesOutAsPageTextPageStartBandsAndPageEnd) {
    // Page text is job language, so the printer has to enter the QIVS language a second time after
    // it. That is why the expected lines hold the ENTER LANGUAGE line twice.
    jobLanguage().pageText = "@PJL SET APLPAGELAYOUT = PORTRAIT\r\n";
    start();
    ASSERT_TRUE(printPage());
    ASSERT_EQ(ZOZEzoJobEnd(ctx_), 1);
    const QivsStream::DecodedStream stream = QivsStream::decodeStream(printer_.bytes());
    ASSERT_TRUE(stream.ok()) << stream.error;
    const std::vector<std::string> lines = stream.jobLanguage();
    const std::vector<std::string> expected = {kJobLine, "@PJL ENTER LANGUAGE = QIVS\n",
                                               "@PJL SET APLPAGELAYOUT = PORTRAIT\r\n",
                                               "@PJL ENTER LANGUAGE = QIVS\n"};
    // Guards the iterator range on the next line, which would run past the end if fewer than four
    // lines had been written. Further lines after the fourth are allowed.
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4), expected);
    const std::vector<uint8_t> codes = opcodes();
    EXPECT_EQ(countOf(codes, kPageStart), 1u);
    // 6800 / 256 is 26.56, so 26 full bands and one partial band make 27.
    EXPECT_EQ(countOf(codes, kBandStart), 27u) << "6800 lines in bands of 256";
    EXPECT_EQ(countOf(codes, kBandEnd), 27u);
    // Exactly one command may follow the page end, the one that closes the job.
    EXPECT_EQ(codes[codes.size() - 2], kPageEnd);
    EXPECT_EQ(ctx_->printed_pages, 1);
    // One sheet is printed, and the output number already points at the sheet to come.
    EXPECT_EQ(ctx_->dev->output_page_no, 2);
}

TEST_F(PagePrintTest, TheNextPagesTextIsWrittenAgainstThePreviousGeometry) {
    start();
    ASSERT_TRUE(printPage(1));
    // On the first sheet there is no earlier geometry, and the double shows this as -1.
    EXPECT_EQ(jobLanguage().previousPageWidth, -1);
    // Changes the same geometry object that the first sheet was printed from. Had the driver kept
    // a pointer to it instead of a copy, the second sheet would report 4000 as the previous width.
    geometry_.pageWidth = 4000;
    ASSERT_TRUE(printPage(2));
    EXPECT_EQ(jobLanguage().previousPageWidth, 4800) << "a copy of the first sheet's geometry";
}

// The page text is written when the sheet ends, not when it starts, so startPage still succeeds
// and the error first shows in ZOZEzoPageEnd. The sheet is then not counted as printed.
TEST_F(PagePrintTest, AFailingPageTextWriterFailsTheSheet) {
    jobLanguage().pageResult = -1;
    start();
    ASSERT_TRUE(startPage());
    EXPECT_EQ(ZOZEzoPageEnd(ctx_), 0);
    EXPECT_EQ(ctx_->printed_pages, 0);
    EXPECT_NE(log().find("TRUE EXCEPTION (drv_page_print_start()"), std::string::npos);
}

TEST_F(PagePrintTest, APrinterThatRefusesTheSheetFailsIt) {
    // A header bigger than the stream's block reaches the printer while the sheet prints.
    jobLanguage().text = std::string(5000, 'x') + "\r\n";
    start();
    ASSERT_TRUE(startPage());
    // Refusal begins only once the job and the page are open, so the failure has to come from the
    // page end. The job end must report it as well.
    printer_.refuse = 1000;
    EXPECT_EQ(ZOZEzoPageEnd(ctx_), 0);
    EXPECT_EQ(ctx_->printed_pages, 0);
    EXPECT_EQ(ZOZEzoJobEnd(ctx_), 0);
}

// Every object asks for printer-side matching with the same file but differing ids, which shows
// that the id, not the file, decides what is downloaded.
TEST_F(PagePrintTest, PrinterSideColourMatchingDownloadsEachOwnProfileOnceAJob) {
    CreateDirectoryW(L"C:\\colour", nullptr);
    std::vector<uint8_t> profile(132, 0x5A);
    // An ICC profile begins with its own size as a big-endian 32-bit number. The bytes 0, 0, 0,
    // 132 match the 132 bytes of the buffer, and the rest is filler.
    profile[0] = profile[1] = profile[2] = 0;
    profile[3] = 132;
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the driver opens it.
    std::ofstream(platform::hostPath(L"C:\\colour\\own.icc"), std::ios::binary)
        .write(reinterpret_cast<const char*>(profile.data()), profile.size());
    start();
    for (int sheet = 1; sheet <= 2; ++sheet) {
        ASSERT_TRUE(startPage(sheet));
        // Id 40 appears twice and must be sent once, 5 must not be sent at all, and 41 is sent
        // although its file is the same as that of 40. The second sheet repeats the ids and must
        // add nothing, which leaves 40 and 41 for the whole job.
        const BYTE ids[CMM_OBJECTS] = {40, 40, 5, 41};
        for (int i = 0; i < CMM_OBJECTS; ++i) {
            CMMCTRL& c = ctx_->dev->cmm[i];
            c.printer_side = 1;
            c.profile_id = ids[i];
            c.profile_name = "C:\\colour\\own.icc";
        }
        ASSERT_EQ(ZOZEzoPageEnd(ctx_), 1) << log();
    }
    std::vector<int64_t> defined;
    ASSERT_EQ(ZOZEzoJobEnd(ctx_), 1);
    for (const Command& c : commands()) {
        if (c.opcode == 0xA0)
            defined.push_back(c.args.at(0));
    }
    EXPECT_EQ(defined, (std::vector<int64_t>{40, 41}));
    for (CMMCTRL& c : ctx_->dev->cmm)
        c.printer_side = 0;
}

TEST_F(PagePrintTest, AnEnclosedNupSheetGetsItsFrameLines) {
    for (BYTE enclosure : {BYTE(1), BYTE(2)}) {  // OFF, ON
        // The framework has already run SetUp once and will run TearDown once after the body.
        // Tearing down first and setting up again keeps the pairs matched and gives each pass a
        // fresh driver. The recorded writes are cleared so that the count covers this pass alone.
        TearDown();
        SetUp();
        printer_.writes.clear();
        settings_.NUPPARAM.NUP = 8;  // 9IN1P1: nine cells
        settings_.NUPPARAM.NUPENCLOSURE = enclosure;
        start();
        ASSERT_TRUE(printPage());
        ASSERT_EQ(ZOZEzoJobEnd(ctx_), 1);
        size_t drawn = 0;
        // Counts drawing commands of several kinds, since the test only asks whether anything is
        // drawn. The page has no content of its own, so whatever is counted must be the frame.
        for (const Command& c : commands())
            drawn += (c.opcode >= 0x30 && c.opcode <= 0x33) || c.opcode == 0x72;
        if (enclosure == 1)
            EXPECT_EQ(drawn, 0u) << "an empty sheet without frame";
        else
            EXPECT_GT(drawn, 0u) << "the frame lines are drawn";
    }
}

// ---- the watermark form ----

TEST_F(PagePrintTest, ASheetLikeThePreviousReusesTheWatermarkForm) {
    formWatermark();
    start();
    ASSERT_TRUE(printPage(1));
    ASSERT_TRUE(printPage(2));
    ASSERT_EQ(ZOZEzoJobEnd(ctx_), 1);
    // Two like sheets give one definition and two paints: the second sheet only refers to the form
    // the first one defined.
    EXPECT_EQ(count(kDefineForm), 1u);
    EXPECT_EQ(count(kDeleteForms), 1u);
    EXPECT_EQ(count(kPaintForm), 2u);
    // Recording, rendering and counting are states of the device while a form is made. Left set,
    // they would carry over into the next output.
    EXPECT_EQ(ctx_->dev->form_recording, 0) << "not past the sheet";
    EXPECT_EQ(ctx_->dev->form_render, 0);
    EXPECT_EQ(ctx_->dev->count_only, 0);
}

TEST_F(PagePrintTest, TheFormIsDefinedAgainWhenTheSheetOrTheWatermarkChanges) {
    struct Case {
        const char* what;
        // A captureless lambda converts to this plain function pointer. Each case changes one
        // thing, in the geometry or in the watermark settings, so a missing second definition
        // points to the value that was not compared.
        void (*change)(PAGEQIJL&, WMKINFO&);
    };
    const Case cases[] = {
        {"page layout", [](PAGEQIJL& g, WMKINFO&) { g.APLPAGELAYOUT = 2; }},
        {"printable width", [](PAGEQIJL& g, WMKINFO&) { g.printableWidth = 4700; }},
        {"resolution", [](PAGEQIJL& g, WMKINFO&) { g.deviceResolutionH = 1200; }},
        {"watermark settings", [](PAGEQIJL&, WMKINFO& w) { w.WMKFONTPOINT = 48; }},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        printer_.writes.clear();
        formWatermark();
        start();
        ASSERT_TRUE(printPage(1)) << c.what;
        // The next part of the job comes with settings of its own.
        QIJLDATA next = settings_;
        // The geometry is changed in place, but the watermark change goes into the copy alone, so
        // settings_ keeps the values the first sheet was printed with.
        c.change(geometry_, next.WMKINFO);
        ASSERT_EQ(ZOZEzoJobReset(ctx_, 2, &next, storage_), 1) << c.what;
        ASSERT_TRUE(printPage(2)) << c.what;
        ASSERT_EQ(ZOZEzoJobEnd(ctx_), 1) << c.what;
        // Every change calls for a second definition, and each sheet still paints its form once,
        // hence two of both.
        EXPECT_EQ(count(kDefineForm), 2u) << c.what;
        EXPECT_EQ(count(kPaintForm), 2u) << c.what;
    }
}

TEST_F(PagePrintTest, TheFormHoldsAWholeJobOfItsCountedSize) {
    formWatermark();
    start();
    ASSERT_TRUE(printPage());
    ASSERT_EQ(ZOZEzoJobEnd(ctx_), 1);
    const std::vector<Command> all = commands();
    for (const Command& c : all) {
        if (c.opcode != kDefineForm)
            continue;
        ASSERT_FALSE(c.nested.empty());
        EXPECT_EQ(c.nested.front().opcode, 0x20) << "the form starts as a job";
        EXPECT_EQ(c.nested.back().opcode, 0x04) << "and ends as one";
        // Only the first definition is examined. Leaving here keeps the failure below for a stream
        // that holds no form, which would otherwise pass without a single check.
        return;
    }
    ADD_FAILURE() << "no form defined";
}

TEST_F(PagePrintTest, AFormWithObjectsIsDefinedWithTheSizeItsBytesTake) {
    formWatermark();
    start();
    // The objects must be added while the sheet is open, because the form is built from its list
    // when the page ends.
    ASSERT_TRUE(startPage());
    // What the watermark would have put into the form list: two filled rectangles.
    for (int32_t x : {100, 300}) {
        // The object takes 40 bytes: 4 bytes of header and nine 32-bit fields, the first of which
        // repeats the size. The copy to offset 4 therefore fills the allocation exactly.
        BYTE* rect = _sdl_alloc_form(ctx_, 40);
        ASSERT_NE(rect, nullptr);
        // After the size come two equal boxes, for x = 100 running from 100,100 to 150,150. Both
        // rectangles span rows 100 to 150, so neither crosses a band edge and is drawn twice.
        const int32_t fields[] = {40, x, 100, x + 50, 150, x, 100, x + 50, 150};
        rect[0] = SDL_RECT;
        rect[2] = 2;  // winding fill
        std::memcpy(rect + 4, fields, sizeof fields);
        // The count is kept next to the list and has to grow with each object placed by hand.
        ++ctx_->dev->form_sdl_count;
    }
    ASSERT_EQ(ZOZEzoPageEnd(ctx_), 1) << log();
    ASSERT_EQ(ZOZEzoJobEnd(ctx_), 1);
    for (const Command& c : commands()) {
        if (c.opcode != kDefineForm)
            continue;
        size_t drawn = 0;
        for (const Command& n : c.nested)
            drawn += n.opcode == 0x30;
        EXPECT_EQ(drawn, 2u) << "both rectangles inside the form, each in its one band";
        EXPECT_EQ(c.nested.back().opcode, 0x04);
        return;
    }
    ADD_FAILURE() << "no form defined";
}

TEST_F(PagePrintTest, WithoutFormSupportTheWatermarkGoesOnTheSheet) {
    formWatermark();
    // Has to follow formWatermark, which sets the value to 2.
    options_.form_support = 1;
    start();
    ASSERT_TRUE(printPage());
    ASSERT_EQ(ZOZEzoJobEnd(ctx_), 1);
    EXPECT_EQ(count(kDefineForm), 0u);
    EXPECT_EQ(count(kPaintForm), 0u);
}

// ---- page feed ----

TEST_F(PagePrintTest, AFedSideDrawsBlackThenWhiteInItsFirstBandOnly) {
    global_.DUP1PFEED = QIJL_OFF;
    start();
    // No page is opened before the feed, so the fixture's 4800 x 6800 does not apply and the feed
    // falls back on a size of its own.
    ASSERT_EQ(ZOZEzoPageFeed(ctx_), 1);
    ASSERT_EQ(ZOZEzoJobEnd(ctx_), 1);
    std::vector<Command> all = commands();
    size_t at = 0;
    while (at < all.size() && all[at].opcode != kPageStart)
        ++at;
    ASSERT_LT(at, all.size());
    EXPECT_EQ(all[at].args.at(0), 4680) << "a device page of no size is fed as 4680 x 6799";
    EXPECT_EQ(all[at].args.at(1), 6799);
    // Band start, two set-up commands, a rectangle, a second colour, a second rectangle, band end.
    // The checks below index into this run from the page start: at + 3 and at + 5 are the colours,
    // at + 4 and at + 6 the rectangles.
    const std::vector<uint8_t> firstBand = {kBandStart, 0x60, 0x66, 0x30, 0x66, 0x30, kBandEnd};
    std::vector<uint8_t> codes;
    for (size_t i = at + 1; i < at + 1 + firstBand.size() && i < all.size(); ++i)
        codes.push_back(all[i].opcode);
    EXPECT_EQ(codes, firstBand);
    EXPECT_EQ(all[at + 2].args, (std::vector<int64_t>{0xCC}));
    EXPECT_EQ(all[at + 3].args, (std::vector<int64_t>{1, 0, 0, 0})) << "black";
    EXPECT_EQ(all[at + 5].args, (std::vector<int64_t>{1, 255, 255, 255})) << "white";
    const std::vector<int64_t> square = {0, 0, 10, 10};
    // The first argument is skipped, and the other four are the square's corners. The white square
    // has the same arguments as the black one, so it covers it fully and leaves nothing visible.
    EXPECT_EQ(std::vector<int64_t>(all[at + 4].args.begin() + 1, all[at + 4].args.end()), square);
    EXPECT_EQ(all[at + 6].args, all[at + 4].args);
    // 27 bands of 256 lines, the others empty.
    size_t bands = 0;
    // Starts behind the first band and goes on by pairs, as an empty band is a start directly
    // followed by its end. 6799 / 256 is 26.56, so 26 empty bands follow the drawn one.
    for (size_t i = at + 1 + firstBand.size(); i + 1 < all.size() && all[i].opcode != kPageEnd;
         i += 2) {
        EXPECT_EQ(all[i].opcode, kBandStart);
        EXPECT_EQ(all[i + 1].opcode, kBandEnd);
        ++bands;
    }
    EXPECT_EQ(bands + 1, 27u);
    EXPECT_EQ(ctx_->printed_pages, 1);
}

TEST_F(PagePrintTest, AFeedWithTheSwitchOnWritesNoBandsAndClosesAnOpenSheet) {
    start();
    ASSERT_TRUE(startPage());
    ASSERT_EQ(ZOZEzoPageFeed(ctx_), 1);
    // The feed ends the open sheet itself: page and object list are gone without a call of
    // ZOZEzoPageEnd.
    EXPECT_EQ(ctx_->page, nullptr);
    EXPECT_EQ(ctx_->sdl_head, nullptr);
    ASSERT_EQ(ZOZEzoJobEnd(ctx_), 1);
    EXPECT_EQ(count(kBandStart), 0u);
    EXPECT_EQ(count(kPageStart), 1u);
    EXPECT_EQ(count(kPageEnd), 1u);
    EXPECT_EQ(jobLanguage().pageCalls, 0u) << "only the page-start command";
}

// Unlike the plain feed above, which sends the page-start command alone, the reversed order also
// runs the page text writer, seen as one call.
TEST_F(PagePrintTest, AReversedDuplexFeedWritesTheFullPageStart) {
    global_.DUPLEXORDERLY = 2;  // REVERSE
    start();
    ASSERT_TRUE(startPage());
    ASSERT_EQ(ZOZEzoPageFeed(ctx_), 1);
    EXPECT_EQ(jobLanguage().pageCalls, 1u);
}

// ---- band height ----

TEST_F(PagePrintTest, BandHeightFollowsTheModelTheModeAndTheWorkMemory) {
    struct Case {
        const char* model;
        BYTE mode, coord;
        int32_t workKb, width, bitsH, bitsV, depth;
        int32_t expected;
    };
    // Where memory decides, the height is the work memory divided by the bytes of one line over
    // all planes. 900 KB is 921600 / 600 = 1536. Four planes give 307200 / 2400 = 128, raised to
    // 256, and 9000 KB gives 15360, cut to 2048. The ZOL-P row has mode 3 and still expects 1024,
    // so the model is decided before the one-band rule, and that rule's 6800 is not held to the
    // 2048 limit.
    const Case cases[] = {
        {"ZOL-P", 3, 4, 900, 4800, 1, 1, 1, 1024},  {"ZOL-P2", 2, 2, 900, 4800, 1, 1, 1, 1024},
        {"ZOL-P2", 2, 4, 900, 4800, 1, 1, 1, 1536},  // 4-byte coordinates: by memory
        {"QV-1", 3, 2, 900, 4800, 1, 1, 1, 6800},    // MODE3: one band
        {"QV-1", 1, 2, 0, 4800, 1, 1, 1, 256},       // no work memory: the band size
        {"QV-1", 1, 2, 300, 4800, 1, 1, 1, 512},     // 307200 / 600 = 512
        {"QV-1", 1, 2, 300, 4800, 2, 1, 1, 256},     // two bits across at 600 dpi
        {"QV-1", 1, 2, 300, 4800, 1, 2, 1, 256},     // two bits down
        {"QV-1", 1, 2, 300, 4800, 1, 1, 4, 256},     // four planes: at least 256
        {"QV-1", 1, 2, 9000, 4800, 1, 1, 1, 2048},   // at most the job's largest band
        {"QV-1", 1, 2, 300, 0, 1, 1, 1, 256},        // no width: the band size
    };
    start();
    DEVSTATE* dev = ctx_->dev;
    for (const Case& c : cases) {
        copy(global_.MACHINEID, c.model);
        global_.QIVSMODE = c.mode;
        global_.CDCCOORD = c.coord;
        dev->work_memory_size = c.workKb;
        dev->page_width = c.width;
        dev->page_height = 6800;
        dev->resolution = 600;
        dev->bits_per_dot = c.bitsH;
        dev->bits_per_dot_v = c.bitsV;
        dev->depth_per_dots = c.depth;
        // Cleared so that a height left from the previous case cannot pass for a result. All cases
        // share one job and only overwrite its device state.
        dev->band_height = 0;
        drv_page_band_height(ctx_);
        EXPECT_EQ(dev->band_height, c.expected)
            << c.model << " mode " << int(c.mode) << " memory " << c.workKb << " width " << c.width
            << " bits " << c.bitsH << "/" << c.bitsV << " depth " << c.depth;
    }
}

// ---- decorations ----

TEST_F(PagePrintTest, TheSheetWatermarkKeepsToItsPageRange) {
    plainTextWatermark(WMKORDER_PAPER);
    settings_.WMKINFO.WMKPAGE = WMKPAGE_VALUE;
    settings_.WMKINFO.WMKPAGESTART = 2;
    settings_.WMKINFO.WMKPAGEEND = 3;
    global_.sheetRotation = 90;
    start();
    for (int sheet = 1; sheet <= 4; ++sheet) {
        ASSERT_TRUE(startPage(sheet));
        // Calls the decoration directly while the sheet is open, so its objects can be read from
        // the list before the page end prints it.
        ASSERT_EQ(drv_page_watermark(ctx_, 1), 1);
        const std::vector<Bytes> list = sheetObjects();
        const bool inRange = sheet == 2 || sheet == 3;
        EXPECT_EQ(drawnText(list), inRange ? "SAMPLE" : "") << "sheet " << sheet;
        if (inRange) {
            // The clip of the watermark's opening covers the device sheet; the font turns with
            // the sheet.
            const std::vector<Bytes> clips = withId(list, 0x10);
            const std::vector<Bytes> fonts = withId(list, 0x56);
            ASSERT_EQ(clips.size(), 1u) << "sheet " << sheet;
            ASSERT_EQ(fonts.size(), 1u) << "sheet " << sheet;
            EXPECT_EQ(reader::geti32(clips[0].data() + 16), 4800) << "sheet " << sheet;
            EXPECT_EQ(reader::geti32(clips[0].data() + 20), 6800) << "sheet " << sheet;
            // The angle is a 16-bit number stored low byte first, and the shift binds tighter than
            // the or, so the two bytes join as 90 + 0 * 256.
            EXPECT_EQ(fonts[0][32] | fonts[0][33] << 8, 90) << "sheet " << sheet;
        }
        ASSERT_EQ(ZOZEzoPageEnd(ctx_), 1) << "sheet " << sheet;
    }
}

TEST_F(PagePrintTest, ALogicalPageWatermarkIsLaidOutOnThePagesPrintableArea) {
    plainTextWatermark(WMKORDER_PAGE);
    start();
    ASSERT_TRUE(startPage());
    // A copy, so that the logical page can have its own size, resolution and rotation while the
    // sheet keeps 4800 x 6800 at 600 dpi. A result taken from the sheet by mistake would show in
    // the numbers.
    PAGEQIJL page = geometry_;
    page.SRCPAPERPRNWIDTHDOT = 2300;
    page.SRCPAPERPRNLENGTHDOT = 3300;
    page.SRCRESOLUTIONW = 300;
    page.rotation = 270;
    PPPAGEDATA data{5, 0, &page};
    ctx_->logical_page = &data;
    // The second argument selects the order being drawn, 1 for the sheet and 2 for the logical
    // page. The watermark is set to page order, so only the second call may add objects.
    EXPECT_EQ(drv_page_watermark(ctx_, 1), 1);
    EXPECT_TRUE(sheetObjects().empty()) << "the sheet's call draws no page watermark";
    EXPECT_EQ(drv_page_watermark(ctx_, 2), 1);
    ctx_->logical_page = nullptr;
    const std::vector<Bytes> list = sheetObjects();
    EXPECT_EQ(drawnText(list), "SAMPLE");
    const std::vector<Bytes> clips = withId(list, 0x10);
    const std::vector<Bytes> fonts = withId(list, 0x56);
    ASSERT_EQ(clips.size(), 1u);
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_EQ(reader::geti32(clips[0].data() + 16), 3300) << "the printable area turned by 270";
    EXPECT_EQ(reader::geti32(clips[0].data() + 20), 2300);
    // 270 does not fit one byte, so this also covers the high byte: 14 + 1 * 256.
    EXPECT_EQ(fonts[0][32] | fonts[0][33] << 8, 270);
    EXPECT_EQ(fonts[0][10] | fonts[0][11] << 8, 300) << "72 points at the page's 300 dpi";
}

TEST_F(PagePrintTest, SheetCaptionsCarryTheirPageNumberTextsAndPositions) {
    settings_.CAPINFO.CAPORDER = 1;
    settings_.CAPINFO.CAPINITPAGE = 10;
    captionFonts();
    settings_.CAPINFO.styles[0].CAPPOSITION = 3;
    settings_.CAPINFO.styles[1].CAPPOSITION = 13;  // LOWERINSIDE: 1 on a sheet
    geometry_.captions[0].CAPTION = QIJL_ON;
    copy(geometry_.captions[0].CAPCHAR, "%P");
    geometry_.captions[1].CAPTION = QIJL_ON;
    copy(geometry_.captions[1].CAPCHAR, "%Y/%m/%d %N %J");
    copy(global_.DATE, "2026/12/27");
    copy(global_.host_login_name, "alice");
    start();
    ASSERT_TRUE(startPage(3));
    // The last argument has to match CAPORDER, here 1, or nothing is drawn, as the next test
    // shows.
    ASSERT_EQ(drv_page_caption(ctx_, 0, 1), 1);
    const std::vector<Bytes> chars = withId(sheetObjects(), 0x57);
    // The number is 10 + 3 - 1 = 12. The second caption's text follows directly in the list, so
    // the joined string reads 12 and then 2026/12/27.
    ASSERT_EQ(drawnText(chars), "122026/12/27 alice report") << "sheet 3 counted from 10";
    auto x = [&](size_t n) { return reader::geti32(chars[n].data() + 8); };
    auto y = [&](size_t n) { return reader::geti32(chars[n].data() + 12); };
    // Each character is an object of its own. Objects 0 and 1 are the digits of 12, and object 2
    // opens the second caption. 2400 and 3400 are the middle of the sheet.
    EXPECT_GT(x(0), 2400) << "position 3: upper right";
    EXPECT_LT(y(0), 3400);
    EXPECT_LT(x(2), 2400) << "LOWERINSIDE on a sheet: upper left";
    EXPECT_LT(y(2), 3400);
    EXPECT_EQ(withId(sheetObjects(), 0x30).front()[4], 0) << "black";
    ASSERT_EQ(ZOZEzoPageEnd(ctx_), 1);
}

TEST_F(PagePrintTest, CaptionsOfAnotherOrderOrAllOffDrawNothing) {
    captionFonts();
    settings_.CAPINFO.CAPORDER = 2;
    geometry_.captions[3].CAPTION = QIJL_ON;
    copy(geometry_.captions[3].CAPCHAR, "page %P");
    start();
    ASSERT_TRUE(startPage());
    ASSERT_EQ(drv_page_caption(ctx_, 0, 1), 1);
    EXPECT_TRUE(sheetObjects().empty()) << "captions of the logical pages";
    ASSERT_EQ(ZOZEzoPageEnd(ctx_), 1);
    // The second sheet turns the conditions round: the order now matches the call, but the caption
    // is off. Either one alone must keep the list empty.
    geometry_.captions[3].CAPTION = QIJL_OFF;
    settings_.CAPINFO.CAPORDER = 1;
    ASSERT_TRUE(startPage(2));
    ASSERT_EQ(drv_page_caption(ctx_, 0, 1), 1);
    EXPECT_TRUE(sheetObjects().empty()) << "every caption off";
    ASSERT_EQ(ZOZEzoPageEnd(ctx_), 1);
}

TEST(PageCaptionPosition, BookletPositionsResolveByOrientationAndCell) {
    struct Case {
        int orientation;
        BYTE position;
        BYTE cell0, cell1;
    };
    // Positions 7 to 16 come in pairs that swap the two cells: 7 gives 3 and 1 in orientation 1,
    // and 8 gives 1 and 3. Orientation 2 differs at 15 and 16, which give 5 and 2 instead of
    // repeating an earlier pair. The last two rows lie outside this range and fall back to 1 for
    // both cells.
    const Case cases[] = {
        {1, 7, 3, 1},  {1, 8, 1, 3},  {1, 9, 6, 4},  {1, 10, 4, 6}, {1, 11, 3, 1}, {1, 12, 1, 3},
        {1, 13, 6, 4}, {1, 14, 4, 6}, {1, 15, 3, 1}, {1, 16, 1, 3}, {2, 7, 6, 3},  {2, 8, 3, 6},
        {2, 9, 4, 1},  {2, 10, 1, 4}, {2, 11, 6, 3}, {2, 12, 3, 6}, {2, 13, 4, 1}, {2, 14, 1, 4},
        {2, 15, 5, 2}, {2, 16, 2, 5}, {1, 3, 1, 1},  {2, 17, 1, 1},
    };
    for (const Case& c : cases) {
        // Zero is no expected result in the table, so a call that leaves its output unwritten is
        // noticed.
        BYTE out0 = 0, out1 = 0, out2 = 0;
        drv_page_caption_position(c.orientation, 0, c.position, &out0);
        drv_page_caption_position(c.orientation, 1, c.position, &out1);
        drv_page_caption_position(c.orientation, 2, c.position, &out2);
        EXPECT_EQ(out0, c.cell0) << "orientation " << c.orientation << " position "
                                 << int(c.position);
        EXPECT_EQ(out1, c.cell1) << "orientation " << c.orientation << " position "
                                 << int(c.position);
        EXPECT_EQ(out2, 1) << "a third cell is none of the booklet's";
    }
}

TEST_F(PagePrintTest, CropMarksOfFirstPageOnlyAppearOnTheFirstSheet) {
    cropMarks(2);  // FIRST
    start();
    for (int sheet = 1; sheet <= 2; ++sheet) {
        ASSERT_TRUE(startPage(sheet));
        requestMarks(0, sheet);
        ASSERT_EQ(drv_page_out_mark(ctx_), 1);
        const std::vector<Bytes> lines = withId(sheetObjects(), 0x12);
        // Eight lines are two for each of the four corners.
        ASSERT_EQ(lines.size(), sheet == 1 ? 8u : 0u) << "sheet " << sheet;
        if (sheet == 1) {
            // 10 mm marks 2 mm off the corners of the 4800 x 6800 page (in 1/16 dots).
            const int32_t left = ctx_->cells[0].x, top = ctx_->cells[0].y, G = 47, L = 236;
            EXPECT_EQ(reader::geti32(lines[0].data() + 32), (left - G - L) * 16);
            EXPECT_EQ(reader::geti32(lines[0].data() + 36), top * 16);
            EXPECT_EQ(reader::geti32(lines[1].data() + 36), (top + 6800) * 16);
            EXPECT_EQ(reader::geti32(lines[2].data() + 32), (left + 4800 + G) * 16);
        }
        ASSERT_EQ(ZOZEzoPageEnd(ctx_), 1);
    }
}

TEST_F(PagePrintTest, CropMarkSizesFollowTheResolution) {
    struct Case {
        WORD resolution;
        SHORT lengthHundredthsMm;
        int32_t line, length, gap;
    };
    // Sizes are cut, not rounded: 2 mm at 300 dpi is 23.6 dots and gives 23. The line is one dot
    // at 600 dpi, two at 1200, and still one at 300. A length of 0 leaves the gap as it is.
    const Case cases[] = {
        {600, 1000, 1, 236, 47},
        {1200, 1000, 2, 472, 94},
        {300, 500, 1, 59, 23},
        {600, 0, 1, 0, 47},
    };
    cropMarks(1);
    start();
    ASSERT_TRUE(startPage());
    for (const Case& c : cases) {
        ctx_->dev->resolution = c.resolution;
        settings_.CROPMARKSLENGTHMM = c.lengthHundredthsMm;
        // Each request fills the slot of cell 0 again, so one open sheet serves all cases and
        // nothing needs to be drawn.
        requestMarks(0, 1);
        const MARKBOX& m = ctx_->marks[0];
        EXPECT_EQ(m.line_width, c.line) << c.resolution << " dpi";
        EXPECT_EQ(m.length, c.length) << c.resolution << " dpi, " << c.lengthHundredthsMm;
        EXPECT_EQ(m.gap, c.gap) << c.resolution << " dpi";
    }
}

TEST_F(PagePrintTest, CropMarksOnDuplexSheetsGoOnFrontSidesOnly) {
    cropMarks(1);  // ALL
    settings_.DUPLEX = QIJL_ON;
    start();
    for (int sheet = 1; sheet <= 4; ++sheet) {
        ASSERT_TRUE(startPage(sheet));
        requestMarks(0, sheet);
        ASSERT_EQ(drv_page_out_mark(ctx_), 1);
        // Marks are requested on every sheet, and it is the output that leaves them off the even
        // sheets, the backs.
        EXPECT_EQ(withId(sheetObjects(), 0x12).size(), sheet % 2 == 1 ? 8u : 0u)
            << "sheet " << sheet;
        ASSERT_EQ(ZOZEzoPageEnd(ctx_), 1);
    }
}

TEST_F(PagePrintTest, ASixteenUpSheetDrawsMarksForEveryCell) {
    cropMarks(1);
    settings_.NUPPARAM.NUP = 12;  // 16IN1P1
    // Offsets that differ in x and y show a mix-up of the two axes in the expected positions.
    geometry_.SRCPRNXOFFSET = 100;
    geometry_.SRCPRNYOFFSET = 120;
    start();
    ASSERT_TRUE(startPage());
    ASSERT_EQ(ctx_->cell_count, 16);
    for (int32_t cell = 0; cell < 16; ++cell)
        requestMarks(cell, cell + 1);
    ASSERT_EQ(drv_page_out_mark(ctx_), 1);
    const std::vector<Bytes> lines = withId(sheetObjects(), 0x12);
    ASSERT_EQ(lines.size(), 16u * 8);
    const int32_t G = 47, L = 236;
    for (int32_t cell = 0; cell < 16; ++cell) {
        // The first line of each cell's marks: left of its page's top-left corner.
        const LAYOUTCELL& c = ctx_->cells[cell];
        const Bytes& first = lines[size_t(cell) * 8];
        // The cell's origin is the printable area, so the offset is taken back to reach the paper
        // edge. Scales are in ten-thousandths: at 2500 the offset of 100 becomes 25 dots.
        const int32_t left = c.x - 100 * c.xscale / 10000, top = c.y - 120 * c.yscale / 10000;
        EXPECT_EQ(reader::geti32(first.data() + 32), (left - G - L) * 16) << "cell " << cell;
        EXPECT_EQ(reader::geti32(first.data() + 36), top * 16) << "cell " << cell;
    }
    for (const MARKBOX& m : ctx_->marks)
        EXPECT_EQ(m.used, 0) << "requests end with their output";
    ASSERT_EQ(ZOZEzoPageEnd(ctx_), 1);
}

TEST_F(PagePrintTest, AFailedDecorationIsLoggedAndTheSheetPrints) {
    cropMarks(1);
    settings_.CAPINFO.CAPORDER = 1;
    captionFonts();
    geometry_.captions[0].CAPTION = QIJL_ON;  // with no text: the caption fails
    settings_.WMKINFO.WATERMARK = QIJL_ON;
    settings_.WMKINFO.WMKORDER = WMKORDER_PAPER;
    settings_.WMKINFO.WMKKIND = WMKKIND_IMAGE;
    copy(settings_.WMKINFO.WMKIMAGE, "C:\\marks\\missing.bmp");
    start();
    ASSERT_TRUE(startPage());
    // A page smaller than the sheet, so that the marks right of and below it are on the sheet.
    PAGEQIJL small = geometry_;
    small.SRCPAPERWIDTHDOT = 2000;
    small.SRCPAPERLENGTHDOT = 3000;
    PPPAGEDATA data{1, 0, &small};
    ctx_->logical_page = &data;
    ASSERT_EQ(drv_page_mark_request(ctx_), 1);
    ctx_->logical_page = nullptr;
    EXPECT_EQ(ZOZEzoPageEnd(ctx_), 1);
    EXPECT_EQ(ctx_->printed_pages, 1);
    const std::string text = log();
    // The log says FALSE EXCEPTION where the sheet goes on. The failing page text writer above,
    // which stops the sheet, is logged as TRUE EXCEPTION.
    EXPECT_NE(text.find("FALSE EXCEPTION (drv_page_watermark()"), std::string::npos) << text;
    EXPECT_NE(text.find("FALSE EXCEPTION (drv_page_caption()"), std::string::npos) << text;
    ASSERT_EQ(ZOZEzoJobEnd(ctx_), 1);
    EXPECT_GT(count(0x72), 0u) << "the crop marks still print";
}

}  // namespace
