// A brush as the graphics module realizes it for the engine (DrvRealizeBrush), and the brush a
// drawing call selects: the realized one, or a solid colour that stands in for a brush.
#pragma once

#include <cstddef>
#include <cstdint>

#include <windows.h>

namespace BrushKind {
constexpr uint8_t kSolid = 0;
constexpr uint8_t kHatch = 2;
constexpr uint8_t kPattern = 3;
}  // namespace BrushKind

// The engine allocates and frees it (BRUSHOBJ_pvAllocRbrush): a brush of one bit a pixel
// holds the header, 128 pattern bytes and 4 reserved bytes (164 bytes), one of 24 bits the
// header, 3072 pattern bytes and the same 4 (3108 bytes).
struct RealizedBrush {
    static constexpr uint16_t kSize = 32;  // pixels square
    uint16_t kind;                         // BrushKind
    uint16_t originX;                      // low 8 bits of the origin, set at each use
    uint16_t originY;
    uint32_t foreground;     // colour of the pattern's 1 bits, device value (blue low)
    uint32_t background;     // colour of the 0 bits
    uint16_t bitsPerPixel;   // 1 or 24
    uint16_t size;           // kSize
    uint32_t colourMatched;  // BR_HOST_ICM of the brush object, set at each use
    int32_t patternWidth;    // the application's pattern, absolute values
    int32_t patternHeight;
    // Rows top first, no padding: 4 bytes a row at 1 bit (most significant bit leftmost), 96
    // at 24 bits (blue, green, red). Only bytesFor(bitsPerPixel) bytes of the brush exist.
    uint8_t pattern[kSize * kSize * 3];

    static constexpr size_t kReservedTail = 4;
    static constexpr size_t patternBytes(uint16_t bits) {
        return bits == 24 ? size_t{kSize} * kSize * 3 : size_t{kSize} * kSize / 8;
    }
    static constexpr size_t bytesFor(uint16_t bits);
};

constexpr size_t RealizedBrush::bytesFor(uint16_t bits) {
    return offsetof(RealizedBrush, pattern) + patternBytes(bits) + kReservedTail;
}

static_assert(offsetof(RealizedBrush, originX) == 2 && offsetof(RealizedBrush, originY) == 4,
              "RealizedBrush origin");
static_assert(offsetof(RealizedBrush, foreground) == 8 && offsetof(RealizedBrush, background) == 12,
              "RealizedBrush colours");
static_assert(offsetof(RealizedBrush, bitsPerPixel) == 16 && offsetof(RealizedBrush, size) == 18,
              "RealizedBrush format");
static_assert(offsetof(RealizedBrush, colourMatched) == 20, "RealizedBrush mark");
static_assert(offsetof(RealizedBrush, patternWidth) == 24 &&
                  offsetof(RealizedBrush, patternHeight) == 28,
              "RealizedBrush pattern size");
static_assert(offsetof(RealizedBrush, pattern) == 32, "RealizedBrush pattern");
static_assert(RealizedBrush::bytesFor(1) == 164 && RealizedBrush::bytesFor(24) == 3108,
              "RealizedBrush allocation");

struct SelectedBrush {
    const RealizedBrush* realized;  // null for a solid colour
    uint8_t kind;
    ULONG foreground;
    ULONG background;
    bool colourMatched;  // BR_HOST_ICM of the brush object
    uint8_t originX;     // low 8 bits of the brush origin
    uint8_t originY;
};
