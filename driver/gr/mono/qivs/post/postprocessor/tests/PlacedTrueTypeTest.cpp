// TrueType characters the post-processor rasterises itself, on a page placed with a scale: the
// glyph is scaled once, drawn at the scaled size, and every character is placed by it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/modify.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/GlyphFixture.h"
#include "driver/gr/mono/qivs/post/postprocessor/ttfontv2.h"

using glyph::FontSpec;

namespace {

// Rounds a scaled value half up by adding half of 10000 before the cut: 80 at 7071 is 56.568 and
// gives 57. The product is taken in double, so a large value does not overflow 32 bits on the way.
int32_t rounded(int32_t v, int32_t s) {
    return int32_t(std::trunc((double(v) * s + 5000.0) / 10000.0));
}
// Drops the fraction instead: 100 at 7071 is 70.71 and gives 70. The tests use this for the
// position of a character and rounded() for the measures of its glyph; exchanging the two would
// shift expected values by a pixel.
int32_t truncated(int32_t v, int32_t s) {
    return int32_t(std::trunc(double(v) * s / 10000.0));
}

struct Placed {
    int32_t x, y, left, top, right, bottom;
};
// The position sits behind the box in the record (24 and 28 against 8 to 20), while Placed lists
// it first, so the initialisers follow the struct's order and not the record's.
Placed placedOf(const BYTE* p) {
    return {i32At(p + 24), i32At(p + 28), i32At(p + 8),
            i32At(p + 12), i32At(p + 16), i32At(p + 20)};
}

// Needs an entry whose bitmap is allocated: call it between AllocCachedBitmap and
// FreeCachedBitmap. The bytes are copied into a Rows, so the entry is left as it was.
int inkOf(const CACHEDBITMAPOBJ* e) {
    glyph::Rows rows;
    rows.width = e->bitmap_width;
    rows.height = e->bitmap_height;
    rows.bits.assign(e->bitmap, e->bitmap + e->bitmap_size);
    return rows.ink();
}

}  // namespace

// Runs a character through the steps of a placed page: a font is defined, readChar() brings the
// glyph into the cache and places the record, modify() applies the placement to record and glyph,
// and entryOf() gives the cache entry on which both steps leave their results.
class PlacedTrueType : public GlyphFixture {
  protected:
    // Gives the cache's own entry and not a copy, so later changes by modify() show through the
    // pointer. A failed lookup is reported but does not end the test, because ASSERT macros cannot
    // be used in a function that returns a value.
    CACHEDBITMAPOBJ* entryOf(WORD code) {
        CACHEDBITMAPOBJ* e = nullptr;
        EXPECT_EQ(GetCharCache(ctx_, dev_, code, &e), 0u);
        return e;
    }
    // A character as the reader leaves it: placed by its unscaled glyph.
    BYTE* readChar(WORD code, int32_t x, int32_t y) {
        BYTE* p = putChar(code, x, y);
        // This call is what puts the glyph into the cache; a record made by putChar() alone has no
        // entry for modify() to find, which the last test uses.
        EXPECT_EQ(TTCacheControl(ctx_, dev_, p), 0u);
        return p;
    }
    int modify(BYTE* font, BYTE* p, const PLACEMENT& at) {
        // The font is made the device's current one before the record is modified. The result is 1
        // for a placed character and 0 for a failed one.
        dev_->idl_font = font;
        return modifyPutChar(ctx_, dev_, p, &at);
    }
};

