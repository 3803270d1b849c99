// Outline and bitmap utilities shared by the font output, the command writers and the
// watermark code: glyph outlines drawn through the drawing layer or scaled in place, the pen
// width of outlines, rows re-aligned to 32 bits and bitmap bytes read from hexadecimal text.
#pragma once

#include <cstdint>

#include <windows.h>

struct DRIVERCTX;
struct DEVSTATE;
struct GELP;

// Modes of DrawOutlineToGelp.
constexpr int OUTLINE_STROKE_DEVICE_PEN = 0;  // a pen of VSPP_GetPenWidth pixels
constexpr int OUTLINE_FILL = 1;               // winding fill
// Any other mode strokes with the pen selected in the context.

// Entry types of an outline contour.
constexpr int32_t OUTLINE_LINE = 0;   // x, y
constexpr int32_t OUTLINE_CURVE = 1;  // x1, y1, x2, y2, x3, y3

// The x and y factors of ScaleOutlineData in 1/10000 (10000 keeps the size).
struct OUTLINESCALE {
    int32_t x;
    int32_t y;
};

// Draws the outline (a 4-byte head, then contours {count, x, y, count entries} in 28.4 fixed
// point, up to size bytes or a contour of count 0) into the bitmap selected in dc; 1 or 0.
int DrawOutlineToGelp(DRIVERCTX* ctx, DEVSTATE* dev, GELP* dc, const BYTE* outline, DWORD size,
                      int mode);
// Scales every coordinate of the outline in place, rounding half away from the origin; 1.
int ScaleOutlineData(BYTE* outline, DWORD size, const OUTLINESCALE* scale);
// *width = the device resolution / 200; 1, or 0 for null arguments.
int VSPP_GetPenWidth(DRIVERCTX* ctx, DEVSTATE* dev, DWORD* width);

// The bits of rows rows of width pixels with each row padded to 32 bits. When the rows already
// are, *outBits is bits and *outAllocated 0; otherwise a zeroed copy from the device state's
// heap (*outAllocated 1: the caller frees it). Answers 0, or 8 when the copy cannot be had.
DWORD CreateAlignedBitmap(DRIVERCTX* ctx, DEVSTATE* dev, WORD width, DWORD ignored, DWORD rows,
                          const BYTE* bits, DWORD ignored2, const BYTE** outBits,
                          BYTE* outAllocated);

// Reads count bytes from pairs of hexadecimal digits of text (other characters are skipped)
// into out; 0 when exactly count bytes were formed, else 13.
DWORD ConvertTextToBitmap(void* ignored, void* ignored2, DWORD count, const char* text, BYTE* out);
