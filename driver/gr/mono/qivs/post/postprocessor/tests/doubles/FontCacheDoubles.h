// Test double of the character and font caches as the display-list reader uses them: glyphs
// are kept by (current font, code) with the metrics of the object that registered them; fonts
// are counted and refused when told.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include <windows.h>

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
    std::vector<const BYTE*> fonts;  // font objects registered in the font table
    int fontResult = 1;
};

FontCacheDouble& fontCache();

}  // namespace PostDoubles
