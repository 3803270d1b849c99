// Composition of the copy-guard page image: the back pattern tiled over the page (with its line
// motif), the fore pattern painted into the spans of the text clip, the prevent-copy variant
// from its own data, and the 1-bit StretchBlt record in device orientation. In every bitmap
// here a 0 bit is a dot and a 1 bit is paper.
#include <cstring>
#include <memory>
#include <new>
#include <numeric>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/copyguardpattern.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/ge.h"
#include "driver/gr/mono/qivs/post/postprocessor/imgrotate.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/recfield.h"
#include "driver/gr/mono/qivs/post/postprocessor/scanconv.h"
#include "driver/gr/mono/qivs/post/postprocessor/watermark.h"

namespace {

// No buffer of the composition is allowed beyond this; a pattern file cannot ask for more.
constexpr uint64_t kLargestBuffer = uint64_t(1) << 30;

using Buffer = std::unique_ptr<BYTE[]>;

// size bytes of value, or null (too large or no memory).
Buffer makeBuffer(uint64_t size, BYTE value) {
    // A size of 0 or above 1 GiB takes the same path as a failed allocation, so callers need one
    // null check, which they answer with error 8. The limit also keeps the size within the range
    // of the array new and the memset below.
    if (size == 0 || size > kLargestBuffer)
        return nullptr;
    Buffer b(new (std::nothrow) BYTE[size]);
    if (b)
        std::memset(b.get(), value, size);
    return b;
}

// The leftmost pixel is the top bit of its byte: pixel 10 is byte 1, mask 0x20. setBit and the
// motif words follow the same order.
bool bitAt(const BYTE* row, uint64_t x) {
    return (row[x / 8] & (0x80 >> (x % 8))) != 0;
}
void setBit(BYTE* row, uint64_t x, bool on) {
    if (on)
        row[x / 8] |= BYTE(0x80 >> (x % 8));
    else
        row[x / 8] &= BYTE(~(0x80 >> (x % 8)));
}

// Dividing before multiplying keeps the intermediate value no larger than the result: 12 and 8
// give 12 / 4 * 8 = 24. A gcd of 0 would divide by zero, so callers pass cell sizes that
// CreateBaseMaskBitmap has already found positive.
uint64_t lcmOf(uint64_t a, uint64_t b) {
    return a / std::gcd(a, b) * b;
}

// Motifs of 32 x 32 pixels, 4 bytes a row, 1 = line; index 1 to 10 (WMKMASKPATTERN - 1).
const uint32_t kMotifs[10][32] = {
    {0xE01FF807, 0x18700E18, 0x058001A0, 0x02000040, 0x04000020, 0x08000010, 0x10000008,
     0x20000004, 0xA00FF005, 0x40601805, 0x40C00302, 0x41000082, 0x82000041, 0x84000021,
     0x84000021, 0x88000011, 0xF807E01F, 0x0E181870, 0x01A00580, 0x00400200, 0x00200400,
     0x00100800, 0x00081000, 0x00042000, 0xF005A00F, 0x0C024030, 0x030240C0, 0x00824100,
     0x00418200, 0x00218400, 0x00218400, 0x00118800},
    {0x0007E000, 0x00081000, 0x00100800, 0x00200400, 0x00400200, 0x00400200, 0x00800100,
     0x00800100, 0x01000080, 0x01000080, 0x02000040, 0x02000040, 0x04000020, 0x08000010,
     0x10000008, 0xE0000007, 0xE0000007, 0x10000008, 0x08000010, 0x04000020, 0x02000040,
     0x02000040, 0x01000080, 0x01000080, 0x00800100, 0x00800100, 0x00400200, 0x00400200,
     0x00200400, 0x00100800, 0x00081000, 0x0007E000},
    {0x80018001, 0x00024000, 0x00042000, 0x00081000, 0x00100800, 0x00200400, 0x00400200,
     0x00800100, 0x01000080, 0x02000040, 0x04000020, 0x08000010, 0x10000008, 0x20000004,
     0x40000002, 0x80018001, 0x80018001, 0x40000002, 0x20000004, 0x10000008, 0x08000010,
     0x04000020, 0x02000040, 0x01000080, 0x00800100, 0x00400200, 0x00200400, 0x00100800,
     0x00081000, 0x00042000, 0x00024000, 0x80018001},
    {0x00418200, 0x00824100, 0x01042080, 0x02081040, 0x04100820, 0x08200410, 0x10418208,
     0x20824104, 0x41042082, 0x82081041, 0x04100820, 0x08200410, 0x10400208, 0x20800104,
     0x41000082, 0x82000041, 0x82000041, 0x41000082, 0x20800104, 0x10400208, 0x08200410,
     0x04100820, 0x82081041, 0x41042082, 0x20824104, 0x10418208, 0x08200410, 0x04100820,
     0x02081040, 0x01042080, 0x00824100, 0x00418200},
    {0x000FF000, 0x00718E00, 0x00818100, 0x030180C0, 0x04024020, 0x08024010, 0x10024008,
     0x10042008, 0x20081004, 0x40081002, 0x40100802, 0x40200402, 0x80C00301, 0x81000081,
     0x8E000071, 0xF000000F, 0xF000000F, 0x8E000071, 0x81000081, 0x80C00301, 0x40200402,
     0x40100802, 0x40081002, 0x20081004, 0x10042008, 0x10024008, 0x08024010, 0x04024020,
     0x030180C0, 0x00818100, 0x00718E00, 0x000FF000},
    {0x00100800, 0x00100800, 0x00100800, 0x00100800, 0x001FF800, 0x00200400, 0x00400200,
     0x00800100, 0x01000080, 0x02000040, 0x04000020, 0xF800001F, 0x08000010, 0x08000010,
     0x08000010, 0x08000010, 0x08000010, 0x08000010, 0x08000010, 0x08000010, 0xF800001F,
     0x04000020, 0x02000040, 0x01000080, 0x00800100, 0x00400200, 0x00200400, 0x001FF800,
     0x00100800, 0x00100800, 0x00100800, 0x00100800},
    {0x00018000, 0x00018000, 0x00024000, 0x00024000, 0x06042060, 0x06042060, 0x09081090,
     0x09081090, 0x10900908, 0x10900908, 0x20600604, 0x20600604, 0x40000002, 0x40000002,
     0x80000001, 0x80000001, 0x80000001, 0x80000001, 0x40000002, 0x40000002, 0x20600604,
     0x20600604, 0x10900908, 0x10900908, 0x09081090, 0x09081090, 0x06042060, 0x06042060,
     0x00024000, 0x00024000, 0x00018000, 0x00018000},
    {0x00018000, 0x00024000, 0x00042000, 0x00081000, 0x00100800, 0x00200400, 0x00400200,
     0x00800100, 0x01000080, 0x02000040, 0x04000020, 0x08000010, 0x10000008, 0x20000004,
     0x40000002, 0xFFFFFFFF, 0x80000001, 0x40000002, 0x20000004, 0x10000008, 0x08000010,
     0x04000020, 0x02000040, 0x01000080, 0x00800100, 0x00400200, 0x00200400, 0x00100800,
     0x00081000, 0x00042000, 0x00024000, 0xFFFFFFFF},
    {0x00800080, 0x01400100, 0x02200200, 0x04100400, 0x08080800, 0x10041000, 0x20022000,
     0x40014000, 0x80008000, 0x40004001, 0x20002003, 0x10001004, 0x08000808, 0x04000410,
     0x02000220, 0x01000140, 0x00800080, 0x01400100, 0x02200200, 0x04100400, 0x08080800,
     0x10041000, 0x20022000, 0x40014000, 0x80008000, 0x40004001, 0x20002002, 0x10001004,
     0x08000808, 0x04000410, 0x02000220, 0x01000140},
    {0x00800080, 0x01400140, 0x06300630, 0x08080808, 0x30063006, 0x40014001, 0x80008000,
     0x80008000, 0x80008000, 0x80008000, 0x80008000, 0x80008000, 0x80008000, 0x80008000,
     0x80008000, 0x80008000, 0x80008000, 0x40014001, 0x30063006, 0x08080808, 0x06300630,
     0x01400140, 0x00800080, 0x00800080, 0x00800080, 0x00800080, 0x00800080, 0x00800080,
     0x00800080, 0x00800080, 0x00800080, 0x00800080},
};

// The index is 1-based and must already be within 1 to 10; nothing is checked here. Coordinates
// wrap every 32 pixels and bit 31 is the left column: motif 1's first row starts with 0xE, so
// columns 0 to 2 are line and column 3 is not.
bool motifLine(int index, uint32_t x, uint32_t y) {
    return (kMotifs[index - 1][y % 32] >> (31 - x % 32)) & 1;
}

// Top-left corners of the prevent-copy scatter tile's 3 x 3 dots.
const uint8_t kScatterDots[104][2] = {
    {0, 0},    {64, 0},   {30, 2},   {50, 2},    {116, 2},   {7, 4},     {69, 7},   {100, 7},
    {59, 8},   {84, 8},   {123, 8},  {41, 9},    {18, 10},   {2, 12},    {113, 12}, {82, 19},
    {54, 20},  {31, 21},  {72, 21},  {8, 22},    {117, 22},  {101, 24},  {91, 26},  {48, 29},
    {25, 30},  {37, 30},  {64, 30},  {2, 31},    {14, 31},   {99, 34},   {89, 36},  {54, 38},
    {73, 38},  {31, 39},  {118, 39}, {8, 40},    {108, 41},  {80, 47},   {1, 49},   {57, 49},
    {44, 50},  {21, 51},  {70, 51},  {106, 52},  {124, 52},  {90, 53},   {9, 57},   {30, 58},
    {50, 59},  {79, 59},  {115, 60}, {99, 61},   {0, 64},    {64, 64},   {52, 66},  {94, 66},
    {114, 66}, {71, 68},  {5, 71},   {36, 71},   {20, 72},   {59, 72},   {123, 72}, {105, 73},
    {82, 74},  {49, 76},  {66, 76},  {18, 83},   {118, 84},  {8, 85},    {95, 85},  {53, 86},
    {72, 86},  {37, 88},  {27, 90},  {112, 93},  {0, 94},    {89, 94},   {101, 94}, {66, 95},
    {78, 95},  {35, 98},  {25, 100}, {9, 102},   {118, 102}, {54, 103},  {95, 103}, {72, 104},
    {44, 105}, {16, 111}, {65, 113}, {121, 113}, {108, 114}, {6, 115},   {85, 115}, {42, 116},
    {60, 116}, {26, 117}, {73, 121}, {94, 122},  {15, 123},  {114, 123}, {51, 124}, {35, 125},
};
// At one bit a pixel the tile is 16 bytes by 128 rows, the 2048 bytes that
// MakePreventCopyGuardPattern uses as a literal. The two must change together.
constexpr int kScatterSide = 128;
// One byte a row, and here a 1 bit is a dot: column 0 of row 0 and column 4 of row 4. The cell is
// inverted after scaling to match the page's 0 = dot.
constexpr int kTextCellRows = 7;
const BYTE kTextCell[kTextCellRows] = {0x80, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00};

// Page rows are padded to 32 bits, unlike the byte-padded cells and tiles: a width of 33 pixels
// gives 64 / 32 * 4 = 8 bytes.
uint32_t rowBytesOf(int32_t width) {
    return (uint32_t(width) + 31) / 32 * 4;
}

// Two entries of three bytes, needed just when the page is in colour and the dot colour is not a
// grey. The header writer, the record size and the start of the bitmap all derive from this
// answer, so they agree on where the bits begin.
DWORD paletteSize(const CGPINFO* info) {
    const bool grey = info->red == info->green && info->green == info->blue;
    return (info->flags & CGP_FLAG_COLOR_PAGE) && !grey ? 6 : 0;
}

// Rounded up to a multiple of 4: a sum of 1030 becomes 1033 & ~3 = 1032. The result depends on the
// current width and height, so after a quarter turn it must be asked again.
uint64_t recordSize(const CGPINFO* info) {
    return (WMK_STRETCHBLT_HEAD + paletteSize(info) +
            uint64_t(rowBytesOf(info->width)) * uint64_t(info->height) + 3) &
           ~uint64_t(3);
}

// A span of the clip list, clipped to the target; false when nothing of it is inside.
bool clipSpan(int32_t* x0, int32_t* x1, int32_t width) {
    // Both ends are inclusive. With a width of 800, the span -3..900 becomes 0..799. The same
    // function clips rows when given the row count.
    if (*x1 < 0 || *x0 >= width)
        return false;
    *x0 = std::max(*x0, 0);
    *x1 = std::min(*x1, width - 1);
    // A span whose ends are reversed, such as 5..3, passes the first test and is rejected here.
    return *x0 <= *x1;
}

// A borrowed view: the bits belong to the caller and must outlive the painting. Rows are width / 8
// bytes with no further padding, which is why the width has to be a multiple of 8.
struct Tile {
    const BYTE* bits;
    uint32_t width;  // pixels, a multiple of 8
    uint32_t rows;
};

// Pixels x0 .. x1 (inclusive) of row y take the tile's pixels.
void paintRun(BYTE* target, uint32_t rowBytes, int32_t y, int32_t x0, int32_t x1, const Tile& t) {
    // The row offset is computed in 64 bits so that a large page does not overflow the product.
    BYTE* row = target + uint64_t(y) * rowBytes;
    // The tile's phase comes from the page coordinates, not from the start of the span.
    // Neighbouring spans and rectangles therefore continue one pattern without a seam.
    const BYTE* tileRow = t.bits + uint64_t(y % t.rows) * (t.width / 8);
    // Both values of a tile pixel are written, so paper in the fore tile erases the back pattern's
    // dots under the text instead of mixing with them.
    for (int32_t x = x0; x <= x1; ++x)
        setBit(row, x, bitAt(tileRow, uint32_t(x) % t.width));
}

// Rows and columns of the clip's rectangles and spans take the fore tile's pixels. The
// engine's boxes and spans include both ends.
void paintSpans(const GEREGION* first, BYTE* target, int32_t width, int32_t rows, const Tile& t) {
    // The stride is derived from the width given, so that width must pad to the same row length as
    // the target's own rows.
    const uint32_t rowBytes = rowBytesOf(width);
    for (const GEREGION* r = first; r; r = r->next) {
        // A region with this flag is passed over entirely; neither its box nor its spans are
        // painted.
        if (r->flags & GE_REGION_TRANSLATED)
            continue;
        if (r->flags & GE_REGION_RECT) {
            // x + w is the last column itself, not one past it: x = 10 and w = 5 cover columns 10
            // to 15, six pixels.
            int32_t x0 = r->x, x1 = r->x + r->w, y0 = r->y, y1 = r->y + r->h;
            if (!clipSpan(&x0, &x1, width) || !clipSpan(&y0, &y1, rows))
                continue;
            for (int32_t y = y0; y <= y1; ++y)
                paintRun(target, rowBytes, y, x0, x1, t);
            continue;
        }
        // The cast is there because ge_regionspans takes a non-const region; the spans it gives
        // are just read.
        const GESPAN* span = ge_regionspans(const_cast<GEREGION*>(r));
        for (int i = 0; i < r->count; ++i) {
            // The ends are clipped in local copies, leaving the engine's own span list as it was.
            int32_t x0 = span[i].x1, x1 = span[i].x2;
            if (span[i].y < 0 || span[i].y >= rows || !clipSpan(&x0, &x1, width))
                continue;
            paintRun(target, rowBytes, span[i].y, x0, x1, t);
        }
    }
}

// Sets the engine's device area and the clip rectangle to one size. OutlineToScanlineV2 calls it
// with the image size before converting the text and with the page size afterwards.
void resetScanConverter(DEVSTATE* dev, int32_t width, int32_t height) {
    const int flags =
        dev->windows_scanline_rule ? GE_DEVICE_EXCLUSIVE_FILL | GE_DEVICE_EXCLUSIVE_STROKE : 0;
    ge_setdevice(dev->ge, 0, 0, width, height, flags);
    sc_clip_rect(dev, width, height);
}

}  // namespace

