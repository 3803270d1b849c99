// The character-bitmap records under a page layout: coordinates and sizes rescaled, the choice
// between stretching the bitmap and drawing the outline by the outline threshold, the outline
// box of drawn glyphs, and the private entry of an uncached record.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/charcache.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/modify.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/putchbmp.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the bytes instead of casting the pointer, so an offset in the byte vector need not be
// aligned.
int32_t i32(const Bytes& b, size_t at) {
    int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
// Overwrites four bytes in place and does not grow the vector: at + 4 must lie within it.
void put(Bytes& b, size_t at, int32_t v) {
    std::memcpy(b.data() + at, &v, 4);
}

// A character-bitmap record of a w x h glyph at (x, y), font size = the glyph's size; with an
// outline part of a one-line contour when outline is set, its box at (ox, oy) of ow x oh.
Bytes record(int32_t x, int32_t y, int32_t w, int32_t h, bool bitmap, bool outline) {
    // The fixed part of a record is 112 bytes, zeroed, so a part that is not asked for keeps
    // offset, size and flag at 0.
    Bytes r(112, 0);
    if (outline) {
        const int32_t words[] = {0, 1, 0, 0, 0, 16, 16};
        // The outline part is four bytes followed by seven words of 4 bytes, so its data starts at
        // 116 and a record with an outline alone is 144 bytes long. Offset 84 holds the size of
        // the words, 28.
        r.resize(112 + 4 + sizeof words);
        std::memcpy(r.data() + 116, words, sizeof words);
        put(r, 84, int32_t(sizeof words));
        r[2] |= 0x02;
    }
    if (bitmap) {
        // The bitmap goes behind whatever is there, at 112 without an outline and at 144 with one,
        // and offset 32 says where. Rows are padded to bytes: 40 x 40 takes 5 x 40 = 200.
        const size_t at = r.size();
        r.resize(at + size_t((w + 7) / 8 * h), 0xFF);
        put(r, 32, int32_t(at));
        r[2] |= 0x01;
    }
    r[0] = 0x57;
    // The length is written after both parts are in place, so that it covers them.
    put(r, 4, int32_t(r.size()));
    // The outline box is set off from the bitmap's box by (1, 2) and is larger by 2 and 4, so a
    // result shows which of the two it came from.
    for (auto [at, v] : {std::pair<size_t, int32_t>{8, x},
                         {12, y},
                         {16, x + w},
                         {20, y + h},
                         {36, x},
                         {40, y},
                         {44, w},
                         {48, h},
                         {64, w},
                         {68, h},
                         {72, w},
                         {76, h},
                         {88, x + 1},
                         {92, y + 2},
                         {96, w + 2},
                         {100, h + 4}})
        put(r, at, v);
    return r;
}

// Supplies the little state these functions are given: a device with a heap, an outline threshold
// of 90 and a current font record that a test can turn or take away.
class PutCharBitmapRecordTest : public ::testing::Test {
  protected:
    void SetUp() override {
        heap_ = HeapCreate(0, 4096, 0);
        dev_.heap = heap_;
        dev_.charobj.info.outline_threshold = 90;
        font_.assign(48, 0);
        font_[0] = 0x56;
        // The device points into font_'s buffer, so the vector must not be resized after this.
        dev_.define_fontex = font_.data();
    }
    void TearDown() override { HeapDestroy(heap_); }
    // Must run before the record is scaled, as the rotation in the font record decides which scale
    // a size takes.
    void rotateFont(uint16_t rotation) { std::memcpy(&font_[32], &rotation, 2); }

    HANDLE heap_ = nullptr;
    DEVSTATE dev_{};
    DRIVERCTX ctx_{};
    Bytes font_;
};

TEST_F(PutCharBitmapRecordTest, TwoUpHalvesAGlyphAndKeepsAOnePixelGlyph) {
    Bytes big = record(100, 200, 40, 40, true, false);
    Bytes tiny = record(100, 200, 1, 1, true, false);
    const PLACEMENT half{10, 20, 5000, 5000};
    CACHEDBITMAPOBJ e{};
    for (Bytes* r : {&big, &tiny}) {
        CACHEDBITMAPOBJ* p = &e;
        // Offset 104 of a record holds the address of its cache entry, so the entry must outlive
        // the calls made with the record.
        std::memcpy(r->data() + 104, &p, sizeof p);
        (*r)[0] = 0x53;
    }
    ASSERT_EQ(ModifyIDLPutCharBitmap(&ctx_, &dev_, big.data(), &half), 1);
    EXPECT_EQ(i32(big, 8), 60);    // 10 + 100 / 2
    EXPECT_EQ(i32(big, 12), 120);  // 20 + 200 / 2
    // 10 + 140 / 2: the right edge is scaled as a coordinate, and the box comes out 20 wide, like
    // the size at 64.
    EXPECT_EQ(i32(big, 16), 80);
    EXPECT_EQ(i32(big, 64), 20);
    EXPECT_EQ(i32(big, 68), 20);
    EXPECT_EQ(i32(big, 80) & 1, 1);
    EXPECT_EQ(e.dst_width, 20);
    EXPECT_EQ(e.use_outline, 0u);
    ScaleIDLPutCharBitmapRecord(&dev_, tiny.data(), &half);
    // Half of one pixel would become 0 and the glyph would vanish, so a size does not fall below
    // 1.
    EXPECT_EQ(i32(tiny, 64), 1);
    EXPECT_EQ(i32(tiny, 68), 1);
}

TEST_F(PutCharBitmapRecordTest, TheThresholdChoosesBetweenStretchingAndDrawing) {
    // At scale 10000 the font size stays as given: 90 is stretched, 91 drawn.
    for (int32_t size : {90, 91}) {
        Bytes r = record(0, 0, 20, 20, true, true);
        // Offset 72 is the font size that is compared with the threshold of 90. The glyph itself
        // stays 20 x 20 in both rounds, so the font size alone makes the choice.
        put(r, 72, size);
        CACHEDBITMAPOBJ e{};
        e.outline = r.data() + 116;
        // The seven words of the outline, 4 bytes each, which start at 116 in the record.
        e.outline_size = 28;
        CACHEDBITMAPOBJ* p = &e;
        std::memcpy(r.data() + 104, &p, sizeof p);
        const PLACEMENT same{0, 0, 10000, 10000};
        ASSERT_EQ(ModifyIDLPutCharBitmap(&ctx_, &dev_, r.data(), &same), 1) << size;
        EXPECT_EQ(e.use_outline, size > 90 ? 1u : 0u) << size;
        if (size > 90) {
            // Banded by the outline's box.
            EXPECT_EQ(i32(r, 8), 1);
            // The outline box starts at y 2 and is 20 + 4 high, so the bottom is 26; the bitmap's
            // box would give 20.
            EXPECT_EQ(i32(r, 20), 2 + 24);
        }
    }
}

TEST_F(PutCharBitmapRecordTest, ATurnedFontExchangesTheScalesOfItsSizes) {
    rotateFont(90);
    Bytes r = record(0, 0, 40, 20, true, false);
    // Unequal scales, so that an exchange can be seen: unturned, the sizes would be 20 x 20
    // instead of 40 x 10.
    const PLACEMENT narrow{0, 0, 5000, 10000};
    ScaleIDLPutCharBitmapRecord(&dev_, r.data(), &narrow);
    EXPECT_EQ(i32(r, 64), 40);  // width by the y scale
    EXPECT_EQ(i32(r, 68), 10);  // height by the x scale
}

TEST_F(PutCharBitmapRecordTest, AnUncachedRecordWithoutBitmapIsAlwaysDrawn) {
    // With no bitmap to fall back on, the outline is taken whether or not the record was rescaled,
    // and although its font size of 20 is far below the threshold.
    for (bool rescaled : {false, true}) {
        Bytes r = record(0, 0, 20, 20, false, true);
        if (rescaled) {
            const PLACEMENT same{0, 0, 10000, 10000};
            ASSERT_EQ(ModifyIDLPutCharBitmapUnCache(&ctx_, &dev_, r.data(), &same), 1);
        }
        CACHEDBITMAPOBJ e{};
        ASSERT_EQ(SetCachedBitmapForPutCharBmpUnCache(&dev_, r.data(), &e), 1);
        EXPECT_EQ(e.use_outline, 1u) << rescaled;
        EXPECT_EQ(e.outline, r.data() + 116);
        // The entry takes the outline's box, 20 + 2 wide and starting at x 1, and not the box of
        // the glyph.
        EXPECT_EQ(e.bitmap_width, 22);
        EXPECT_EQ(e.outline_x, 1);
    }
}

TEST_F(PutCharBitmapRecordTest,
       AnUncachedRecordWithBitmapIsDrawnOnlyWhenRescaledAboveTheThreshold) {
    Bytes r = record(0, 0, 100, 100, true, true);
    CACHEDBITMAPOBJ e{};
    ASSERT_EQ(SetCachedBitmapForPutCharBmpUnCache(&dev_, r.data(), &e), 1);
    // The font size of 100 is above 90, but the threshold counts only after a placement has been
    // applied; until then the bitmap in the record is used.
    EXPECT_EQ(e.use_outline, 0u) << "not rescaled";
    EXPECT_EQ(e.record_bitmap, r.data() + i32(r, 32));
    const PLACEMENT same{0, 0, 10000, 10000};
    // A placement at 10000 changes no size and still marks the record as rescaled, so the same
    // record now takes its outline.
    ASSERT_EQ(ModifyIDLPutCharBitmapUnCache(&ctx_, &dev_, r.data(), &same), 1);
    ASSERT_EQ(SetCachedBitmapForPutCharBmpUnCache(&dev_, r.data(), &e), 1);
    EXPECT_EQ(e.use_outline, 1u);
}

TEST_F(PutCharBitmapRecordTest, RecordsWithoutDataOrWithDataPastTheirEndHaveNoGlyph) {
    CACHEDBITMAPOBJ e{};
    Bytes empty = record(0, 0, 8, 8, false, false);
    EXPECT_EQ(SetCachedBitmapForPutCharBmpUnCache(&dev_, empty.data(), &e), 0);
    Bytes past = record(0, 0, 8, 8, true, false);
    // The record is 112 + 8 = 120 bytes long. The bitmap offset becomes 116, so eight one-byte
    // rows would end at 124.
    put(past, 32, i32(past, 4) - 4);  // the 8 rows would run 4 bytes past the record
    EXPECT_EQ(SetCachedBitmapForPutCharBmpUnCache(&dev_, past.data(), &e), 0);
    Bytes longOutline = record(0, 0, 8, 8, false, true);
    // The record is 144 bytes long, so an outline of 4000 bytes cannot lie within it.
    put(longOutline, 84, 4000);
    EXPECT_EQ(SetCachedBitmapForPutCharBmpUnCache(&dev_, longOutline.data(), &e), 0);
}

TEST_F(PutCharBitmapRecordTest, WithoutACurrentFontNothingIsModified) {
    dev_.define_fontex = nullptr;
    Bytes r = record(5, 5, 8, 8, true, false);
    const Bytes before = r;
    const PLACEMENT half{0, 0, 5000, 5000};
    EXPECT_EQ(ModifyIDLPutCharBitmap(&ctx_, &dev_, r.data(), &half), 0);
    EXPECT_EQ(ModifyIDLPutCharBitmapUnCache(&ctx_, &dev_, r.data(), &half), 0);
    // The whole record is compared, so a partial change made before the missing font is noticed
    // would also fail.
    EXPECT_EQ(r, before);
}

}  // namespace
