// The drawing layer: bitmaps, pens and the path bracket over a private path engine, the bits it
// sets, reading them back, and glyph outlines drawn through it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/defutil.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/gelp.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

namespace {

using Bytes = std::vector<BYTE>;

// Describes a one-plane, one-bit bitmap. As in any DIB header, a negative height means that the
// top row comes first; the tests pass it in that form except where they want a refusal.
BITMAPINFOHEADER header(LONG width, LONG height, DWORD size = 0) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 1;
    h.biSizeImage = size;
    return h;
}

// Rows of a bitmap as text, '#' for ink, for readable failures.
std::string picture(const BYTE* bits, int width, int height) {
    // Rows are padded to whole bytes and not to four, so 10 pixels take 2 bytes. The leftmost
    // pixel is the top bit: x = 9 is byte 1, mask 0x40.
    const int stride = (width + 7) / 8;
    std::string s;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            s += (bits[y * stride + x / 8] & (0x80 >> (x % 8))) ? '#' : '.';
        s += '\n';
    }
    return s;
}

class GelpTest : public ::testing::Test {
  protected:
    // The log goes to a path inside the test's temporary root, so each test reads back just its
    // own messages. The new context comes with a default bitmap that can't be drawn on, hence the
    // call to select in most tests.
    void SetUp() override {
        POSTLOG_SetFilePath("C:\\qivs.log");
        POSTLOG_SetFlags(POSTLOG_FLAG_EXCEPTION);
        dc_ = GELP_CreateCompatibleDC(nullptr);
        ASSERT_NE(dc_, nullptr);
    }
    void TearDown() override {
        if (dc_) {
            EXPECT_EQ(GELP_DeleteDC(dc_), 1);
        }
        // The log flags are set without a context and so outlast the fixture; they are put back to
        // 0xFFFF for later tests.
        POSTLOG_SetFlags(0xFFFF);
    }
    std::string log() const {
        return platform::testing::readFile(platform::hostPath(L"C:\\qivs.log"));
    }
    // A w x h bitmap selected into the context; the default one it replaces is deleted.
    void select(int w, int h) {
        // The height is negated because the layer makes top-down bitmaps only.
        const BITMAPINFOHEADER hd = header(w, -h, DWORD((w + 7) / 8 * h));
        void* bits = nullptr;
        bitmap_ = GELPOBJ_CreateDIBSection(nullptr, &hd, 0, &bits);
        ASSERT_NE(bitmap_, nullptr);
        // Points straight at the bitmap's pixels, so tests read and clear them without a call. It
        // holds until the next select, which deletes this bitmap.
        bits_ = static_cast<BYTE*>(bits);
        width_ = w;
        height_ = h;
        GELPOBJ* previous = GELP_SelectObject(dc_, bitmap_);
        ASSERT_NE(previous, nullptr);
        // The old bitmap is deleted after the new one has taken its place, never while it is still
        // selected.
        GELPOBJ_DeleteObject(previous);
    }
    // Draws three sides and leaves the fourth to GELP_EndPath. Ending the path doesn't prevent a
    // further rect from joining it: two calls before one fill are painted together.
    void rect(float x1, float y1, float x2, float y2, bool reversed = false) {
        ASSERT_EQ(GELP_MoveToExFloat(dc_, x1, y1, nullptr), 1);
        if (reversed) {
            ASSERT_EQ(GELP_LineToFloat(dc_, x1, y2), 1);
            ASSERT_EQ(GELP_LineToFloat(dc_, x2, y2), 1);
            ASSERT_EQ(GELP_LineToFloat(dc_, x2, y1), 1);
        } else {
            ASSERT_EQ(GELP_LineToFloat(dc_, x2, y1), 1);
            ASSERT_EQ(GELP_LineToFloat(dc_, x2, y2), 1);
            ASSERT_EQ(GELP_LineToFloat(dc_, x1, y2), 1);
        }
        ASSERT_EQ(GELP_EndPath(dc_), 1);
    }
    std::string drawn() const { return picture(bits_, width_, height_); }
    int ink() const {
        int n = 0;
        // Covers the padding bits at the end of each row too, so ink set beyond the bitmap's width
        // would spoil the count.
        for (int i = 0; i < (width_ + 7) / 8 * height_; ++i)
            for (int b = 0; b < 8; ++b)
                n += (bits_[i] >> b) & 1;
        return n;
    }

    platform::testing::TempRoot root_;
    GELP* dc_ = nullptr;
    GELPOBJ* bitmap_ = nullptr;
    BYTE* bits_ = nullptr;
    int width_ = 0, height_ = 0;
};