namespace {

// Builds one pattern cell with byte-padded rows, turning the source's 1 = dot into 0 = dot. Angle
// 0 takes the bitmap once; angle 45 places it twice, the second time half a cell right and down,
// which staggers the dots. On failure the output buffer is left untouched.
DWORD CreateBaseMaskBitmap(DRIVERCTX*, DEVSTATE*, const CGPATTR* cell, Buffer* out) {
    const int32_t CW = cell->cell_width, CH = cell->cell_height;
    const int32_t BW = cell->bitmap_width, BH = cell->bitmap_height;
    // The comma expression logs the error and then yields the code that is returned. Past this
    // check the sizes are positive, which the divisions and modulos in this function's callers
    // rely on.
    if (CW <= 0 || CH <= 0 || BW <= 0 || BH <= 0 || !cell->bitmap ||
        (cell->angle != 0 && cell->angle != 45))
        return POSTLOG_ERRORCODE(JIM_ERROR_SETTING), JIM_ERROR_SETTING;
    // The whole cell from the bitmap needs a row of the bitmap for each cell row.
    if (cell->angle == 0 && (BH < CH || BW > CW))
        return POSTLOG_ERRORCODE(JIM_ERROR_SETTING), JIM_ERROR_SETTING;
    const uint32_t cellBytes = (uint32_t(CW) + 7) / 8, dotBytes = (uint32_t(BW) + 7) / 8;
    // Starts as all paper, so cell area that the bitmap does not reach stays without dots.
    Buffer mask = makeBuffer(uint64_t(cellBytes) * CH, 0xFF);
    if (!mask)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 8;
    // Whole bytes are inverted. The check above makes this possible: a bitmap no wider than the
    // cell stays within the cell's row, and one at least as tall supplies a row for each r. Extra
    // bitmap rows are ignored.
    if (cell->angle == 0) {
        for (int32_t r = 0; r < CH; ++r)
            for (uint32_t b = 0; b < dotBytes; ++b)
                mask[r * cellBytes + b] = BYTE(~cell->bitmap[r * dotBytes + b]);
    } else {
        // Here the bitmap may be larger or smaller than the cell, so both loops stop at the
        // smaller size. Just the dots are written, which lets the two placements overlap without
        // erasing each other.
        for (int32_t r = 0; r < std::min(BH, CH); ++r)
            for (int32_t c = 0; c < std::min(BW, CW); ++c)
                if (bitAt(cell->bitmap + r * dotBytes, c))
                    setBit(mask.get() + r * cellBytes, c, false);
        // Half the cell, rounded up: a width of 9 gives 5.
        const int32_t HX = (CW + 1) / 2, HY = (CH + 1) / 2;
        // The second placement is cut off at the cell's edge and does not wrap. Since c runs from
        // HX to below CW, and CW is at most 2 * HX, c % HX equals c - HX: for a width of 9,
        // columns 5 to 8 read source columns 0 to 3.
        for (int32_t r = HY; r < std::min(CH, HY + BH); ++r)
            for (int32_t c = HX; c < std::min(CW, HX + BW); ++c)
                if (bitAt(cell->bitmap + (r - HY) * dotBytes, c % HX))
                    setBit(mask.get() + r * cellBytes, c, false);
    }
    *out = std::move(mask);
    return 0;
}

}  // namespace

