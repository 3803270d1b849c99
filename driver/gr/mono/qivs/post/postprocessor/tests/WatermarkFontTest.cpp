// The text watermark's font and characters: the texts and their limit, the DefineFontEx
// record, the face fallbacks, the turned cell box, the character record with its bitmap in
// document orientation and its box in device orientation, hollow characters, and the outline
// data of page-order watermarks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/ftgdi.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/WatermarkFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Draws single characters of a text watermark and compares the resulting page list records field
// by field. The tests set the watermark block and page, then call selectFont(), which fills the
// texts, adds the font record and selects the font; putChar() needs that font and context. The
// bitmap, the boxes and any outline data are then read from the last record at fixed offsets.
// setPage() resets the whole work record, so it has to come before the texts and the font are set
// up. Effect and rotation can still be changed between two characters.
class WatermarkFont : public WatermarkFixture {
  protected:
    // The record of one character drawn with its pen at (x, y).
    Bytes putChar(WCHAR c, int32_t x, int32_t y) {
        WMKCELL widths = {};
        const int32_t advance = QWMK_CharWidths(work_.font, c, &widths);
        int32_t extent[2] = {};
        EXPECT_EQ(QWMK_GetTextExtentPoint32W(work_.dc, &c, 1, extent), 1);
        // The cell spans the advance width and the text height; the overhangs travel separately in
        // widths.
        const int32_t cell[4] = {x, y, x + advance, y + extent[1]};
        EXPECT_EQ(QWMK_AddPutCharBitmapUnCache(ctx_, dev_, &wmk_, &work_, c, cell, &widths), 1);
        // Records are appended, so the last one belongs to the character just drawn.
        return records().back();
    }
    // Counts the set bits of the bitmap, which follows the 112-byte head and the outline data
    // whose length is at offset 84. Rows are padded to whole bytes, so a width of 50 takes 7 bytes
    // a row.
    static size_t inkOf(const Bytes& r) {
        const size_t from = 112 + u32At(r.data() + 84);
        const size_t rowBytes = (u32At(r.data() + 44) + 7) / 8, rows = u32At(r.data() + 48);
        size_t ink = 0;
        for (size_t i = from; i < from + rowBytes * rows; ++i)
            ink += __builtin_popcount(r[i]);
        return ink;
    }
};

TEST_F(WatermarkFont, TheTextIsLimitedTo255Bytes) {
    struct Case {
        size_t length;
        int result;
    };
    // Both sides of the limit: 255 bytes pass and 256 fail. An empty text is accepted too.
    const Case cases[] = {{0, 1}, {1, 1}, {255, 1}, {256, 0}, {259, 0}};
    for (const Case& c : cases) {
        WMKWORK work = {};
        // Clearing first keeps a NUL behind the W's whatever the previous case wrote.
        std::memset(wmk_.WMKCHAR, 0, sizeof wmk_.WMKCHAR);
        std::memset(wmk_.WMKCHAR, 'W', c.length);
        EXPECT_EQ(QWMK_FixWmkData(ctx_, dev_, &wmk_, &work), c.result) << "length " << c.length;
        if (c.result && c.length) {
            // One byte of this text becomes one wide character, so the lengths agree.
            EXPECT_EQ(std::wcslen(work.text), c.length) << "length " << c.length;
        }
    }
}

// The block itself is changed for a tile: its shifts become 0 for the caller as well. The first
// call leaves them alone. Both no_offset and the position differ between the two calls, so the
// margins of 100 and 50 belong to the pairs of settings.
TEST_F(WatermarkFont, FixingSetsTheMarginAndClearsTheShiftsOfATile) {
    wmk_.WMKSHIFTX = 30;
    wmk_.WMKSHIFTY = -20;
    work_.no_offset = 1;
    ASSERT_EQ(QWMK_FixWmkData(ctx_, dev_, &wmk_, &work_), 1);
    EXPECT_EQ(work_.margin, 100);
    EXPECT_EQ(std::wstring(work_.face_name), L"Arial");
    EXPECT_EQ(std::wstring(work_.text), L"SAMPLE");
    EXPECT_EQ(wmk_.WMKSHIFTX, 30);
    work_.no_offset = 0;
    wmk_.WMKPOSITION = WMKPOSITION_TILE;
    ASSERT_EQ(QWMK_FixWmkData(ctx_, dev_, &wmk_, &work_), 1);
    EXPECT_EQ(work_.margin, 50);
    EXPECT_EQ(wmk_.WMKSHIFTX, 0);
    EXPECT_EQ(wmk_.WMKSHIFTY, 0);
}

