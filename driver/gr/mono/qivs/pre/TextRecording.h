// The text recorder that DrvTextOut calls: the font's DefineFontEx record when the font is new
// in the page, the glyph bitmaps the post-processor does not hold yet, and the string.
#pragma once

#include <winddi.h>
#include <windows.h>

#include "driver/gr/mono/qivs/pre/Pdev.h"
#include "driver/gr/mono/qivs/pre/records/FontSizes.h"

// FALSE when the font record or the glyphs cannot be written.
BOOL recordText(PDEV& pdev, STROBJ* string, FONTOBJ* font, XFORMOBJ* transform,
                const FontSizes& sizes);

// Forgets which glyphs the post-processor holds: at page end, at a reset, when memory runs out.
void clearGlyphRegistrations(PDEV& pdev);

// Glyph outlines go with the bitmaps when the page is laid out again later: layout
// processing or preview.
bool capturesGlyphOutlines(const PDEV& pdev);
