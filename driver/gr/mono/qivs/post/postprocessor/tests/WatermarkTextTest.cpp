// The text watermark's layout: the record order, the text box's place by position and angle,
// the visibility of characters, the frame, underline and circle, and the tilings.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/ftgdi.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/WatermarkFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Tests set fields of wmk_ and work_, then either run the full drawing with draw() and examine the
// records it leaves, or ask layout() for the computed numbers alone. A second drawing in the same
// test needs a fresh list first, or its records would be mixed with the earlier ones.
class WatermarkText : public WatermarkFixture {
  protected:
    int draw() { return QWMK_AddStringWaterMarkForFreeType(ctx_, dev_, &wmk_, &work_); }
    // The layout of the watermark as the driver computes it, its font left selected.
    WMKLAYOUT layout(WMKBOX* box) {
        // GetPosition measures with the selected font, so the selection comes first. A test that
        // lays out twice, or draws afterwards, calls releaseFont() in between.
        selectFont();
        *box = WMKBOX{};
        // The page size goes in through the box; the other box fields start at zero and are filled
        // by the call.
        box->pageWidth = work_.document_width;
        box->pageHeight = work_.document_height;
        WMKLAYOUT out = {};
        // This is EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
        // value.
        EXPECT_EQ(QWMK_GetPosition(ctx_, dev_, &wmk_, &work_, &out, box), 1);
        return out;
    }
    size_t count(BYTE id) const { return withId(records(), id).size(); }
    void clearList() {
        dl_page_free(dev_, ctx_->sdl_head);
        // Both ends are cleared because they would otherwise still point at the freed pages when
        // the new sheet starts.
        ctx_->sdl_head = ctx_->sdl_tail = nullptr;
        ASSERT_EQ(drv_dl_sheet_start(&dispatch_, ctx_), 1);
    }
};

TEST_F(WatermarkText, RecordsOfAPlainWatermarkInOrder) {
    ASSERT_EQ(draw(), 1);
    std::vector<int> expected = {0x31, 0x40, 0x30, 0x10, 0x56};
    // One 0x57 record per character of the six-character default text, so the list holds 5 + 6 =
    // 11 records.
    expected.insert(expected.end(), 6, 0x57);
    EXPECT_EQ(ids(), expected);
    EXPECT_EQ(dev_->sdl_count, expected.size());

    // In two-colour mode the colour follows the opening control record and a closing one ends.
    dl_page_free(dev_, ctx_->sdl_head);
    ctx_->sdl_head = ctx_->sdl_tail = nullptr;
    ASSERT_EQ(drv_dl_sheet_start(&dispatch_, ctx_), 1);
    // The mode is set in the device and in the work data alike, so that both describe the same
    // job.
    dev_->two_color = 1;
    work_.two_color = 1;
    ASSERT_EQ(draw(), 1);
    // Compared with the plain order, 0x30 moves behind the opening 0x62. With the closing 0x62 the
    // total is 6 + 6 + 1 = 13 records.
    expected = {0x31, 0x40, 0x10, 0x62, 0x30, 0x56};
    expected.insert(expected.end(), 6, 0x57);
    expected.push_back(0x62);
    EXPECT_EQ(ids(), expected);
}

TEST_F(WatermarkText, AtAngleZeroAndCenterTheBoxIsCentred) {
    WMKBOX box;
    const WMKLAYOUT at = layout(&box);
    // The extents are taken from the layout itself, so the test does not depend on the metrics of
    // the font in use.
    const int32_t l = at.box_right - at.box_x, m = at.box_bottom - at.box_y;
    EXPECT_EQ(box.width, l);
    EXPECT_EQ(box.height, m);
    // Page and box are halved separately, and each division truncates. With l = 601 this gives
    // 2400 - 300 = 2100, where (4800 - 601) / 2 would give 2099.
    EXPECT_EQ(at.box_x, 4800 / 2 - l / 2);
    EXPECT_EQ(at.box_y, 6600 / 2 - m / 2);
    // The pad between box and text grows with the font size: 72 * 600 / 2000 is 21 in integers,
    // and half of that is 10.
    const int32_t p = 72 * 600 / 2000 / 2;  // 21 / 2
    EXPECT_EQ(at.start_x, at.box_x + p + at.left_overhang);
    EXPECT_EQ(at.start_y, at.box_y + p);
    // 72 points are one inch, hence 600 dots at 600 dpi.
    EXPECT_EQ(at.font_size, 600);
    // The underline starts 50 dots before the padded text, which is 40 dots left of the box's own
    // edge.
    EXPECT_EQ(at.underline_x, at.box_x + p - 50);
}

