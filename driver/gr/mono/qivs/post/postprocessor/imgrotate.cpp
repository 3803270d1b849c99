/*
 * Turns images of 1, 4, 8 and 24 bits per pixel by 90, 180 or 270 degrees, clockwise when row 0 is
 * the top. Each routine walks the destination in order and fetches the source pixel that lands
 * there, so source and destination must not overlap. The 4, 8 and 24-bit turns derive both strides
 * from the size, padded to 4 bytes; the 1-bit turns take them from the caller, and
 * rotateBitmapBPP1 supplies them for an angle. Width and height are those of the source
 * throughout.
 */
#include "driver/gr/mono/qivs/post/postprocessor/imgrotate.h"

#include <cstring>

namespace {

DWORD stride4(DWORD bytes) {
    return (bytes + 3) / 4 * 4;
}

// Pixels of whole bytes (8 and 24 bits): destination row r, column c takes the source pixel
// that the turn maps there.
enum class Turn { Quarter, Half, ThreeQuarters };

// r and c count in the turned image, whose sides are swapped for the quarter turns. With w 3 and h
// 2, a quarter turn fills row 0, column 0 from source row 1, column 0 (bottom left), and row 2,
// column 1 from source row 0, column 2 (top right).
void sourceOf(Turn t, DWORD w, DWORD h, DWORD r, DWORD c, DWORD* sx, DWORD* sy) {
    switch (t) {
        case Turn::Quarter:
            *sy = h - 1 - c;
            *sx = r;
            break;
        case Turn::Half:
            *sy = h - 1 - r;
            *sx = w - 1 - c;
            break;
        case Turn::ThreeQuarters:
            *sy = c;
            *sx = w - 1 - r;
            break;
    }
}

// The destination must hold dh rows of dstStride bytes, which can be more than the source: 5 x 1
// pixels of 8 bits take 8 bytes, but turned by a quarter they are 5 rows of 4 bytes, 20 in all.
void turnBytePixels(BYTE* dst, const BYTE* src, DWORD w, DWORD h, DWORD pixelBytes, Turn t) {
    if (w == 0 || h == 0) {
        return;
    }
    const bool quarter = t != Turn::Half;
    const DWORD dw = quarter ? h : w;
    const DWORD dh = quarter ? w : h;
    const DWORD srcStride = stride4(w * pixelBytes);
    const DWORD dstStride = stride4(dw * pixelBytes);
    for (DWORD r = 0; r < dh; ++r) {
        BYTE* row = dst + static_cast<size_t>(r) * dstStride;
        for (DWORD c = 0; c < dw; ++c) {
            DWORD sx = 0, sy = 0;
            sourceOf(t, w, h, r, c, &sx, &sy);
            std::memcpy(row + c * pixelBytes,
                        src + static_cast<size_t>(sy) * srcStride + sx * pixelBytes, pixelBytes);
        }
        // The padding is written too, so the output does not depend on what the buffer held: three
        // 24-bit pixels fill 9 bytes and the last 3 of 12 become 0.
        std::memset(row + dw * pixelBytes, 0, dstStride - dw * pixelBytes);
    }
}

// Even columns sit in the high half of a byte, odd ones in the low half.
BYTE nibbleAt(const BYTE* row, DWORD x) {
    return (x & 1) ? (row[x / 2] & 0x0F) : (row[x / 2] >> 4);
}

void turnNibbles(BYTE* dst, const BYTE* src, DWORD w, DWORD h, Turn t) {
    if (w == 0 || h == 0) {
        return;
    }
    const bool quarter = t != Turn::Half;
    const DWORD dw = quarter ? h : w;
    const DWORD dh = quarter ? w : h;
    const DWORD srcStride = stride4((w + 1) / 2);
    const DWORD dstStride = stride4((dw + 1) / 2);
    for (DWORD r = 0; r < dh; ++r) {
        BYTE* row = dst + static_cast<size_t>(r) * dstStride;
        // Pixels are merged in with OR, so the row has to start at zero. This also leaves the
        // padding and the unused half byte of an odd width at 0.
        std::memset(row, 0, dstStride);
        for (DWORD c = 0; c < dw; ++c) {
            DWORD sx = 0, sy = 0;
            sourceOf(t, w, h, r, c, &sx, &sy);
            const BYTE v = nibbleAt(src + static_cast<size_t>(sy) * srcStride, sx);
            row[c / 2] |= (c & 1) ? v : static_cast<BYTE>(v << 4);
        }
    }
}

bool bitAt(const BYTE* row, DWORD x) {
    return (row[x / 8] >> (7 - x % 8)) & 1;
}

// A quarter turn of 1-bit pixels, one destination byte at a time: each gathers the bits of
// up to eight source rows at one source column, whole 00 and FF source bytes without testing.
void turnBitsQuarter(const BYTE* src, DWORD srcStride, BYTE* dst, DWORD dstStride, DWORD w, DWORD h,
                     bool clockwise) {
    if (w == 0 || h == 0) {
        return;
    }
    for (DWORD r = 0; r < w; ++r) {
        const DWORD sx = clockwise ? r : w - 1 - r;
        // One destination row reads a single source column, so the mask holds for the whole row:
        // column 10 is byte 1 with mask 0x20.
        const BYTE mask = static_cast<BYTE>(0x80 >> (sx % 8));
        BYTE* row = dst + static_cast<size_t>(r) * dstStride;
        for (DWORD c0 = 0; c0 < h; c0 += 8) {
            BYTE b = 0;
            // The last byte may gather fewer than eight rows: with h 10 it takes two, in bits 0x80
            // and 0x40, and its low six bits stay 0.
            const DWORD n = h - c0 < 8 ? h - c0 : 8;
            for (DWORD k = 0; k < n; ++k) {
                const DWORD sy = clockwise ? h - 1 - (c0 + k) : c0 + k;
                const BYTE s = src[static_cast<size_t>(sy) * srcStride + sx / 8];
                if (s == 0xFF || (s != 0 && (s & mask))) {
                    b |= static_cast<BYTE>(0x80 >> k);
                }
            }
            // The byte is stored whole, so the row needs no clearing first. Bytes of dstStride
            // beyond the first (h + 7) / 8 are not touched, unlike in the 180-degree turn.
            row[c0 / 8] = b;
        }
    }
}

}  // namespace

