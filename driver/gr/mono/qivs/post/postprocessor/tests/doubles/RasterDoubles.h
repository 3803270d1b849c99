// Test doubles of the path engine's scan converter and stroker, under the real context: the
// rasteriser state and stroke record are made from the pool as the real ones are; a fill
// records the elements and rule it was given and answers what the test sets, through the span
// callback in paint mode.
#pragma once

#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/ge.h"

namespace PostDoubles {

struct FillPathCall {
    int rule = 0;
    int32_t mode = 0;
    int32_t clipValid = 0;
    std::vector<GEELEMENT> elements;
};

struct RasterDouble {
    bool refuseStroke = false;
    int fillResult = 1;  // the rasteriser's result handed to the span callback
    std::vector<FillPathCall> fills;
    unsigned resets = 0;
    unsigned freedDots = 0;
    unsigned regionFrees = 0;
};

RasterDouble& rasterDouble();
void resetRasterDouble();

}  // namespace PostDoubles
