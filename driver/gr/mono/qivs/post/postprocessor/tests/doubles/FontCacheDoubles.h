// Test doubles of the font services not built yet: the device-font tables, the TrueType glyph
// cache and rasteriser, and the watermark colour check of page start.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

#include "driver/gr/mono/qivs/post/postprocessor/font.h"

namespace PostDoubles {

struct FontCacheDouble {
    // Device-font tables: translations and the printer's faces with their numbers.
    std::map<std::string, std::string> translations;
    std::map<std::string, int16_t> deviceFonts;
    DWORD watermarkColor = 0;  // what the watermark colour check answers
    unsigned trueTypeChecks = 0;
    DWORD trueTypeResult = 0;
    unsigned trueTypeRenders = 0;  // TrueType glyph bitmaps asked for
    DWORD trueTypeRenderResult = 6;
    unsigned trueTypeOutputs = 0;  // band outputs of TrueType characters
};

FontCacheDouble& fontCache();
// Back to the defaults.
void resetFontCache();

}  // namespace PostDoubles