// Both ends of the range are included. For 3 to 9 the first byte is 0xFF >> 3 = 0x1F and the
// second has its top two bits, 0xC0. When both ends fall in one byte the two masks are combined: 2
// to 5 is 0x3F & 0xFC = 0x3C.
TEST_F(GelpTest, SetBitsCoversPartialAndWholeBytes) {
    struct Case {
        int first, last;
        Bytes bytes;
    };
    const Case cases[] = {
        {3, 9, {0x1F, 0xC0, 0x00}},  // bits 4-0 of the first byte, 7-6 of the second
        {0, 7, {0xFF, 0x00, 0x00}}, {2, 2, {0x20, 0x00, 0x00}},  {2, 5, {0x3C, 0x00, 0x00}},
        {7, 8, {0x01, 0x80, 0x00}}, {1, 22, {0x7F, 0xFF, 0xFE}},
    };
    for (const Case& c : cases) {
        Bytes row(3, 0);
        gelp_set_bits(row.data(), c.first, c.last);
        EXPECT_EQ(row, c.bytes) << c.first << ".." << c.last;
    }
}

TEST_F(GelpTest, SpansOfEveryRecordKindSetBitsInsideTheBitmap) {
    select(10, 4);
    // A span block {row 1: 3-9, row 2: -5..2, row 3: 8..40} and a rectangle over rows 2-9.
    struct {
        GEREGION head;
        GESPAN spans[4];
    } block{};
    // The spans follow the header directly in memory and count says how many are used; the entry
    // with row -1 lies after the counted ones.
    block.head.count = 3;
    block.spans[0] = {1, 3, 9};
    block.spans[1] = {2, -5, 2};
    block.spans[2] = {3, 8, 40};
    block.spans[3] = {-1, 0, 0};
    GEREGION rect{};
    rect.flags = GE_REGION_RECT;
    rect.x = 5;
    rect.y = 2;
    // Width and height are one less than the pixels covered: x = 5 with w = 1 is columns 5 and 6,
    // and y = 2 with h = 7 is rows 2 to 9.
    rect.w = 1;
    rect.h = 7;
    block.head.next = &rect;
    void* user[1] = {bitmap_};
    // Row 1 gives 1F C0. In row 2 the span is cut to columns 0 to 2, 0xE0, and the rectangle adds
    // 0x06, which makes E6. In row 3 the span is cut to columns 8 and 9, C0, beside the
    // rectangle's 06. Rows 4 to 9 lie below the bitmap and are dropped.
    EXPECT_EQ(gelp_paint_spans(1, &block.head, 1, user), 1);
    EXPECT_EQ(Bytes(bits_, bits_ + 8), (Bytes{0x00, 0x00, 0x1F, 0xC0, 0xE6, 0x00, 0x06, 0xC0}))
        << drawn();
    // The first argument is the rasteriser's result; a 0 is passed on as the callback's answer.
    EXPECT_EQ(gelp_paint_spans(0, &block.head, 1, user), 0) << "a failed paint";
}

TEST_F(GelpTest, FillSetsExactlyTheCoveredPixels) {
    select(10, 3);
    ASSERT_EQ(GELP_BeginPath(dc_), 1);
    // The right and bottom edges are left out, so 3 to 10 by 1 to 2 is columns 3 to 9 of row 1
    // alone.
    rect(3, 1, 10, 2);
    ASSERT_EQ(GELP_FillPath(dc_), 1);
    EXPECT_EQ(Bytes(bits_, bits_ + 6), (Bytes{0, 0, 0x1F, 0xC0, 0, 0})) << drawn();
}

TEST_F(GelpTest, FillRuleEvenOddLeavesTheOverlapEmpty) {
    const std::string winding =
        "..........\n"
        ".######...\n"
        ".######...\n"
        ".########.\n"
        ".########.\n"
        "...######.\n"
        "...######.\n"
        "..........\n";
    const std::string evenOdd =
        "..........\n"
        ".######...\n"
        ".######...\n"
        ".##....##.\n"
        ".##....##.\n"
        "...######.\n"
        "...######.\n"
        "..........\n";
    // The winding rule must come first: each round expects the previous mode to be GELP_WINDING,
    // once as the default and once as the value the first round set.
    for (int32_t rule : {GELP_WINDING, GELP_ALTERNATE}) {
        select(10, 8);
        const int32_t previous = GELP_SetPolyFillMode(dc_, rule);
        EXPECT_EQ(previous, GELP_WINDING);
        ASSERT_EQ(GELP_BeginPath(dc_), 1);
        // Both rectangles run the same way round, so the winding number in their overlap, columns
        // 3 to 6 of rows 3 and 4, is 2. That is nonzero and filled under one rule, even and empty
        // under the other.
        rect(1, 1, 7, 5);
        rect(3, 3, 9, 7);
        ASSERT_EQ(GELP_FillPath(dc_), 1);
        EXPECT_EQ(drawn(), rule == GELP_WINDING ? winding : evenOdd);
    }
    select(10, 8);
    // An unknown mode comes to light at the fill, which refuses it and writes to the log.
    GELP_SetPolyFillMode(dc_, 3);
    rect(1, 1, 7, 5);
    EXPECT_EQ(GELP_FillPath(dc_), 0);
    EXPECT_NE(log().find("error. "), std::string::npos);
}

