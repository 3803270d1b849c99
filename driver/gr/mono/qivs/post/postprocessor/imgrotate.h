// Image rotation of the image-processing subsystem: each writes the source image turned by 90,
// 180 or 270 degrees into the destination (which does not overlap the source). Row bytes are
// as the caller lays its images out; there is no failure.
#pragma once

#include <windows.h>

#define IMGROTATE_DECLARE(name)                                                         \
    void name(const BYTE* src, BYTE* dst, DWORD srcRowBytes, DWORD width, DWORD height, \
              DWORD dstRowBytes)
IMGROTATE_DECLARE(rotateImage90BPP1);
IMGROTATE_DECLARE(rotateImage180BPP1);
IMGROTATE_DECLARE(rotateImage270BPP1);
IMGROTATE_DECLARE(rotateImage90BPP4);
IMGROTATE_DECLARE(rotateImage180BPP4);
IMGROTATE_DECLARE(rotateImage270BPP4);
IMGROTATE_DECLARE(rotateImage90BPP8);
IMGROTATE_DECLARE(rotateImage180BPP8);
IMGROTATE_DECLARE(rotateImage270BPP8);
IMGROTATE_DECLARE(rotateImage90BPP24);
IMGROTATE_DECLARE(rotateImage180BPP24);
IMGROTATE_DECLARE(rotateImage270BPP24);
#undef IMGROTATE_DECLARE

typedef void (*IMGROTATEPROC)(const BYTE* src, BYTE* dst, DWORD srcRowBytes, DWORD width,
                              DWORD height, DWORD dstRowBytes);
