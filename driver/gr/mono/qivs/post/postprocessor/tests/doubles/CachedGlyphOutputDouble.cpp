/*
 * Stands in for OutputCachedBitmap: each call appends its entry and band info pointers at matching
 * indexes, without copying what they point to, and returns the result the test set.
 */
#include "driver/gr/mono/qivs/post/postprocessor/tests/doubles/CachedGlyphOutputDouble.h"

#include "driver/gr/mono/qivs/post/postprocessor/charcache.h"

namespace PostDoubles {

CachedGlyphOutputDouble& cachedGlyphOutput() {
    static CachedGlyphOutputDouble d;
    return d;
}

void resetCachedGlyphOutput() {
    cachedGlyphOutput() = CachedGlyphOutputDouble();
}

}  // namespace PostDoubles

DWORD OutputCachedBitmap(DRIVERCTX*, DEVSTATE*, BANDINFO* info, CACHEDBITMAPOBJ* entry) {
    PostDoubles::CachedGlyphOutputDouble& d = PostDoubles::cachedGlyphOutput();
    d.entries.push_back(entry);
    d.infos.push_back(info);
    return d.result;
}