TEST_F(GelpTest, PenWidthFollowsTheSelectedPen) {
    select(20, 12);
    GELPOBJ* wide = GELPOBJ_CreatePen(0, 3, 0);
    GELPOBJ* old = GELP_SelectObject(dc_, wide);
    ASSERT_NE(old, nullptr);
    ASSERT_EQ(GELP_BeginPath(dc_), 1);
    ASSERT_EQ(GELP_MoveToExFloat(dc_, 4, 5, nullptr), 1);
    ASSERT_EQ(GELP_LineToFloat(dc_, 14, 5), 1);
    // The line runs from x = 4 to 14. With 1.5 added at each end it spans 2.5 to 15.5, hence 13
    // columns, in rows 4 to 6.
    ASSERT_EQ(GELP_StrokePath(dc_), 1);
    // Three rows, with square caps reaching 1.5 pixels beyond both ends.
    EXPECT_EQ(ink(), 3 * 13) << drawn();
    EXPECT_TRUE(bits_[4 * 3] & 0x08) << drawn();  // (4, 4)

    // Width 1 is a hairline: one row.
    std::memset(bits_, 0, 3 * 12);
    // The old pen is selected again before the wide one is deleted, so the context doesn't hold a
    // deleted pen.
    GELP_SelectObject(dc_, old);
    GELPOBJ_DeleteObject(wide);
    ASSERT_EQ(GELP_BeginPath(dc_), 1);
    ASSERT_EQ(GELP_MoveToExFloat(dc_, 4, 5, nullptr), 1);
    ASSERT_EQ(GELP_LineToFloat(dc_, 14, 5), 1);
    ASSERT_EQ(GELP_StrokePath(dc_), 1);
    // A hairline has no caps but includes both end points: columns 4 to 14 are 11 pixels.
    EXPECT_EQ(ink(), 11) << drawn();
}

TEST_F(GelpTest, DrawingNeedsAUsableBitmapAndACurrentPoint) {
    // The default bitmap draws nothing.
    EXPECT_EQ(GELP_BeginPath(dc_), 0);
    EXPECT_EQ(GELP_MoveToExFloat(dc_, 1, 1, nullptr), 0);
    EXPECT_EQ(GELP_FillPath(dc_), 0);
    EXPECT_NE(log().find(POSTLOG_FALSE_EXCEPTION), std::string::npos);

    select(10, 10);
    // Starting a bracket gives no current point, so a line or curve fails until there is a move.
    // The curve refused for having two points leaves the current point in place, as the same curve
    // with three succeeds right after.
    ASSERT_EQ(GELP_BeginPath(dc_), 1);
    EXPECT_EQ(GELP_LineToFloat(dc_, 5, 5), 0) << "no current point after the bracket's start";
    const GEPOINT curve[3] = {{1, 1}, {2, 2}, {3, 3}};
    EXPECT_EQ(GELP_PolyBezierToFloat(dc_, curve, 3), 0);
    ASSERT_EQ(GELP_MoveToExFloat(dc_, 0, 0, nullptr), 1);
    EXPECT_EQ(GELP_PolyBezierToFloat(dc_, curve, 2), 0) << "one segment is three points";
    EXPECT_EQ(GELP_PolyBezierToFloat(dc_, curve, 3), 1);
    EXPECT_EQ(GELP_BeginPath(nullptr), 0);
    EXPECT_EQ(GELP_SelectObject(dc_, nullptr), nullptr);
    EXPECT_NE(log().find(POSTLOG_NULL_EXCEPTION), std::string::npos);
}