TEST_F(WatermarkText, PositionsPlaceTheTurnedBoxAtTheMargin) {
    struct Case {
        BYTE position;
        int16_t angle;
        const char* name;
    };
    const Case cases[] = {
        {WMKPOSITION_LEFTTOP, 90, "LEFTTOP 90"},
        {WMKPOSITION_LEFTTOP, 0, "LEFTTOP 0"},
        {WMKPOSITION_RIGHTBOTTOM, 0, "RIGHTBOTTOM 0"},
        {WMKPOSITION_CENTERTOP, 180, "CENTERTOP 180"},
    };
    for (const Case& c : cases) {
        wmk_.WMKPOSITION = c.position;
        wmk_.WMKANGLE = c.angle;
        WMKBOX box;
        const WMKLAYOUT at = layout(&box);
        // l and m are measured along and across the text before it is turned, while box.width is
        // the extent on the page. At 90 degrees the page width is therefore m. d is the margin to
        // the page edge.
        const int32_t l = at.box_right - at.box_x, m = at.box_bottom - at.box_y, d = 50;
        if (c.position == WMKPOSITION_LEFTTOP && c.angle == 90) {
            EXPECT_EQ(at.box_x, d) << c.name;  // the text runs upward from the lower left
            // The length l now runs vertically from the corner up to the margin, so the corner
            // lies l below it.
            EXPECT_EQ(at.box_y, d + l) << c.name;
            EXPECT_EQ(box.width, m) << c.name;
        } else if (c.position == WMKPOSITION_LEFTTOP) {
            EXPECT_EQ(at.box_x, d) << c.name;
            EXPECT_EQ(at.box_y, d) << c.name;
        } else if (c.position == WMKPOSITION_RIGHTBOTTOM) {
            EXPECT_EQ(at.box_x, 4800 - l - d) << c.name;
            EXPECT_EQ(at.box_y, 6600 - m - d) << c.name;
        } else {
            EXPECT_EQ(at.box_x, l / 2 + 4800 / 2) << c.name;  // upside down: corner at the right
            EXPECT_EQ(at.box_y, d + m) << c.name;
        }
        // The next round selects the font again through layout().
        releaseFont();
    }
}

// The text start must move together with the box. The tiled side of the rule is covered by the
// circle tile test, which sets a shift and still expects the first circle at 50.
TEST_F(WatermarkText, ShiftsMoveTheBoxUnlessTiled) {
    WMKBOX box;
    const WMKLAYOUT plain = layout(&box);
    releaseFont();
    wmk_.WMKSHIFTX = 120;
    wmk_.WMKSHIFTY = -40;
    const WMKLAYOUT moved = layout(&box);
    EXPECT_EQ(moved.box_x, plain.box_x + 120);
    EXPECT_EQ(moved.box_y, plain.box_y - 40);
    EXPECT_EQ(moved.start_x, plain.start_x + 120);
}

