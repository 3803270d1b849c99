// The MMR (ITU-T T.6) coder of 1-bit glyph bitmaps.
#pragma once

#include <cstdint>

#include <windows.h>

struct DEVSTATE;

// Codes rows rows of width pixels (rows padded to bytes, most significant bit leftmost) into
// out, at most capacity bytes; answers the coded length, or -1 when the code does not fit or
// the bitmap is missing. Work memory comes from the device state's heap.
int32_t bitmap_comp_ex(DEVSTATE* dev, const BYTE* bitmap, WORD width, WORD rows, DWORD capacity,
                       BYTE* out);