// The angle in the record is the text angle less the page rotation, kept within a full turn: 30 -
// 90 + 360 = 300. The length is the 44 bytes before the name plus two bytes for each of its
// characters and the NUL: 44 + 2 * 6 = 56.
TEST_F(WatermarkFont, DefineFontExRecordBytes) {
    wmk_.WMKANGLE = 30;
    wmk_.WMKFONTSTYLE = WMKFONTSTYLE_BOLD;
    setPage(4800, 6600, 90);
    ASSERT_EQ(QWMK_FixWmkData(ctx_, dev_, &wmk_, &work_), 1);
    ASSERT_EQ(QWMK_AddDefineFontEx(ctx_, dev_, &wmk_, &work_), 1);
    const Bytes r = records().back();
    Bytes expected(56);
    const Bytes head = {0x56, 1,    0,    0,    0x4A, 0,  0xBC, 0x02, 0x2C,
                        0x01, 0x58, 0x02, 0x58, 0x02, 56, 0};  // flags, 700, 300 degrees, 600 dots
    std::copy(head.begin(), head.end(), expected.begin());
    expected[32] = 90;
    const std::string face = "Arial";
    // Sets just the low bytes; the high bytes and the closing NUL are already zero in the new
    // vector.
    for (size_t i = 0; i < face.size(); ++i)
        expected[44 + 2 * i] = static_cast<uint8_t>(face[i]);
    EXPECT_EQ(hex(r), hex(expected));
    // The device state and the work record must name the same font record.
    EXPECT_EQ(dev_->define_fontex, work_.font_record);
}

// Bold adds flag 0x02 and weight 700, italic adds 0x01, and the outline effect adds 0x400, while
// the rectangle effect adds nothing. Angles follow angle minus rotation, as in 0 - 270 + 360 = 90.
// Lengths round up to a multiple of four: an empty name gives 44 + 2 = 46, stored as 48.
TEST_F(WatermarkFont, FontFlagsAngleAndLengthFollowTheSettings) {
    struct Case {
        BYTE style, effect;
        int16_t angle;
        WORD rotation;
        const char* face;
        uint16_t flags, weight, recordAngle, length;
    };
    const Case cases[] = {
        {WMKFONTSTYLE_NORMAL, WMKEFFECT_NONE, 90, 90, "Arial", 0x48, 400, 0, 56},
        {WMKFONTSTYLE_ITALIC, WMKEFFECT_OUTLINE, 0, 270, "Arial", 0x449, 400, 90, 56},
        {WMKFONTSTYLE_ITALICBOLD, WMKEFFECT_NONE, 10, 0, "Verdana", 0x4B, 700, 10, 60},
        {WMKFONTSTYLE_NORMAL, WMKEFFECT_RECT, 200, 180, "", 0x48, 400, 20, 48},
    };
    for (const Case& c : cases) {
        wmk_.WMKFONTSTYLE = c.style;
        wmk_.WMKEFFECT = c.effect;
        wmk_.WMKANGLE = c.angle;
        copy(wmk_.WMKFONTNAME, c.face);
        // Resets the work record as well, so nothing from the previous case carries over.
        setPage(4800, 6600, c.rotation);
        ASSERT_EQ(QWMK_FixWmkData(ctx_, dev_, &wmk_, &work_), 1);
        ASSERT_EQ(QWMK_AddDefineFontEx(ctx_, dev_, &wmk_, &work_), 1);
        const Bytes r = records().back();
        EXPECT_EQ(at16(r, 4), c.flags) << c.face << " angle " << c.angle;
        EXPECT_EQ(at16(r, 6), c.weight) << c.face << " angle " << c.angle;
        EXPECT_EQ(at16(r, 8), c.recordAngle) << c.face << " angle " << c.angle;
        EXPECT_EQ(at16(r, 14), c.length) << c.face << " angle " << c.angle;
        EXPECT_EQ(r.size(), c.length);
    }
}

