// Brushes an application selects on a printer DC, realized by the module and recorded as
// DefineBrush patterns; the conversions and the colour-key mask on bitmaps of their own.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/pre/BrushPatterns.h"
#include "driver/gr/mono/qivs/pre/ColourKeyMask.h"
#include "driver/gr/mono/qivs/pre/PdevLifetime.h"
#include "driver/gr/mono/qivs/pre/tests/CapturedJob.h"
#include "driver/gr/mono/qivs/pre/tests/TestBitmap.h"

namespace graphics_test {
namespace {

using namespace DisplayList;
using Rgb = std::array<uint8_t, 3>;

// The capture module keeps every job of the test: the last brush is the last job's.
const DefineBrushRecord* lastPatterned(const std::vector<DecodedRecord>& records) {
    // The result points into records, so the caller must keep that vector alive. Solid brushes are
    // passed over, and without a patterned one the result is null.
    const DefineBrushRecord* found = nullptr;
    for (const DecodedRecord& r : records)
        if (const auto* b = r.as<DefineBrushRecord>())
            if (b->head.flags & BrushFlags::kPatterned)
                found = b;
    return found;
}

// A pattern is 32 pixels wide, so a row takes 4 bytes, with the leftmost pixel in the highest bit.
// Pixel 10,1 is in byte 4 + 1 = 5, shifted down by 7 - 2 = 5.
bool bitOf(const std::vector<uint8_t>& pattern, int x, int y) {
    return (pattern[size_t(y) * 4 + size_t(x) / 8] >> (7 - x % 8)) & 1;
}

// Where a pattern's bits differ from what they should be: "" or the first pixel.
std::string firstWrongBit(const std::vector<uint8_t>& pattern,
                          const std::function<bool(int, int)>& expected) {
    // Goes row by row, so the pixel reported is the leftmost one in the topmost row that differs.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (bitOf(pattern, x, y) != expected(x, y))
                return "pixel " + std::to_string(x) + "," + std::to_string(y);
    return "";
}

class Brushes : public CapturedJob {
  protected:
    // Takes over the brush and deletes it. The old brush is selected back first, because GDI does
    // not delete a brush that is still selected into a DC.
    std::vector<DecodedRecord> patBltWith(HBRUSH brush) {
        EXPECT_NE(startPage(), nullptr) << GetLastError();
        HGDIOBJ old = SelectObject(dc_, brush);
        EXPECT_TRUE(PatBlt(dc_, 100, 100, 400, 300, PATCOPY));
        SelectObject(dc_, old);
        DeleteObject(brush);
        return endJob();
    }
};

TEST_F(Brushes, HatchesArePaintedFourPixelsABitInTheHatchColour) {
    struct Case {
        int hatch;
        std::function<bool(int, int)> line;
    };
    // An 8 x 8 hatch at four pixels a bit fills the 32 x 32 pattern. The horizontal line lies in
    // hatch row 4 and so covers pattern rows 16 to 19; on the diagonal each bit becomes a 4 x 4
    // block.
    const Case cases[] = {
        {HS_HORIZONTAL, [](int, int y) { return y >= 16 && y < 20; }},
        {HS_VERTICAL, [](int x, int) { return x >= 16 && x < 20; }},
        {HS_FDIAGONAL, [](int x, int y) { return x / 4 == y / 4; }},
        {HS_CROSS, [](int x, int y) { return (y >= 16 && y < 20) || (x >= 16 && x < 20); }},
    };
    for (const Case& c : cases) {
        const auto records = patBltWith(CreateHatchBrush(c.hatch, RGB(255, 0, 0)));
        const DefineBrushRecord* brush = lastPatterned(records);
        ASSERT_NE(brush, nullptr) << "hatch " << c.hatch;
        EXPECT_EQ(brush->head.size, 32);
        // 32 rows of 4 bytes, the layout that bitOf reads.
        ASSERT_EQ(brush->pattern.size(), 128u);
        EXPECT_EQ(firstWrongBit(brush->pattern, c.line), "") << "hatch " << c.hatch;
        const SetColorRecord* colour = lastOf<SetColorRecord>(records);
        ASSERT_NE(colour, nullptr);
        ASSERT_EQ(colour->colours.size(), 2u) << "a pattern copy is opaque";
        EXPECT_EQ(colour->colours[0], (Rgb{255, 0, 0})) << "the lines take the hatch colour";
        EXPECT_EQ(colour->colours[1], (Rgb{255, 255, 255})) << "the gaps the background";
        // Each case prints a job of its own. Clearing dc_ after the delete leaves no dead handle
        // behind for the next case or the fixture.
        DeleteDC(dc_);
        dc_ = nullptr;
    }
}

// A diagonal 8 x 8 pattern: doubled to 16 x 16, four tiles, its 0 pixels as the 1 bits.
TEST_F(Brushes, ASmallOneBitPatternIsDoubledTiledAndInverted) {
    // Each row is a 16-bit word stored low byte first, so 0x0080 puts 0x80 into the row's first
    // byte and sets pixel 0. The next rows move the bit right by one, which draws the diagonal.
    const uint16_t rows[8] = {0x0080, 0x0040, 0x0020, 0x0010, 0x0008, 0x0004, 0x0002, 0x0001};
    HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, rows);
    ASSERT_NE(bitmap, nullptr);
    const auto records = patBltWith(CreatePatternBrush(bitmap));
    DeleteObject(bitmap);
    const DefineBrushRecord* brush = lastPatterned(records);
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->head.flags & BrushFlags::k24Bit, 0);
    ASSERT_EQ(brush->pattern.size(), 128u);
    // Halving undoes the doubling and the remainder undoes the tiling. Pixel 18,2 gives 9 % 8 = 1
    // and 2 / 2 = 1, so it is on the diagonal and its recorded bit must be 0.
    const auto set = [](int x, int y) { return (x / 2) % 8 == (y / 2) % 8; };
    EXPECT_EQ(firstWrongBit(brush->pattern, [&](int x, int y) { return !set(x, y); }), "");
    const SetColorRecord* colour = lastOf<SetColorRecord>(records);
    ASSERT_NE(colour, nullptr);
    // Follows from the inversion: the 1 bits now stand for the pattern's 0 pixels, so they take
    // the black text colour.
    EXPECT_EQ(colour->colours[0], (Rgb{0, 0, 0})) << "the 1 bits: the pattern's colour 0";
}

