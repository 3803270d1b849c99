// Test doubles of the path engine's stroker, under the real context and scan converter: the
// stroke record is made from the pool as the real one is.
#pragma once

#include "driver/gr/mono/qivs/post/postprocessor/ge.h"

namespace PostDoubles {

struct RasterDouble {
    bool refuseStroke = false;
    unsigned freedDots = 0;
};

RasterDouble& rasterDouble();
void resetRasterDouble();

}  // namespace PostDoubles