// Each target pixel is written from the cell column x % cellWidth: with a cell of 12 and a target
// of 24, pixel 13 takes column 1. The target width must be a multiple of 8 because its rows have
// no padding, and a multiple of the cell width if the tile is to repeat without a break.
void RepeatMaskHorizontally(const BYTE* mask, int32_t cellWidth, int32_t cellHeight, BYTE* target,
                            uint32_t targetWidth) {
    const uint32_t cellBytes = (uint32_t(cellWidth) + 7) / 8, targetBytes = targetWidth / 8;
    for (int32_t r = 0; r < cellHeight; ++r)
        for (uint32_t x = 0; x < targetWidth; ++x)
            setBit(target + r * targetBytes, x, bitAt(mask + r * cellBytes, x % cellWidth));
}

namespace {

// Makes the fore tile for the text. The cell is widened until a row ends on both a cell and a byte
// boundary, as paintRun needs; the row count stays the cell height.
DWORD CreateForeMaskBitmap(DRIVERCTX* ctx, DEVSTATE* dev, const CGPINFO* info, Buffer* out,
                           uint32_t* tileWidth) {
    Buffer mask;
    const DWORD code = CreateBaseMaskBitmap(ctx, dev, &info->fore, &mask);
    if (code != 0)
        return code;
    // A cell 12 pixels wide gives a tile of 24 pixels, 3 bytes a row.
    const uint64_t width = lcmOf(uint64_t(info->fore.cell_width), 8);
    Buffer tile = makeBuffer(width / 8 * uint64_t(info->fore.cell_height), 0xFF);
    // The buffer limit alone is not enough: 1 GiB in a single row would be 2^33 pixels, more than
    // the 32-bit width handed on can hold.
    if (!tile || width > UINT32_MAX)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 8;
    RepeatMaskHorizontally(mask.get(), info->fore.cell_width, info->fore.cell_height, tile.get(),
                           uint32_t(width));
    *out = std::move(tile);
    *tileWidth = uint32_t(width);
    return 0;
}

}  // namespace