TEST_F(Brushes, ATwoByTwoColourPatternIsStretchedToFourAndRepeated) {
    // Blue, green, red rows of 16-bit alignment: red, green / blue, white.
    const uint8_t rows[2][6] = {{0, 0, 255, 0, 255, 0}, {255, 0, 0, 255, 255, 255}};
    HBITMAP bitmap = CreateBitmap(2, 2, 1, 24, rows);
    ASSERT_NE(bitmap, nullptr);
    const auto records = patBltWith(CreatePatternBrush(bitmap));
    DeleteObject(bitmap);
    const DefineBrushRecord* brush = lastPatterned(records);
    ASSERT_NE(brush, nullptr);
    EXPECT_NE(brush->head.flags & BrushFlags::k24Bit, 0);
    // 32 x 32 pixels of three bytes, 96 bytes a row.
    ASSERT_EQ(brush->pattern.size(), 3072u);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Each source pixel covers 2 x 2 pixels and the whole repeats every four. Pixel 5,2
            // comes from column (5 / 2) % 2 = 0 and row 1, which is blue.
            const uint8_t* want = &rows[(y / 2) % 2][size_t((x / 2) % 2) * 3];
            const uint8_t* got = &brush->pattern[size_t(y) * 96 + size_t(x) * 3];
            ASSERT_EQ(std::memcmp(got, want, 3), 0) << "pixel " << x << "," << y;
        }
}

