// Stand-ins for the services of later subsystems that banding calls.
#include "driver/gr/mono/qivs/post/postprocessor/tests/doubles/BandingDoubles.h"

#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/banding.h"
#include "driver/gr/mono/qivs/post/postprocessor/charcache.h"
#include "driver/gr/mono/qivs/post/postprocessor/cmm_entry.h"
#include "driver/gr/mono/qivs/post/postprocessor/coloradjust.h"
#include "driver/gr/mono/qivs/post/postprocessor/command.h"
#include "driver/gr/mono/qivs/post/postprocessor/dl_out_font.h"
#include "driver/gr/mono/qivs/post/postprocessor/dl_out_imagev2.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/scanconv.h"

namespace PostDoubles {

// One instance, built on the first call and shared by every double below; the reference stays
// valid across a reset, because the reset assigns into the same object.
BandingDouble& bandingDouble() {
    static BandingDouble d;
    return d;
}

// Drops the recorded calls and restores the defaults, so references into colorCalls taken before
// this must not be used afterwards.
void resetBandingDouble() {
    bandingDouble() = BandingDouble();
}

}  // namespace PostDoubles

using PostDoubles::bandingDouble;
using PostDoubles::ColorCall;

namespace {

// Reads the record's length at byte 4 and its box at byte 8 as four 32-bit edges, and passes
// origin and size on: edges 10, 20, 110, 50 give x 10, y 20, width 100, height 30. The memcpy
// avoids relying on the alignment of the byte pointer. The length is returned as the record holds
// it, unchecked.
DWORD bandedByBounds(DEVSTATE* dev, BANDINFO* info) {
    const BYTE* r = info->record;
    int32_t box[4];
    DWORD length;
    std::memcpy(box, r + 8, sizeof box);
    std::memcpy(&length, r + 4, sizeof length);
    set_band_range(box[0], box[1], box[2] - box[0], box[3] - box[1], info, dev);
    return length;
}

int comment(DRIVERCTX* ctx, const char* name) {
    return PrnComment(ctx, name);
}

// Stores the control pointers, not the contents, so a test can compare which control was passed
// but must keep it alive if it wants to look inside.
void colorCall(const char* name, const CMMCTRL* first, const CMMCTRL* second, BYTE force) {
    bandingDouble().colorCalls.push_back(ColorCall{name, first, second, force});
}

}  // namespace

// ---- images and text: banded by their bounds, output as a comment ----

#define BANDED_RECORD(mk, out)                            \
    DWORD mk(DRIVERCTX*, DEVSTATE* dev, BANDINFO* info) { \
        return bandedByBounds(dev, info);                 \
    }                                                     \
    int out(DRIVERCTX* ctx, DEVSTATE*, BANDINFO*) {       \
        return comment(ctx, #out);                        \
    }
// Each use defines a banding routine and its output routine. The #out in the macro turns the
// routine's name into the comment text, so dl_out_bitblt writes "dl_out_bitblt" into the band
// being output.
BANDED_RECORD(mkbandinfo_stretchblt, dl_out_stretchblt)
BANDED_RECORD(mkbandinfo_bitblt, dl_out_bitblt)
BANDED_RECORD(mkbandinfo_definefont, dl_out_definefont)
BANDED_RECORD(mkbandinfo_putchar, dl_out_putchar)
BANDED_RECORD(mkbandinfo_putcharbitmap, dl_out_putcharbitmap)
BANDED_RECORD(mkbandinfo_definefontex, dl_out_definefontex)
BANDED_RECORD(mkbandinfo_putcharbitmapuncache, dl_out_putcharbitmapuncache)

DWORD mkbandinfo_registcharbitmap(DRIVERCTX*, DEVSTATE* dev, BANDINFO* info) {
    // Banded like the records above, but without an output routine beside it, so it stands outside
    // the macro.
    return bandedByBounds(dev, info);
}

// ---- colour ----

void adjust_setcolor(BYTE, BYTE*, CMMCTRL* control, DEVSTATE*, BYTE force, WORD*) {
    // The colour bytes are neither changed nor recorded; only the control and the force flag reach
    // the test.
    colorCall("adjust_setcolor", control, nullptr, force);
}
void adjust_setcolor_pair(DEVSTATE*, BYTE, BYTE*, CMMCTRL* first, CMMCTRL* second, BYTE force, BYTE,
                          WORD*) {
    colorCall("adjust_setcolor_pair", first, second, force);
}
void adjust_brush_color(BYTE, BYTE*, CMMCTRL* control, DEVSTATE*) {
    // This routine takes no force flag, so 0 is recorded in its place.
    colorCall("adjust_brush_color", control, nullptr, 0);
}
void twin_color_setcolor(DEVSTATE*, BYTE, BYTE*, WORD*) {
    // No control is passed in here, hence the two nulls.
    colorCall("twin_color_setcolor", nullptr, nullptr, 0);
}
void gray_brush_pattern(BYTE, BYTE*, BYTE, CMMCTRL* control) {
    colorCall("gray_brush_pattern", control, nullptr, 0);
}

// ---- glyph caches ----

