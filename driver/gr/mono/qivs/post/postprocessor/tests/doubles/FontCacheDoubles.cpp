/*
 * Answers the two font lookups from maps the test fills, matching names exactly; the device
 * argument is ignored.
 */
#include "driver/gr/mono/qivs/post/postprocessor/tests/doubles/FontCacheDoubles.h"

#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/banding.h"
#include "driver/gr/mono/qivs/post/postprocessor/charcache.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/font.h"

namespace PostDoubles {

FontCacheDouble& fontCache() {
    static FontCacheDouble d;
    return d;
}

void resetFontCache() {
    fontCache() = FontCacheDouble();
}

}  // namespace PostDoubles

const char* FontTransLookup(DEVSTATE*, const char* name) {
    auto& t = PostDoubles::fontCache().translations;
    auto found = t.find(name);
    // The pointer refers to the string inside the map, so it is good only until that entry is
    // changed or the cache is reset.
    return found == t.end() ? nullptr : found->second.c_str();
}

bool DeviceFontLookup(DEVSTATE*, const char* name, int16_t* number) {
    auto& f = PostDoubles::fontCache().deviceFonts;
    auto found = f.find(name);
    // On a miss the caller's number is left untouched, so only the return value tells whether it
    // was set.
    if (found == f.end())
        return false;
    *number = found->second;
    return true;
}
