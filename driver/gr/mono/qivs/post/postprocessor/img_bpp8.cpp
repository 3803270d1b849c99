// 8-bit strips: scaled images of gray or palette pixels, or halftoned here by level patterns.
#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_io.h"
#include "driver/gr/mono/qivs/post/postprocessor/img_comp.h"
#include "driver/gr/mono/qivs/post/postprocessor/img_output.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"

namespace {

// The palette as 256 blue-green-red entries (a gray palette's bytes tripled).
void colourPalette(const IMGSTRIP& s, BYTE* out) {
    // Callers index the result by 3 * pixel whatever the entry size, so out must hold 768 bytes.
    // Entries that are not one byte long are read as three.
    for (uint32_t i = 0; i < 256; ++i) {
        if (s.entry_bytes == 1)
            out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = s.palette[i];
        else
            std::memcpy(out + 3 * i, s.palette + 3 * i, 3);
    }
}

// Called once the pixel bytes are gray or levels, so that the head no longer describes palette
// indexes; the other bits of head[2] are kept.
void makeGrayWithoutPalette(BYTE* head) {
    head[2] |= IMG_FMT_GRAY | IMG_FMT_NOPALETTE;
}

}  // namespace

// Looks each index up in 3-byte entries, so a one-byte gray palette has to go through
// colourPalette first. Output rows are packed at width bytes, whatever the source stride.
void bpp8_palette_to_gray(const BYTE* source, uint32_t stride, uint32_t width, uint32_t rows,
                          const BYTE* palette, BYTE* gray) {
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t i = 0; i < width; ++i) {
            const BYTE* e = palette + 3 * source[static_cast<size_t>(r) * stride + i];
            gray[static_cast<size_t>(r) * width + i] = img_gray(e[0], e[1], e[2]);
        }
}

// Turns indexes into ink levels, where 0 is white: an entry with gray value 200 gives ink 55, then
// tone[55] if there is a tone table. The packed levels later select the dither patterns.
void bpp8_palette_to_tone(const BYTE* source, uint32_t stride, uint32_t width, uint32_t rows,
                          const BYTE* palette, const BYTE* tone, BYTE* levels) {
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t i = 0; i < width; ++i) {
            const BYTE* e = palette + 3 * source[static_cast<size_t>(r) * stride + i];
            const BYTE ink = static_cast<BYTE>(255 - img_gray(e[0], e[1], e[2]));
            levels[static_cast<size_t>(r) * width + i] = tone ? tone[ink] : ink;
        }
}

// The same ink scale for strips without a palette, whose bytes are taken as gray: 255 becomes ink
// 0. With a null tone the inverted value is itself the level.
void bpp8_invert_to_tone(const BYTE* source, uint32_t stride, uint32_t width, uint32_t rows,
                         const BYTE* tone, BYTE* levels) {
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t i = 0; i < width; ++i) {
            const BYTE ink = static_cast<BYTE>(255 - source[static_cast<size_t>(r) * stride + i]);
            levels[static_cast<size_t>(r) * width + i] = tone ? tone[ink] : ink;
        }
}

// Picks source samples with integer accumulators instead of dividing. Both planes are packed rows
// without padding, and the source sizes must be at least 1, because the clamps subtract 1 from
// them.
void bpp8_scale_nearest(const BYTE* source, uint32_t width, uint32_t rows, BYTE* dest,
                        uint32_t destWidth, uint32_t destRows) {
    int64_t rowAcc = destRows;
    uint32_t sr = 0;
    for (uint32_t dr = 0; dr < destRows; ++dr) {
        const BYTE* src = source + static_cast<size_t>(sr < rows ? sr : rows - 1) * width;
        BYTE* out = dest + static_cast<size_t>(dr) * destWidth;
        int64_t colAcc = destWidth;
        uint32_t sc = 0;
        for (uint32_t dc = 0; dc < destWidth; ++dc) {
            out[dc] = src[sc < width ? sc : width - 1];
            // Each output column costs width, each source step pays back destWidth. Scaling 2 to 5
            // takes the accumulator to 3, 1, then -1, which steps to source 1, so the samples are
            // 0, 0, 0, 1, 1; scaling 5 to 2 takes samples 0 and 2.
            colAcc -= width;
            while (colAcc <= 0) {
                ++sc;
                colAcc += destWidth;
            }
        }
        rowAcc -= rows;
        while (rowAcc <= 0) {
            ++sr;
            rowAcc += destRows;
        }
    }
}

