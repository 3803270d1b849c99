// Test doubles of the later services the band driver and the graphics output call: the image
// and text handlers, the glyph caches' flush and the brush cache. Each records its calls; the output doubles write a comment command
// naming themselves, so that a test sees in which band they ran.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

namespace PostDoubles {

struct BandingDouble {
    int realizeBrushResult = 1;
    unsigned brushRealized = 0;
};

BandingDouble& bandingDouble();
void resetBandingDouble();

}  // namespace PostDoubles
