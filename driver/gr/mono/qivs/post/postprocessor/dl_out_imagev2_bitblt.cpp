// Band output of BitBlt records: images already in device pixels, cut to the band, split into
// strips that fit the printer's image buffer and sent as bit-image commands on the device's
// 32-pixel grid.
#include <algorithm>
#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/banding.h"
#include "driver/gr/mono/qivs/post/postprocessor/command.h"
#include "driver/gr/mono/qivs/post/postprocessor/dl_out_graph.h"
#include "driver/gr/mono/qivs/post/postprocessor/dl_out_imagev2.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_brush.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_io.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_page.h"
#include "driver/gr/mono/qivs/post/postprocessor/img_comp.h"
#include "driver/gr/mono/qivs/post/postprocessor/img_output.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/scanconv.h"

namespace {

// Draws device-pixel images one band at a time and supplies the state, clip and band-range steps
// that StretchBlt records use as well. dl_out_bitblt checks the record, sends brush, colour,
// raster operation and clip, then cuts a stack copy of the head to the band. If the size estimate
// fits the image buffer, the copy goes to do_image_write_bitblt in one piece; otherwise
// writeStrips calls it with a fresh head per strip. That function finds the rows in the record,
// lets recreateBitBltData move them when x is off the 32-pixel grid, and sends them coded or raw.
// Sizes are trusted only after bitbltFits has passed.
constexpr BYTE kQivsRop = 0x60;
constexpr BYTE kFourPlanes = 0x10;
constexpr uint32_t kBitBltReserve = 1024;  // of the image buffer, for the command around the data

// Bits per pixel of a BitBlt record: the lowest of the format bits 0 to 3 decides.
uint32_t bitbltBits(BYTE format) {
    // Format 0x14 gives 4 bits per pixel, since bit 2 is the lowest one set, and its bit 4 adds
    // the four planes. No bit among the low four gives 0, which callers must reject before
    // dividing by the depth.
    for (uint32_t bit = 0; bit < 4; ++bit)
        if (format & (1u << bit))
            return 1u << bit;
    return 0;
}

uint32_t planesOf(const BYTE* head) {
    return (head[2] & kFourPlanes) ? 4 : 1;
}

uint64_t rowBytesOf(const BYTE* head) {
    // A negative width counts as zero bytes, so that the cast to unsigned cannot turn it into a
    // huge row.
    const int64_t w = IMG_Field(head, IMG_BLT_W);
    return w > 0 ? static_cast<uint64_t>(w) * bitbltBits(head[2]) / 8 : 0;
}

int64_t floorMod32(int64_t v) {
    // C++ division truncates toward zero, so -5 % 32 is -5; adding 32 gives 27, the distance from
    // the grid line at -32.
    const int64_t r = v % 32;
    return r < 0 ? r + 32 : r;
}

bool emptyBitBlt(const BYTE* record) {
    return IMG_Field(record, IMG_BLT_W) <= 0 || IMG_Field(record, IMG_BLT_H) <= 0;
}

// The record holds its head and every plane's rows: checked in 64 bits before any size is taken
// from it.
bool bitbltFits(const BYTE* record) {
    const uint64_t length = static_cast<uint32_t>(IMG_Field(record, 4));
    if (length < IMG_BITBLT_HEAD || bitbltBits(record[2]) == 0)
        return false;
    // Both factors stay below 2^31, so even four planes stay below 2^64. A negative height becomes
    // a huge unsigned value and fails the comparison, unless the rows have no bytes; emptyBitBlt
    // catches that case.
    const uint64_t plane = static_cast<uint64_t>(IMG_Field(record, IMG_BLT_H)) * rowBytesOf(record);
    return planesOf(record) * plane <= length - IMG_BITBLT_HEAD;
}

// The size estimate in unsigned 32-bit arithmetic, as the printer's buffer accounting does it:
// it may wrap for an unaligned x, which only sends the image in strips.
uint32_t bitbltEstimate(const BYTE* head) {
    const uint32_t d = bitbltBits(head[2]);
    const uint32_t x = static_cast<uint32_t>(IMG_Field(head, IMG_BLT_X));
    const uint32_t w = static_cast<uint32_t>(IMG_Field(head, IMG_BLT_W));
    const uint32_t h = static_cast<uint32_t>(IMG_Field(head, IMG_BLT_H));
    // For x 0, width 64, height 10 and 1 bit per pixel: (64 + 31) >> 5 is 2 words per row, times
    // 72 rows, times 4 bytes, which is 576.
    uint32_t e = (((d * (x + w) + 31) >> 5) - d * x) * (h + 62) * 4;
    if (planesOf(head) == 4)
        e *= 4;
    return e;
}

// Device rows per strip; 0 when the buffer cannot be divided.
uint32_t bitbltStripRows(const DEVSTATE* dev, const BYTE* head) {
    const uint32_t w = static_cast<uint32_t>(IMG_Field(head, IMG_BLT_W));
    // The subtraction is unsigned, so a buffer smaller than the reserve must be caught here or the
    // room would wrap to a huge value. The width must not be 0; dl_out_bitblt has already returned
    // for empty images.
    const uint32_t room =
        dev->image_memory > kBitBltReserve ? dev->image_memory - kBitBltReserve : 0;
    uint32_t perRow = room / w;
    if (planesOf(head) == 4)
        perRow /= 4;
    // Taking off a half and truncating leaves one row less than the quotient: room 4096 and width
    // 512 give 8, then 7.5, then 7 rows. A quotient of 0 or 1 gives no usable strip.
    const double rows = static_cast<double>(perRow) - 0.5;
    if (rows < 1.0)
        return 0;
    const uint32_t d = bitbltBits(head[2]);
    // The room was divided by pixels as if each took one bit, so the row count is divided by the
    // depth here. Seven rows become 3 at 2 bits and 0 at 8 bits, and 0 again means no division.
    const int shift = d == 2 ? 1 : d == 4 ? 2 : d == 8 ? 3 : 0;
    return static_cast<uint32_t>(rows) >> shift;
}

int writeChecked(DRIVERCTX* ctx, const void* data, uint64_t length) {
    return length == 0 || dorwcwrite(ctx, data, length);
}

// Header, length and data of a bit image; 1 or 0.
int sendBitImage(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* head, BYTE compression, uint64_t length,
                 const BYTE* const* parts, const uint64_t* sizes, int count) {
    // The length announced here must equal the sum of the sizes sent below, and the order header,
    // length, data is fixed. A failure stops at once, leaving what was already sent in the output.
    if (!write_cdcheader_bitblt_for_IDLBitblt(ctx, dev, head, compression) ||
        !img_write_length(ctx, length))
        return 0;
    for (int i = 0; i < count; ++i)
        if (!writeChecked(ctx, parts[i], sizes[i]))
            return 0;
    return 1;
}

// Four planes of S bytes, planeStep bytes apart: row-coded when every plane codes, else raw.
int writeFourPlanes(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* head, const BYTE* source,
                    uint64_t planeStep, uint64_t S, uint64_t R, uint32_t rows) {
    // All four outputs are allocated before anything is sent, so running out of memory leaves no
    // half-written command.
    IMGBUFFER out[4] = {{dev, S + 4}, {dev, S + 4}, {dev, S + 4}, {dev, S + 4}};
    for (const IMGBUFFER& b : out) {
        if (!b.get()) {
            POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
            return 0;
        }
    }
    const BYTE* planes[4];
    uint64_t coded[4] = {0, 0, 0, 0};
    // The header carries a single compression value for all four planes, so one plane that does
    // not code sends all of them raw. Rows of four bytes or fewer are not tried.
    bool codes = R > 4;
    for (int p = 0; p < 4; ++p) {
        // Set before the skip below, because the raw path needs the address of each plane even
        // after coding has been given up. The step is the full plane of the record, not S, when
        // the strip is read straight from the record.
        planes[p] = source + p * planeStep;
        if (!codes)
            continue;
        const int32_t n =
            compress_rgkm9(ctx, dev, planes[p], out[p].get(), static_cast<uint32_t>(S),
                           static_cast<uint32_t>(R), static_cast<uint32_t>(R), rows);
        codes = n > 0;
        coded[p] = codes ? static_cast<uint64_t>(n) : 0;
    }
    if (!codes) {
        const uint64_t sizes[4] = {S, S, S, S};
        return sendBitImage(ctx, dev, head, IMG_COMP_RAW, 4 * S, planes, sizes, 4);
    }
    const BYTE* parts[4] = {out[0].get(), out[1].get(), out[2].get(), out[3].get()};
    return sendBitImage(ctx, dev, head, IMG_COMP_RUNLENGTH,
                        coded[0] + coded[1] + coded[2] + coded[3], parts, coded, 4);
}

// One plane of S bytes: bilevel-coded when that fits S + 4 bytes, else raw.
int writeOnePlane(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* head, const BYTE* source, uint64_t S) {
    IMGBUFFER out(dev, S + 4);
    if (!out.get()) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    // The output limit is the size of the buffer; a result of 0 means the plane did not code, and
    // the source is sent unchanged.
    const uint32_t n =
        compress_bilevel(source, static_cast<uint32_t>(S), out.get(), static_cast<uint32_t>(S + 4));
    if (n > 0) {
        const BYTE* parts[1] = {out.get()};
        const uint64_t sizes[1] = {n};
        return sendBitImage(ctx, dev, head, IMG_COMP_BILEVEL, n, parts, sizes, 1);
    }
    const BYTE* parts[1] = {source};
    const uint64_t sizes[1] = {S};
    return sendBitImage(ctx, dev, head, IMG_COMP_RAW, S, parts, sizes, 1);
}

// The rows of the band: the whole image, or its rows from max(y, T) down to the band bottom.
bool bandRows(const BYTE* head, int64_t T, int64_t B, int64_t* start, int64_t* first,
              int64_t* rows) {
    // The band is half open, [T, B). An image at y 90 with 40 rows in the band 100 to 120 gives
    // start 100, first 10 and 20 rows. An image wholly above or below the band gets a row count of
    // zero or less, and the result is false.
    const int64_t y = IMG_Field(head, IMG_BLT_Y), h = IMG_Field(head, IMG_BLT_H);
    if (y >= T && y + h <= B) {
        *start = y, *first = 0, *rows = h;
        return true;
    }
    *start = std::max(y, T);
    *first = *start - y;
    *rows = y + h - 1 < B ? y + h - *start : B - *start;
    return *rows > 0;
}

int writeStrip(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* record, BYTE* head, int64_t first) {
    const int32_t T = dev->band_top, B = dev->band_bottom;
    // The row count travels in the working head, so the last-row argument is passed as 0 and is
    // not read by the callee.
    if (!do_image_write_bitblt(ctx, dev, T, B, record, head, static_cast<uint32_t>(first), 0)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    return 1;
}

// Strips of N device rows from the band's first row, each cut at the band bottom.
int writeStrips(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* record, uint32_t N) {
    const int64_t T = dev->band_top, B = dev->band_bottom;
    const int64_t y = IMG_Field(record, IMG_BLT_Y), height = IMG_Field(record, IMG_BLT_H);
    BYTE head[IMG_BITBLT_HEAD];
    // With y 90, height 40, band 100 to 120 and N 8, the strips start at 100, 108 and 116 with 8,
    // 8 and 4 rows, taken from image rows 10, 18 and 26. N must not be 0, or the loop would not
    // advance.
    for (int64_t s = std::max(y, T); s < B && s - y < height; s += N) {
        // The head is copied afresh for each strip because writing an unaligned one changes its x,
        // width and length. Reusing it would pair the widened width with the record's narrower
        // rows.
        std::memcpy(head, record, sizeof head);
        const int64_t f = s - y;
        int64_t rows = std::min<int64_t>(N, height - f);
        if (s + rows >= B)
            rows = B - s;
        if (rows <= 0)
            continue;
        IMG_SetField(head, IMG_BLT_Y, static_cast<int32_t>(s));
        IMG_SetField(head, IMG_BLT_H, static_cast<int32_t>(rows));
        if (!writeStrip(ctx, dev, record, head, f))
            return 0;
    }
    return 1;
}

int32_t clampToInt32(int64_t v) {
    // The difference of two 32-bit edges can need 33 bits: from -2147483648 to 2147483647 is
    // 4294967295, which is held at 2147483647 instead of turning negative.
    return static_cast<int32_t>(std::min<int64_t>(INT32_MAX, std::max<int64_t>(INT32_MIN, v)));
}

}  // namespace

// ---- shared by both image records ----

int image_previous_output(DRIVERCTX* ctx, DEVSTATE* dev) {
    if (!drv_realize_brush(ctx, dev) || !PrnSetColor(ctx, dev))
        return 0;
    // The operation is sent only when it differs from the last one sent, and it is noted as sent
    // only after the write succeeded, so a failed write is tried again by the next image.
    if (dev->pending.rop != dev->sent.rop) {
        const BYTE cmd[2] = {kQivsRop, dev->pending.rop};
        if (!dorwcwrite(ctx, cmd, sizeof cmd))
            return 0;
        dev->sent.rop = dev->pending.rop;
    }
    return 1;
}

DWORD image_band_range(DRIVERCTX*, DEVSTATE* dev, BANDINFO* info, uint32_t headBytes) {
    const BYTE* record = info->record;
    const DWORD length = static_cast<DWORD>(IMG_Field(record, 4));
    if (length < headBytes) {
        POSTLOG_EXCEPTION(POSTLOG_TRUE_EXCEPTION);
        return 0;
    }
    // The edges are widened before they are subtracted, so that the extent cannot overflow;
    // clampToInt32 then brings it back to the 32 bits set_band_range takes.
    const int64_t left = IMG_Field(record, 8), top = IMG_Field(record, 12);
    const int64_t right = IMG_Field(record, 16), bottom = IMG_Field(record, 20);
    set_band_range(static_cast<int32_t>(left), static_cast<int32_t>(top),
                   clampToInt32(right - left), clampToInt32(bottom - top), info, dev);
    return length;
}

int image_begin_output(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info) {
    if (!image_previous_output(ctx, dev)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return -1;
    }
    // An image outside the clip is not an error. The two drawing functions turn this 0 into
    // success, and only -1 into their failure value 0.
    switch (dl_out_clip(ctx, info, dev)) {
        case CLIP_OUTSIDE:
            return 0;
        case CLIP_FAILED:
            return -1;
        default:
            return 1;
    }
}

int image_keep_clip(DEVSTATE* dev) {
    // sc_keep_clip reports failure with a nonzero value, the reverse of the convention used here.
    if (sc_keep_clip(dev)) {
        POSTLOG_EXCEPTION(POSTLOG_TRUE_EXCEPTION);
        return 0;
    }
    return 1;
}

// ---- BitBlt ----

DWORD mkbandinfo_bitblt(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info) {
    if (!ctx || !dev || !info || !info->record) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    if (!image_keep_clip(dev))
        return 0;
    return image_band_range(ctx, dev, info, IMG_BITBLT_HEAD);
}

int dl_out_bitblt(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info) {
    if (!ctx || !dev || !info || !info->record) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    const BYTE* record = info->record;
    // This must come before anything is sent and before the head's sizes are used: all later
    // offsets into the record rest on it.
    if (!bitbltFits(record)) {
        POSTLOG_EXCEPTION(POSTLOG_TRUE_EXCEPTION);  // the record does not hold its image
        return 0;
    }
    // Empty images return before the brush, colour and clip commands, so they leave no trace in
    // the output.
    if (emptyBitBlt(record))
        return 1;
    const int begun = image_begin_output(ctx, dev, info);
    if (begun != 1)
        return begun == 0 ? 1 : 0;
    BYTE head[IMG_BITBLT_HEAD];
    // The record is read again for each band it touches, so the cut is made in this copy and the
    // record keeps its own y and height.
    std::memcpy(head, record, sizeof head);
    int64_t start, first, rows;
    if (!bandRows(head, dev->band_top, dev->band_bottom, &start, &first, &rows))
        return 1;
    IMG_SetField(head, IMG_BLT_Y, static_cast<int32_t>(start));
    IMG_SetField(head, IMG_BLT_H, static_cast<int32_t>(rows));
    // The estimate uses the height already cut to the band, so a tall image may still go out in
    // one piece when few of its rows fall here.
    if (bitbltEstimate(head) + kBitBltReserve <= dev->image_memory)
        return writeStrip(ctx, dev, record, head, first);
    const uint32_t N = bitbltStripRows(dev, head);
    // Without a usable strip height the rows of the band are sent as one image, even though the
    // estimate exceeds the buffer.
    if (N == 0)
        return writeStrip(ctx, dev, record, head, first);
    return writeStrips(ctx, dev, record, N);
}

int do_image_write_bitblt(DRIVERCTX* ctx, DEVSTATE* dev, int32_t, int32_t, const BYTE* record,
                          BYTE* head, uint32_t first, uint32_t) {
    if (!ctx || !dev || !record || !head) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    const uint32_t d = bitbltBits(head[2]);
    const uint32_t rows = static_cast<uint32_t>(IMG_Field(head, IMG_BLT_H));
    uint64_t R = rowBytesOf(head);
    // The planes lie a full record height apart, whatever the strip's height: a strip of 100 rows
    // from a 1000-row image finds its second plane 1000 rows further on.
    uint64_t P = static_cast<uint64_t>(IMG_Field(record, IMG_BLT_H)) * R;
    // The strip must lie inside the record. A negative height in the head becomes a large unsigned
    // number, and the 64-bit sum then fails the comparison.
    if (d == 0 || !bitbltFits(record) ||
        first + static_cast<uint64_t>(rows) > static_cast<uint64_t>(IMG_Field(record, IMG_BLT_H))) {
        POSTLOG_EXCEPTION(POSTLOG_TRUE_EXCEPTION);
        return 0;
    }
    const BYTE* source = record + IMG_BITBLT_HEAD + first * R;
    BYTE* aligned = nullptr;
    if (floorMod32(IMG_Field(head, IMG_BLT_X)) != 0) {
        const bool four = planesOf(head) == 4;
        aligned =
            recreateBitBltData(ctx, dev, head, source, four ? source + P : nullptr,
                               four ? source + 2 * P : nullptr, four ? source + 3 * P : nullptr);
        if (!aligned)
            return 0;
        source = aligned;
        // The new buffer holds only the strip, with wider rows, so row size and plane step are
        // taken again from the head that recreateBitBltData has updated.
        R = rowBytesOf(head);
        P = rows * R;
    }
    const uint64_t S = rows * R;
    const int ok = planesOf(head) == 4 ? writeFourPlanes(ctx, dev, head, source, P, S, R, rows)
                                       : writeOnePlane(ctx, dev, head, source, S);
    // Freed only after the write, since source points into this buffer when the rows were moved.
    img_free(dev, aligned);
    if (!ok)
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
    return ok;
}

BYTE* recreateBitBltData(DRIVERCTX*, DEVSTATE* dev, BYTE* head, const BYTE* plane1,
                         const BYTE* plane2, const BYTE* plane3, const BYTE* plane4) {
    const uint32_t d = bitbltBits(head[2]);
    const bool four = planesOf(head) == 4;
    const BYTE* planes[4] = {plane1, plane2, plane3, plane4};
    if (d == 0 || !plane1 || (four && (!plane2 || !plane3 || !plane4)))
        return nullptr;
    const int64_t x = IMG_Field(head, IMG_BLT_X);
    const uint64_t width = static_cast<uint64_t>(std::max(0, IMG_Field(head, IMG_BLT_W)));
    const uint64_t height = static_cast<uint64_t>(std::max(0, IMG_Field(head, IMG_BLT_H)));
    // For x 37, width 40 and 4 bits per pixel, s is 5 and the 180 bits round up to 192: 48 pixels
    // or 24 bytes a row, moved right by 20 bits, with the new x at 32.
    const uint64_t s = static_cast<uint64_t>(floorMod32(x));
    const uint64_t rowBits = ((s + width) * d + 31) / 32 * 32;
    const uint64_t newWidth = rowBits / d;
    const uint64_t newRowBytes = newWidth * d / 8;
    const uint64_t size = height * newRowBytes * (four ? 4 : 1);
    // The new width and length are stored in 32-bit fields of the head, so sizes beyond them are
    // refused before allocating.
    if (newWidth > INT32_MAX || size + IMG_BITBLT_HEAD > UINT32_MAX)
        return nullptr;
    BYTE* buffer = img_alloc(dev, size);
    if (!buffer) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return nullptr;
    }
    // The head is changed only after all planes have been moved, so a failure here leaves it as it
    // was. On success the caller owns the buffer and frees it with img_free.
    for (int p = 0; p < (four ? 4 : 1); ++p) {
        if (!shiftBitBltRows(planes[p], buffer + p * height * newRowBytes,
                             static_cast<uint32_t>(height), static_cast<uint32_t>(width * d / 8),
                             static_cast<uint32_t>(newRowBytes), static_cast<uint32_t>(s * d))) {
            img_free(dev, buffer);
            return nullptr;
        }
    }
    const int32_t alignedX = static_cast<int32_t>(x - static_cast<int64_t>(s));
    IMG_SetField(head, IMG_BLT_W, static_cast<int32_t>(newWidth));
    IMG_SetField(head, IMG_BLT_X, alignedX);
    // The length and the left and right edges of the bounding box are brought in line with the
    // widened rows, so that the head describes the new buffer.
    IMG_SetField(head, 4, static_cast<int32_t>(size + IMG_BITBLT_HEAD));
    IMG_SetField(head, 8, alignedX);
    IMG_SetField(head, 16, static_cast<int32_t>(alignedX + static_cast<int64_t>(newWidth)));
    return buffer;
}

int shiftBitBltRows(const BYTE* source, BYTE* dest, uint32_t rows, uint32_t rowBytes,
                    uint32_t stride, uint32_t shift) {
    if (!source || !dest || rows == 0 || rowBytes == 0)
        return 0;
    // A shift of 13 skips 1 byte and moves by 5 bits: a source byte 0xFF puts 0x07 into the second
    // output byte and 0xF8 into the third.
    const uint32_t skip = shift / 8, bits = shift % 8;
    for (uint32_t r = 0; r < rows; ++r) {
        const BYTE* in = source + static_cast<size_t>(r) * rowBytes;
        BYTE* out = dest + static_cast<size_t>(r) * stride;
        // what would land past the row are the source's padding bits: the next row keeps its own
        for (uint32_t i = 0; i < rowBytes && skip + i < stride; ++i) {
            // Neighbouring source bytes share an output byte, so the bits are ORed; this works
            // only on a destination that starts zeroed.
            out[skip + i] |= static_cast<BYTE>(in[i] >> bits);
            if (bits && skip + i + 1 < stride)
                out[skip + i + 1] |= static_cast<BYTE>(in[i] << (8 - bits));
        }
    }
    return 1;
}