// Keeps a dot of the cell pattern where the enlarged motif has no line, so the motif shows as gaps
// among the dots. Dots are only cleared to 0, never set back to 1, so the tile must arrive filled
// with ones.
void ComposeCamouflageMask(int motif, int32_t scale, const BYTE* mask, int32_t cellWidth,
                           int32_t cellHeight, BYTE* tile, uint32_t tileBytes, uint32_t tileRows) {
    const uint32_t cellBytes = (uint32_t(cellWidth) + 7) / 8;
    // Just whole groups of scale rows are composed: 1001 rows at scale 8 give 125 groups, and row
    // 1000 stays paper. This can arise when the tile was cut to the page height, as the full tile
    // height is a multiple of the scale.
    const uint32_t groups = tileRows / uint32_t(scale);
    for (uint32_t y = 0; y < groups * uint32_t(scale); ++y)
        for (uint32_t x = 0; x < tileBytes * 8; ++x) {
            // The cell repeats in page pixels while the motif is read at x / scale, y / scale. At
            // scale 8, pixel 23 uses motif column 2.
            const bool dot = !bitAt(mask + (y % cellHeight) * cellBytes, x % cellWidth);
            if (dot && !motifLine(motif, x / scale, y / scale))
                setBit(tile + uint64_t(y) * tileBytes, x, false);
        }
}

