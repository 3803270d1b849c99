// The sizes of a font on the page in device pixels, from its metrics in font units and the
// font transform: the em along x and y, the ascent, the descent and the internal leading.
#pragma once

#include <winddi.h>
#include <windows.h>

struct FontSizes {
    LONG emWidth = 0;
    LONG emHeight = 0;
    LONG ascent = 0;
    LONG descent = 0;
    SHORT internalLeading = 0;
};

// The smallest r with r * r >= a * a + b * b.
LONG vectorLength(LONG a, LONG b);
// n font units scaled by a transform factor, rounded in tenths: (trunc(f * n * 10) + 5) / 10.
LONG scaleFontUnits(FLOATOBJ factor, LONG units);
// The em sizes from the transform's rows, ascent and descent from the second row.
FontSizes fontSizesOf(const FLOATOBJ_XFORM& transform, const IFIMETRICS& metrics);
