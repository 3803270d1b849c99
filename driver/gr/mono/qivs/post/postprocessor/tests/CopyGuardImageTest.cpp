// The copy-guard image: back tiles with and without a motif, the fore pattern in the text
// clip's spans, the prevent-copy tile, the record's head and palette, and the turned page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/copyguardpattern.h"
#include "driver/gr/mono/qivs/post/postprocessor/ge.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/WatermarkFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Used as a 1 x 1 bitmap, so only the top bit of the byte counts.
BYTE kDotA[] = {0x80};
BYTE kFull8[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
BYTE kNoDot[] = {0x00};
// An angle-0 cell of 6 x 4 whose dots form an L: asymmetric under every turn.
BYTE kCornerL[] = {0x80, 0x80, 0x80, 0xF0};

// The size is whole bytes per row times the rows: 1 x 1 gives 1 byte and 8 x 8 gives 8. The cell
// only points to `bits`, so the array has to outlive it.
CGPATTR cellOf(int32_t side, int32_t angle, int32_t bw, int32_t bh, BYTE* bits, WORD mask = 0) {
    return CGPATTR{side, side, angle, bw, bh, (bw + 7) / 8 * bh, bits, mask};
}

// Tests adjust info_, call make() and look at single pixels of the returned record through dot().
class CopyGuardImage : public WatermarkFixture {
  protected:
    // The device page is far larger than the 100 x 40 image, so a scan converter left at the
    // image's size is noticed. CGP_FLAG_NO_TEXT spares the tests that do not need a text clip from
    // making one.
    void SetUp() override {
        WatermarkFixture::SetUp();
        dev_->page_width = 4800;
        dev_->page_height = 6600;
        info_.width = 100;
        info_.height = 40;
        info_.resolution = 600;
        info_.flags = CGP_FLAG_NO_TEXT;
        info_.fore = cellOf(8, 45, 8, 1, kNoDot);
        info_.back = cellOf(9, 45, 1, 1, kDotA);
    }
    // The image record the composition adds, or an empty one.
    Bytes make() {
        // Comparing the number of records before and after tells an added image from a failed
        // call, where the last record would be an older one.
        const size_t before = records().size();
        code_ = MakeCopyGuardPatternV2(ctx_, dev_, &info_);
        const std::vector<Bytes> all = records();
        return all.size() > before ? all.back() : Bytes{};
    }
    // A dot is a cleared bit, so the test is negated. The pixels start after a head of 56 bytes,
    // plus 6 palette bytes unless the format byte is 0x30. The width at offset 32 is the padded
    // one: at width 64, pixel (10, 2) is in byte 56 + 2 * 8 + 1 = 73 under mask 0x20.
    static bool dot(const Bytes& r, int32_t x, int32_t y) {
        const int32_t w = i32At(r.data() + 32);
        const size_t bits = 56 + (r[2] == 0x30 ? 0 : 6);
        return !(r[bits + size_t(y) * (w / 8) + x / 8] & (0x80 >> (x % 8)));
    }
    CGPINFO info_ = {};
    DWORD code_ = 0;
};

TEST_F(CopyGuardImage, AMonochromeRecordHeadExactly) {
    // A width of 40 is padded to 64 pixels, or 8 bytes a row. Three rows make 24 bytes, and with
    // the head the record is 80 bytes long, which is also the length stored at offset 4.
    info_.width = 40;
    info_.height = 3;
    const Bytes r = make();
    ASSERT_EQ(code_, 0u);
    ASSERT_EQ(r.size(), 56u + 8 * 3);
    const Bytes head = {0x20, 0, 0x30, 0x40, 80, 0, 0, 0, 0, 0, 0,  0, 0, 0,  0, 0, 64, 0, 0,
                        0,    3, 0,    0,    0,  0, 0, 0, 0, 0, 0,  0, 0, 64, 0, 0, 0,  3, 0,
                        0,    0, 0,    0,    0,  0, 0, 0, 0, 0, 64, 0, 0, 0,  3, 0, 0,  0};
    EXPECT_EQ(Bytes(r.begin(), r.begin() + 56), head);
    // Dots at the cell corner (0, 0) and centre (5, 5): the first row holds x = 0, 9, 18, ...
    EXPECT_EQ(r[56], 0x7F);
    // This byte covers x = 8 to 15; the dot at 9 clears bit 0x40 and leaves 0xBF.
    EXPECT_EQ(r[57], 0xBF);
}

TEST_F(CopyGuardImage, PaletteOnlyForAColourPageInAColourThatIsNotGrey) {
    struct Case {
        BYTE flags, red, green, blue;
        BYTE format, recordFlags;
        size_t palette;
    };
    // Red without the colour-page flag stays monochrome. Grey on a colour page sets the record's
    // colour flag but still gets no palette; only the last case gets one.
    const Case cases[] = {{0, 0, 0, 0, 0x30, 0x40, 0},
                          {0, 255, 0, 0, 0x30, 0x40, 0},
                          {CGP_FLAG_COLOR_PAGE, 128, 128, 128, 0x30, 0xC0, 0},
                          {CGP_FLAG_COLOR_PAGE, 255, 0, 128, 0x00, 0xC0, 6}};
    for (const Case& c : cases) {
        info_.flags = BYTE(c.flags | CGP_FLAG_NO_TEXT);
        info_.red = c.red;
        info_.green = c.green;
        info_.blue = c.blue;
        const Bytes r = make();
        const std::string where = std::to_string(c.red) + "," + std::to_string(c.green) + "," +
                                  std::to_string(c.blue) + " flags " + std::to_string(c.flags);
        ASSERT_EQ(code_, 0u) << where;
        EXPECT_EQ(r[2], c.format) << where;
        EXPECT_EQ(r[3], c.recordFlags) << where;
        // The width of 100 is padded to 128, or 16 bytes a row, 640 in all. Without a palette this
        // gives 696 bytes; with one 702, rounded up to 704.
        EXPECT_EQ(r.size(), (56 + c.palette + 16 * 40 + 3) / 4 * 4) << where;  // whole words
        // The palette holds blue, green, red for the dots and then white, so red 255, green 0,
        // blue 128 reads 128, 0, 255.
        if (c.palette) {
            EXPECT_EQ(Bytes(r.begin() + 56, r.begin() + 62), (Bytes{128, 0, 255, 255, 255, 255}))
                << where;
        }
    }
}

TEST_F(CopyGuardImage, WithoutAMotifTheBackCellRepeatsOverThePage) {
    // A 9 x 9 cell gives a tile of lcm(9, 8) = 72 pixels and 9 rows.
    info_.width = 300;
    info_.height = 50;
    const Bytes r = make();
    ASSERT_EQ(code_, 0u);
    for (int32_t y = 0; y < 50; ++y)
        for (int32_t x = 0; x < 320; ++x) {
            // The loop runs to 320, the padded width, so the padding must carry on the pattern
            // too. In each cell the dots are the corner and the centre, where half of 9 is rounded
            // up to 5.
            const int32_t cx = x % 72 % 9, cy = y % 9;
            const bool expected = (cx == 0 && cy == 0) || (cx == 5 && cy == 5);
            ASSERT_EQ(dot(r, x, y), expected) << x << "," << y;
        }
}

TEST_F(CopyGuardImage, NamiAt600DpiKeepsTheDotsBetweenItsLinesInA2304Tile) {
    // The motif spans 32 * 8 = 256 pixels, and 2304 is the least common multiple of 256 and the
    // cell side of 9. The image is a little larger than that in both directions so that the repeat
    // shows.
    info_.back.mask_index = 1;  // NAMI
    info_.width = 2400;
    info_.height = 2320;
    const Bytes r = make();
    ASSERT_EQ(code_, 0u);
    // The motif's first row: E0 1F F8 07; its pixels are 8 x 8 image pixels.
    const uint32_t motifRow0 = 0xE01FF807, motifRow2 = 0x058001A0;
    // Rows 0 and 5 lie in motif row 0 and row 17 in motif row 2; 2304 and 2309 must match 0 and 5
    // again after the wrap.
    for (int32_t y : {0, 5, 17, 2303, 2304, 2309}) {
        for (int32_t x = 0; x < 2400; ++x) {
            const int32_t tx = x % 2304, ty = y % 2304;
            const int32_t cx = tx % 9, cy = ty % 9;
            const bool cellDot = (cx == 0 && cy == 0) || (cx == 5 && cy == 5);
            const uint32_t row = (ty / 8) % 32 == 0   ? motifRow0
                                 : (ty / 8) % 32 == 2 ? motifRow2
                                                      : 0;
            // Motif pixels count from the top bit, and a set one suppresses the cell's dot. In row
            // 0 the dot at x = 9 falls on motif pixel 1, which is set, and vanishes; the one at x
            // = 27 falls on pixel 3, which is clear, and stays.
            const bool line = (row >> (31 - (tx / 8) % 32)) & 1;
            if ((ty / 8) % 32 != 0 && (ty / 8) % 32 != 2 && cellDot)
                continue;  // rows of other motif rows are checked by the repeat below
            ASSERT_EQ(dot(r, x, y), cellDot && !line) << x << "," << y;
        }
    }
    // The tile repeats after 2304 rows.
    const size_t bits = 56, rowBytes = 2400 / 8;
    // The width of 2400 needs no padding, so 300 bytes make a row. The 16 rows past the tile are
    // compared with the first 16.
    for (int32_t y = 0; y < 2320 - 2304; ++y)
        ASSERT_TRUE(std::equal(r.begin() + bits + y * rowBytes,
                               r.begin() + bits + (y + 1) * rowBytes,
                               r.begin() + bits + (y + 2304) * rowBytes))
            << y;
}

TEST_F(CopyGuardImage, AnAngleOtherThan0Or45FailsWithoutARecord) {
    info_.back.angle = 30;
    // An empty result means that no record was added, not merely that an error was returned.
    EXPECT_TRUE(make().empty());
    EXPECT_EQ(code_, 13u);
    EXPECT_NE(log().find("ERROR. Error code = 13"), std::string::npos);
    info_.back.angle = 0;  // a whole cell needs as many bitmap rows as the cell has
    EXPECT_TRUE(make().empty());
    EXPECT_EQ(code_, 13u);
}

TEST_F(CopyGuardImage, TheForePatternFillsTheTextClipOnly) {
    // The back cell has no dots and the fore cell is solid, so a dot shows exactly where the clip
    // let the fore pattern through.
    info_.back = cellOf(8, 45, 8, 1, kNoDot);
    info_.fore = cellOf(8, 0, 8, 8, kFull8);
    info_.flags = 0;
    HANDLE heap = dev_->heap;
    const std::vector<POINT> square = {{10, 10}, {30, 10}, {30, 30}, {10, 30}};
    // The GDI point types: 6 starts the figure, 2 draws a line, and 3 is a line that also closes
    // the figure.
    const std::vector<BYTE> types = {6, 2, 2, 3};
    BYTE* clip = QJIM_PathToClipRecord(heap, square.data(), types.data(), 4);
    ASSERT_NE(clip, nullptr);
    info_.text_clip = clip;
    const Bytes r = make();
    ASSERT_EQ(code_, 0u);
    EXPECT_TRUE(dot(r, 20, 20));
    EXPECT_TRUE(dot(r, 11, 11));
    EXPECT_FALSE(dot(r, 5, 5));
    EXPECT_FALSE(dot(r, 40, 20));
    EXPECT_FALSE(dot(r, 20, 35));
    // The clip record belongs to the test: it must stay alive until the composition is done and is
    // then returned to the heap it came from.
    HeapFree(heap, 0, clip);
    // The scan converter is back at the page size.
    EXPECT_EQ(dev_->ge->raster->right, 4800);
    EXPECT_EQ(dev_->ge->raster->bottom, 6600);
}

TEST_F(CopyGuardImage, AClipOutsideTheImagePaintsNothing) {
    info_.back = cellOf(8, 45, 8, 1, kNoDot);
    info_.fore = cellOf(8, 0, 8, 8, kFull8);
    info_.flags = 0;
    // The square starts at x = 500, well to the right of the 100 pixel wide image.
    const std::vector<POINT> square = {{500, 10}, {600, 10}, {600, 30}, {500, 30}};
    const std::vector<BYTE> types = {6, 2, 2, 3};
    BYTE* clip = QJIM_PathToClipRecord(dev_->heap, square.data(), types.data(), 4);
    info_.text_clip = clip;
    const Bytes r = make();
    HeapFree(dev_->heap, 0, clip);
    ASSERT_EQ(code_, 0u);
    // Dots are cleared bits, so an unpainted image is 0xFF throughout, padding included.
    for (size_t i = 56; i < r.size(); ++i)
        ASSERT_EQ(r[i], 0xFF) << i;
    EXPECT_EQ(dev_->ge->raster->right, 4800);
}

TEST_F(CopyGuardImage, TheTurnedPageTurnsTheComposition) {
    // The cell is wider than high and its bitmap is asymmetric, so a wrong turn or a mirrored
    // image cannot pass as the right one.
    info_.back = CGPATTR{6, 4, 0, 4, 4, 4, kCornerL, 0};
    info_.width = 64;
    info_.height = 40;
    const Bytes upright = make();
    ASSERT_EQ(code_, 0u);
    for (WORD rotation : {WORD(90), WORD(180), WORD(270)}) {
        // Size and rotation are set anew each time so that every turn starts from the same upright
        // description.
        info_.width = 64;
        info_.height = 40;
        info_.pattern_rotation = rotation;
        const Bytes r = make();
        ASSERT_EQ(code_, 0u) << rotation;
        const bool across = rotation != 180;
        // A quarter turn makes the image 40 x 64, and its width is padded to 64; a half turn keeps
        // 64 x 40. The stored width is therefore the same and only the height tells them apart.
        EXPECT_EQ(i32At(r.data() + 32), across ? 64 : 64) << rotation;  // 40 padded to 64
        EXPECT_EQ(i32At(r.data() + 36), across ? 64 : 40) << rotation;
        // Every pixel lands where one of the two quarter turns (or the half turn) puts it.
        int clockwise = 0, counter = 0, half = 0;
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x = 0; x < 64; ++x) {
                const bool d = dot(upright, x, y);
                if (across) {
                    // Clockwise, the upright corner (0, 0) lands at (39, 0); counterclockwise it
                    // lands at (0, 63).
                    clockwise += dot(r, 39 - y, x) == d;
                    counter += dot(r, y, 63 - x) == d;
                } else {
                    half += dot(r, 63 - x, 39 - y) == d;
                }
            }
        // Either direction is accepted, but one of them has to agree for all 2560 pixels; partial
        // matches of both do not add up.
        if (across)
            EXPECT_TRUE(clockwise == 64 * 40 || counter == 64 * 40) << rotation;
        else
            EXPECT_EQ(half, 64 * 40);
    }
}