// Fills the whole page, including the padding at the end of each row, by repeating the tile from
// the top-left corner. Answers 0 for success. Both tile sizes must be non-zero: the row count is a
// divisor and the byte count is the loop's step.
int TileMaskToPage(int32_t width, int32_t height, uint32_t tileBytes, uint32_t tileRows,
                   const BYTE* tile, BYTE* target) {
    const uint32_t rowBytes = rowBytesOf(width);
    for (int32_t i = 0; i < height; ++i) {
        BYTE* row = target + uint64_t(i) * rowBytes;
        const BYTE* source = tile + uint64_t(i % tileRows) * tileBytes;
        // The last copy is cut at the row's end: with 16-byte rows and a 3-byte tile, the copy at
        // offset 15 takes one byte.
        for (uint32_t at = 0; at < rowBytes; at += tileBytes)
            std::memcpy(row + at, source, std::min(tileBytes, rowBytes - at));
    }
    return 0;
}

DWORD MakeBackMaskBitmap(DRIVERCTX* ctx, DEVSTATE* dev, const CGPINFO* info, BYTE* target) {
    // The enlargement of a motif pixel. It keeps the 32-pixel motif at roughly the same share of
    // the resolution: 128 pixels at 300 and 512 at 1200. Any value not listed takes 8.
    const int32_t scale = info->resolution == 150    ? 2
                          : info->resolution == 200  ? 3
                          : info->resolution == 300  ? 4
                          : info->resolution == 1200 ? 16
                                                     : 8;
    Buffer mask;
    const DWORD code = CreateBaseMaskBitmap(ctx, dev, &info->back, &mask);
    if (code != 0)
        return code;
    const int32_t CW = info->back.cell_width, CH = info->back.cell_height;
    const int motif = info->back.mask_index;
    // An index outside 1 to 10 is not an error; the back pattern is then plain repeated cells.
    const bool withMotif = motif >= 1 && motif <= 10;
    uint64_t tileBytes, tileRows;
    if (withMotif) {
        // The width at which motif and cell both start anew: scale 8 and a cell of 24 give
        // lcm(256, 24) = 768 pixels, 96 bytes. A narrower page needs no full period, so the tile
        // becomes exactly one padded page row.
        const uint64_t tileWidth = lcmOf(32 * uint64_t(scale), uint64_t(CW));
        tileBytes = uint64_t(info->width) < tileWidth ? rowBytesOf(info->width) : tileWidth / 8;
        tileRows = std::min<uint64_t>(uint64_t(info->height), lcmOf(32 * uint64_t(scale), CH));
    } else {
        // Without a motif, a repeat that ends on a byte boundary is enough: a cell of 12 gives 3
        // bytes, and one cell height of rows.
        tileBytes = lcmOf(uint64_t(CW), 8) / 8;
        tileRows = uint64_t(CH);
    }
    // The least common multiple can be very large for unrelated sizes; makeBuffer then refuses it
    // and the composition ends with error 8. Its limit also makes the narrowing to 32 bits below
    // lossless.
    Buffer tile = makeBuffer(tileBytes * tileRows, 0xFF);
    if (!tile)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 8;
    if (withMotif)
        ComposeCamouflageMask(motif, scale, mask.get(), CW, CH, tile.get(), uint32_t(tileBytes),
                              uint32_t(tileRows));
    else
        RepeatMaskHorizontally(mask.get(), CW, CH, tile.get(), uint32_t(tileBytes * 8));
    // TileMaskToPage's 0 is also this function's success code.
    return TileMaskToPage(info->width, info->height, uint32_t(tileBytes), uint32_t(tileRows),
                          tile.get(), target);
}

