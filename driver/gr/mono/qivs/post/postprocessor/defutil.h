// Outline and bitmap utilities shared by the font output and the command writers.
#pragma once

#include <windows.h>

struct DRIVERCTX;
struct DEVSTATE;

// The bits of rows rows of width pixels with each row padded to 32 bits. When the rows already
// are, *outBits is bits and *outAllocated 0; otherwise a zeroed copy from the device state's
// heap (*outAllocated 1: the caller frees it). Answers 0, or 8 when the copy cannot be had.
DWORD CreateAlignedBitmap(DRIVERCTX* ctx, DEVSTATE* dev, WORD width, DWORD ignored, DWORD rows,
                          const BYTE* bits, DWORD ignored2, const BYTE** outBits,
                          BYTE* outAllocated);
