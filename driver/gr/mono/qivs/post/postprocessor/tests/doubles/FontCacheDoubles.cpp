#include "driver/gr/mono/qivs/post/postprocessor/tests/doubles/FontCacheDoubles.h"

#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/charcache.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/font.h"
#include "driver/gr/mono/qivs/post/postprocessor/qwmk.h"

namespace PostDoubles {

FontCacheDouble& fontCache() {
    static FontCacheDouble d;
    return d;
}

void resetFontCache() {
    fontCache() = FontCacheDouble();
}

}  // namespace PostDoubles

namespace {

int32_t i32At(const BYTE* p) {
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

DWORD CreateCharAndFontCacheTable(DRIVERCTX*, DEVSTATE* dev, BYTE* object, const BYTE* bitmap,
                                  const BYTE* outline, int registrationOnly) {
    PostDoubles::FontCacheDouble& d = PostDoubles::fontCache();
    uint16_t code;
    std::memcpy(&code, object + 60, sizeof code);
    const auto key = std::make_pair(static_cast<const BYTE*>(dev->idl_font), code);
    if (bitmap || outline) {
        d.glyphs[key] = {i32At(object + 44), i32At(object + 48), i32At(object + 52),
                         object[62],         bitmap != nullptr,  outline != nullptr};
        ++d.registrations;
        return 0;
    }
    auto found = d.glyphs.find(key);
    if (found == d.glyphs.end())
        return 6;
    ++d.lookups;
    if (!registrationOnly) {
        std::memcpy(object + 44, &found->second.width, 4);
        std::memcpy(object + 48, &found->second.height, 4);
        std::memcpy(object + 52, &found->second.dataLength, 4);
        object[62] = found->second.coding;
    }
    return 0;
}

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