// Answers 1 for success, the opposite convention to its caller OutlineToScanlineV2, which turns it
// into 0.
int PaintMaskIntoSpans(const GEREGION* spans, BYTE* target, int32_t width, int32_t rows,
                       const BYTE* tile, uint32_t tileWidth, uint32_t tileRows) {
    paintSpans(spans, target, width, rows, Tile{tile, tileWidth, tileRows});
    return 1;
}

// Converts the text outline to a clip region in the engine and paints the tile into that region's
// spans. Answers 0 when painted and 1 otherwise. The pattern makers do not look at the answer, so
// a failed conversion is logged and the page goes out with the back pattern alone.
int OutlineToScanlineV2(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* clip, BYTE* target,
                        int32_t width, int32_t rows, const BYTE* tile, uint32_t tileWidth,
                        uint32_t tileRows) {
    if (!dev->ge || !clip)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 1;
    // The outline has to be clipped to the image's size, which can differ from the page's. This
    // comes after the null check because it already uses the engine.
    resetScanConverter(dev, width, rows);
    int result = 1;
    if (!sc_polybezier(ctx, dev, const_cast<BYTE*>(clip), 5)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
    } else if (!dev->ge->raster->clip_region.head) {
        // The conversion succeeded but left no region to paint, for example nothing within the
        // image; this counts as a failure and the target is unchanged.
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
    } else {
        result = PaintMaskIntoSpans(dev->ge->raster->clip_region.head, target, width, rows, tile,
                                    tileWidth, tileRows) == 1
                     ? 0
                     : 1;
    }
    // Reached from all three branches, so the engine returns to page size even after a failure.
    // Returning earlier would leave later drawing set to the image's size.
    resetScanConverter(dev, dev->page_width, dev->page_height);
    return result;
}

