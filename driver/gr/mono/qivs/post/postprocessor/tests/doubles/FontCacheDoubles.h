// Test doubles of the font services not built yet: the device-font tables and the watermark
// colour check of page start.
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
};

FontCacheDouble& fontCache();
// Back to the defaults.
void resetFontCache();

}  // namespace PostDoubles
