// Image output by depth: one strip of a StretchBlt image into one bit-image or scaled-image
// command, and the fields of the image records' heads that the writers read.
#pragma once

#include <cstdint>

#include <windows.h>

struct DRIVERCTX;
struct DEVSTATE;

// Heads of the image records: little-endian fields at fixed offsets.
constexpr uint32_t IMG_STRETCHBLT_HEAD = 56;
constexpr uint32_t IMG_BITBLT_HEAD = 40;

// Format flags of a StretchBlt head (byte 2).
constexpr BYTE IMG_FMT_DEPTH = 0x0F;  // 0 1 bit, 1 4 bits, 2 8 bits, 4 24 bits
constexpr BYTE IMG_FMT_GRAY = 0x10;   // palette entries of one byte
constexpr BYTE IMG_FMT_NOPALETTE = 0x20;
constexpr BYTE IMG_FMT_TEXT = 0x80;
// Image flags (byte 3).
constexpr BYTE IMG_FLAG_NOCODEC = 0x01;
constexpr BYTE IMG_FLAG_DENSITY = 0x40;

inline int32_t IMG_Field(const BYTE* head, int offset) {
    return static_cast<int32_t>(static_cast<uint32_t>(head[offset]) |
                                static_cast<uint32_t>(head[offset + 1]) << 8 |
                                static_cast<uint32_t>(head[offset + 2]) << 16 |
                                static_cast<uint32_t>(head[offset + 3]) << 24);
}
inline void IMG_SetField(BYTE* head, int offset, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        head[offset + i] = static_cast<BYTE>(v >> (8 * i));
}

// StretchBlt head: source size, destination rectangle.
enum IMG_STRETCH_FIELD {
    IMG_SRC_W = 24,
    IMG_SRC_H = 28,
    IMG_DST_X = 32,
    IMG_DST_Y = 36,
    IMG_DST_W = 40,
    IMG_DST_H = 44
};
// BitBlt head: position and size.
enum IMG_BITBLT_FIELD { IMG_BLT_X = 24, IMG_BLT_Y = 28, IMG_BLT_W = 32, IMG_BLT_H = 36 };

inline BYTE IMG_Depth(const BYTE* head) {
    return head[2] & IMG_FMT_DEPTH;
}
inline bool IMG_HasPalette(const BYTE* head) {
    return (head[2] & IMG_FMT_NOPALETTE) == 0;
}
inline bool IMG_IsGray(const BYTE* head) {
    return (head[2] & IMG_FMT_GRAY) != 0;
}
