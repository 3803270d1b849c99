// Test double of the colour adjustment's two services that colour matching calls: the working
// values (setting + 50, as the real one sets them) and the adjustment of one packed colour,
// which here adds luminance - 50 to each channel (limited to 0..255) so that an adjusted colour
// shows. Both count their calls; resetColourAdjustDouble() clears the counts.
#pragma once

#include <windows.h>

struct CMMCTRL;

namespace ColourAdjustDouble {

struct Calls {
    unsigned init = 0;
    unsigned adjust = 0;
    const CMMCTRL* lastInit = nullptr;
};

Calls& calls();
void resetColourAdjustDouble();

}  // namespace ColourAdjustDouble
