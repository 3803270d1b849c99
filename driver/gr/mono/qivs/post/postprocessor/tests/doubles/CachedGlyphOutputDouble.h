// Test double of the band output of cached glyphs (OutputCachedBitmap): records the entries it
// is given and answers the result the test sets. resetCachedGlyphOutput() restores the default.
#pragma once

#include <vector>

#include <windows.h>

struct CACHEDBITMAPOBJ;
struct BANDINFO;

namespace PostDoubles {

struct CachedGlyphOutputDouble {
    DWORD result = 0;
    std::vector<const CACHEDBITMAPOBJ*> entries;
    std::vector<const BANDINFO*> infos;
};

CachedGlyphOutputDouble& cachedGlyphOutput();
void resetCachedGlyphOutput();

}  // namespace PostDoubles
