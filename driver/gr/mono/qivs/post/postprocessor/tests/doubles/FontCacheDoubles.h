// Test double of the character and font caches as the display-list reader uses them (and of
// the watermark colour check of page start): glyphs
// are kept by (current font, code) with the metrics of the object that registered them; fonts
// are counted and refused when told.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

#include "driver/gr/mono/qivs/post/postprocessor/font.h"

namespace PostDoubles {

struct CachedGlyph {
    int32_t width, height, dataLength;
    BYTE coding;
    bool hadBitmap, hadOutline;
};

struct FontCacheDouble {
    std::map<std::pair<const BYTE*, uint16_t>, CachedGlyph> glyphs;
    unsigned registrations = 0;  // glyphs registered
    unsigned lookups = 0;
    // Device-font tables: translations and the printer's faces with their numbers.
    std::map<std::string, std::string> translations;
    std::map<std::string, int16_t> deviceFonts;
    DWORD watermarkColor = 0;  // what the watermark colour check answers
    unsigned trueTypeChecks = 0;
    DWORD trueTypeResult = 0;
};

FontCacheDouble& fontCache();
// Back to the defaults.
void resetFontCache();

}  // namespace PostDoubles
