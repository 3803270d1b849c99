// The image optimiser's per-page state and the steps its units share: record framing and image
// merging (edt_optimize, edt_imagemerge), re-coding (edt_recode, edt_recode_pixels) and the photo
// tone table (edt_accentphoto). Internal to the edit module.
#pragma once

#include <cstdint>

#include <windows.h>

#include "driver/gr/mono/qivs/post/editmodule/edt_optimize.h"

struct EDITMODULE;
struct VSTOR;

// Display-list record ids and the fields of theirs that the optimiser reads.
constexpr BYTE OPT_ID_RECT = 0x10;
constexpr BYTE OPT_ID_STRETCHBLT = 0x20;
constexpr BYTE OPT_ID_SETROP = 0x31;
constexpr BYTE OPT_ID_PAGEEND = 0x61;
constexpr BYTE OPT_ROP_SRCCOPY = 0xCC;
constexpr DWORD OPT_RECT_SIZE = 24;

// The StretchBlt head.
constexpr DWORD BLT_HEAD_SIZE = 56;
constexpr DWORD BLT_FLAGS = 1;
constexpr DWORD BLT_FORMAT = 2;
constexpr DWORD BLT_ATTR = 3;
constexpr DWORD BLT_LENGTH = 4;
constexpr DWORD BLT_CLIP_LEFT = 8;
constexpr DWORD BLT_CLIP_TOP = 12;
constexpr DWORD BLT_CLIP_RIGHT = 16;
constexpr DWORD BLT_CLIP_BOTTOM = 20;
constexpr DWORD BLT_SRC_WIDTH = 32;
constexpr DWORD BLT_SRC_HEIGHT = 36;
constexpr DWORD BLT_DST_X = 40;
constexpr DWORD BLT_DST_Y = 44;
constexpr DWORD BLT_DST_WIDTH = 48;
constexpr DWORD BLT_DST_HEIGHT = 52;

constexpr BYTE BLT_FLAG_COMPRESSED = 0x01;
constexpr BYTE BLT_DEPTH_MASK = 0x0F;
constexpr BYTE BLT_DEPTH_1 = 0;
constexpr BYTE BLT_DEPTH_4 = 1;
constexpr BYTE BLT_DEPTH_8 = 2;
constexpr BYTE BLT_DEPTH_24 = 4;
constexpr BYTE BLT_FMT_GRAY = 0x10;
constexpr BYTE BLT_FMT_NOINDEX = 0x20;
constexpr BYTE BLT_FMT_ONECOLOR = 0x40;
constexpr BYTE BLT_FMT_NOMERGE = 0x80;
constexpr BYTE BLT_ATTR_ARTIFICIAL = 0x01;
constexpr BYTE BLT_ATTR_WAS24 = 0x02;
constexpr BYTE BLT_ATTR_NOACCENT = 0x04;
constexpr BYTE BLT_ATTR_ACCENT = 0x10;
constexpr BYTE BLT_ATTR_CONTINUATION = 0x20;
constexpr DWORD BLT_ACCENT_SIZE = 256;

// Little-endian fields.
inline DWORD opt_u32(const BYTE* p, DWORD at) {
    return p[at] | p[at + 1] << 8 | p[at + 2] << 16 | static_cast<DWORD>(p[at + 3]) << 24;
}
inline LONG opt_i32(const BYTE* p, DWORD at) {
    return static_cast<LONG>(opt_u32(p, at));
}
inline WORD opt_u16(const BYTE* p, DWORD at) {
    return static_cast<WORD>(p[at] | p[at + 1] << 8);
}
inline void opt_put32(BYTE* p, DWORD at, DWORD v) {
    p[at] = static_cast<BYTE>(v);
    p[at + 1] = static_cast<BYTE>(v >> 8);
    p[at + 2] = static_cast<BYTE>(v >> 16);
    p[at + 3] = static_cast<BYTE>(v >> 24);
}

// The layout of a StretchBlt record, from its head.
struct BLTLAYOUT {
    BYTE depth;         // depth code
    DWORD entries;      // index entries of the depth (0 for 24 bit)
    DWORD indexBytes;   // bytes of the index that follows the head
    uint64_t rowBytes;  // one row, padded to 4 bytes
    uint64_t pixelBytes;
};
// Fills layout; false for an unknown depth, or when head, index and rows do not fit length
// (sizes taken wide, so that no product wraps).
bool opt_blt_layout(const BYTE* head, uint64_t length, BLTLAYOUT* layout);
// Row bytes of width pixels of a depth code; 0 for an unknown depth.
uint64_t opt_row_bytes(BYTE depth, uint64_t width);

