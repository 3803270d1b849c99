// Image output by depth: one strip of a StretchBlt image into one bit-image or scaled-image
// command, and the fields of the image records' heads that the writers read.
#pragma once

#include <cstdint>

#include <windows.h>

#include "driver/gr/mono/qivs/post/postprocessor/recfield.h"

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
    return i32At(head + offset);
}
inline void IMG_SetField(BYTE* head, int offset, int32_t value) {
    putI32(head + offset, value);
}

// StretchBlt head: source size, destination rectangle, after the bounding box and the source
// origin (24 and 28, which the writers do not read), as the graphics module writes the record.
enum IMG_STRETCH_FIELD {
    IMG_SRC_W = 32,
    IMG_SRC_H = 36,
    IMG_DST_X = 40,
    IMG_DST_Y = 44,
    IMG_DST_W = 48,
    IMG_DST_H = 52
};
// BitBlt head: position and size.
enum IMG_BITBLT_FIELD { IMG_BLT_X = 24, IMG_BLT_Y = 28, IMG_BLT_W = 32, IMG_BLT_H = 36 };

inline BYTE IMG_Depth(const BYTE* head) {
    return head[2] & IMG_FMT_DEPTH;
}
// Bits per pixel of a depth code (1, 4, 8 or 24); 0 for a code no writer knows.
inline uint32_t IMG_BitsOfDepth(BYTE code) {
    switch (code) {
        case 0:
            return 1;
        case 1:
            return 4;
        case 2:
            return 8;
        case 4:
            return 24;
        default:
            return 0;
    }
}
inline bool IMG_HasPalette(const BYTE* head) {
    return (head[2] & IMG_FMT_NOPALETTE) == 0;
}
inline bool IMG_IsGray(const BYTE* head) {
    return (head[2] & IMG_FMT_GRAY) != 0;
}

// ---- the strip of a writer ----

// The source of one strip, checked against the record: palette (as the record stores it) and
// the strip's rows, stride bytes apart.
struct IMGSTRIP {
    const BYTE* palette;  // null without one
    uint32_t palette_entries;
    uint32_t entry_bytes;  // 1 gray, 3 blue-green-red
    const BYTE* rows;      // the strip's first row
    uint32_t stride;
    uint32_t width, height;  // source width and strip rows, from the working head
    uint32_t bits;           // per source pixel
};
// 1 when the record holds the palette and the rows [first, first + height) of the working head;
// every size is computed in 64 bits before anything is sized from it.
int img_strip(const BYTE* record, const BYTE* head, uint32_t first, IMGSTRIP* strip);

// Device rows of a halftoned strip: D bits per device pixel, the image's first bit in its row,
// and row bytes on the device's 32-bit grid.
struct IMGDEVICE {
    uint32_t depth;
    uint32_t start_bit;
    uint32_t row_bytes;
    uint32_t rows;
    uint64_t size;  // row_bytes x rows
};
int img_device_rows(const DEVSTATE* dev, const BYTE* head, IMGDEVICE* device);
// The level of a multi-bit device pixel (fixed density by the density percentage).
uint32_t img_device_level(const DEVSTATE* dev, const BYTE* head, uint32_t depth);
// The 32-bit big-endian length that follows an image header.
int img_write_length(DRIVERCTX* ctx, uint64_t length);
// A zeroed block of the device state's heap; null when the size is 0 or cannot be had.
BYTE* img_alloc(DEVSTATE* dev, uint64_t size);
// The same block not zeroed: for a coder's output or a table written whole, read only as far
// as it was written.
BYTE* img_alloc_unzeroed(DEVSTATE* dev, uint64_t size);
void img_free(DEVSTATE* dev, BYTE* block);

// ---- the writers ----

int do_bpp1(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* record, BYTE* head, uint32_t first,
            uint32_t end, int halftone);
int bpp1_color_bitblt(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* record, BYTE* head, uint32_t first,
                      uint32_t end);
int bpp1_mono_bitblt(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* record, BYTE* head, uint32_t first,
                     uint32_t end);
int bpp1_stretchblt(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* record, BYTE* head, uint32_t first,
                    uint32_t end);
int do_bpp4(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* record, BYTE* head, uint32_t first,
            uint32_t end);
int bpp8_to_stretchblt(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* record, BYTE* head,
                       uint32_t first, uint32_t end);
// Halftoned here with the level patterns of a dither table; without patterns (fixed density)
// the strip goes out as a scaled image instead.
int bpp8_to_bitblt(DRIVERCTX* ctx, DEVSTATE* dev, int32_t bandTop, int32_t bandBottom,
                   const BYTE* record, BYTE* head, uint32_t first, uint32_t end, const BYTE* tone,
                   const BYTE* patterns, uint32_t patternRowBytes, uint32_t patternRows);
int do_bpp24(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* record, BYTE* head, uint32_t first,
             uint32_t end);

// The scaled-image command of a 1-bit or 4-bit strip (type 0 or 1) with the given palette.
int write_packed_stretchblt(DRIVERCTX* ctx, DEVSTATE* dev, const IMGSTRIP& strip, BYTE* head,
                            BYTE type, const BYTE* palette, uint32_t paletteBytes);

// ---- pixel operations ----

// 1-bit rows (stride bytes each) into device rows, ink where the source bit is 0.
void bpp1_expand(const BYTE* source, uint32_t stride, uint32_t rows, BYTE* device,
                 const IMGDEVICE& geometry);
void bpp1_expand_levels(const BYTE* source, uint32_t stride, uint32_t width, uint32_t rows,
                        BYTE* device, const IMGDEVICE& geometry, uint32_t level);
BYTE img_gray(BYTE blue, BYTE green, BYTE red);
void bpp24_to_gray(const BYTE* source, uint32_t stride, uint32_t width, uint32_t rows, BYTE* gray);
// palette: 256 blue-green-red entries.
void bpp8_palette_to_gray(const BYTE* source, uint32_t stride, uint32_t width, uint32_t rows,
                          const BYTE* palette, BYTE* gray);
void bpp8_palette_to_tone(const BYTE* source, uint32_t stride, uint32_t width, uint32_t rows,
                          const BYTE* palette, const BYTE* tone, BYTE* levels);
void bpp8_invert_to_tone(const BYTE* source, uint32_t stride, uint32_t width, uint32_t rows,
                         const BYTE* tone, BYTE* levels);
void bpp8_scale_nearest(const BYTE* source, uint32_t width, uint32_t rows, BYTE* dest,
                        uint32_t destWidth, uint32_t destRows);
// levels: destWidth x rows; the image's destination x and y select the pattern phase.
void bpp8_pattern_dither(const BYTE* levels, uint32_t destWidth, int32_t x, int32_t y,
                         const BYTE* patterns, uint32_t patternRowBytes, uint32_t patternRows,
                         BYTE* device, const IMGDEVICE& geometry);

enum IMGFILL { IMG_ZEROED, IMG_UNZEROED };

// A block of img_alloc (or of img_alloc_unzeroed), freed on every path.
class IMGBUFFER {
  public:
    IMGBUFFER(DEVSTATE* dev, uint64_t size, IMGFILL fill = IMG_ZEROED)
        : dev_(dev),
          data_(fill == IMG_ZEROED ? img_alloc(dev, size) : img_alloc_unzeroed(dev, size)) {}
    ~IMGBUFFER() { img_free(dev_, data_); }
    IMGBUFFER(const IMGBUFFER&) = delete;
    IMGBUFFER& operator=(const IMGBUFFER&) = delete;
    BYTE* get() const { return data_; }

  private:
    DEVSTATE* dev_;
    BYTE* data_;
};