// Each level has a ready bit tile of ph rows by pb bytes, and the output copies the tile's bit at
// the current device position. Bits are set but not cleared, so device must arrive zeroed.
void bpp8_pattern_dither(const BYTE* levels, uint32_t destWidth, int32_t x, int32_t y,
                         const BYTE* patterns, uint32_t pb, uint32_t ph, BYTE* device,
                         const IMGDEVICE& g) {
    if (pb == 0 || ph == 0)
        return;
    const uint64_t rowBits = static_cast<uint64_t>(g.row_bytes) * 8;
    const uint64_t patternBytes = static_cast<uint64_t>(pb) * ph;
    const int64_t phaseBits = 8ll * pb;
    for (uint32_t i = 0; i < g.rows; ++i) {
        // The second addition and modulo keep the phase positive for a negative x: with pb 2 and x
        // -3 the phase is 13, so reading starts in byte 1 with mask 0x04. Because the phase
        // follows the destination position, separate images share one tile grid.
        const int64_t px = ((x % phaseBits) + phaseBits) % phaseBits;
        const int64_t py = (((static_cast<int64_t>(y) + i) % ph) + ph) % ph;
        uint32_t bi = static_cast<uint32_t>(px / 8);
        BYTE mask = static_cast<BYTE>(0x80 >> (px % 8));
        BYTE* row = device + static_cast<size_t>(i) * g.row_bytes;
        const BYTE* lv = levels + static_cast<size_t>(i) * destWidth;
        uint64_t bit = g.start_bit;
        for (uint32_t c = 0; c < destWidth; ++c) {
            const BYTE* pattern = patterns + lv[c] * patternBytes + py * pb;
            // One sample covers g.depth device bits, and the tile position moves on with every bit
            // even when the level changes, so neighbouring samples continue the same grid. Bits
            // past the row's end are dropped instead of spilling into the next row.
            for (uint32_t d = 0; d < g.depth && bit < rowBits; ++d, ++bit) {
                if (pattern[bi] & mask)
                    row[bit >> 3] |= static_cast<BYTE>(0x80 >> (bit & 7));
                mask >>= 1;
                if (mask == 0) {
                    mask = 0x80;
                    bi = bi + 1 == pb ? 0 : bi + 1;
                }
            }
        }
    }
}

