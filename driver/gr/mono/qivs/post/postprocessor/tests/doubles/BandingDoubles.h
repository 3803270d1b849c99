// Test doubles of the later services the band driver and the graphics output call: scan
// conversion, the image and text handlers, colour adjustment, the glyph caches'
// flush and the brush cache. Each records its calls; the output doubles write a comment command
// naming themselves, so that a test sees in which band they ran.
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
    int scTransResult = 0;
    bool scTransSavesClip = false;  // clip records get a saved clip
    int spanGroupsResult = 1;
    int simpleRectResult = 1;
    int savedClipResult = 1;
    DWORD flushResult = 0;
    int realizeBrushResult = 1;
    std::vector<BYTE> scTransIds;  // records given to scTrans, by id
    unsigned savedClipFrees = 0;
    unsigned clipRects = 0;
    unsigned flushes = 0;
    unsigned brushRealized = 0;
    std::vector<ColorCall> colorCalls;
};

BandingDouble& bandingDouble();
void resetBandingDouble();

}  // namespace PostDoubles