// The fallback changes the font used for drawing but not the name written to the page list, and
// the log tells that the first attempt failed.
TEST_F(WatermarkFont, AFaceThatCannotBeOpenedFallsBackAndTheRecordKeepsItsName) {
    copy(wmk_.WMKFONTNAME, "No Such Face");
    selectFont();
    EXPECT_NE(work_.font, nullptr);
    const Bytes r = records().back();
    ASSERT_EQ(r[0], 0x56);
    std::string face;
    // Takes the low byte of each two-byte character and stops at the NUL or the end of the record.
    for (size_t at = 44; at + 1 < r.size() && r[at]; at += 2)
        face += static_cast<char>(r[at]);
    EXPECT_EQ(face, "No Such Face");
    EXPECT_NE(log().find("font handle is null."), std::string::npos);
}

// The cell turns counterclockwise about its top left corner and the box encloses the result. At 90
// degrees the 50 x 60 cell reaches 60 to the right and 50 up. At 30 the right edge is 100 + 50 cos
// 30 + 60 sin 30 = 173.3, cut to 173. Upright, the negative overhangs move the edges out to 100 -
// 5 and 150 + 3.
TEST_F(WatermarkFont, TheTurnedCellBox) {
    struct Case {
        int16_t angle;
        int32_t expected[4];
    };
    const Case cases[] = {
        {0, {95, 200, 153, 260}},  // overhangs widen the upright box
        {30, {100, 175, 173, 251}},
        {90, {100, 150, 160, 200}},
    };
    for (const Case& c : cases) {
        wmk_.WMKANGLE = c.angle;
        const int32_t cell[4] = {100, 200, 150, 260};
        const WMKCELL widths = c.angle == 0 ? WMKCELL{-5, 50, -3} : WMKCELL{0, 50, 0};
        int32_t out[4] = {};
        ASSERT_EQ(QWMK_MakeRotateBBox(ctx_, dev_, &wmk_, cell, &widths, out), 1);
        EXPECT_EQ(std::vector<int32_t>(out, out + 4),
                  std::vector<int32_t>(c.expected, c.expected + 4))
            << "angle " << c.angle;
    }
}

TEST_F(WatermarkFont, ACharacterRecordHoldsItsBitmapAndItsDeviceBox) {
    selectFont();
    const Bytes r = putChar(L'H', 1000, 2000);
    const int32_t w = at32(r, 44), h = at32(r, 48);
    EXPECT_EQ(r[0], 0x57);
    EXPECT_EQ(r[1], 0x57);
    EXPECT_EQ(r[2], 9);
    // 115 is the 112-byte head plus 3 for rounding up to a multiple of four: 427 bitmap bytes give
    // 542, cut to 540.
    EXPECT_EQ(r.size(), static_cast<size_t>(((w + 7) / 8 * h + 115) & ~3));
    EXPECT_EQ(u32At(r.data() + 4), r.size());
    // Without outline data the bitmap starts right behind the head.
    EXPECT_EQ(at32(r, 32), 112);
    EXPECT_EQ(at32(r, 8), 1000);  // upright: the cell itself
    EXPECT_EQ(at32(r, 12), 2000);
    EXPECT_EQ(at32(r, 16) - at32(r, 8), w);
    EXPECT_EQ(at32(r, 36), 1000);
    EXPECT_EQ(at32(r, 92), 2000);
    EXPECT_EQ(at16(r, 60), L'H');
    EXPECT_EQ(at32(r, 64), w);
    EXPECT_EQ(at32(r, 100), h);
    EXPECT_EQ(at32(r, 72), 600);
    EXPECT_EQ(at32(r, 76), 600);
    EXPECT_GT(inkOf(r), 1000u);

    // On a page turned by 90 only the box and the origins move; the bitmap stays as drawn.
    work_.rotation = 90;
    // Only the rotation field was changed, because setPage() would wipe the font and context
    // needed here. The new left edge is the document height less the cell's bottom, so a character
    // 100 high would start at 6600 - 2100 = 4500.
    const Bytes turned = putChar(L'H', 1000, 2000);
    EXPECT_EQ(at32(turned, 8), 6600 - (2000 + h));
    EXPECT_EQ(at32(turned, 12), 1000);
    EXPECT_EQ(at32(turned, 36), at32(turned, 8));
    EXPECT_EQ(at32(turned, 88), at32(turned, 8));
    EXPECT_EQ(at32(turned, 92), 1000);
    EXPECT_EQ(Bytes(turned.begin() + 112, turned.end()), Bytes(r.begin() + 112, r.end()));
}