int bpp8_to_stretchblt(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* record, BYTE* head,
                       uint32_t first, uint32_t) {
    IMGSTRIP s;
    if (!img_strip(record, head, first, &s))
        return 0;
    BYTE expanded[768];
    if (s.palette)
        colourPalette(s, expanded);
    const uint64_t raw = static_cast<uint64_t>(s.width) * s.height;
    const BYTE* rows = s.rows;
    uint32_t stride = s.stride;
    // Palette indexes on a mono page are the one case that needs converting; otherwise the strip
    // is coded straight from s.rows with its own stride.
    IMGBUFFER gray(dev, dev->mono && s.palette ? raw : 0);
    if (dev->mono && s.palette) {
        if (!gray.get()) {
            POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
            return 0;
        }
        bpp8_palette_to_gray(s.rows, s.stride, s.width, s.height, expanded, gray.get());
        makeGrayWithoutPalette(head);
        rows = gray.get();
        stride = s.width;
    }
    // The coders write their output from its first byte on; only that much is sent.
    IMGBUFFER coded(dev, block_codec_room(raw, s.height), IMG_UNZEROED);
    if (!coded.get()) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    int32_t n = IMG_CODER_GAVE_UP;
    BYTE compression = IMG_COMP_RAW;
    // On a colour page the block coder is not tried. A strip that gets neither coder, such as one
    // with a stride of 4 or less there, is sent raw.
    if (dev->mono && can_use_block_codec(dev, head)) {
        n = compress_mwacs(ctx, dev, rows, coded.get(), s.width, stride, s.height);
        compression = n != IMG_CODER_GAVE_UP ? IMG_COMP_BLOCK : IMG_COMP_RAW;
    } else if (stride > 4) {
        n = compress_rgkm9(ctx, dev, rows, coded.get(), static_cast<uint32_t>(raw), s.width, stride,
                           s.height);
        compression = n != IMG_CODER_GAVE_UP ? IMG_COMP_RUNLENGTH : IMG_COMP_RAW;
    }
    const BYTE* palette = nullptr;
    uint32_t paletteBytes = 0;
    // The strip's own palette comes first. The device palette steps in on a colour page when the
    // head declares neither a palette nor gray. Whichever is chosen is sent between header and
    // length.
    if (IMG_HasPalette(head) && s.palette) {
        palette = s.palette;
        paletteBytes = 256 * s.entry_bytes;
    } else if (!dev->mono && !IMG_HasPalette(head) && dev->palette_present && !IMG_IsGray(head)) {
        palette = dev->palette;
        paletteBytes = sizeof dev->palette;
    }
    const bool isCoded = compression != IMG_COMP_RAW;
    if (!write_cdcheader_stretchblt(ctx, dev, head, 2, compression, 0) ||
        (palette && !dorwcwrite(ctx, palette, paletteBytes)) ||
        !img_write_length(ctx, isCoded ? static_cast<uint64_t>(n) : raw)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    if (isCoded)
        return dorwcwrite(ctx, coded.get(), static_cast<uint64_t>(n)) ? 1 : 0;
    return write_byte_each(ctx, rows, s.width, s.height, stride);
}

int bpp8_to_bitblt(DRIVERCTX* ctx, DEVSTATE* dev, int32_t, int32_t, const BYTE* record, BYTE* head,
                   uint32_t first, uint32_t end, const BYTE* tone, const BYTE* patterns,
                   uint32_t patternRowBytes, uint32_t patternRows) {
    // a fixed-density image comes without level patterns: the printer halftones it
    if (!patterns || patternRowBytes == 0 || patternRows == 0)
        return bpp8_to_stretchblt(ctx, dev, record, head, first, end);
    IMGSTRIP s;
    IMGDEVICE g;
    if (!img_strip(record, head, first, &s) || !img_device_rows(dev, head, &g))
        return 0;
    const uint32_t wd = static_cast<uint32_t>(IMG_Field(head, IMG_DST_W));
    const uint64_t raw = static_cast<uint64_t>(s.width) * s.height;
    IMGBUFFER levels(dev, raw);
    if (!levels.get()) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    if (s.palette) {
        BYTE expanded[768];
        colourPalette(s, expanded);
        bpp8_palette_to_tone(s.rows, s.stride, s.width, s.height, expanded, tone, levels.get());
    } else {
        bpp8_invert_to_tone(s.rows, s.stride, s.width, s.height, tone, levels.get());
    }
    makeGrayWithoutPalette(head);
    const BYTE* dither = levels.get();
    // Levels are brought to device size before dithering, so the pattern bits themselves are not
    // resized and the tiles keep their shape.
    const bool scale = s.width != wd || s.height != g.rows;
    IMGBUFFER scaled(dev, scale ? static_cast<uint64_t>(wd) * g.rows : 0);
    if (scale) {
        if (!scaled.get()) {
            POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
            return 0;
        }
        bpp8_scale_nearest(levels.get(), s.width, s.height, scaled.get(), wd, g.rows);
        dither = scaled.get();
    }
    IMGBUFFER device(dev, g.size);
    IMGBUFFER coded(dev, g.size + 4ull * g.rows);
    if (!device.get() || !coded.get()) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    bpp8_pattern_dither(dither, wd, IMG_Field(head, IMG_DST_X), IMG_Field(head, IMG_DST_Y),
                        patterns, patternRowBytes, patternRows, device.get(), g);
    // A result of 0 means there is no bilevel code to send, and the plain device rows go out;
    // otherwise n serves as both the length field and the data size.
    const uint32_t n = compress_bilevel(device.get(), static_cast<uint32_t>(g.size), coded.get(),
                                        static_cast<uint32_t>(g.size + 4ull * g.rows));
    const bool bilevel = n > 0;
    if (!write_cdcheader_bitblt(ctx, dev, head, 0, bilevel ? IMG_COMP_BILEVEL : IMG_COMP_RAW) ||
        !img_write_length(ctx, bilevel ? n : g.size) ||
        !dorwcwrite(ctx, bilevel ? coded.get() : device.get(), bilevel ? n : g.size)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    return 1;
}