TEST_F(Brushes, APatternFilledPathTakesTheRealizedBrush) {
    ASSERT_NE(startPage(), nullptr) << GetLastError();
    HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(dc_, hatch);
    const POINT corners[] = {{200, 200}, {1200, 300}, {700, 1100}};
    BeginPath(dc_);
    // Inside the path bracket this only adds the outline. The painting happens in FillPath, so the
    // hatch has to stay selected until then.
    Polygon(dc_, corners, 3);
    EndPath(dc_);
    ASSERT_TRUE(FillPath(dc_));
    SelectObject(dc_, old);
    DeleteObject(hatch);
    const auto records = endJob();
    const DefineBrushRecord* brush = lastPatterned(records);
    ASSERT_NE(brush, nullptr);
    // Both upper corners must be set, as a diagonal cross has one line starting in each of them.
    EXPECT_TRUE(bitOf(brush->pattern, 0, 0) && bitOf(brush->pattern, 31, 0));
    const auto fill = std::find_if(records.begin(), records.end(), [](const DecodedRecord& r) {
        const auto* path = r.as<PathRecord>();
        return path && (path->head.flags & kPaintKindMask) == 1;
    });
    EXPECT_NE(fill, records.end()) << "the filled path follows its brush";
}

// In raster mode the engine paints the hatch into the band; the page carries the band as an
// image and no brush or fill of the module's own.
TEST_F(Brushes, InRasterModeTheEnginePaintsTheBrushIntoTheBand) {
    ASSERT_NE(startRasterPage(), nullptr) << GetLastError();
    HBRUSH hatch = CreateHatchBrush(HS_HORIZONTAL, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(dc_, hatch);
    ASSERT_TRUE(PatBlt(dc_, 0, 0, 64, 64, PATCOPY));
    SelectObject(dc_, old);
    DeleteObject(hatch);
    const auto records = endJob();
    size_t images = 0;
    for (const DecodedRecord& r : records) {
        EXPECT_EQ(r.as<DefineBrushRecord>(), nullptr);
        EXPECT_EQ(r.as<RectRecord>(), nullptr);
        images += r.as<StretchBltRecord>() ? 1 : 0;
    }
    EXPECT_GT(images, 0u);
    const StretchBltRecord* band = nullptr;
    for (const DecodedRecord& r : records)
        if (!band)
            band = r.as<StretchBltRecord>();
    ASSERT_NE(band, nullptr);
    size_t black = 0;
    // The band has one byte a pixel here, and 0 is black. Rows are rowBytes apart, which need not
    // equal srcWidth.
    for (uint32_t y = 0; y < band->head.rows; ++y)
        for (uint32_t x = 0; x < band->head.srcWidth; ++x)
            black += band->pixels[y * band->rowBytes + x] == 0;
    // The engine's hatch is not enlarged by four as in the module's own patterns: it repeats every
    // 8 rows, so 64 rows hold 8 lines of 64 pixels, 512 in all.
    EXPECT_EQ(black, 8u * 64) << "eight hatch lines of 64 pixels in the first band";
}

// An 8 x 8 pattern with one black row, over three bands of 516 rows: every band shows the
// rows of the page that are multiples of 8.
TEST_F(Brushes, InRasterModeAPatternKeepsItsPhaseAcrossBands) {
    ASSERT_NE(startRasterPage(), nullptr) << GetLastError();
    // Only the first row is 0x0000 and therefore black; the others have all eight pixels set and
    // stay white.
    const uint16_t rows[8] = {0x0000, 0x00FF, 0x00FF, 0x00FF, 0x00FF, 0x00FF, 0x00FF, 0x00FF};
    HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH pattern = CreatePatternBrush(bitmap);
    HGDIOBJ old = SelectObject(dc_, pattern);
    ASSERT_TRUE(PatBlt(dc_, 0, 0, 16, 1100, PATCOPY));
    SelectObject(dc_, old);
    DeleteObject(pattern);
    DeleteObject(bitmap);
    const auto records = endJob();
    // Adding up the heights of the bands gives each one's first page row. The second starts at
    // 516, and 516 % 8 is 4, so its first black line must be band row 4, page row 520. A pattern
    // restarted with each band would put it at band row 0.
    LONG top = 0;
    std::string wrong;
    for (const DecodedRecord& r : records) {
        const auto* band = r.as<StretchBltRecord>();
        // Bands from row 1100 on are skipped, since the fill ends there.
        if (!band || top >= 1100)
            continue;
        for (uint32_t y = 0; y < band->head.rows && top + LONG(y) < 1100; ++y) {
            // The first pixel is enough, as every row of this pattern has a single colour.
            const bool black = band->pixels[y * band->rowBytes] == 0;
            if (black != ((top + LONG(y)) % 8 == 0) && wrong.empty())
                wrong = "page row " + std::to_string(top + LONG(y));
        }
        top += LONG(band->head.rows);
    }
    // Without this check a job that sent too few bands would pass, because wrong stays empty when
    // nothing is compared.
    EXPECT_GE(top, 1100);
    EXPECT_EQ(wrong, "");
}

// Without a device to stretch with, the pattern is tiled bit by bit at its own size.
TEST(BrushPatterns, WithoutABitmapOfTheDeviceThePatternIsTiledUnscaled) {
    PDEV* pdev = createPdev();
    TestBitmap pattern(8, 8, BMF_1BPP);
    // Sets one pixel a row, moving right: 0x80 in row 0, 0x40 in row 1, down to 0x01 in row 7.
    for (LONG y = 0; y < 8; ++y)
        pattern.row(y)[0] = static_cast<uint8_t>(0x80 >> y);
    uint8_t out[128];
    ASSERT_TRUE(convertOneBitPattern(*pdev, pattern.so, out));
    const std::vector<uint8_t> bits(out, out + 128);
    // The tiles are 8 pixels wide here, not 16 as after the doubling, but the bits are still
    // inverted: the diagonal is 0 and everything beside it 1.
    EXPECT_EQ(firstWrongBit(bits, [](int x, int y) { return x % 8 != y % 8; }), "");
    EXPECT_FALSE(convertDeepPattern(*pdev, pattern.so, nullptr, out))
        << "a colour pattern needs the engine's stretch";
    destroyPdev(pdev);
}

TEST(ColourKeyMask, MarksThePixelsOfTheKeyColour) {
    TestBitmap deep(3, 2, BMF_24BPP), indexed(3, 2, BMF_8BPP), mask(3, 2, BMF_1BPP);
    const uint8_t deepRows[2][9] = {{1, 2, 3, 9, 9, 9, 1, 2, 3}, {9, 9, 9, 1, 2, 3, 9, 9, 9}};
    // Both sources get the same checkerboard: the key colour, or index 0, is where x + y is even.
    // One pair of expected masks therefore serves both.
    for (LONG y = 0; y < 2; ++y) {
        std::memcpy(deep.row(y), deepRows[y], 9);
        for (LONG x = 0; x < 3; ++x)
            indexed.row(y)[x] = static_cast<uint8_t>((x + y) % 2);
    }
    // The bytes 1, 2, 3 of a 24-bit pixel are blue, green and red, which read as one number give
    // 0x030201. Entry 0 holds that value, so index 0 matches the same key.
    ULONG entries[2] = {0x030201, 0x090909};
    XLATEOBJ translation{1, XO_TABLE, PAL_INDEXED, PAL_BGR, 2, entries};
    // The key has its top byte set and must still match pixels of only three bytes.
    ASSERT_TRUE(fillColourKeyMask(mask.so, deep.so, nullptr, 0xFF030201));
    // A row has three pixels, so only the top three bits count. Key pixels at 0 and 2 give 101, or
    // 0xA0; in the second row the one at 1 gives 010, or 0x40.
    EXPECT_EQ(mask.row(0)[0] & 0xE0, 0xA0) << "key pixels of the first row";
    EXPECT_EQ(mask.row(1)[0] & 0xE0, 0x40);
    ASSERT_TRUE(fillColourKeyMask(mask.so, indexed.so, &translation, 0x030201));
    EXPECT_EQ(mask.row(0)[0] & 0xE0, 0xA0) << "index 0 is the key through the translation";
    EXPECT_EQ(mask.row(1)[0] & 0xE0, 0x40);

    // The translation has two entries, so index 2 is the first one past its end, and the call has
    // to fail rather than look it up.
    indexed.row(1)[2] = 2;
    EXPECT_FALSE(fillColourKeyMask(mask.so, indexed.so, &translation, 0x030201))
        << "an index outside the translation";
    TestBitmap shallow(3, 2, BMF_16BPP);
    EXPECT_FALSE(fillColourKeyMask(mask.so, shallow.so, nullptr, 0)) << "a 16-bit source";
}

}  // namespace
}  // namespace graphics_test