TEST_F(PlacedTrueType, TwoUpCharactersShareTheirGlyphScaledOnceAndLandInTheirCell) {
    FontSpec s;
    s.width = s.height = 80;
    BYTE* font = defineFont(s);
    BYTE* first = readChar('A', 100, 200);
    BYTE* second = readChar('A', 400, 260);
    CACHEDBITMAPOBJ* e = entryOf('A');
    ASSERT_NE(e, nullptr);
    // A copy, because modify() overwrites these values in the entry; the reference r taken later
    // reads the same storage after scaling.
    const TTRVALUES before = *CACHEDBITMAPOBJ_GetTTrValues(e);
    ASSERT_EQ(AllocCachedBitmap(ctx_, dev_, e), 0u);
    const int inkBefore = inkOf(e);
    // The unscaled bitmap is given back before the glyph is scaled, and the allocation near the
    // end of the test draws it again at the new size.
    FreeCachedBitmap(ctx_, dev_, e);

    // The second cell of a 2-up sheet: 70.71 % at (3508, 40).
    const PLACEMENT cell{3508, 40, 7071, 7071};
    ASSERT_EQ(modify(font, first, cell), 1) << log();
    // The second character meets a glyph that is already scaled. Scaling it again would turn a
    // width of 80 into 57 and then into 40, which the comparisons with the values from before
    // would catch.
    ASSERT_EQ(modify(font, second, cell), 1) << log();
    const TTRVALUES& r = *CACHEDBITMAPOBJ_GetTTrValues(e);
    EXPECT_EQ(e->layout_applied, 1);
    EXPECT_EQ(r.width, rounded(before.width, 7071)) << "scaled once, not once per character";
    EXPECT_EQ(r.height, rounded(before.height, 7071));
    EXPECT_EQ(r.font_height, rounded(before.font_height, 7071));
    EXPECT_EQ(r.scale, 0u) << "equal scales need no stretch";
    EXPECT_EQ(e->bitmap_width, r.width);
    EXPECT_EQ(e->bitmap_height, r.height);
    // Rows are padded to whole bytes: a width of 57 takes 8 bytes a row.
    EXPECT_EQ(e->bitmap_size, DWORD((r.width + 7) / 8) * r.height);
    EXPECT_EQ(e->origin_x, rounded(before.ref_x, 7071));
    EXPECT_EQ(e->offset_x, -e->origin_x);

    // The reference point scaled into the cell, the glyph's top-left by the scaled offset.
    const struct {
        const BYTE* record;
        int32_t x, y;
    } cases[] = {{first, 100, 200}, {second, 400, 260}};
    for (const auto& c : cases) {
        const Placed p = placedOf(c.record);
        const std::string what = "character at " + std::to_string(c.x);
        // For x 100 the cell gives 3508 + 70 and for x 400 it gives 3508 + 282, each then moved by
        // the glyph's offset. In y, 200 becomes 40 + 141 and 260 becomes 40 + 183.
        EXPECT_EQ(p.x, 3508 + truncated(c.x, 7071) + e->offset_x) << what;
        EXPECT_EQ(p.y, 40 + truncated(c.y, 7071) + e->offset_y) << what;
        EXPECT_EQ(p.left, p.x) << what;
        EXPECT_EQ(p.top, p.y) << what;
        EXPECT_EQ(p.right - p.left, e->bitmap_width) << what;
        EXPECT_EQ(p.bottom - p.top, e->bitmap_height) << what;
    }

    // Drawn at the scaled size: about half the ink of the unscaled glyph.
    ASSERT_EQ(AllocCachedBitmap(ctx_, dev_, e), 0u) << log();
    ASSERT_NE(e->bitmap, nullptr);
    const int ink = inkOf(e);
    // Both axes shrink to 0.7071, so the area falls to 0.7071 x 0.7071, about 0.5. The limits of
    // 35 and 65 % leave room for strokes that round up or down to whole pixels.
    EXPECT_GT(ink, inkBefore * 35 / 100);
    EXPECT_LT(ink, inkBefore * 65 / 100);
    FreeCachedBitmap(ctx_, dev_, e);
}

TEST_F(PlacedTrueType, ACharacterReadAfterItsGlyphWasScaledIsPlacedLikeTheFirst) {
    // The next logical page of the sheet reads its characters while the glyph is scaled.
    BYTE* font = defineFont(FontSpec{});
    BYTE* first = readChar('K', 100, 200);
    const PLACEMENT cell{0, 2480, 7071, 7071};
    ASSERT_EQ(modify(font, first, cell), 1) << log();
    CACHEDBITMAPOBJ* e = entryOf('K');
    const WORD width = e->bitmap_width;
    BYTE* later = readChar('K', 100, 200);
    const Placed read = placedOf(later);
    // The entry keeps the measures at the page's own scale beside the scaled ones. Without them
    // the second reading would place the character by the small glyph, and modify() would then
    // start from a wrong position.
    EXPECT_EQ(read.x, 100 + e->page_offset_x) << "read at the page's own scale";
    EXPECT_EQ(read.right - read.left, e->page_width);
    ASSERT_EQ(modify(font, later, cell), 1) << log();
    const Placed a = placedOf(first), b = placedOf(later);
    EXPECT_EQ(b.x, a.x);
    EXPECT_EQ(b.y, a.y);
    EXPECT_EQ(b.right, a.right);
    EXPECT_EQ(b.bottom, a.bottom);
    // Together with the equal boxes this shows that the second modify() placed the character
    // without scaling the glyph again.
    EXPECT_EQ(e->bitmap_width, width);
}

