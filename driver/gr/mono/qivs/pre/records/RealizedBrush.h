// A brush as the graphics module realizes it for the engine (DrvRealizeBrush), and the brush a
// drawing call selects: the realized one, or a solid colour that stands in for a brush.
#pragma once

#include <cstdint>

#include <windows.h>

namespace BrushKind {
constexpr uint8_t kSolid = 0;
constexpr uint8_t kHatch = 2;
constexpr uint8_t kPattern = 3;
}  // namespace BrushKind

struct RealizedBrush {
    static constexpr uint32_t kSize = 32;  // pixels square
    uint8_t kind;                          // BrushKind
    uint8_t bitsPerPixel;                  // 1 or 24
    uint8_t size;                          // kSize
    bool colourMatched;
    ULONG foreground;
    ULONG background;
    // Rows top first, no padding: 128 bytes at 1 bit, 3072 at 24 bits (blue, green, red).
    uint8_t pattern[kSize * kSize * 3];
};

struct SelectedBrush {
    const RealizedBrush* realized;  // null for a solid colour
    uint8_t kind;
    ULONG foreground;
    ULONG background;
    bool colourMatched;  // BR_HOST_ICM of the brush object
    uint8_t originX;     // low 8 bits of the brush origin
    uint8_t originY;
};
