/*
 * Supplies predictable colour adjustment: init_color_adjust fills the working values from the
 * settings, and adjust_color shifts a packed colour by the first of them.
 */
#include "driver/gr/mono/qivs/post/postprocessor/tests/doubles/ColourAdjustDouble.h"

#include "driver/gr/mono/qivs/post/postprocessor/cmm_entry.h"
#include "driver/gr/mono/qivs/post/postprocessor/coloradjust.h"

namespace ColourAdjustDouble {

Calls& calls() {
    static Calls c;
    return c;
}

void resetColourAdjustDouble() {
    calls() = Calls{};
}

}  // namespace ColourAdjustDouble

using ColourAdjustDouble::calls;

int init_color_adjust(CMMCTRL* control, DEVSTATE*) {
    ++calls().init;
    calls().lastInit = control;
    for (int i = 0; i < 6; ++i)
        control->adjust[i] = static_cast<int8_t>(control->adjust_setting[i] + 50);
    return 1;
}

DWORD adjust_color(const int8_t* adjust, DWORD color) {
    ++calls().adjust;
    const int shift = adjust[0] - 50;
    DWORD out = 0;
    // With adjust[0] at 60 the shift is 10, so 0xFA1005 becomes 0xFF1A0F, its top channel limited
    // to 255. Bits above the third byte come out as 0.
    for (int c = 0; c < 3; ++c) {
        int v = static_cast<int>((color >> (8 * c)) & 0xFF) + shift;
        v = v < 0 ? 0 : v > 255 ? 255 : v;
        out |= static_cast<DWORD>(v) << (8 * c);
    }
    return out;
}