TEST_F(PlacedTrueType, UnequalScalesDrawAtTheLargerAndStretchToBoth) {
    FontSpec s;
    s.width = s.height = 60;
    BYTE* font = defineFont(s);
    BYTE* p = readChar('H', 100, 200);
    CACHEDBITMAPOBJ* e = entryOf('H');
    const TTRVALUES before = *CACHEDBITMAPOBJ_GetTTrValues(e);
    // The larger scale is the full 10000, so the glyph is drawn at its old size and only its
    // height is then stretched, to half: a height of 60 gives 30 and one of 61 gives 31.
    ASSERT_EQ(modify(font, p, PLACEMENT{0, 0, 10000, 5000}), 1) << log();
    const TTRVALUES& r = *CACHEDBITMAPOBJ_GetTTrValues(e);
    EXPECT_EQ(r.width, before.width) << "drawn at the larger scale";
    EXPECT_EQ(r.height, before.height);
    EXPECT_EQ(r.scale, 1u);
    EXPECT_EQ(r.target_width, DWORD(before.width));
    EXPECT_EQ(r.target_height, DWORD(rounded(before.height, 5000)));
    EXPECT_EQ(e->bitmap_width, r.target_width);
    EXPECT_EQ(e->bitmap_height, r.target_height);
    EXPECT_LE(e->bitmap_size, r.buffer_size) << "the buffer drawn holds the glyph promised";
    EXPECT_EQ(placedOf(p).bottom - placedOf(p).top, e->bitmap_height);
    ASSERT_EQ(AllocCachedBitmap(ctx_, dev_, e), 0u) << log();
    EXPECT_GT(inkOf(e), 0);
    FreeCachedBitmap(ctx_, dev_, e);
}

TEST_F(PlacedTrueType, AQuarterTurnedGlyphScalesItsUprightWidthAlongTheDevicesY) {
    FontSpec s;
    s.flags = TTR_OUTLINE;
    s.rotation = 90;
    BYTE* font = defineFont(s);
    // An outline glyph of a 10 x 20 box: the driver turns it.
    const std::vector<int32_t> words = {7, 0, 16, 16, 0, 16 * 9, 16 * 19};
    BYTE* p = putChar(0x4E00, 100, 200, 0x40, words, 5, 15);
    ASSERT_EQ(TTCacheControl(ctx_, dev_, p), 0u) << log();
    CACHEDBITMAPOBJ* e = entryOf(0x4E00);
    // The rest of the test holds only when the driver turns the glyph itself: then the cached
    // width and height describe the upright glyph, and the bitmap has them exchanged.
    ASSERT_EQ(e->rotation_mode, TTR_TURNED_BY_DRIVER);
    const TTRVALUES before = *CACHEDBITMAPOBJ_GetTTrValues(e);
    // Outline glyphs are not stretched: each axis takes its own scale.
    ASSERT_EQ(modify(font, p, PLACEMENT{0, 0, 5000, 10000}), 1) << log();
    const TTRVALUES& r = *CACHEDBITMAPOBJ_GetTTrValues(e);
    EXPECT_EQ(r.scale, 0u);
    EXPECT_EQ(r.width, before.width) << "the upright width lies along the device's y";
    // The height lies along the device's x and takes the 5000: an upright height of 20 would
    // become 10. With the scales not exchanged, the width would be halved instead.
    EXPECT_EQ(r.height, rounded(before.height, 5000));
    EXPECT_EQ(e->bitmap_width, r.height);
    EXPECT_EQ(e->bitmap_height, r.width);
}

TEST_F(PlacedTrueType, ACharacterWithoutACachedGlyphFailsWithTheCachesError) {
    BYTE* font = defineFont(FontSpec{});
    BYTE* p = putChar('Z', 100, 200);  // never read through the cache
    // There is no entry to scale, so the call reports 0. The position stays at 100 instead of the
    // 50 that a scale of 5000 would give, so a failed record is not left half changed.
    EXPECT_EQ(modify(font, p, PLACEMENT{0, 0, 5000, 5000}), 0);
    EXPECT_NE(log().find("ERROR. Error code = 1"), std::string::npos) << log();
    EXPECT_EQ(i32At(p + 24), 100) << "a failed character keeps its position";
}