// A pending record of the merging.
struct OPTRECORD {
    BYTE* data;
    DWORD length;
    DWORD sx, sy;  // scales of an image: destination × 256 / source
};

struct OPTIMIZESTATE {
    OPTIMIZESETUP setup;  // setup.shrink of a working copy holds the chosen divisor
    BYTE autoShrink;      // shrink is 900
    BYTE rop;             // raster operation of the page
    LONG mergeLimit;      // MiB

    // Framing.
    int framing;  // 0 at a record boundary, 1 in the fixed part, 3 in the variable part
    uint64_t missing;
    BYTE id;
    DWORD fixedSize;
    uint64_t varSize;
    BYTE* record;
    uint64_t recordPos;
    BYTE passThrough;

    // Pending records: images A (latest) and B, clips C0 (latest), C1, C2.
    OPTRECORD a, b, c0, c1, c2;
    int mergeState;  // 0-7
    int direction;   // of the last successful check
    int checkCode;   // result code of the last check

    // Carried from piece to piece of a split image.
    BYTE accent[BLT_ACCENT_SIZE];
    BYTE accentValid;
    BYTE firstGray;
};

// A SetRop record sets the raster operation of the page as it goes on.
inline void opt_note_rop(OPTIMIZESTATE* state, const BYTE* record, DWORD length) {
    if (record[0] == OPT_ID_SETROP && length >= 2)
        state->rop = record[1];
}

// Merge check result codes.
constexpr int OPT_CHECK_OK = 2;
constexpr int OPT_CHECK_FORMAT = 3;
constexpr int OPT_CHECK_ROP = 4;
constexpr int OPT_CHECK_GEOMETRY = 5;
constexpr int OPT_CHECK_SCALE = 6;
constexpr int OPT_CHECK_INDEX = 7;
constexpr int OPT_CHECK_SIZE = 8;

// Clip margins of an image, in source pixels unless unscaled.
struct OPTMARGINS {
    int64_t left, top, right, bottom;
};

// Framing and merging.
int optimizeRecord(EDITMODULE* em, VSTOR* output, BYTE* record, DWORD length, OPTIMIZESTATE* state);
int flushPendingRecords(EDITMODULE* em, VSTOR* output, OPTIMIZESTATE* state);
int CheckIDLStretchBltOBJ(const OPTRECORD* earlier, const OPTRECORD* later, OPTIMIZESTATE* state,
                          int mode);
// The merged record (the earlier record's memory, enlarged; the later one is freed), or null
// with both records left as they were.
BYTE* CheckMergeWithClips(EDITMODULE* em, OPTIMIZESTATE* state, OPTRECORD* earlier,
                          OPTRECORD* later, int mode, const OPTRECORD* clipEarlier,
                          const OPTRECORD* clipLater);
BYTE* MergeImage(EDITMODULE* em, OPTIMIZESTATE* state, OPTRECORD* earlier, OPTRECORD* later,
                 const OPTMARGINS* margins);
BYTE* MergeIDLStretchBltOBJ(EDITMODULE* em, OPTRECORD* earlier, const OPTRECORD* later,
                            const OPTMARGINS* margins);
BYTE* RevMergeIDLStretchBltOBJ(EDITMODULE* em, OPTRECORD* earlier, const OPTRECORD* later,
                               const OPTMARGINS* margins);
BYTE* HorizontalMergeIDLStretchBltOBJ(EDITMODULE* em, OPTRECORD* earlier, const OPTRECORD* later,
                                      const OPTMARGINS* margins);
int GetClipMargins(const BYTE* image, const BYTE* clip, DWORD sx, DWORD sy, OPTMARGINS* margins);
// Scales of an image record.
void opt_image_scales(const BYTE* image, DWORD* sx, DWORD* sy);

// Re-coding and output.
int optimizeSend(EDITMODULE* em, VSTOR* output, const BYTE* record, DWORD length,
                 OPTIMIZESTATE* state);
DWORD WriteToPP(EDITMODULE* em, VSTOR* output, const void* data, DWORD length);

// Record buffers of the object's heap, not zeroed; a block enlarged keeps its content.
BYTE* opt_alloc(EDITMODULE* em, uint64_t size);
BYTE* opt_grow(EDITMODULE* em, BYTE* block, DWORD oldSize, uint64_t newSize);