void rotateImage90BPP24(BYTE* dst, const BYTE* src, DWORD width, DWORD height) {
    turnBytePixels(dst, src, width, height, 3, Turn::Quarter);
}
void rotateImage180BPP24(BYTE* dst, const BYTE* src, DWORD width, DWORD height) {
    turnBytePixels(dst, src, width, height, 3, Turn::Half);
}
void rotateImage270BPP24(BYTE* dst, const BYTE* src, DWORD width, DWORD height) {
    turnBytePixels(dst, src, width, height, 3, Turn::ThreeQuarters);
}
void rotateImage90BPP8(BYTE* dst, const BYTE* src, DWORD width, DWORD height) {
    turnBytePixels(dst, src, width, height, 1, Turn::Quarter);
}
void rotateImage180BPP8(BYTE* dst, const BYTE* src, DWORD width, DWORD height) {
    turnBytePixels(dst, src, width, height, 1, Turn::Half);
}
void rotateImage270BPP8(BYTE* dst, const BYTE* src, DWORD width, DWORD height) {
    turnBytePixels(dst, src, width, height, 1, Turn::ThreeQuarters);
}
void rotateImage90BPP4(BYTE* dst, const BYTE* src, DWORD width, DWORD height) {
    turnNibbles(dst, src, width, height, Turn::Quarter);
}
void rotateImage180BPP4(BYTE* dst, const BYTE* src, DWORD width, DWORD height) {
    turnNibbles(dst, src, width, height, Turn::Half);
}
void rotateImage270BPP4(BYTE* dst, const BYTE* src, DWORD width, DWORD height) {
    turnNibbles(dst, src, width, height, Turn::ThreeQuarters);
}

// srcStride must cover (width + 7) / 8 bytes and dstStride (height + 7) / 8, as a turned row is
// height pixels long.
void rotateImage90BPP1(const BYTE* src, DWORD srcStride, BYTE* dst, DWORD dstStride, DWORD width,
                       DWORD height) {
    turnBitsQuarter(src, srcStride, dst, dstStride, width, height, true);
}

void rotateImage270BPP1(const BYTE* src, DWORD srcStride, BYTE* dst, DWORD dstStride, DWORD width,
                        DWORD height) {
    turnBitsQuarter(src, srcStride, dst, dstStride, width, height, false);
}

void rotateImage180BPP1(const BYTE* src, DWORD srcStride, BYTE* dst, DWORD dstStride, DWORD width,
                        DWORD height) {
    if (width == 0 || height == 0) {
        return;
    }
    for (DWORD r = 0; r < height; ++r) {
        const BYTE* s = src + static_cast<size_t>(height - 1 - r) * srcStride;
        BYTE* row = dst + static_cast<size_t>(r) * dstStride;
        // Only set bits are written below, so the whole row, padding included, is cleared first.
        std::memset(row, 0, dstStride);
        for (DWORD c = 0; c < width; ++c) {
            // Bits are mirrored one by one because the width need not fill its last byte: with
            // width 10, column 0 comes from bit 9, which is mask 0x40 of byte 1.
            if (bitAt(s, width - 1 - c)) {
                row[c / 8] |= static_cast<BYTE>(0x80 >> (c % 8));
            }
        }
    }
}

// Both strides are padded to 32 bits. For 90 and 270 degrees dst must hold width rows of
// turnedStride: 100 x 40 pixels take 40 * 16 = 640 bytes, but turned 100 * 8 = 800.
void rotateBitmapBPP1(const BYTE* src, DWORD width, DWORD height, WORD angle, BYTE* dst) {
    const DWORD srcStride = (width + 31) / 32 * 4;
    const DWORD turnedStride = (height + 31) / 32 * 4;
    switch (angle) {
        case 90:
            rotateImage90BPP1(src, srcStride, dst, turnedStride, width, height);
            break;
        case 180:
            rotateImage180BPP1(src, srcStride, dst, srcStride, width, height);
            break;
        case 270:
            rotateImage270BPP1(src, srcStride, dst, turnedStride, width, height);
            break;
        default:
            // Any other angle, 0 included, copies the image unturned with its padding; an empty
            // image skips memcpy, which must not be given null pointers even for 0 bytes.
            if (srcStride != 0 && height != 0) {
                std::memcpy(dst, src, static_cast<size_t>(srcStride) * height);
            }
            break;
    }
}
