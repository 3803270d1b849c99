// 24-bit strips: scaled images of colour rows, or of gray rows on a mono page.
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_io.h"
#include "driver/gr/mono/qivs/post/postprocessor/img_comp.h"
#include "driver/gr/mono/qivs/post/postprocessor/img_output.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"

// Reduces each 3-byte pixel to one gray byte. Source rows sit stride bytes apart, but the gray
// rows are packed at width bytes, so the caller must take width as the new stride; gray needs room
// for width * rows bytes.
void bpp24_to_gray(const BYTE* source, uint32_t stride, uint32_t width, uint32_t rows, BYTE* gray) {
    for (uint32_t r = 0; r < rows; ++r) {
        const BYTE* p = source + static_cast<size_t>(r) * stride;
        for (uint32_t i = 0; i < width; ++i, p += 3)
            gray[static_cast<size_t>(r) * width + i] = img_gray(p[0], p[1], p[2]);
    }
}

int do_bpp24(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* record, BYTE* head, uint32_t first,
             uint32_t) {
    IMGSTRIP s;
    if (!img_strip(record, head, first, &s))
        return 0;
    const bool mono = dev->mono != 0;
    // On a mono page a pixel leaves as one byte, otherwise as three: 100 x 10 pixels make raw 1000
    // or 3000. The 64-bit factor keeps the product from wrapping at 32 bits.
    const uint64_t rowBytes = (mono ? 1ull : 3ull) * s.width;
    const uint64_t raw = rowBytes * s.height;
    IMGBUFFER gray(dev, mono ? raw : 0);
    const BYTE* rows = s.rows;
    uint32_t stride = s.stride;
    if (mono) {
        if (!gray.get()) {
            POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
            return 0;
        }
        bpp24_to_gray(s.rows, s.stride, s.width, s.height, gray.get());
        // The head must say gray without palette before can_use_block_codec and the header writer
        // get it, since the rows sent from here on are no longer colour.
        head[2] |= IMG_FMT_GRAY | IMG_FMT_NOPALETTE;
        rows = gray.get();
        stride = s.width;
    }
    // The coders write their output from its first byte on; only that much is sent.
    IMGBUFFER coded(dev, block_codec_room(raw, s.height), IMG_UNZEROED);
    if (!coded.get()) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    // n keeps this marker when no coder is tried, and a coder answers it when it cannot finish; in
    // both cases the strip goes out raw from rows.
    int32_t n = IMG_CODER_GAVE_UP;
    BYTE compression = IMG_COMP_RAW;
    if (can_use_block_codec(dev, head)) {
        n = mono ? compress_mwacs(ctx, dev, rows, coded.get(), s.width, stride, s.height)
                 : compress_cwacs(ctx, dev, rows, coded.get(), 3 * s.width, stride, s.height);
        compression = n != IMG_CODER_GAVE_UP ? IMG_COMP_BLOCK : IMG_COMP_RAW;
    } else if (s.stride > 4) {
        n = mono ? compress_rgkm9(ctx, dev, rows, coded.get(), static_cast<uint32_t>(raw), s.width,
                                  stride, s.height)
                 : compress_rgkm9_lineorder(ctx, dev, rows, coded.get(), static_cast<uint32_t>(raw),
                                            s.width, stride, s.height);
        compression = n != IMG_CODER_GAVE_UP ? IMG_COMP_RUNLENGTH : IMG_COMP_RAW;
    }
    const bool isCoded = compression != IMG_COMP_RAW;
    const BYTE lineOrder = !mono && compression == IMG_COMP_RUNLENGTH ? 1 : 0;
    // Header, length and pixel data go out in this order, and the length must match what follows:
    // n bytes for a coded strip, raw bytes otherwise.
    if (!write_cdcheader_stretchblt(ctx, dev, head, mono ? 2 : 4, compression, lineOrder) ||
        !img_write_length(ctx, isCoded ? static_cast<uint64_t>(n) : raw)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    if (isCoded)
        return dorwcwrite(ctx, coded.get(), static_cast<uint64_t>(n)) ? 1 : 0;
    return write_byte_each(ctx, rows, static_cast<uint32_t>(rowBytes), s.height, stride);
}
