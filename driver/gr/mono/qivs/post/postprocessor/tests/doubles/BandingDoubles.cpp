// Test doubles of the later services the band driver and the graphics output call: the text
// handlers and the glyph caches' flush. The output doubles write a comment command
// naming themselves, so that a test sees in which band they ran.
#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/banding.h"
#include "driver/gr/mono/qivs/post/postprocessor/charcache.h"
#include "driver/gr/mono/qivs/post/postprocessor/command.h"
#include "driver/gr/mono/qivs/post/postprocessor/dl_out_font.h"
#include "driver/gr/mono/qivs/post/postprocessor/dl_out_imagev2.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/scanconv.h"

namespace {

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

}  // namespace

// ---- text: banded by its bounds, output as a comment ----

#define BANDED_RECORD(mk, out)                            \
    DWORD mk(DRIVERCTX*, DEVSTATE* dev, BANDINFO* info) { \
        return bandedByBounds(dev, info);                 \
    }                                                     \
    int out(DRIVERCTX* ctx, DEVSTATE*, BANDINFO*) {       \
        return comment(ctx, #out);                        \
    }
BANDED_RECORD(mkbandinfo_definefont, dl_out_definefont)
BANDED_RECORD(mkbandinfo_putchar, dl_out_putchar)
BANDED_RECORD(mkbandinfo_putcharbitmap, dl_out_putcharbitmap)
BANDED_RECORD(mkbandinfo_definefontex, dl_out_definefontex)
BANDED_RECORD(mkbandinfo_putcharbitmapuncache, dl_out_putcharbitmapuncache)

DWORD mkbandinfo_registcharbitmap(DRIVERCTX*, DEVSTATE* dev, BANDINFO* info) {
    return bandedByBounds(dev, info);
}

// ---- glyph caches ----

