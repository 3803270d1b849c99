// 4-bit strips: scaled images with their 16-entry palette as it is.
#include "driver/gr/mono/qivs/post/postprocessor/img_output.h"

int do_bpp4(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* record, BYTE* head, uint32_t first,
            uint32_t) {
    IMGSTRIP s;
    if (!img_strip(record, head, first, &s))
        return 0;
    return write_packed_stretchblt(ctx, dev, s, head, 1, s.palette,
                                   s.palette ? 16 * s.entry_bytes : 0);
}
