/*
 * Builds a 1-bit mask that marks the pixels of a source bitmap having one key colour.
 * makeColourKeyMask creates a mask bitmap of the source's size and hands it to fillColourKeyMask,
 * which walks both surfaces row by row. Each pixel is resolved to a 24-bit colour, through the
 * translation's table for indexed formats and straight from its bytes at 24 and 32 bits. One pixel
 * without a colour ends the whole job, so no half-filled mask reaches the caller of
 * makeColourKeyMask.
 */
#include "driver/gr/mono/qivs/pre/ColourKeyMask.h"

#include <cstdint>

#include "driver/gr/mono/qivs/pre/records/ImageFormat.h"

namespace {

// Bits a pixel of a source the mask reads; 0 for 16 bits a pixel and formats it cannot read.
ULONG bitsOfSource(ULONG format) {
    const uint32_t bits = ImageFormat::bitsOfBitmap(format);
    return bits == 16 ? 0 : bits;
}

// The product is signed and pointer-wide, so a surface with a negative lDelta, whose rows run
// upwards in memory, is walked correctly.
const uint8_t* rowOf(const SURFOBJ* so, LONG y) {
    return static_cast<const uint8_t*>(so->pvScan0) + static_cast<intptr_t>(y) * so->lDelta;
}

// The leftmost pixel sits in a byte's highest bits. At 4 bits, x = 3 gives bit 12, so byte 1 with
// shift 8 - 4 - 4 = 0: the low half of that byte.
ULONG indexAt(const uint8_t* row, LONG x, ULONG bits) {
    const uint32_t bit = static_cast<uint32_t>(x) * bits;
    const uint32_t shift = 8 - bits - bit % 8;
    return (row[bit / 8] >> shift) & ((1u << bits) - 1);
}

// The colour of a pixel, or false for an index the translation has no entry for.
bool colourAt(const uint8_t* row, LONG x, ULONG bits, const XLATEOBJ* translation, ULONG& colour) {
    if (bits >= 24) {
        // At 32 bits the step is four bytes, but the fourth byte is left out of the colour.
        const uint8_t* p = row + static_cast<size_t>(x) * (bits / 8);
        colour = p[0] | ULONG{p[1]} << 8 | ULONG{p[2]} << 16;
        return true;
    }
    const ULONG index = indexAt(row, x, bits);
    if (!translation || !translation->pulXlate || index >= translation->cEntries)
        return false;
    colour = translation->pulXlate[index] & 0xFFFFFF;
    return true;
}

}  // namespace

bool fillColourKeyMask(SURFOBJ* mask, const SURFOBJ* source, const XLATEOBJ* translation,
                       ULONG key) {
    const ULONG bits = source && source->pvScan0 ? bitsOfSource(source->iBitmapFormat) : 0;
    if (!bits || !mask || !mask->pvScan0 || mask->iBitmapFormat != BMF_1BPP ||
        mask->sizlBitmap.cx < source->sizlBitmap.cx || mask->sizlBitmap.cy < source->sizlBitmap.cy)
        return false;
    const LONG width = source->sizlBitmap.cx;
    for (LONG y = 0; y < source->sizlBitmap.cy; ++y) {
        const uint8_t* from = rowOf(source, y);
        auto* to = const_cast<uint8_t*>(rowOf(mask, y));
        for (LONG x = 0; x < width; ++x) {
            ULONG colour = 0;
            if (!colourAt(from, x, bits, translation, colour))
                return false;
            // Pixel 10 is bit 0x80 >> 2 = 0x20 of byte 1. The bit is set or cleared explicitly, so
            // earlier contents of the mask do not matter within the source's width.
            const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
            if (colour == (key & 0xFFFFFF))
                to[x / 8] |= bit;
            else
                to[x / 8] &= static_cast<uint8_t>(~bit);
        }
    }
    return true;
}

std::unique_ptr<LockedBitmap> makeColourKeyMask(PDEV& pdev, SURFOBJ* source, XLATEOBJ* translation,
                                                POINTL sourceOrigin, ULONG key,
                                                POINTL& maskOrigin) {
    const ULONG bits = source && source->pvScan0 ? bitsOfSource(source->iBitmapFormat) : 0;
    if (!bits)
        return nullptr;
    auto mask = std::make_unique<LockedBitmap>();
    if (!mask->createForDevice(pdev.engineDevice, source->sizlBitmap.cx, source->sizlBitmap.cy,
                               BMF_1BPP) ||
        !fillColourKeyMask(mask->surface(), source, translation, key))
        return nullptr;
    // Written on success alone; after a null result the caller's maskOrigin still has its old
    // value.
    maskOrigin = sourceOrigin;
    return mask;
}
