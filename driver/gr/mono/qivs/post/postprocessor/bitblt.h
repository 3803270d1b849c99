// The bit-block engine: a 1-bit source stretched onto a destination rectangle of another size,
// combined with the destination by a raster operation. Each axis is stepped by an integer
// accumulator; optional dropout control keeps thin strokes that fall between samples.
#pragma once

#include <cstdint>

#include <windows.h>

// A 1-bit bitmap: rows of ceil(width / 16) 16-bit words, pixel x at bit 7 - x % 8 of byte x / 8.
struct BLTBITMAP {
    BYTE* bits;
    WORD width;
    WORD height;
    WORD planes;  // set to 1 by callers, not read
    WORD depth;   // set to 1 by callers, not read
};

struct BLTRECT {
    int16_t x, y, width, height;
};

// Request options.
constexpr BYTE BLT_MIRROR_X = 0x01;
constexpr BYTE BLT_MIRROR_Y = 0x02;
constexpr BYTE BLT_TRANSPOSE = 0x04;  // source rows read as columns
constexpr BYTE BLT_LSB_FIRST = 0x08;  // source bytes with the leftmost pixel in bit 0

// Request mode flags.
constexpr WORD BLT_DROPOUT_X = 0x01;
constexpr WORD BLT_DROPOUT_Y = 0x02;
constexpr WORD BLT_EXTENTS_X = 0x04;  // the scale is destination over source extent
constexpr WORD BLT_EXTENTS_Y = 0x08;
constexpr WORD BLT_PLAIN = 0x40;  // plain sampling, no dropout steps

// The two mode words the character bitmaps use: plain sampling, and dropout in both axes.
constexpr WORD BLT_MODE_SAMPLE = 0x4C;
constexpr WORD BLT_MODE_DROPOUT = 0x0F;

struct BLTREQUEST {
    BYTE options;
    BYTE rop;  // low four bits: result bit for source S and destination D is bit 2S + D
    WORD mode;
    WORD dst_width, src_width, dst_height, src_height;  // extents of the mapping
    const BLTBITMAP* src;
    BLTBITMAP* dst;
    const BLTRECT* clip;  // destination coordinates; null for the whole destination
    int16_t x, phase_x, y, phase_y, origin_x, origin_y;
};

// Axis flags on entry to SetupBltAxis; afterwards bits 0-1 hold the axis mode (bit 0 dropout
// on, bit 1 fraction above one half).
constexpr WORD BLTAXIS_DROPOUT = 0x01;
constexpr WORD BLTAXIS_EXTENTS = 0x04;
constexpr WORD BLTAXIS_MIRROR = 0x10;

struct BLTAXIS {
    WORD flags;
    int16_t skipped;  // destination pixels cut off in front of the first one drawn
    int16_t count;    // pixels from the image start to the clip end; count - skipped drawn
    int16_t first;    // destination coordinate of the first pixel drawn
    int32_t d, n;     // source and destination extent
    int32_t phase;
    int32_t t1, t2, t3;
};

struct BLTSTATE;

// Stretches the request's source onto its destination. Draws nothing for an empty source or
// when no destination pixel lies inside the clip.
void BitBltStretch(const BLTREQUEST* request);

// Sets up one axis: extents = (destination extent << 16) | source extent, start =
// ((position - origin) << 16) | phase; sourceExtent is the source bitmap's extent along the
// axis. 1 when at least one pixel is to be drawn, else 0.
int SetupBltAxis(BLTAXIS* axis, DWORD extents, DWORD start, int32_t sourceExtent, int32_t clipStart,
                 int32_t clipEnd);

// The source word for bit positions first to last of one destination word (bit 0 the word's
// first pixel, placed in the word's most significant bit), stepping the state along.
uint32_t BuildBltWord(int first, int last, BLTSTATE* state);
