// Test doubles of the later services the band driver and the graphics output call: the image
// and text handlers, colour adjustment and the glyph caches' flush. Each records its calls; the
// output doubles write a comment command naming themselves, so that a test sees in which band
// they ran.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

struct CMMCTRL;

namespace PostDoubles {

struct ColorCall {
    std::string name;  // the routine called
    const CMMCTRL* first = nullptr;
    const CMMCTRL* second = nullptr;
    BYTE force = 0;
};

struct BandingDouble {
    std::vector<ColorCall> colorCalls;
};

BandingDouble& bandingDouble();
void resetBandingDouble();

}  // namespace PostDoubles