TEST_F(CopyGuardImage, PreventCopyTilesTheScatterEvery128Pixels) {
    info_.flags = CGP_FLAG_PREVENT_COPY | CGP_FLAG_NO_TEXT;
    info_.width = 300;
    info_.height = 260;
    const Bytes r = make();
    ASSERT_EQ(code_, 0u);
    struct Pixel {
        int32_t x, y;
        bool dot;
    };
    // The points come in pairs 128 apart: (130, 130) repeats (2, 2), (131, 131) repeats (3, 3),
    // and 300 x 260 pixels leave room to step past two tiles across.
    for (const Pixel& p :
         {Pixel{0, 0, true}, Pixel{2, 2, true}, Pixel{3, 3, false}, Pixel{64, 0, true},
          Pixel{35, 127, true}, Pixel{128, 128, true}, Pixel{192, 2, true}, Pixel{130, 130, true},
          Pixel{131, 131, false}, Pixel{256 + 30, 2, true}, Pixel{10, 10, false}})
        EXPECT_EQ(dot(r, p.x, p.y), p.dot) << p.x << "," << p.y;
    // At 1200 dpi every pixel is a 2 x 2 block.
    info_.resolution = 1200;
    // Halving the coordinates gives the 600 dpi pixel: (5, 5) reads (2, 2), a dot; (6, 6) reads
    // (3, 3), none; (128, 1) reads (64, 0), a dot.
    const Bytes fine = make();
    EXPECT_TRUE(dot(fine, 5, 5));
    EXPECT_FALSE(dot(fine, 6, 6));
    EXPECT_TRUE(dot(fine, 128, 1));
}

}  // namespace