TEST_F(WatermarkFont, HollowCharactersAreStrokedAndASpaceIsBlank) {
    wmk_.WMKEFFECT = WMKEFFECT_OUTLINE;
    selectFont();
    const Bytes hollow = putChar(L'O', 500, 500);
    const size_t strokeInk = inkOf(hollow);
    EXPECT_GT(strokeInk, 100u);
    // A space still gets a record with a full bitmap, just with no bit set.
    const Bytes space = putChar(L' ', 500, 500);
    EXPECT_EQ(inkOf(space), 0u);
    EXPECT_GT(space.size(), 112u);

    // The filled O has more ink than its outline.
    wmk_.WMKEFFECT = WMKEFFECT_NONE;
    // The effect is read for each character, so the same selected font now gives a filled letter.
    const Bytes filled = putChar(L'O', 500, 500);
    EXPECT_GT(inkOf(filled), strokeInk);
}

// The contours of a record's outline data: each a list of segments {kind, points}.
struct Contour {
    int32_t startX, startY;
    std::vector<std::vector<int32_t>> segments;
};
// Walks the outline data from offset 112: two zero words, then for each contour a segment count, a
// start point and the segments. A line segment has one point and takes 12 bytes, a curve has three
// and takes 28.
std::vector<Contour> contoursOf(const Bytes& r) {
    const size_t d = u32At(r.data() + 84);
    std::vector<Contour> out;
    EXPECT_EQ(i32At(r.data() + 112), 0);
    EXPECT_EQ(i32At(r.data() + 116), 0);
    size_t at = 120;
    while (at < 112 + d) {
        Contour c;
        const int32_t count = i32At(r.data() + at);
        c.startX = i32At(r.data() + at + 4);
        c.startY = i32At(r.data() + at + 8);
        at += 12;
        for (int32_t s = 0; s < count; ++s) {
            const int32_t kind = i32At(r.data() + at);
            const int points = kind ? 3 : 1;
            std::vector<int32_t> seg = {kind};
            for (int k = 0; k < 2 * points; ++k)
                seg.push_back(i32At(r.data() + at + 4 + 4 * k));
            at += 4 + 8 * points;
            c.segments.push_back(seg);
        }
        out.push_back(c);
    }
    // The walk must end exactly at the stated length; a wrong count or point size would show here.
    EXPECT_EQ(at, 112 + d);
    return out;
}

TEST_F(WatermarkFont, PageOrderCharactersCarryTheirOutline) {
    wmk_.WMKORDER = WMKORDER_PAGE;
    selectFont();
    const Bytes o = putChar(L'O', 500, 500);
    EXPECT_EQ(o[2], 11);
    const uint32_t d = u32At(o.data() + 84);
    // More than the two leading words must be there, or contoursOf() would find no contour.
    ASSERT_GT(d, 8u);
    // The outline pushes the bitmap back by its own length.
    EXPECT_EQ(at32(o, 32), static_cast<int32_t>(112 + d));
    const std::vector<Contour> contours = contoursOf(o);
    // The letter O has an outer and an inner contour.
    ASSERT_EQ(contours.size(), 2u);
    // Only the last contour is closed by a line back to its start.
    const std::vector<int32_t>& last = contours[1].segments.back();
    EXPECT_EQ(last, (std::vector<int32_t>{0, contours[1].startX, contours[1].startY}));
    const std::vector<int32_t>& firstEnd = contours[0].segments.back();
    EXPECT_NE(firstEnd, (std::vector<int32_t>{0, contours[0].startX, contours[0].startY}));
    // Points lie inside the bitmap, in 28.4.
    const int32_t w = at32(o, 44) * 16, h = at32(o, 48) * 16;
    // Start points are the ones compared. With 16 steps to a pixel, a bitmap 50 pixels wide allows
    // 0 to 800.
    for (const Contour& c : contours) {
        EXPECT_GE(c.startX, 0);
        EXPECT_LE(c.startX, w);
        EXPECT_GE(c.startY, 0);
        EXPECT_LE(c.startY, h);
    }

    // A space has no contour, so it falls back to the plain record kind even in page order.
    const Bytes space = putChar(L' ', 500, 500);
    EXPECT_EQ(space[2], 9);
    EXPECT_EQ(u32At(space.data() + 84), 0u);
}

}  // namespace