// The fore tile is made first, so bad fore settings fail before the target is written, even when
// the no-text flag means the tile will not be used. The back pattern must be down before the text,
// since it overwrites the whole target.
DWORD MakeFennicCopyGuardPattern(DRIVERCTX* ctx, DEVSTATE* dev, const CGPINFO* info, BYTE* target) {
    Buffer fore;
    uint32_t foreWidth = 0;
    DWORD code = CreateForeMaskBitmap(ctx, dev, info, &fore, &foreWidth);
    if (code == 0)
        code = MakeBackMaskBitmap(ctx, dev, info, target);
    if (code != 0)
        return POSTLOG_ERRORCODE(code), code;
    // The width passed is the padded row width in pixels, so 100 becomes 128. It yields the same
    // stride, and text may extend into the padding that the record later declares as image.
    if (!(info->flags & CGP_FLAG_NO_TEXT))
        OutlineToScanlineV2(ctx, dev, info->text_clip, target, int32_t(rowBytesOf(info->width) * 8),
                            info->height, fore.get(), foreWidth, uint32_t(info->fore.cell_height));
    return 0;
}

// Each source pixel becomes a square of factor by factor pixels; a factor of 1 copies. The source
// width must be a multiple of 8, as both row lengths are plain divisions. Every target bit is
// written, so its earlier contents do not matter.
int ScalePatternUp(const BYTE* source, BYTE* target, uint32_t width, uint32_t rows,
                   uint32_t factor) {
    const uint32_t sourceBytes = width / 8, targetBytes = width * factor / 8;
    for (uint32_t y = 0; y < rows * factor; ++y)
        for (uint32_t x = 0; x < width * factor; ++x)
            setBit(target + y * targetBytes, x,
                   bitAt(source + (y / factor) * sourceBytes, x / factor));
    return 1;
}

// Takes the tile's side in pixels, a multiple of 8, and turns TileMaskToPage's 0 into 1 for
// success.
int TilePatternToPage(const BYTE* tile, BYTE* target, uint32_t side, uint32_t tileRows,
                      int32_t width, int32_t height) {
    return TileMaskToPage(width, height, side / 8, tileRows, tile, target) == 0 ? 1 : 0;
}

DWORD MakePreventCopyGuardPattern(DRIVERCTX* ctx, DEVSTATE* dev, const CGPINFO* info,
                                  BYTE* target) {
    // At 1200 both patterns are doubled in each direction, so their buffers grow by s * s: the
    // scatter tile goes from 2048 to 8192 bytes.
    const uint32_t s = info->resolution == 1200 ? 2 : 1;
    Buffer back = makeBuffer(2048 * s * s, 0), text = makeBuffer(kTextCellRows * s * s, 0);
    if (!back || !text)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 8;
    // Drawn with 1 = dot, starting from zeros, and inverted after scaling.
    BYTE scatter[2048] = {};
    // The largest corner coordinate in the table is 125, so a 3 x 3 dot reaches 127 at most and
    // stays within the tile.
    for (const auto& dot : kScatterDots)
        for (int dy = 0; dy < 3; ++dy)
            for (int dx = 0; dx < 3; ++dx)
                setBit(scatter + (dot[1] + dy) * 16, dot[0] + dx, true);
    // With the no-fore flag the cell stays empty and inverts to all paper. The text is still
    // painted, then as blank shapes cut out of the scatter pattern.
    BYTE cell[kTextCellRows] = {};
    if (!(info->flags & CGP_FLAG_PREVENT_NO_FORE))
        std::memcpy(cell, kTextCell, sizeof cell);
    ScalePatternUp(scatter, back.get(), kScatterSide, kScatterSide, s);
    ScalePatternUp(cell, text.get(), 8, kTextCellRows, s);
    // Turns 1 = dot into the page's 0 = dot; the text cell gets the same treatment next.
    for (uint32_t i = 0; i < 2048 * s * s; ++i)
        back[i] = BYTE(~back[i]);
    for (uint32_t i = 0; i < kTextCellRows * s * s; ++i)
        text[i] = BYTE(~text[i]);
    // Has to precede the text, because it writes the whole target.
    TilePatternToPage(back.get(), target, kScatterSide * s, kScatterSide * s, info->width,
                      info->height);
    if (!(info->flags & CGP_FLAG_NO_TEXT))
        OutlineToScanlineV2(ctx, dev, info->text_clip, target, int32_t(rowBytesOf(info->width) * 8),
                            info->height, text.get(), 8 * s, kTextCellRows * s);
    return 0;
}

