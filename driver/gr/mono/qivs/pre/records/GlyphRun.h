// The glyphs of an engine string, read once: each glyph's handle, position and code.
#pragma once

#include <cstdint>
#include <vector>

#include <winddi.h>
#include <windows.h>

struct RunGlyph {
    HGLYPH handle;
    POINTL position;  // of the glyph origin on the page
    uint16_t code;    // the string's character code or glyph index
};

// Enumerates the string with STROBJ_vEnumStart and STROBJ_bEnum. With default placement the
// glyphs after the first are placed by the string's character increment.
std::vector<RunGlyph> glyphRunOf(STROBJ* string);

// The glyph's bitmap from the engine (FO_GLYPHBITS), or null when it has none.
GLYPHBITS* glyphBitsOf(FONTOBJ* font, HGLYPH glyph);
