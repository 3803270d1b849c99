/*
 * Builds the 32 x 32 pixel bit patterns that brushes are painted with, into buffers the caller
 * supplies. Hatches are enlarged from a small table, while application patterns are mostly
 * stretched by the engine into a temporary bitmap whose rows are then copied out. One-bit patterns
 * have a second route that needs no such bitmap; deep patterns do not. Output rows are packed top
 * to bottom without padding, 4 bytes each at one bit and 96 bytes at 24 bits a pixel.
 */
#include "driver/gr/mono/qivs/pre/BrushPatterns.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "driver/gr/mono/qivs/pre/LockedBitmap.h"
#include "driver/gr/mono/qivs/pre/records/RealizedBrush.h"

namespace {

constexpr LONG kSide = RealizedBrush::kSize;
constexpr size_t kOneBitRow = kSide / 8;
constexpr size_t kDeepRow = kSide * 3;

const uint8_t kHatchRows[HS_DDI_MAX][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
};

// lDelta is negative for a bitmap stored bottom-up, so the offset is computed in a signed,
// pointer-wide type.
const uint8_t* rowOf(const SURFOBJ* so, LONG y) {
    return static_cast<const uint8_t*>(so->pvScan0) + static_cast<intptr_t>(y) * so->lDelta;
}

// The leftmost pixel is the top bit of its byte: x = 10 is byte 1, shifted right by 5.
bool bitAt(const uint8_t* row, LONG x) {
    return (row[x / 8] >> (7 - x % 8)) & 1;
}

void setBit(uint8_t* row, LONG x) {
    row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
}

// Sizes are made positive because the callers use them as loop steps and divisors; they must still
// rule out zero themselves.
SIZEL sizeOf(const SURFOBJ* so) {
    return SIZEL{std::abs(so->sizlBitmap.cx), std::abs(so->sizlBitmap.cy)};
}

bool stretch(SURFOBJ* to, SURFOBJ* from, XLATEOBJ* translation, RECTL target, RECTL source) {
    return EngStretchBlt(to, from, nullptr, nullptr, translation, nullptr, nullptr, &target,
                         &source, nullptr, COLORONCOLOR) != FALSE;
}

// Tiles of the (scaled) pattern from the top-left corner, the last in each direction cut.
bool stretchTiles(SURFOBJ* tile, SURFOBJ* pattern, LONG scale) {
    // A zero width or height would keep the loops from ending, so the caller checks first. A cut
    // tile takes an equally cut source, which keeps the scale: 20 pixels wide at scale 1, the
    // second tile is 12 wide and reads 12. At scale 2 both 32 and x are even, so cw / scale is
    // exact.
    const SIZEL p = sizeOf(pattern);
    const LONG w = p.cx * scale, h = p.cy * scale;
    for (LONG y = 0; y < kSide; y += h)
        for (LONG x = 0; x < kSide; x += w) {
            const LONG cw = std::min(w, kSide - x), ch = std::min(h, kSide - y);
            if (!stretch(tile, pattern, nullptr, RECTL{x, y, x + cw, y + ch},
                         RECTL{0, 0, cw / scale, ch / scale}))
                return false;
        }
    return true;
}

void copyOneBitRows(const SURFOBJ* tile, uint8_t* out) {
    for (LONG y = 0; y < kSide; ++y)
        std::memcpy(out + y * kOneBitRow, rowOf(tile, y), kOneBitRow);
}

void tileBitByBit(const SURFOBJ* pattern, uint8_t* out) {
    const SIZEL p = sizeOf(pattern);
    // setBit can only turn bits on, so the buffer has to start at zero.
    std::memset(out, 0, kOneBitRow * kSide);
    for (LONG y = 0; y < kSide; ++y) {
        const uint8_t* from = rowOf(pattern, y % p.cy);
        for (LONG x = 0; x < kSide; ++x)
            if (bitAt(from, x % p.cx))
                setBit(out + y * kOneBitRow, x);
    }
}

// Each side divides 32, so whole tiles fill the pattern. Only the width decides: 10 pixels give 16
// and 11 give 32, and the height is stretched to the same side.
LONG deepTileSide(LONG patternWidth) {
    if (patternWidth <= 2)
        return 4;
    if (patternWidth <= 4)
        return 8;
    if (patternWidth <= 10)
        return 16;
    return kSide;
}

}  // namespace

void fillHatchPattern(ULONG hatch, uint8_t* pattern) {
    std::memset(pattern, 0, kOneBitRow * kSide);
    // An unknown hatch number leaves the pattern all 0 bits, without lines.
    if (hatch >= HS_DDI_MAX)
        return;
    for (LONG y = 0; y < kSide; ++y) {
        const uint8_t row = kHatchRows[hatch][y / 4];
        for (LONG x = 0; x < kSide; ++x)
            if ((row >> (7 - x / 4)) & 1)
                setBit(pattern + y * kOneBitRow, x);
    }
}

bool convertOneBitPattern(PDEV& pdev, SURFOBJ* pattern, uint8_t* out) {
    const SIZEL p = sizeOf(pattern);
    // The pixels must be addressable because the bit-by-bit route reads them directly; a zero size
    // would break both routes.
    if (!pattern->pvScan0 || p.cx == 0 || p.cy == 0)
        return false;
    LockedBitmap tile;
    if (tile.createForDevice(pdev.engineDevice, kSide, kSide, BMF_1BPP)) {
        // Both sides must be at most 16 for doubling: 16 x 16 becomes one full tile, while 16 x 20
        // stays unscaled.
        const LONG scale = p.cx <= 16 && p.cy <= 16 ? 2 : 1;
        if (!stretchTiles(tile.surface(), pattern, scale))
            return false;
        copyOneBitRows(tile.surface(), out);
    } else {
        tileBitByBit(pattern, out);
    }
    // Inverting after the branches gives both routes the same polarity.
    for (size_t i = 0; i < kOneBitRow * kSide; ++i)
        out[i] = static_cast<uint8_t>(~out[i]);
    return true;
}

bool convertDeepPattern(PDEV& pdev, SURFOBJ* pattern, XLATEOBJ* translation, uint8_t* out) {
    const SIZEL p = sizeOf(pattern);
    if (p.cx == 0 || p.cy == 0)
        return false;
    const LONG side = deepTileSide(p.cx);
    LockedBitmap tile;
    if (!tile.createForDevice(pdev.engineDevice, side, side, BMF_24BPP))
        return false;
    // Patterns at 24 or 32 bits already hold their colours in the pixels and are stretched without
    // the translation; other formats go through it.
    const bool direct = pattern->iBitmapFormat == BMF_24BPP || pattern->iBitmapFormat == BMF_32BPP;
    if (!stretch(tile.surface(), pattern, direct ? nullptr : translation, RECTL{0, 0, side, side},
                 RECTL{0, 0, p.cx, p.cy}))
        return false;
    // With side 4, row 5 repeats tile row 1, and its 12 bytes are copied eight times across.
    for (LONG y = 0; y < kSide; ++y) {
        const uint8_t* from = rowOf(tile.surface(), y % side);
        for (LONG x = 0; x < kSide; x += side)
            std::memcpy(out + y * kDeepRow + x * 3, from, static_cast<size_t>(side) * 3);
    }
    return true;
}
