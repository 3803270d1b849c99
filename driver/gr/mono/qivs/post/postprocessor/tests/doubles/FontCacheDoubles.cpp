#include "driver/gr/mono/qivs/post/postprocessor/tests/doubles/FontCacheDoubles.h"

#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/banding.h"
#include "driver/gr/mono/qivs/post/postprocessor/charcache.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/font.h"
#include "driver/gr/mono/qivs/post/postprocessor/qwmk.h"
#include "driver/gr/mono/qivs/post/postprocessor/ttfontv2.h"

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
    return found == t.end() ? nullptr : found->second.c_str();
}

bool DeviceFontLookup(DEVSTATE*, const char* name, int16_t* number) {
    auto& f = PostDoubles::fontCache().deviceFonts;
    auto found = f.find(name);
    if (found == f.end())
        return false;
    *number = found->second;
    return true;
}

DWORD TTCacheControl(DRIVERCTX*, DEVSTATE*, BYTE*) {
    ++PostDoubles::fontCache().trueTypeChecks;
    return PostDoubles::fontCache().trueTypeResult;
}

DWORD QWMK_CheckWaterMarkColor(DRIVERCTX*, const WMKINFO*) {
    return PostDoubles::fontCache().watermarkColor;
}

DWORD AllocCDCTTBitmap(DRIVERCTX*, DEVSTATE*, CACHEDBITMAPOBJ*) {
    ++PostDoubles::fontCache().trueTypeRenders;
    return PostDoubles::fontCache().trueTypeRenderResult;
}

// The band output of a TrueType character does what the raster cache's own does: it prints the
// cached glyph the record's band info holds.
DWORD dl_out_ttfont(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info) {
    ++PostDoubles::fontCache().trueTypeOutputs;
    return OutputCachedBitmap(ctx, dev, info, static_cast<CACHEDBITMAPOBJ*>(info->spans));
}
