// The background text pattern: which selections draw, the records ahead of the image, the
// working record in the document's orientation, the text clip placed once or tiled, and the
// PolyBezier bytes of a path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/copyguardpattern.h"
#include "driver/gr/mono/qivs/post/postprocessor/ftgdi.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/WatermarkFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The figures of a text clip record, checked against its own counts.
struct ClipShape {
    size_t figures = 0, lines = 0, curves = 0;
};
// Walks the figures by their own segment counts, so a wrong count or length shows up as an end
// that differs from the record's size. The EXPECT checks do not stop the walk, and the caller
// still gets the counts found.
ClipShape walkClip(const Bytes& r) {
    ClipShape shape;
    EXPECT_EQ(r[0], 0x11);
    EXPECT_EQ(r[3], 0x80);
    EXPECT_EQ(u32At(r.data() + 4), r.size());
    size_t at = 28;
    // A figure opens with three 32-bit words: its segment count and the x and y of its start. The
    // bound check ends the walk on a damaged count instead of reading on.
    while (at + 12 <= r.size()) {
        const uint32_t segments = u32At(r.data() + at);
        at += 12;
        for (uint32_t i = 0; i < segments && at < r.size(); ++i) {
            const bool curve = u32At(r.data() + at) == 1;
            // A segment is a tag word and its points: a line has one point, 4 + 8 = 12 bytes, a
            // curve three, 4 + 24 = 28 bytes.
            at += curve ? 28 : 12;
            ++(curve ? shape.curves : shape.lines);
        }
        ++shape.figures;
    }
    EXPECT_EQ(at, r.size());
    EXPECT_EQ(r[2], shape.figures > 1 ? 0x1D : 0x0D);
    // The word count covers what lies behind the 28-byte header, plus one when there is more than
    // one figure. One figure with one line gives 3 + 3 = 6.
    EXPECT_EQ(u32At(r.data() + 24),
              3 * shape.figures + 3 * shape.lines + 7 * shape.curves + (shape.figures > 1));
    return shape;
}