TEST_F(GelpTest, BitmapsAreTopDownOnly) {
    const BITMAPINFOHEADER up = header(16, 16);
    // A marker value that no real allocation would give, to show that a refused call leaves the
    // output pointer untouched.
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(GELPOBJ_CreateDIBSection(nullptr, &up, 0, &bits), nullptr);
    EXPECT_EQ(bits, reinterpret_cast<void*>(1)) << "nothing is made";
    EXPECT_NE(log().find(POSTLOG_FALSE_EXCEPTION), std::string::npos);
    // An image size smaller than the rows still gets room for every row.
    const BITMAPINFOHEADER small = header(16, -16, 4);
    GELPOBJ* bitmap = GELPOBJ_CreateDIBSection(nullptr, &small, 0, &bits);
    ASSERT_NE(bitmap, nullptr);
    // 16 pixels are 2 bytes a row, times 16 rows; the 4 in the header is overridden.
    EXPECT_EQ(bitmap->pixels_size, 32u);
    EXPECT_EQ(GELPOBJ_DeleteObject(bitmap), 1);
}

TEST_F(GelpTest, GetDIBitsReadsOnlyTheSelectedBitmap) {
    select(12, 3);
    ASSERT_EQ(GELP_BeginPath(dc_), 1);
    rect(0, 0, 12, 3);
    ASSERT_EQ(GELP_FillPath(dc_), 1);
    const BITMAPINFOHEADER down = header(12, -3);
    // Two bytes longer than the three rows of 2 bytes, so the last two must keep their 0x55.
    Bytes out(8, 0x55);
    EXPECT_EQ(GELP_GetDIBits(dc_, bitmap_, 0, 3, out.data(), &down), 1);
    EXPECT_EQ(out, (Bytes{0xFF, 0xF0, 0xFF, 0xF0, 0xFF, 0xF0, 0x55, 0x55}));

    struct Case {
        const char* what;
        BITMAPINFOHEADER h;
        UINT rows;
        bool other;
    };
    const Case cases[] = {
        {"a bottom-up header", header(12, 3), 3, false},
        {"more rows than the header", header(12, -2), 3, false},
        {"another bitmap", down, 3, true},
        {"a header wider than the bitmap", header(200, -3), 3, false},
    };
    // The second bitmap has the same size as the selected one, so it can be refused only for not
    // being the selected one.
    const BITMAPINFOHEADER hd = header(12, -3);
    void* otherBits = nullptr;
    GELPOBJ* other = GELPOBJ_CreateDIBSection(nullptr, &hd, 0, &otherBits);
    for (const Case& c : cases) {
        Bytes none(64, 0x55);
        EXPECT_EQ(GELP_GetDIBits(dc_, c.other ? other : bitmap_, 0, c.rows, none.data(), &c.h), 0)
            << c.what;
        EXPECT_EQ(none, Bytes(64, 0x55)) << c.what << ": nothing is copied";
    }
    GELPOBJ_DeleteObject(other);
}

// An outline in 28.4 fixed point: a 4-byte head, then contours.
struct Outline {
    // The head word is zero here. Every contour is a count and a start point, followed by that
    // many entries. The builder doesn't check the count, so the caller has to make it match the
    // line and curve calls that follow.
    std::vector<int32_t> words = {0};
    Outline& contour(int32_t count, float x, float y) {
        words.insert(words.end(), {count, fixed(x), fixed(y)});
        return *this;
    }
    Outline& line(float x, float y) {
        // An entry starts with its type: 0 is a line with one point, 1 a curve with two control
        // points and an end point.
        words.insert(words.end(), {0, fixed(x), fixed(y)});
        return *this;
    }
    Outline& curve(float x1, float y1, float x2, float y2, float x3, float y3) {
        words.insert(words.end(),
                     {1, fixed(x1), fixed(y1), fixed(x2), fixed(y2), fixed(x3), fixed(y3)});
        return *this;
    }
    // Four fraction bits: 1.5 becomes 24. The cast cuts off anything finer than a sixteenth.
    static int32_t fixed(float v) { return int32_t(v * 16.0f); }
    Bytes bytes() const {
        Bytes b(words.size() * 4);
        std::memcpy(b.data(), words.data(), b.size());
        return b;
    }
};

class OutlineTest : public GelpTest {
  protected:
    void SetUp() override {
        // The base set-up comes first, since draw passes the context it makes.
        GelpTest::SetUp();
        dev_ = std::make_unique<DEVSTATE>();
        dev_->resolution = 600;
    }
    int draw(const Bytes& outline, int mode) {
        return DrawOutlineToGelp(&ctx_, dev_.get(), dc_, outline.data(), DWORD(outline.size()),
                                 mode);
    }
    std::unique_ptr<DEVSTATE> dev_;
    DRIVERCTX ctx_{};
};

