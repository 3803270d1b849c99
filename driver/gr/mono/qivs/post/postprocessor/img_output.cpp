/*
 * Works out and checks the geometry of one image strip before a writer puts it out. img_strip
 * finds the palette and rows inside the record, and img_device_rows lays out the device bitmap
 * from the head's destination rectangle. Their results count only when they return 1. Buffers come
 * from the device state's heap under the same size limit as the strips.
 */
#include "driver/gr/mono/qivs/post/postprocessor/img_output.h"

#include <algorithm>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_io.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"

namespace {

// No strip buffer is sized beyond this; larger strips are refused before anything is allocated.
constexpr uint64_t kMaxBuffer = 0x7FFFFFFF;

int64_t floorMod(int64_t v, int64_t m) {
    const int64_t r = v % m;
    return r < 0 ? r + m : r;
}

}  // namespace

// Sizes come from the working head, format and palette from the record. The result points into the
// record, so it lasts no longer than that.
int img_strip(const BYTE* record, const BYTE* head, uint32_t first, IMGSTRIP* strip) {
    if (!record || !head || !strip)
        return 0;
    *strip = IMGSTRIP{};
    const uint32_t length = static_cast<uint32_t>(IMG_Field(record, 4));
    const int32_t w = IMG_Field(head, IMG_SRC_W), h = IMG_Field(head, IMG_SRC_H);
    const BYTE depth = IMG_Depth(record);
    const uint32_t bits = IMG_BitsOfDepth(depth);
    if (w <= 0 || h <= 0 || bits == 0 || length < IMG_STRETCHBLT_HEAD) {
        POSTLOG_EXCEPTION(POSTLOG_TRUE_EXCEPTION);
        return 0;
    }
    uint64_t offset = IMG_STRETCHBLT_HEAD;
    if (IMG_HasPalette(record) && bits <= 8) {
        strip->palette_entries = 1u << bits;
        strip->entry_bytes = IMG_IsGray(record) ? 1 : 3;
        strip->palette = record + offset;
        offset += static_cast<uint64_t>(strip->palette_entries) * strip->entry_bytes;
    }
    // Rows are padded to 32 bits: 5 pixels of 24 bits give (120 + 31) >> 5 = 4 words, 16 bytes.
    const uint64_t stride = ((static_cast<uint64_t>(w) * bits + 31) >> 5) * 4;
    const uint64_t end =
        offset + (static_cast<uint64_t>(first) + static_cast<uint64_t>(h)) * stride;
    // The product in end can wrap only when the stride is over kMaxBuffer, and that is refused
    // first.
    if (stride > kMaxBuffer || end > length) {
        POSTLOG_EXCEPTION(POSTLOG_TRUE_EXCEPTION);  // the record does not hold the strip
        return 0;
    }
    strip->rows = record + offset + static_cast<uint64_t>(first) * stride;
    strip->stride = static_cast<uint32_t>(stride);
    strip->width = static_cast<uint32_t>(w);
    strip->height = static_cast<uint32_t>(h);
    strip->bits = bits;
    return 1;
}

int img_device_rows(const DEVSTATE* dev, const BYTE* head, IMGDEVICE* device) {
    const int64_t x = IMG_Field(head, IMG_DST_X);
    const int64_t wd = IMG_Field(head, IMG_DST_W), hd = IMG_Field(head, IMG_DST_H);
    if (wd <= 0 || hd <= 0)
        return 0;
    uint32_t d = 1;
    if (dev->bits_per_dot >= 2)
        d = dev->bits_per_dot;
    else if (dev->bits_per_dot_v >= 2)
        d = dev->bits_per_dot_v;
    // arithmetic shifts round toward minus infinity
    auto shiftDown = [](int64_t v, int s) { return v >= 0 ? v >> s : -((-v + (1 << s) - 1) >> s); };
    int64_t rowBytes;
    uint32_t start;
    if (dev->align_flag) {
        // The row starts at the 32-bit word holding the first dot; a word holds 1 << s dots. With
        // d 2, x 20 and wd 10, start is 40 mod 32 = 8 and the row takes (2 - 1) * 4 = 4 bytes.
        start = static_cast<uint32_t>(floorMod(x * d, 32));
        const int s = d == 2 ? 4 : d == 4 ? 3 : 5;
        rowBytes = (shiftDown(x + wd + (1 << s) - 1, s) - shiftDown(x, s)) * 4;
    } else {
        // Here the row starts at a multiple of 32 dots, so start can pass 31: the same dots give
        // start 40 and 8 bytes.
        const int64_t o = floorMod(x, 32);
        start = static_cast<uint32_t>(o * d);
        rowBytes = ((((o + wd) * d) + 31) >> 5) * 4;
    }
    const uint64_t size = static_cast<uint64_t>(rowBytes) * static_cast<uint64_t>(hd);
    if (rowBytes <= 0 || size + start / 8 > kMaxBuffer)
        return 0;
    device->depth = d;
    device->start_bit = start;
    device->row_bytes = static_cast<uint32_t>(rowBytes);
    device->rows = static_cast<uint32_t>(hd);
    device->size = size;
    return 1;
}

uint32_t img_device_level(const DEVSTATE* dev, const BYTE* head, uint32_t depth) {
    const uint32_t p = (head[3] & IMG_FLAG_DENSITY) ? std::min<DWORD>(dev->density, 100) : 100;
    const uint32_t m = (1u << depth) - 1;
    // At 0, p - 1 would wrap. With depth 2, m is 3 and a level spans 33 percent: 50 gives 49 / 33
    // + 1 = 2, while 100 gives 4, cut to 3.
    if (p == 0)
        return 0;
    return std::min(m, (p - 1) / (100 / m) + 1);
}

int img_write_length(DRIVERCTX* ctx, uint64_t length) {
    const BYTE b[4] = {static_cast<BYTE>(length >> 24), static_cast<BYTE>(length >> 16),
                       static_cast<BYTE>(length >> 8), static_cast<BYTE>(length)};
    // A length beyond 32 bits is refused before the write, so no truncated value goes out.
    if (length > 0xFFFFFFFFull || !dorwcwrite(ctx, b, 4)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    return 1;
}

namespace {

BYTE* allocFromDevice(DEVSTATE* dev, uint64_t size, DWORD flags) {
    if (!dev || size == 0 || size > kMaxBuffer)
        return nullptr;
    return static_cast<BYTE*>(HeapAlloc(dev->heap, flags, static_cast<SIZE_T>(size)));
}

}  // namespace

BYTE* img_alloc(DEVSTATE* dev, uint64_t size) {
    return allocFromDevice(dev, size, HEAP_ZERO_MEMORY);
}

BYTE* img_alloc_unzeroed(DEVSTATE* dev, uint64_t size) {
    return allocFromDevice(dev, size, 0);
}

void img_free(DEVSTATE* dev, BYTE* block) {
    if (dev && block)
        HeapFree(dev->heap, 0, block);
}

// The weights add up to 1024, so white stays 255 after the shift and the result fits a byte.
BYTE img_gray(BYTE blue, BYTE green, BYTE red) {
    return static_cast<BYTE>((red * 306u + green * 601u + blue * 117u) >> 10);
}