// The box of the dots (0 bits) of a copy-guard image record, or an empty box.
struct InkBox {
    // The start values lie outside every image, so the first dot sets all four edges. Without a
    // dot right stays -1, which is what empty() tests; right and bottom are inclusive.
    int32_t left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
    bool empty() const { return right < 0; }
};
InkBox inkOf(const Bytes& r) {
    InkBox box;
    const int32_t w = i32At(r.data() + 32), h = i32At(r.data() + 36);
    // The bits start at byte 56, or at 62 when byte 2 is not 0x30. Rows are packed without a gap,
    // so the width must be a multiple of 8; the leftmost pixel is the top bit of its byte.
    const size_t bits = 56 + (r[2] == 0x30 ? 0 : 6), rowBytes = size_t(w) / 8;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (!(r[bits + y * rowBytes + x / 8] & (0x80 >> (x % 8)))) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

class BackgroundTextPattern : public WatermarkFixture {
  protected:
    void SetUp() override {
        WatermarkFixture::SetUp();
        wmk_.WMKFONTPATTERN = 104;  // dense dots in the text
        wmk_.WMKBACKGROUND = WMKPATTERN_NONE;
        wmk_.WMKFONTPOINT = 36;
        dev_->page_width = 4800;
        dev_->page_height = 6600;
    }
    // Starts from an empty record list, so a test may call it repeatedly and still compare ids()
    // exactly or take images()[0] as the image of the latest call.
    int draw() {
        if (ctx_->sdl_head)
            dl_page_free(dev_, ctx_->sdl_head);
        ctx_->sdl_head = ctx_->sdl_tail = nullptr;
        EXPECT_EQ(drv_dl_sheet_start(&dispatch_, ctx_), 1);
        return QJIM_AddJimonForFreeType(ctx_, dev_, &wmk_, &work_);
    }
    std::vector<Bytes> images() const { return withId(records(), 0x20); }
    // The text clip the watermark gives, made as the entry point makes it.
    Bytes clip() {
        WMKWORK copy = {};
        EXPECT_EQ(QJIM_FixJimData(ctx_, dev_, &wmk_, &work_, &copy), 1);
        copy.dc = FTGDI_CreateCompatibleDC(nullptr);
        // Points to pixels: 36 points at 600 dpi are 36 * 600 / 72 = 300, passed as -300. The
        // angle goes in as tenths of a degree, so the second font's + 1800 is a half turn.
        const int height = -(wmk_.WMKFONTPOINT * copy.resolution / 72);
        copy.font = QWMK_CreateFontWithFallback(height, wmk_.WMKANGLE * 10, 400, 0, copy.face_name);
        FTGDIOBJ* kept = FTGDI_SelectObject(copy.dc, copy.font);
        if (wmk_.WMKTILEROTATE != WMKTILEROTATE_NONE)
            copy.second_font = QWMK_CreateFontWithFallback(height, wmk_.WMKANGLE * 10 + 1800, 400,
                                                           0, copy.face_name);
        WMKBOX box = {};
        box.pageWidth = work_.document_width;
        box.pageHeight = work_.document_height;
        WMKLAYOUT layout = {};
        EXPECT_EQ(QWMK_GetPosition(ctx_, dev_, &wmk_, &copy, &layout, &box), 1);
        BYTE* r = QJIM_CreateStringClip(ctx_, dev_, &wmk_, &copy, &layout, &box);
        Bytes out;
        if (r) {
            // The record belongs to the caller and lies in the device state's heap; its length is
            // read from bytes 4-7 before it is freed. A null record leaves the result empty.
            out.assign(r, r + u32At(r + 4));
            HeapFree(dev_->heap, 0, r);
        }
        // Puts the previously selected font back first, so the device context no longer refers to
        // copy.font when that is deleted.
        copy.dc->font = static_cast<FTGDIFONT*>(kept);
        delete copy.font;
        delete copy.second_font;
        delete copy.dc;
        return out;
    }
    static int32_t at(const Bytes& r, size_t offset) { return i32At(r.data() + offset); }
};

TEST_F(BackgroundTextPattern, OnlyTheListedSelectionsDraw) {
    struct Case {
        BYTE fore, back;
        bool draws;
    };
    // Each refused pair shares one half with a pair that draws, so the other half must be the
    // cause: 105 draws over 1 but not over 32 or 200, and 100 draws under 1 but not under 2, 99,
    // 112 or 211.
    const Case cases[] = {{1, 100, true},    {105, 1, true},    {111, 110, true}, {1, 110, true},
                          {109, 109, true},  {2, 100, false},   {105, 32, false}, {99, 100, false},
                          {112, 100, false}, {105, 200, false}, {211, 100, false}};
    const WMKLAYOUT layout = {};
    const WMKBOX box = {};
    for (const Case& c : cases) {
        wmk_.WMKFONTPATTERN = c.fore;
        wmk_.WMKBACKGROUND = c.back;
        // Nothing clears the list between the cases, so the number of images is compared before
        // and after the call.
        const size_t before = images().size();
        EXPECT_EQ(QJIM_AddCopyGuard(ctx_, dev_, &wmk_, &work_, &layout, &box), c.draws ? 1 : 0)
            << int(c.fore) << "/" << int(c.back);
        EXPECT_EQ(images().size() - before, c.draws ? 1u : 0u) << int(c.fore) << "/" << int(c.back);
    }
}

TEST_F(BackgroundTextPattern, ASizeNameLeavesOnlyTheRopAndClipAndLogsCode13) {
    wmk_.WMKFONTPATTERN = 2;  // "9x9_45_1x1"
    EXPECT_EQ(draw(), 0);
    // The two records are added before the pattern is refused and are not taken back; only the
    // 0x20 image is absent.
    EXPECT_EQ(ids(), (std::vector<int>{0x31, 0x10}));
    const std::vector<Bytes> all = records();
    EXPECT_EQ(all[0][1], 0x88);
    EXPECT_EQ(at32(all[1], 16), 4800);
    EXPECT_EQ(at32(all[1], 20), 6600);
    EXPECT_NE(log().find("ERROR. Error code = 13"), std::string::npos) << log();
}

TEST_F(BackgroundTextPattern, AnEmptyTextGivesTheBackPatternAlone) {
    copy(wmk_.WMKCHAR, "");
    EXPECT_EQ(draw(), 1);
    EXPECT_EQ(ids(), (std::vector<int>{0x31, 0x10, 0x20}));
    EXPECT_TRUE(inkOf(images()[0]).empty());  // the empty back cell, no text to fill
    wmk_.WMKBACKGROUND = 100;
    EXPECT_EQ(draw(), 1);
    const InkBox ink = inkOf(images()[0]);
    EXPECT_EQ(ink.left, 0);
    EXPECT_EQ(ink.top, 0);
}

TEST_F(BackgroundTextPattern, ATooLongTextAddsNoRecordsButStillTheBackImage) {
    // 256 characters and the terminator. Unlike the empty text, which still gets its 0x31 and 0x10
    // records, this one leaves the image alone in the list.
    std::memset(wmk_.WMKCHAR, 'A', 256);
    wmk_.WMKCHAR[256] = '\0';
    EXPECT_EQ(draw(), 1);
    EXPECT_EQ(ids(), (std::vector<int>{0x20}));
    EXPECT_TRUE(inkOf(images()[0]).empty());
}

TEST_F(BackgroundTextPattern, TheImageIsMadeInTheDocumentsOrientation) {
    setPage(4800, 6600, 90);
    EXPECT_EQ(draw(), 1);
    // The clip rectangle ahead of the image and the image cover the device page.
    const std::vector<Bytes> all = records();
    // Stops the test here on a wrong count, since the lines below index up to all[2].
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(at32(all[1], 16), 6600);
    EXPECT_EQ(at32(all[1], 20), 4800);
    // 6600 is not a multiple of 32; the next one is 207 * 32 = 6624. The clip rectangle keeps the
    // unpadded 6600.
    EXPECT_EQ(at32(all[2], 32), 6624);  // padded to 32 pixels
    EXPECT_EQ(at32(all[2], 36), 4800);
    // The text runs from left to right on the page, so from top to bottom on the device.
    const InkBox ink = inkOf(all[2]);
    EXPECT_GT(ink.bottom - ink.top, ink.right - ink.left) << ink.left << "," << ink.top;
}

TEST_F(BackgroundTextPattern, ACentredTextClipSitsAroundThePageCentre) {
    const Bytes r = clip();
    ASSERT_FALSE(r.empty());
    const ClipShape shape = walkClip(r);
    EXPECT_GE(shape.figures, 6u);  // S A M P L E, A and P with holes
    const int32_t left = at(r, 8), top = at(r, 12), right = at(r, 16), bottom = at(r, 20);
    EXPECT_LT(left, 2400);
    EXPECT_GT(right, 2400);
    EXPECT_NEAR((left + right) / 2, 2400, 100);
    // The page centre is row 3300, and 36 points are 300 pixels at 600 dpi, so the text may reach
    // at most one text height to either side.
    EXPECT_GT(top, 3000);
    EXPECT_LT(bottom, 3600);
}

TEST_F(BackgroundTextPattern, AFaceThatDoesNotExistFallsBack) {
    copy(wmk_.WMKFONTNAME, "No Such Face");
    EXPECT_EQ(draw(), 1);
    EXPECT_FALSE(inkOf(images()[0]).empty());
    EXPECT_NE(log().find("font handle is null."), std::string::npos);
}

TEST_F(BackgroundTextPattern, TilingCoversThePageAndTurnedRowsAlternate) {
    wmk_.WMKPOSITION = WMKPOSITION_TILE;
    wmk_.WMKLINEPITCH = 36;
    const Bytes r = clip();
    ASSERT_FALSE(r.empty());
    const ClipShape plain = walkClip(r);
    EXPECT_LE(at(r, 8), 50);
    EXPECT_GE(at(r, 16), 4700);
    EXPECT_LE(at(r, 12), 50);
    EXPECT_GE(at(r, 20), 6500);

    wmk_.WMKTILEROTATE = 3;  // EVEN
    const Bytes turned = clip();
    ASSERT_FALSE(turned.empty());
    const ClipShape even = walkClip(turned);
    EXPECT_GT(even.figures, 6u);
    // Only a rough match is asked for: with 800 figures in the unturned tiling, 400 to 1200 would
    // pass.
    EXPECT_NEAR(double(even.figures), double(plain.figures), plain.figures / 2.0);
}

TEST_F(BackgroundTextPattern, EveryQuarterTilesThePage) {
    wmk_.WMKPOSITION = WMKPOSITION_TILE;
    wmk_.WMKLINEPITCH = 36;
    // One angle inside each quarter (30, 135, 225, 315) and the borders between them (90, 180,
    // 270), each with plain rows and with turned ones.
    for (SHORT angle :
         {SHORT(30), SHORT(90), SHORT(135), SHORT(180), SHORT(225), SHORT(270), SHORT(315)}) {
        for (BYTE rotate : {WMKTILEROTATE_NONE, BYTE(3)}) {
            wmk_.WMKANGLE = angle;
            wmk_.WMKTILEROTATE = rotate;
            const Bytes r = clip();
            ASSERT_FALSE(r.empty()) << angle << "/" << int(rotate);
            // Called for its checks of the record's size and counts; the figures themselves are
            // not needed.
            walkClip(r);
            // The copies reach from near one edge of the page to near the other.
            EXPECT_LE(at(r, 8), 600) << angle << "/" << int(rotate);
            // The margin is 600 pixels on all sides, as much as 300 of text and 300 of line pitch:
            // 4800 - 600 = 4200 here and 6600 - 600 = 6000 for the bottom.
            EXPECT_GE(at(r, 16), 4200) << angle << "/" << int(rotate);
            EXPECT_LE(at(r, 12), 600) << angle << "/" << int(rotate);
            EXPECT_GE(at(r, 20), 6000) << angle << "/" << int(rotate);
        }
    }
}

TEST_F(BackgroundTextPattern, TilingWithAllOrOddRotatedRowsAddsNoImage) {
    wmk_.WMKPOSITION = WMKPOSITION_TILE;
    for (BYTE rotate : {BYTE(2), BYTE(4)}) {
        wmk_.WMKTILEROTATE = rotate;
        EXPECT_EQ(draw(), 0) << int(rotate);
        EXPECT_TRUE(images().empty()) << int(rotate);
    }
    EXPECT_NE(log().find("FALSE EXCEPTION"), std::string::npos);
}

TEST_F(BackgroundTextPattern, AnAngleOf400TilesNothingButCentresAtTheOrigin) {
    // 400 is not reduced to 40 degrees: tiling fails, and the centred text lands near the page's
    // top left corner instead of around (2400, 3300).
    wmk_.WMKANGLE = 400;
    wmk_.WMKPOSITION = WMKPOSITION_TILE;
    EXPECT_EQ(draw(), 0);
    EXPECT_TRUE(images().empty());
    wmk_.WMKPOSITION = WMKPOSITION_CENTER;
    EXPECT_EQ(draw(), 1);
    const InkBox ink = inkOf(images()[0]);
    EXPECT_LT(ink.left, 200);
    EXPECT_LT(ink.top, 400);
}

TEST_F(BackgroundTextPattern, TilingDistancesByAngle) {
    struct Case {
        SHORT angle;
        JIMSTEP expected;
    };
    // p = 36 pt and t = 72 pt at 600 dpi: 300 and 600 pixels; cos 300 lies just below 0.5.
    const Case cases[] = {{0, {900, 0, 300, 0}},
                          {90, {0, 900, 0, 300}},
                          {45, {1272, 1272, 212, 212}},
                          {180, {900, 0, 300, 0}},
                          {300, {1800, 1039, 149, 259}}};
    // The expected values are 900 / |cos|, 900 / |sin|, 300 * |cos| and 300 * |sin|, cut to whole
    // pixels, with 0 for a step whose divisor vanishes. At 45 degrees 900 / 0.7071 gives 1272 and
    // 300 * 0.7071 gives 212; at 300 degrees 300 * cos falls just short of 150, hence 149.
    wmk_.WMKLINEPITCH = 36;
    wmk_.WMKFONTPOINT = 72;
    for (const Case& c : cases) {
        wmk_.WMKANGLE = c.angle;
        const JIMSTEP s = QJIM_GetStep(&wmk_, &work_);
        EXPECT_EQ(s.rowStep, c.expected.rowStep) << c.angle;
        EXPECT_EQ(s.columnStep, c.expected.columnStep) << c.angle;
        EXPECT_EQ(s.pitchX, c.expected.pitchX) << c.angle;
        EXPECT_EQ(s.pitchY, c.expected.pitchY) << c.angle;
    }
}

// ---- the PolyBezier bytes of a path ----

class ClipRecord : public ::testing::Test {
  protected:
    void SetUp() override { heap_ = HeapCreate(0, 4096, 0); }
    void TearDown() override { HeapDestroy(heap_); }
    Bytes make(const std::vector<POINT>& points, const std::vector<BYTE>& types) {
        // The points and types run in parallel, one type per point, with the GDI path values: 6
        // starts a figure, 2 is a line, 4 a curve point, and an added 1 closes the figure.
        BYTE* r = QJIM_PathToClipRecord(heap_, points.data(), types.data(), int(points.size()));
        if (!r)
            return {};
        Bytes out(r, r + u32At(r + 4));
        HeapFree(heap_, 0, r);
        return out;
    }
    HANDLE heap_ = nullptr;
};

// Appends 32-bit little-endian words; negative values go in as two's complement, so -128 becomes
// 80 FF FF FF.
void put(Bytes* b, std::initializer_list<int32_t> values) {
    for (int32_t v : values)
        for (int i = 0; i < 4; ++i)
            b->push_back(static_cast<uint8_t>(uint32_t(v) >> (8 * i)));
}

TEST_F(ClipRecord, TwoFiguresOfLinesAndACurve) {
    const Bytes r =
        make({{1, 2}, {3, 4}, {5, 6}, {7, -8}, {9, 10}, {0, 0}, {-1, 20}}, {6, 2, 4, 4, 4, 6, 3});
    Bytes expected = {0x11, 0x00, 0x1D, 0x80};
    put(&expected, {28 + 12 + 12 + 28 + 12 + 12});
    // The bounds are whole pixels, unlike the coordinates below. Counting (7, -8) and (9, 10) too
    // would make the top -8 and the right edge 9.
    put(&expected, {-1, 0, 5, 20});  // the first control point counts, the others not
    put(&expected, {3 + 3 + 7 + 3 + 3 + 1});
    // Two segments from (1, 2), in 28.4 fixed point, so times 16: tag 0 with the line's end (48,
    // 64), then tag 1 with the curve's three points.
    put(&expected, {2, 16, 32, 0, 48, 64, 1, 80, 96, 112, -128, 144, 160});
    // The closing bit of type 3 leaves no trace: the segment is a plain line with tag 0, and no
    // line back to the start is added.
    put(&expected, {1, 0, 0, 0, -16, 320});
    EXPECT_EQ(r, expected);
}

TEST_F(ClipRecord, OneFigureIsMarkedAlone) {
    const Bytes r = make({{0, 0}, {10, 0}}, {6, 2});
    ASSERT_EQ(r.size(), 52u);
    EXPECT_EQ(r[2], 0x0D);
    EXPECT_EQ(u32At(r.data() + 24), 6u);
}

TEST_F(ClipRecord, ABrokenPathGivesNoRecord) {
    struct Case {
        const char* what;
        std::vector<POINT> points;
        std::vector<BYTE> types;
    };
    // A curve needs three points of type 4 in a row. In the second cut case the first curve is
    // whole and the fourth 4 begins another, yet the whole path is refused rather than shortened.
    const Case cases[] = {
        {"line before a start", {{0, 0}, {1, 1}}, {2, 6}},
        {"curve cut by the end", {{0, 0}, {1, 1}, {2, 2}}, {6, 4, 4}},
        {"second curve cut", {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}, {6, 4, 4, 4, 4}},
        {"unknown type", {{0, 0}, {1, 1}}, {6, 8}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(make(c.points, c.types).empty()) << c.what;
}

}  // namespace
