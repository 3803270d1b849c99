// 1-bit strips: halftoned bit images of one or four planes, or scaled images of two entries.
#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_io.h"
#include "driver/gr/mono/qivs/post/postprocessor/img_comp.h"
#include "driver/gr/mono/qivs/post/postprocessor/img_output.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"

namespace {

// Plane of a 1-bit colour image by its first palette entry: 0 black, 1 cyan, 2 magenta,
// 3 yellow; -1 for a colour the printer has no plane for.
int paletteplane(const IMGSTRIP& s) {
    if (!s.palette)
        return 0;
    const BYTE* p = s.palette;
    // With one-byte entries, p[0] and p[1] are the two whole entries. Black and white in either
    // order go to the black plane, and any other pair is refused.
    if (s.entry_bytes == 1) {
        if ((p[0] == 0xFF && p[1] == 0x00) || (p[0] == 0x00 && p[1] == 0xFF))
            return 0;
        if (POSTLOG_IsOn(POSTLOG_FLAG_ERROR))
            POSTLOG_Write("bpp1_color_bitblt():invalid color ", __func__, __FILE__, __LINE__);
        return -1;
    }
    // Three-byte entries are stored blue, green, red, and only the first entry is looked at. Bytes
    // FF FF 00 are full blue and green without red, so they select cyan, plane 1.
    auto is = [p](BYTE b, BYTE g, BYTE r) { return p[0] == b && p[1] == g && p[2] == r; };
    if (is(0, 0, 0) || is(0xFF, 0xFF, 0xFF))
        return 0;
    if (is(0xFF, 0xFF, 0x00))
        return 1;
    if (is(0xFF, 0x00, 0xFF))
        return 2;
    if (is(0x00, 0xFF, 0xFF))
        return 3;
    if (POSTLOG_IsOn(POSTLOG_FLAG_ERROR))
        POSTLOG_Write("bpp1_color_bitblt():invalid color", __func__, __FILE__, __LINE__);
    return -1;
}

// Expands the strip's rows (at most the device's rows) into the device buffer.
void expandStrip(DEVSTATE* dev, const BYTE* head, const BYTE* rows, uint32_t stride,
                 const IMGSTRIP& s, BYTE* device, const IMGDEVICE& g) {
    // The device buffer is indexed by device row, so strip rows beyond g.rows are dropped rather
    // than written past it.
    const uint32_t n = s.height < g.rows ? s.height : g.rows;
    // At depth 1 whole bytes can be shifted into place. Deeper devices need every ink pixel
    // written as a level of g.depth bits, which goes pixel by pixel and needs the width.
    if (g.depth == 1)
        bpp1_expand(rows, stride, n, device, g);
    else
        bpp1_expand_levels(rows, stride, s.width, n, device, g,
                           img_device_level(dev, head, g.depth));
}

// One plane: bilevel coded when that fits in the raw size, else raw.
int sendOnePlane(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* head, const BYTE* device,
                 uint64_t raw) {
    IMGBUFFER coded(dev, raw + 4);
    if (!coded.get()) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    // The coder gets the same raw + 4 capacity as the buffer. A result of 0 means no usable
    // coding, and the device bytes are then sent as they are.
    const uint32_t n = compress_bilevel(device, static_cast<uint32_t>(raw), coded.get(),
                                        static_cast<uint32_t>(raw + 4));
    const bool bilevel = n > 0;
    // The header names the compression, so coding has to be finished before anything is written.
    // The order is header, length, data, and the first failure stops the chain.
    if (!write_cdcheader_bitblt(ctx, dev, head, 0, bilevel ? IMG_COMP_BILEVEL : IMG_COMP_RAW) ||
        !img_write_length(ctx, bilevel ? n : raw) ||
        !dorwcwrite(ctx, bilevel ? coded.get() : device, bilevel ? n : raw)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    return 1;
}

// The image in plane p of four, the other planes empty.
int sendFourPlanes(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* head, const BYTE* device,
                   const IMGDEVICE& g, int plane) {
    const uint64_t raw = g.size;
    IMGBUFFER coded(dev, raw + 4ull * g.rows);
    // One buffer stands in for the three unused planes in both forms: as a raw plane, or as g.rows
    // zero lengths of 4 bytes. It therefore takes the larger size and has to start out zeroed.
    IMGBUFFER empty(dev, raw > 4ull * g.rows ? raw : 4ull * g.rows);
    if (!coded.get() || !empty.get()) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    // A coded row spends 4 bytes on its length alone, so rows of 4 bytes or fewer cannot gain.
    // They skip the coder and go out raw.
    int32_t n = IMG_CODER_GAVE_UP;
    if (g.row_bytes > 4)
        n = compress_rgkm9(ctx, dev, device, coded.get(), static_cast<uint32_t>(raw), g.row_bytes,
                           g.row_bytes, g.rows);
    const bool rows = n > 0;
    // an empty coded row is its 4-byte zero length
    const uint64_t other = rows ? 4ull * g.rows : raw;
    // One length covers all four planes and must equal what the loop below writes. With 100 rows
    // and n = 5000 it is 5000 + 3 * 400 = 6200.
    const uint64_t length = rows ? static_cast<uint64_t>(n) + 3 * other : 4 * raw;
    if (!write_cdcheader_bitblt(ctx, dev, head, 1, rows ? IMG_COMP_RUNLENGTH : IMG_COMP_RAW) ||
        !img_write_length(ctx, length))
        return 0;
    // Planes follow each other in index order without a marker, so the unused ones must be written
    // too, to keep the image in its place.
    for (int p = 0; p < 4; ++p) {
        const int ok = p == plane ? dorwcwrite(ctx, rows ? coded.get() : device,
                                               rows ? static_cast<uint64_t>(n) : raw)
                                  : dorwcwrite(ctx, empty.get(), other);
        if (!ok) {
            POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
            return 0;
        }
    }
    return 1;
}

}  // namespace

// Shifts each source row right by g.start_bit and inverts it, because a 0 bit in the source is ink
// and a 1 bit in the device is. Bits are ORed in, so the device rows must be zero on entry.
void bpp1_expand(const BYTE* source, uint32_t stride, uint32_t rows, BYTE* device,
                 const IMGDEVICE& g) {
    // The start splits into whole bytes and a remaining shift: start_bit 11 gives first = 1 and k
    // = 3.
    const uint32_t first = g.start_bit / 8, k = g.start_bit % 8;
    for (uint32_t r = 0; r < rows; ++r) {
        const BYTE* src = source + static_cast<size_t>(r) * stride;
        BYTE* row = device + static_cast<size_t>(r) * g.row_bytes;
        // bytes past the row would land in the next one: they hold only row padding
        for (uint32_t s = 0; s < stride && first + s < g.row_bytes; ++s) {
            const uint32_t i = first + s;
            const BYTE inv = static_cast<BYTE>(~src[s]);
            // With k = 3, source byte F0 inverts to 0F: this byte receives 01 and the next one E0.
            // ORing lets two neighbouring source bytes share a device byte.
            row[i] |= static_cast<BYTE>((inv >> k) & (0xFF >> k));
            // With k = 0 nothing spills over. The bound keeps the spill of a row's last byte out
            // of the following row.
            if (k != 0 && i + 1 < g.row_bytes)
                row[i + 1] |= static_cast<BYTE>(inv << (8 - k));
        }
    }
}

// Writes each ink pixel as the low g.depth bits of level, high bit first, and leaves blank pixels
// at zero. Like bpp1_expand it only sets bits, so the rows must start out zeroed.
void bpp1_expand_levels(const BYTE* source, uint32_t stride, uint32_t width, uint32_t rows,
                        BYTE* device, const IMGDEVICE& g, uint32_t level) {
    const uint64_t rowBits = static_cast<uint64_t>(g.row_bytes) * 8;
    for (uint32_t r = 0; r < rows; ++r) {
        const BYTE* src = source + static_cast<size_t>(r) * stride;
        BYTE* row = device + static_cast<size_t>(r) * g.row_bytes;
        uint64_t bit = g.start_bit;
        // A pixel is started only if all its bits fit, so a wide strip is cut at the row's end and
        // never runs into the next row.
        for (uint32_t i = 0; i < width && bit + g.depth <= rowBits; ++i) {
            const bool ink = ((src[i >> 3] >> (7 - (i & 7))) & 1) == 0;
            // The bit position advances for blank pixels too, which keeps later pixels aligned.
            // With depth 2, level 2 and start_bit 0, ink pixel 3 covers bits 6 and 7 and sets 02
            // in the first byte.
            for (int j = static_cast<int>(g.depth) - 1; j >= 0; --j, ++bit)
                if (ink && ((level >> j) & 1))
                    row[bit >> 3] |= static_cast<BYTE>(0x80 >> (bit & 7));
        }
    }
}

int bpp1_color_bitblt(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* record, BYTE* head, uint32_t first,
                      uint32_t) {
    IMGSTRIP s;
    IMGDEVICE g;
    if (!img_strip(record, head, first, &s) || !img_device_rows(dev, head, &g))
        return 0;
    // The plane is settled before any output, so a refused colour leaves nothing half written.
    const int plane = paletteplane(s);
    if (plane < 0)
        return 0;
    IMGBUFFER device(dev, g.size + g.start_bit / 8);
    if (!device.get()) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    expandStrip(dev, head, s.rows, s.stride, s, device.get(), g);
    return plane == 0 ? sendOnePlane(ctx, dev, head, device.get(), g.size)
                      : sendFourPlanes(ctx, dev, head, device.get(), g, plane);
}

int bpp1_mono_bitblt(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* record, BYTE* head, uint32_t first,
                     uint32_t) {
    IMGSTRIP s;
    IMGDEVICE g;
    if (!img_strip(record, head, first, &s) || !img_device_rows(dev, head, &g))
        return 0;
    const BYTE* rows = s.rows;
    // a palette of ink first: the expansion's inversion is cancelled on a copy
    const uint64_t stripBytes = static_cast<uint64_t>(s.stride) * s.height;
    // The copy is requested only for a palette of 00 then FF. A null buffer can thus mean "not
    // needed" or "allocation failed", and the palette test is repeated below to tell the two
    // apart.
    IMGBUFFER inverted(dev,
                       s.palette && s.palette[0] == 0x00 && s.palette[1] == 0xFF ? stripBytes : 0);
    if (inverted.get()) {
        // Source byte F0 becomes 0F here and F0 again in the expansion, so set bits end up as ink.
        // The strip itself stays unchanged.
        for (uint64_t i = 0; i < stripBytes; ++i)
            inverted.get()[i] = static_cast<BYTE>(~rows[i]);
        rows = inverted.get();
    } else if (s.palette && s.palette[0] == 0x00 && s.palette[1] == 0xFF) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    IMGBUFFER device(dev, g.size + g.start_bit / 8);
    if (!device.get()) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    expandStrip(dev, head, rows, s.stride, s, device.get(), g);
    return sendOnePlane(ctx, dev, head, device.get(), g.size);
}

// 1-bit and 4-bit scaled images: the palette as the page wants it and the rows as one bit
// stream, or row run-length coded.
int write_packed_stretchblt(DRIVERCTX* ctx, DEVSTATE* dev, const IMGSTRIP& s, BYTE* head, BYTE type,
                            const BYTE* palette, uint32_t paletteBytes) {
    // rowBytes rounds each row up to a byte, while raw counts the rows packed without gaps. Ten
    // 1-bit pixels by 4 rows give rowBytes 2, but raw is (40 + 7) >> 3 = 5, not 8.
    const uint64_t rowBits = static_cast<uint64_t>(s.width) * s.bits;
    const uint64_t rowBytes = (rowBits + 7) >> 3;
    const uint64_t raw = (rowBits * s.height + 7) >> 3;
    int32_t n = IMG_CODER_GAVE_UP;
    IMGBUFFER coded(dev, s.stride > 4 ? raw + 4ull * s.height : 0);
    if (s.stride > 4) {
        if (!coded.get()) {
            POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
            return 0;
        }
        n = compress_rgkm9(ctx, dev, s.rows, coded.get(), static_cast<uint32_t>(raw),
                           static_cast<uint32_t>(rowBytes), s.stride, s.height);
    }
    const bool rows = n > 0;
    // The palette goes between header and length and is not counted in the length. A null palette
    // is simply left out.
    if (!write_cdcheader_stretchblt(ctx, dev, head, type, rows ? IMG_COMP_RUNLENGTH : IMG_COMP_RAW,
                                    0) ||
        (palette && !dorwcwrite(ctx, palette, paletteBytes)) ||
        !img_write_length(ctx, rows ? static_cast<uint64_t>(n) : raw)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    if (rows)
        return dorwcwrite(ctx, coded.get(), static_cast<uint64_t>(n)) ? 1 : 0;
    // The source rows are s.stride apart, but the length already announced is that of the gapless
    // bit stream, so exactly raw bytes have to follow.
    return write_byte2bit(ctx, dev, s.rows, static_cast<uint32_t>(rowBits), s.height,
                          static_cast<uint32_t>(rowBytes), s.stride);
}

int bpp1_stretchblt(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* record, BYTE* head, uint32_t first,
                    uint32_t) {
    IMGSTRIP s;
    if (!img_strip(record, head, first, &s))
        return 0;
    BYTE ink[2];
    const BYTE* palette = s.palette;
    uint32_t paletteBytes = s.palette ? 2 * s.entry_bytes : 0;
    // On a mono device a three-byte palette shrinks to two one-byte entries. One-byte palettes
    // pass through unchanged.
    if (dev->mono && s.palette && s.entry_bytes == 3) {
        for (int k = 0; k < 2; ++k) {
            const BYTE* e = s.palette + 3 * k;
            // The gray value is inverted: a gray of 255 is sent as 0, and 0 as 255.
            ink[k] = static_cast<BYTE>(255 - img_gray(e[0], e[1], e[2]));
        }
        palette = ink;
        paletteBytes = 2;
        // This changes the caller's head, and must happen before write_packed_stretchblt passes
        // head to the header writer, so that the format matches the one-byte palette.
        head[2] |= IMG_FMT_GRAY;
    }
    return write_packed_stretchblt(ctx, dev, s, head, 0, palette, paletteBytes);
}

// Without halftoning the strip goes out as a scaled image with its palette. Halftoned strips take
// the one-plane path on a mono device or when there is no palette, and otherwise the palette's
// first entry picks the plane.
int do_bpp1(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* record, BYTE* head, uint32_t first,
            uint32_t end, int halftone) {
    int ok;
    if (!halftone)
        ok = bpp1_stretchblt(ctx, dev, record, head, first, end);
    else if (dev->mono || !IMG_HasPalette(record))
        ok = bpp1_mono_bitblt(ctx, dev, record, head, first, end);
    else
        ok = bpp1_color_bitblt(ctx, dev, record, head, first, end);
    // Some failures below return 0 without logging, such as a strip that cannot be read, so the
    // failure is logged here as well.
    if (!ok)
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
    return ok;
}