// Fills the record head and, when there is one, the palette. The caller must have allocated
// recordSize bytes for the same info, with width and height already swapped for a quarter turn.
int SetCopyGuardImageHeader(DRIVERCTX*, DEVSTATE*, const CGPINFO* info, BYTE* r) {
    const DWORD P = paletteSize(info);
    // The padded width is declared as the image width, so the size in the record matches the rows
    // as stored: 100 pixels are announced as 128, the rest being pattern or paper.
    const int32_t W32 = int32_t(rowBytesOf(info->width) * 8), H = info->height;
    r[0] = 0x20;
    r[1] = 0;
    r[2] = P ? 0 : 0x30;
    r[3] = BYTE(0x40 | ((info->flags & CGP_FLAG_COLOR_PAGE) ? 0x80 : 0));
    putU32(r + 4, uint32_t(recordSize(info)));
    putI32(r + 8, info->x);
    putI32(r + 12, info->y);
    putI32(r + 16, info->x + W32);
    putI32(r + 20, info->y + H);
    std::memset(r + 24, 0, 8);
    putI32(r + 32, W32);
    putI32(r + 36, H);
    putI32(r + 40, info->x);
    putI32(r + 44, info->y);
    putI32(r + 48, W32);
    putI32(r + 52, H);
    if (P) {
        // Entry 0 colours the 0 bits, the dots, and entry 1 is white for paper. The order is blue,
        // green, red.
        const BYTE palette[6] = {info->blue, info->green, info->red, 255, 255, 255};
        std::memcpy(r + WMK_STRETCHBLT_HEAD, palette, sizeof palette);
    }
    return 0;
}

// Composes the page image, then reserves a record and puts head, palette and bits into it. Answers
// 0 or an error code. For a rotation of 90 or 270 it leaves width and height swapped in info, so a
// second call with the same info would compose the other orientation.
DWORD MakeCopyGuardPatternV2(DRIVERCTX* ctx, DEVSTATE* dev, CGPINFO* info) {
    if (!ctx || !dev || !info)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 8;
    if (info->width <= 0 || info->height <= 0)
        return POSTLOG_ERRORCODE(JIM_ERROR_SETTING), JIM_ERROR_SETTING;
    const uint64_t bitmapBytes = uint64_t(rowBytesOf(info->width)) * uint64_t(info->height);
    // Composed apart first, so that a failed composition leaves no record in the list.
    Buffer image = makeBuffer(bitmapBytes, 0xFF);
    if (!image)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 8;
    const DWORD code = (info->flags & CGP_FLAG_PREVENT_COPY)
                           ? MakePreventCopyGuardPattern(ctx, dev, info, image.get())
                           : MakeFennicCopyGuardPattern(ctx, dev, info, image.get());
    if (code != 0)
        return POSTLOG_ERRORCODE(code), code;
    const WORD rotation = info->pattern_rotation;
    // The composed size is kept because the rotation below needs the source's dimensions after
    // info has been swapped.
    const int32_t composedWidth = info->width, composedHeight = info->height;
    if (rotation == 90 || rotation == 270)
        std::swap(info->width, info->height);
    // Must follow the swap, since padding depends on the width: 40 x 100 takes 8 * 100 = 800 bytes
    // of bits, but 100 x 40 takes 16 * 40 = 640.
    const uint64_t size = recordSize(info);
    BYTE* record = dev->form_recording ? QWMK_AllocFormRecord(ctx, dev, size)
                                       : QWMK_AllocRecord(ctx, dev, size);
    if (!record)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 8;
    BYTE* bits = record + WMK_STRETCHBLT_HEAD + paletteSize(info);
    // Any other rotation value copies the image as composed. bitmapBytes was computed before the
    // swap, but it still fits here because this branch is reached with the sizes unswapped.
    if (rotation == 90 || rotation == 180 || rotation == 270)
        rotateBitmapBPP1(image.get(), DWORD(composedWidth), DWORD(composedHeight), rotation, bits);
    else
        std::memcpy(bits, image.get(), bitmapBytes);
    return DWORD(SetCopyGuardImageHeader(ctx, dev, info, record));
}
