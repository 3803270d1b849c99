// Quarter, half and three-quarter turns of raster images, one function per depth and angle.
// 90 turns a top-first image a quarter clockwise, 270 a quarter counter-clockwise. The caller
// gives both buffers; they must not overlap. An image without rows or columns writes nothing.
#pragma once

#include <windows.h>

// 24-, 8- and 4-bit pixels (4-bit: the left pixel in the high nibble); every row of source
// and destination padded to 4 bytes, the destination's padding (and a spare low nibble)
// written as 0. Width and height are the source's; 90 and 270 give an image height wide.
void rotateImage90BPP24(BYTE* dst, const BYTE* src, DWORD width, DWORD height);
void rotateImage180BPP24(BYTE* dst, const BYTE* src, DWORD width, DWORD height);
void rotateImage270BPP24(BYTE* dst, const BYTE* src, DWORD width, DWORD height);
void rotateImage90BPP8(BYTE* dst, const BYTE* src, DWORD width, DWORD height);
void rotateImage180BPP8(BYTE* dst, const BYTE* src, DWORD width, DWORD height);
void rotateImage270BPP8(BYTE* dst, const BYTE* src, DWORD width, DWORD height);
void rotateImage90BPP4(BYTE* dst, const BYTE* src, DWORD width, DWORD height);
void rotateImage180BPP4(BYTE* dst, const BYTE* src, DWORD width, DWORD height);
void rotateImage270BPP4(BYTE* dst, const BYTE* src, DWORD width, DWORD height);

// 1-bit pixels, most significant bit leftmost, with the row strides in bytes given. Bits past
// a destination row's width in its last byte are 0; the 180-degree turn also zeroes the row's
// bytes after that, the others leave them (their callers pass a zeroed destination).
void rotateImage90BPP1(const BYTE* src, DWORD srcStride, BYTE* dst, DWORD dstStride, DWORD width,
                       DWORD height);
void rotateImage180BPP1(const BYTE* src, DWORD srcStride, BYTE* dst, DWORD dstStride, DWORD width,
                        DWORD height);
void rotateImage270BPP1(const BYTE* src, DWORD srcStride, BYTE* dst, DWORD dstStride, DWORD width,
                        DWORD height);

// Turns a 1-bit bitmap whose rows are whole 32-bit words by 90, 180 or 270 degrees; any other
// angle copies the rows unchanged.
void rotateBitmapBPP1(const BYTE* src, DWORD width, DWORD height, WORD angle, BYTE* dst);
