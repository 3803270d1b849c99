// Spans to the printer: runs of spans packed into delta-coded span blocks and written with the
// scanline command, or a single span written as it is.
#pragma once

#include <cstdint>

#include <windows.h>

#include "driver/gr/mono/qivs/post/postprocessor/ge.h"

struct DEVSTATE;
struct DRIVERCTX;

// A span block: 4 zero bytes, the first-span format and the block length (16-bit big-endian
// each), the first span, the delta codes and a closing 0 byte.
constexpr int SPANBLOCK_HEAD = 8;
constexpr int SPANBLOCK_MAX_SPANS = 7200;  // spans encoded into one piece
constexpr DWORD SPANBLOCK_MAX_BYTES = 64824;

// First-span formats.
constexpr uint16_t SPANBLOCK_FORMAT_WIDE = 4;
constexpr uint16_t SPANBLOCK_FORMAT_12 = 12;
constexpr uint16_t SPANBLOCK_FORMAT_20 = 20;
constexpr uint16_t SPANBLOCK_FORMAT_16BIT = 260;

// Out flag of sc_encode_spans.
constexpr int SPANBLOCK_WORK_BUFFER = 0;  // the block is the state's work buffer
constexpr int SPANBLOCK_ALLOCATED = 1;    // the caller frees the block to the private heap
constexpr int SPANBLOCK_NOTHING = 2;      // nothing was left to encode

// The block's length from bytes 6-7.
inline DWORD sc_spanblock_length(const BYTE* block) {
    return DWORD(block[6]) << 8 | block[7];
}

// The scanline mode of a single span for a record's kind byte (paint kind in bits 0-2, object
// class in bits 5-7); an encoded block uses this value + 4.
BYTE sc_scanline_mode(const DEVSTATE* dev, BYTE kind);

// Encodes count spans (ascending rows) with the offsets added. Blocks finished on the way (at a
// row gap, or a piece of SPANBLOCK_MAX_SPANS spans before the next) are written at once with
// PrnScanline and mode. Returns the last block with *outFlag SPANBLOCK_WORK_BUFFER or
// SPANBLOCK_ALLOCATED; null with SPANBLOCK_NOTHING when every span was empty; null with a lower
// flag on a failed allocation or write.
BYTE* sc_encode_spans(const GESPAN* spans, int count, DEVSTATE* dev, int* outFlag, DRIVERCTX* ctx,
                      int32_t columnOffset, int32_t rowOffset, int separate, BYTE mode);
// Writes count spans as encoded blocks; 1 also when nothing was to draw, 0 on a failed
// allocation or write.
int sc_send_spans(DEVSTATE* dev, DRIVERCTX* ctx, const GESPAN* spans, int count,
                  int32_t columnOffset, int32_t rowOffset, BYTE kind);
// Writes one span unencoded (y, x1, x2 in the coordinate width); 0 on a failed allocation or
// write.
int sc_send_span(DEVSTATE* dev, DRIVERCTX* ctx, const GESPAN* span, BYTE kind);
