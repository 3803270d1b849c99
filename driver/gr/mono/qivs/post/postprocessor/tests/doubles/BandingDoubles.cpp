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

BandingDouble& bandingDouble() {
    static BandingDouble d;
    return d;
}

void resetBandingDouble() {
    bandingDouble() = BandingDouble();
}

}  // namespace PostDoubles

using PostDoubles::bandingDouble;
using PostDoubles::ColorCall;

namespace {

// A saved clip stands for itself: a marker that only the double hands out.
int savedClipMarker;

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

void colorCall(const char* name, const CMMCTRL* first, const CMMCTRL* second, BYTE force) {
    bandingDouble().colorCalls.push_back(ColorCall{name, first, second, force});
}

}  // namespace

// ---- scan conversion ----

int scTrans(DRIVERCTX*, BYTE* record, BANDINFO* info, DEVSTATE*) {
    auto& d = bandingDouble();
    d.scTransIds.push_back(record[0]);
    if (d.scTransResult == 0 && d.scTransSavesClip && sdl_is_clip_kind(sdl_paint_kind(record)))
        info->spans = &savedClipMarker;
    return d.scTransResult;
}

int out_span_groups(DRIVERCTX* ctx, DEVSTATE*, BANDINFO*) {
    return bandingDouble().spanGroupsResult && comment(ctx, "span groups");
}

int out_simple_rect(DRIVERCTX* ctx, BANDINFO*, DEVSTATE*) {
    return bandingDouble().simpleRectResult && comment(ctx, "simple rect");
}

int sc_send_saved_clip(DRIVERCTX* ctx, BANDINFO*, DEVSTATE*) {
    return bandingDouble().savedClipResult && comment(ctx, "saved clip");
}

void free_saved_clip(DEVSTATE*, void* chain) {
    if (chain == &savedClipMarker)
        ++bandingDouble().savedClipFrees;
}

void sc_clip_rect(DEVSTATE*, int32_t, int32_t) {
    ++bandingDouble().clipRects;
}

// ---- images and text: banded by their bounds, output as a comment ----

#define BANDED_RECORD(mk, out)                            \
    DWORD mk(DRIVERCTX*, DEVSTATE* dev, BANDINFO* info) { \
        return bandedByBounds(dev, info);                 \
    }                                                     \
    int out(DRIVERCTX* ctx, DEVSTATE*, BANDINFO*) {       \
        return comment(ctx, #out);                        \
    }
BANDED_RECORD(mkbandinfo_stretchblt, dl_out_stretchblt)
BANDED_RECORD(mkbandinfo_bitblt, dl_out_bitblt)
BANDED_RECORD(mkbandinfo_definefont, dl_out_definefont)
BANDED_RECORD(mkbandinfo_putchar, dl_out_putchar)
BANDED_RECORD(mkbandinfo_putcharbitmap, dl_out_putcharbitmap)
BANDED_RECORD(mkbandinfo_definefontex, dl_out_definefontex)
BANDED_RECORD(mkbandinfo_putcharbitmapuncache, dl_out_putcharbitmapuncache)

DWORD mkbandinfo_registcharbitmap(DRIVERCTX*, DEVSTATE* dev, BANDINFO* info) {
    return bandedByBounds(dev, info);
}

// ---- colour ----

void CmmSetColor(DEVSTATE*, BYTE, BYTE force, BYTE*, CMMCTRL* control, WORD*) {
    colorCall("CmmSetColor", control, nullptr, force);
}
void CmmSetColorPair(BYTE, BYTE*, CMMCTRL* first, CMMCTRL* second, BYTE force, BYTE, WORD*) {
    colorCall("CmmSetColorPair", first, second, force);
}
void CmmBrushColor(BYTE, BYTE*, CMMCTRL* control) {
    colorCall("CmmBrushColor", control, nullptr, 0);
}

// ---- glyph caches and brushes ----

DWORD TTCharCacheFlushEx(DRIVERCTX*, DEVSTATE*, CHAROBJ*) {
    ++bandingDouble().flushes;
    return bandingDouble().flushResult;
}

int drv_realize_brush(DRIVERCTX*, DEVSTATE*) {
    ++bandingDouble().brushRealized;
    return bandingDouble().realizeBrushResult;
}