// A small "o": an outer square and an inner one the other way round, 0.5-pixel coordinates
// included, filled with the winding rule. The last contour is closed by the bracket's end.
TEST_F(OutlineTest, FilledGlyphHasExactBits) {
    select(12, 12);
    // The outer square runs right and then down, the inner one down and then right, so their
    // windings cancel to 0 and leave a hole. The inner contour has three entries and stops at
    // 7.5,4 without returning to its start.
    const Bytes o = Outline()
                        .contour(4, 2, 1.5f)
                        .line(9.5f, 1.5f)
                        .line(9.5f, 10)
                        .line(2, 10)
                        .line(2, 1.5f)
                        .contour(3, 4, 4)
                        .line(4, 8)
                        .line(7.5f, 8)
                        .line(7.5f, 4)
                        .bytes();
    // Edges are rounded down and the far one is left out: 2 to 9.5 gives columns 2 to 8 and 1.5 to
    // 10 gives rows 1 to 9. The hole, 4 to 7.5 by 4 to 8, is columns 4 to 6 in rows 4 to 7.
    ASSERT_EQ(draw(o, OUTLINE_FILL), 1);
    EXPECT_EQ(drawn(),
              "............\n"
              "..#######...\n"
              "..#######...\n"
              "..#######...\n"
              "..##...##...\n"
              "..##...##...\n"
              "..##...##...\n"
              "..##...##...\n"
              "..#######...\n"
              "..#######...\n"
              "............\n"
              "............\n");
}

TEST_F(OutlineTest, StrokeModeUsesTheDevicePenAndPutsThePenBack) {
    select(24, 24);
    const Bytes ring = Outline()
                           .contour(4, 6, 12)
                           .curve(6, 8, 8, 6, 12, 6)
                           .curve(16, 6, 18, 8, 18, 12)
                           .curve(18, 16, 16, 18, 12, 18)
                           .curve(8, 18, 6, 16, 6, 12)
                           .bytes();
    // Kept to prove that the temporary device pen is replaced by the very same object and not by
    // an equal one.
    GELPOBJ* pen = dc_->pen;
    ASSERT_EQ(draw(ring, OUTLINE_STROKE_DEVICE_PEN), 1);
    EXPECT_EQ(dc_->pen, pen);
    const int thick = ink();
    // A ring 3 pixels wide around a circle of radius 6: about 2 pi 6 x 3 pixels, its centre
    // and its outside empty.
    EXPECT_GT(thick, 90) << drawn();
    EXPECT_LT(thick, 140) << drawn();
    EXPECT_EQ(bits_[12 * 3 + 1] & 0x08, 0) << drawn();  // (12, 12)
    EXPECT_EQ(bits_[2 * 3] & 0x20, 0) << drawn();       // (2, 2)

    // Any other mode strokes with the selected pen (a hairline).
    select(24, 24);
    ASSERT_EQ(draw(ring, 7), 1);
    // With about 113 pixels in the thick ring the limit is near 75, well above what a ring one
    // pixel wide needs.
    EXPECT_LT(ink(), thick * 2 / 3) << drawn();
}

TEST_F(OutlineTest, BadOutlinesFailWithoutDrawing) {
    select(16, 16);
    EXPECT_EQ(draw(Outline().contour(0, 1, 1).line(8, 8).bytes(), OUTLINE_FILL), 1)
        << "a first contour of count 0 draws nothing";
    EXPECT_EQ(ink(), 0);

    Bytes badType = Outline().contour(1, 1, 1).line(8, 8).bytes();
    // The head takes 4 bytes and the contour's count and start point 12, so byte 16 is the low
    // byte of the first entry's type. The value 2 is neither a line nor a curve.
    badType[16] = 2;
    EXPECT_EQ(draw(badType, OUTLINE_FILL), 0);
    EXPECT_NE(log().find("not type"), std::string::npos);

    // Every truncation of a contour inside an entry fails; cuts between contours draw what is
    // whole.
    const Bytes whole = Outline().contour(2, 1, 1).line(12, 1).curve(12, 6, 6, 12, 1, 12).bytes();
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        // A new bitmap for each cut, so no ink is carried over from one length to the next.
        select(16, 16);
        const Bytes part(whole.begin(), whole.begin() + cut);
        // Below 16 bytes there is no complete count and start point, so there is no contour to
        // draw and the call succeeds. From 16 on, the count promises two entries and the data, 56
        // bytes when whole, ends before the second is complete.
        const bool inEntry = cut >= 16;
        EXPECT_EQ(draw(part, OUTLINE_FILL), inEntry ? 0 : 1) << "cut " << cut;
    }
    EXPECT_EQ(draw(whole, OUTLINE_FILL), 1);
    EXPECT_GT(ink(), 40) << drawn();
}

}  // namespace
