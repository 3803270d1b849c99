// The text recorder that DrvTextOut calls: the font's DefineFontEx record when the font is new
// in the page, the glyph bitmaps the post-processor does not hold yet, and the string.
#pragma once

#include <winddi.h>
#include <windows.h>

#include "driver/gr/mono/qivs/pre/Pdev.h"

// What the text entry point computes from the font's metrics and transform.
struct FontSizes {
    LONG emWidth = 0;
    LONG emHeight = 0;
    LONG ascent = 0;
    LONG descent = 0;
    SHORT internalLeading = 0;
};

// FALSE when the font record or the glyphs cannot be written.
BOOL recordText(PDEV& pdev, STROBJ* string, FONTOBJ* font, XFORMOBJ* transform,
                const FontSizes& sizes);

// Forgets which glyphs the post-processor holds: at page end, at a reset, when memory runs out.
void clearGlyphRegistrations(PDEV& pdev);

// The smallest r with r * r >= a * a + b * b.
LONG vectorLength(LONG a, LONG b);