// Touching counts as being on the page. At x = -50 the 50 wide cell ends exactly at 0 and is
// drawn; at -51 it ends at -1 and is not. Turned by 90 degrees about its corner, the cell at (-10,
// 2050) covers x -10 to 90 and y 2000 to 2050, so it just meets the bottom edge.
TEST_F(WatermarkText, ACellOnThePageOrTouchingItIsDrawn) {
    struct Case {
        int32_t x, y;
        int16_t angle;
        int expected;
    };
    // A cell 100 high and 50 wide on a 1000 x 2000 page.
    const Case cases[] = {
        {10, 10, 0, 1},   {-50, 10, 0, 1},    {-51, 10, 0, 0},    {1000, 10, 0, 1},
        {1001, 10, 0, 0}, {10, -100, 0, 1},   {10, -101, 0, 0},   {10, 2000, 0, 1},
        {10, 2001, 0, 0}, {-10, 2050, 90, 1}, {-101, 500, 90, 0}, {-5000, -5000, 45, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QWMK_IsCellOnPage(100, 50, c.angle, c.x, c.y, 1000, 2000), c.expected)
            << "cell at " << c.x << "," << c.y << " angle " << c.angle;
}

TEST_F(WatermarkText, CharactersOffThePageAreLeftOut) {
    wmk_.WMKPOSITION = WMKPOSITION_LEFTTOP;
    wmk_.WMKSHIFTX = -1400;  // the first characters fall left of the page
    ASSERT_EQ(draw(), 1);
    const size_t drawn = count(0x57);
    EXPECT_GT(drawn, 0u);
    EXPECT_LT(drawn, 6u);
    // Offset 16 is the right edge of the character's box, so a character cut by the left page edge
    // may stay while one wholly outside it may not.
    for (const Bytes& r : withId(records(), 0x57))
        EXPECT_GE(at32(r, 16), 0);
}

TEST_F(WatermarkText, ACharacterOfZeroAdvanceFailsTheWatermark) {
    // The call is made directly because layout() expects a result of 1.
    WMKBOX box = {};
    selectFont();
    std::wcscpy(work_.text, L"A\u0301B");  // a combining accent does not advance
    WMKLAYOUT at = {};
    EXPECT_EQ(QWMK_GetPosition(ctx_, dev_, &wmk_, &work_, &at, &box), 0);
    EXPECT_NE(log().find("FALSE EXCEPTION"), std::string::npos);
}

TEST_F(WatermarkText, AnEmptyTextFails) {
    wmk_.WMKCHAR[0] = '\0';
    EXPECT_EQ(draw(), 0);
    // The failure must come before the first record, so that no half watermark stays in the list.
    EXPECT_TRUE(records().empty());
}

TEST_F(WatermarkText, RectFramesWithARectAndItsTiledCopiesWithPolyLines) {
    wmk_.WMKEFFECT = WMKEFFECT_RECT;
    ASSERT_EQ(draw(), 1);
    const std::vector<int> order = ids();
    // Three state records precede the frame, which comes last, after the text.
    std::vector<int> tail(order.end() - 4, order.end());
    EXPECT_EQ(tail, (std::vector<int>{0x36, 0x33, 0x35, 0x10}));
    const Bytes frame = records().back();
    EXPECT_EQ(frame[2], 0x20);
    const int32_t q = 10;
    // The record holds an outer box at offsets 8 to 20 and the rectangle itself from 24 on. The
    // outer box is 10 dots larger, as checked here at the left and below at the bottom.
    EXPECT_EQ(at32(frame, 24), at32(frame, 8) + q);
    EXPECT_EQ(at32(frame, 36), at32(frame, 20) - q);

    dl_page_free(dev_, ctx_->sdl_head);
    ctx_->sdl_head = ctx_->sdl_tail = nullptr;
    ASSERT_EQ(drv_dl_sheet_start(&dispatch_, ctx_), 1);
    wmk_.WMKPOSITION = WMKPOSITION_TILE;
    // The smaller font leaves room for several copies on the page.
    wmk_.WMKFONTPOINT = 36;
    ASSERT_EQ(draw(), 1);
    const std::vector<Bytes> all = records();
    // The first copy's frame is a Rect; every further copy's a PolyLine of four sides.
    EXPECT_EQ(withId(all, 0x10).size(), 2u);  // the clip and the first frame
    const std::vector<Bytes> lines = withId(all, 0x12);
    EXPECT_GT(lines.size(), 4u);
    for (const Bytes& l : lines) {
        // The size is 40 bytes up to the first side plus 12 for each side: 40 + 4 * 12 = 88.
        EXPECT_EQ(l.size(), 88u);
        EXPECT_EQ(l[2], 0x28);
        // The size count is 3 + 2 per side, so 11 for four sides; the single underline has 5.
        EXPECT_EQ(at32(l, 24), 11);
        EXPECT_EQ(at32(l, 28), 4);
        // Closed: the last point is the start.
        EXPECT_EQ(at32(l, 32), at32(l, 80));
        EXPECT_EQ(at32(l, 36), at32(l, 84));
    }
}

TEST_F(WatermarkText, TilingDrawsCopiesInRowsUnlessTheCopiesAreTurned) {
    wmk_.WMKPOSITION = WMKPOSITION_TILE;
    wmk_.WMKFONTPOINT = 36;
    wmk_.WMKTILEROTATE = 2;  // ALL
    ASSERT_EQ(draw(), 1);
    // With the copies turned, one copy remains, hence six characters.
    EXPECT_EQ(count(0x57), 6u);

    dl_page_free(dev_, ctx_->sdl_head);
    ctx_->sdl_head = ctx_->sdl_tail = nullptr;
    ASSERT_EQ(drv_dl_sheet_start(&dispatch_, ctx_), 1);
    wmk_.WMKTILEROTATE = WMKTILEROTATE_NONE;
    ASSERT_EQ(draw(), 1);
    const std::vector<Bytes> chars = withId(records(), 0x57);
    EXPECT_GT(chars.size(), 6u * 8);
    // The first character of every row starts at the same x: the margin plus the pad.
    std::vector<int32_t> rowStarts;
    // A row is counted when an S lies lower than the last one noted, so further copies in the same
    // row add nothing. This relies on the rows being recorded from top to bottom.
    for (const Bytes& r : chars)
        if (at16(r, 60) == 'S' && (rowStarts.empty() || at32(r, 12) > rowStarts.back()))
            rowStarts.push_back(at32(r, 12));
    EXPECT_GT(rowStarts.size(), 4u);
    for (const Bytes& r : chars)
        EXPECT_LT(at32(r, 8), 4800);
}

TEST_F(WatermarkText, UprightTilesStandInAGridFiftyDotsApart) {
    wmk_.WMKPOSITION = WMKPOSITION_TILE;
    wmk_.WMKFONTPOINT = 36;
    copy(wmk_.WMKCHAR, "SO");
    WMKBOX box;
    layout(&box);
    releaseFont();
    // The pad is 36 * 600 / 2000 = 10, halved to 5. The pitch is the measured box plus the gap of
    // 50 dots.
    const int32_t p = 36 * 600 / 2000 / 2, pitchX = box.width + 50, pitchY = box.height + 50;
    clearList();
    ASSERT_EQ(draw(), 1);
    // The first character of each copy starts at its corner plus the pad.
    std::set<std::pair<int32_t, int32_t>> corners;
    for (const Bytes& r : withId(records(), 0x57)) {
        if (at16(r, 60) != 'S')
            continue;
        // Taking off the pad and the 50 dot margin leaves a whole multiple of the pitch, whose
        // quotient is the column or row.
        const int32_t x = at32(r, 8) - p - 50, y = at32(r, 12) - p - 50;
        EXPECT_EQ(x % pitchX, 0) << "copy at " << at32(r, 8) << "," << at32(r, 12);
        EXPECT_EQ(y % pitchY, 0) << "copy at " << at32(r, 8) << "," << at32(r, 12);
        corners.insert({x / pitchX, y / pitchY});
    }
    // Copies that start on the page count even if they run over its edge. With a pitch of 1000,
    // columns would start at 50, 1050, 2050, 3050 and 4050, so five.
    int columns = 0, rows = 0;
    for (int32_t x = 50; x < 4800; x += pitchX)
        ++columns;
    for (int32_t y = 50; y < 6600; y += pitchY)
        ++rows;
    // The set drops duplicates, so equality means that no grid cell lacks its S.
    EXPECT_EQ(corners.size(), size_t(columns * rows));
}

TEST_F(WatermarkText, UnderlineRecord) {
    wmk_.WMKEFFECT = WMKEFFECT_UNDERLINE;
    ASSERT_EQ(draw(), 1);
    const Bytes u = records().back();
    ASSERT_EQ(u.size(), 52u);
    EXPECT_EQ(u[0], 0x12);
    EXPECT_EQ(u[2], 0x20);
    EXPECT_EQ(at32(u, 24), 5);
    EXPECT_EQ(at32(u, 28), 1);
    WMKBOX box;
    const WMKLAYOUT at = layout(&box);
    // Path coordinates are in sixteenths of a dot, while the layout is in whole dots.
    EXPECT_EQ(at32(u, 32), at.underline_x * 16);
    EXPECT_EQ(at32(u, 36), (at.underline_y + 600) * 16);
    EXPECT_EQ(at32(u, 40), 0);
    EXPECT_EQ(at32(u, 44) - at32(u, 32), at.text_width * 16);
    EXPECT_EQ(at32(u, 48), at32(u, 36));
}

TEST_F(WatermarkText, ACircleTileDrawsTheWholeGridWithTextInEachCircle) {
    wmk_.WMKEFFECT = WMKEFFECT_CIRCLE;
    wmk_.WMKPOSITION = WMKPOSITION_TILE;
    wmk_.WMKFONTPOINT = 24;
    copy(wmk_.WMKCHAR, "AB");
    wmk_.WMKSHIFTX = 999;  // ignored by a tile
    ASSERT_EQ(draw(), 1);
    const std::vector<Bytes> circles = withId(records(), 0x11);
    ASSERT_FALSE(circles.empty());
    // The diameter is read from the first circle's bounding box, since it depends on the text's
    // size.
    const int32_t D = at32(circles[0], 16) - at32(circles[0], 8);
    EXPECT_EQ(at32(circles[0], 8), 50);
    int columns = 0, rows = 0;
    for (int32_t x = 50; x < 4800; x += D + 50)
        ++columns;
    for (int32_t y = 50; y < 6600; y += D + 50)
        ++rows;
    EXPECT_EQ(circles.size(), size_t(columns * rows));
    // All circles come before the text copies that follow the first one.
    const std::vector<int> order = ids();
    size_t lastCircle = 0;
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] == 0x11)
            lastCircle = i;
    size_t charsAfter = 0;
    for (size_t i = lastCircle; i < order.size(); ++i)
        charsAfter += order[i] == 0x57;
    EXPECT_GT(charsAfter, 0u);
    // Every circle wholly on the page holds an A.
    const std::vector<Bytes> chars = withId(records(), 0x57);
    for (const Bytes& c : circles) {
        if (at32(c, 8) + D > 4800 || at32(c, 12) + D > 6600)
            continue;
        bool holds = false;
        for (const Bytes& ch : chars) {
            // The centre of the character's box is tested, so a glyph edge that reaches over the
            // circle's box does no harm.
            const int32_t cx = (at32(ch, 8) + at32(ch, 16)) / 2,
                          cy = (at32(ch, 12) + at32(ch, 20)) / 2;
            holds |= at16(ch, 60) == 'A' && cx > at32(c, 8) && cx < at32(c, 16) &&
                     cy > at32(c, 12) && cy < at32(c, 20);
        }
        EXPECT_TRUE(holds) << "circle at " << at32(c, 8) << "," << at32(c, 12);
    }
}

TEST_F(WatermarkText, RecordsAreMappedToATurnedPage) {
    wmk_.WMKEFFECT = WMKEFFECT_RECT;
    wmk_.WMKANGLE = 30;
    setPage(4800, 6600, 90);
    ASSERT_EQ(draw(), 1);
    const Bytes frame = records().back();
    // Text at 30 degrees cannot be framed by an upright rectangle, so the frame is a PolyLine.
    ASSERT_EQ(frame[0], 0x12);
    // The frame's box lies on the turned page (6600 x 4800 dots).
    EXPECT_GE(at32(frame, 8), 0);
    EXPECT_LE(at32(frame, 16), 6600);
    EXPECT_LE(at32(frame, 20), 4800);
    const Bytes font = withId(records(), 0x56).front();
    // The text angle is stored in tenths of a degree, 30 as 300; the page's turn is kept apart
    // from it in whole degrees.
    EXPECT_EQ(at16(font, 8), 300);
    EXPECT_EQ(at16(font, 32), 90);
}

}  // namespace
