// Test doubles of the font services not built yet: the device-font tables.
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
};

FontCacheDouble& fontCache();
// Back to the defaults.
void resetFontCache();

}  // namespace PostDoubles
