// The brush cache. The printer keeps downloaded patterns under numbers 1 to 254; a pattern is
// identified by its bytes alone, so one used on many pages of a job goes out once.
#include "driver/gr/mono/qivs/post/postprocessor/drv_brush.h"

#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/banding.h"
#include "driver/gr/mono/qivs/post/postprocessor/command.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/img_comp.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"

namespace {

constexpr size_t kBrushHead = 6;  // id, flags, size, 1, data length
constexpr BYTE kBrushKindMask = 0x03;
constexpr BYTE kLastBrushId = 255;  // reached: the device's numbers are used up
constexpr BYTE kSolidBrush = BRUSH_SOLID_ID;

constexpr BYTE kColorBackground = 0x08;
constexpr size_t kColorData = 4;
constexpr size_t kColorValueBytes[4] = {1, 3, 4, 0};

WORD dataLength(const BYTE* brush) {
    return WORD(brush[4] | brush[5] << 8);
}

// A block of the job heap, freed unless released.
class HeapBlock {
  public:
    HeapBlock(HANDLE heap, size_t size)
        : heap_(heap),
          bytes_(static_cast<BYTE*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, size ? size : 1))) {}
    ~HeapBlock() {
        if (bytes_)
            HeapFree(heap_, 0, bytes_);
    }
    HeapBlock(const HeapBlock&) = delete;
    HeapBlock& operator=(const HeapBlock&) = delete;
    BYTE* get() const { return bytes_; }
    BYTE* release() {
        BYTE* b = bytes_;
        bytes_ = nullptr;
        return b;
    }

  private:
    HANDLE heap_;
    BYTE* bytes_;
};

bool sameBrush(const BYTE* cached, const BYTE* brush) {
    const WORD length = dataLength(brush);
    return (cached[1] & kBrushKindMask) == (brush[1] & kBrushKindMask) && cached[2] == brush[2] &&
           dataLength(cached) == length &&
           std::memcmp(cached + kBrushHead, brush + kBrushHead, length) == 0;
}

BRUSHENTRY* findBrush(DEVSTATE* dev, const BYTE* brush) {
    for (BRUSHENTRY* entry = dev->brush_list; entry; entry = entry->next) {
        if (sameBrush(entry->brush, brush))
            return entry;
    }
    return nullptr;
}

int selectByNumber(DRIVERCTX* ctx, DEVSTATE* dev, BYTE number) {
    if (!PrnBrushControl(ctx, PRN_BRUSH_SELECT, number)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    dev->sent.brush_id = number;
    return 1;
}

// A solid brush not in force (see drv_brush_in_force): selected now.
int realizeSolid(DRIVERCTX* ctx, DEVSTATE* dev) {
    if (!(dev->pending.dirty & GSTATE_DIRTY_BRUSH)) {
        if (!selectByNumber(ctx, dev, kSolidBrush))
            return 0;
        dev->pending.dirty |= GSTATE_DIRTY_BRUSH;
        dev->pending.brush_id = kSolidBrush;
        return 1;
    }
    return selectByNumber(ctx, dev, kSolidBrush);
}

// The device forgets every brush and the numbering starts again.
int resetCache(DRIVERCTX* ctx, DEVSTATE* dev) {
    if (!PrnBrushControl(ctx, PRN_BRUSH_RESET, 0)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    const BYTE* current = dev->current_brush;
    drv_brush_cache_free(dev);
    dev->current_brush = current;
    dev->brush_next_id = 1;
    dev->brush_used = BRUSH_MEMORY_FIRST_FREE;
    // The number the device had selected names no pattern any more; the next pattern reuses
    // it and must be selected again.
    dev->sent.brush_id = kSolidBrush;
    if (!flushobject(ctx, dev)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    return 1;
}

int selectCached(DRIVERCTX* ctx, DEVSTATE* dev, BRUSHENTRY* entry) {
    if (dev->brush_method)
        return drv_brush_select(ctx, dev, entry, entry->device_id);
    if (entry->device_id != dev->sent.brush_id)
        return selectByNumber(ctx, dev, entry->device_id);
    return 1;
}

// Downloads the pattern, run-length coded unless the coder finds nothing to code.
int downloadBrush(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* brush, BYTE number) {
    const WORD length = dataLength(brush);
    const BYTE* data = brush + kBrushHead;
    HeapBlock coded(dev->heap, size_t{length} * 2);
    if (!coded.get()) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    const int32_t codedLength = compress_runlength(data, length, coded.get());
    const bool raw = codedLength <= 0;
    if (!PrnDefineBrush(ctx, dev, brush[1], number, brush[2], raw ? data : coded.get(),
                        raw ? length : DWORD(codedLength))) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    return 1;
}

// Downloads the pattern under the next number and puts it at the head of the cache.
BRUSHENTRY* addBrush(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* brush, DWORD memory) {
    const size_t copyBytes = kBrushHead + dataLength(brush);
    HeapBlock copy(dev->heap, copyBytes);
    HeapBlock block(dev->heap, sizeof(BRUSHENTRY));
    if (!copy.get() || !block.get()) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return nullptr;
    }
    if (!downloadBrush(ctx, dev, brush, dev->brush_next_id))
        return nullptr;
    std::memcpy(copy.get(), brush, copyBytes);
    auto* entry = reinterpret_cast<BRUSHENTRY*>(block.release());
    entry->brush = copy.release();
    entry->device_id = dev->brush_next_id;
    entry->next = dev->brush_list;
    dev->brush_list = entry;
    dev->brush_used = WORD(dev->brush_used + memory);
    ++dev->brush_next_id;
    return entry;
}

// Black or white in every component of the colour.
bool isBlackOrWhite(const BYTE* value, size_t n) {
    bool black = true, white = true;
    for (size_t i = 0; i < n; ++i) {
        black = black && value[i] == 0x00;
        white = white && value[i] == 0xFF;
    }
    return black || white;
}

// A pattern drawn in black or white over a coloured background is aligned on its clear bits.
bool useClearOrigin(const GSTATE& pending) {
    const BYTE flags = pending.color[2];
    if (!(flags & kColorBackground))
        return false;
    const size_t n = kColorValueBytes[flags & 0x03];
    if (n == 0 || kColorData + 2 * n > sizeof pending.color)
        return false;
    const BYTE* foreground = pending.color + kColorData;
    return isBlackOrWhite(foreground, n) && !isBlackOrWhite(foreground + n, n);
}

// The shift of a pattern bit at column or row i: 1 − i below 2, else size − i + 1.
BYTE originShift(DWORD i, DWORD size) {
    return BYTE(i < 2 ? 1 - i : size - i + 1);
}

// The first bit equal to set, row by row; false when there is none.
bool firstBit(const BYTE* pattern, DWORD size, DWORD length, bool set, DWORD* column, DWORD* row) {
    const DWORD rowBytes = (size + 7) / 8;
    for (DWORD i = 0; i < size && (i + 1) * rowBytes <= length; ++i) {
        for (DWORD j = 0; j < size; ++j) {
            const bool bit = (pattern[i * rowBytes + j / 8] >> (7 - j % 8)) & 1;
            if (bit == set) {
                *column = j;
                *row = i;
                return true;
            }
        }
    }
    return false;
}

}  // namespace

int drv_brush_origin(DRIVERCTX*, DEVSTATE*, const BYTE* pattern, BRUSHENTRY* entry) {
    const DWORD size = entry->brush[2];
    const DWORD length = dataLength(entry->brush);
    DWORD column = 0, row = 0;
    if (firstBit(pattern, size, length, true, &column, &row)) {
        const BYTE c = originShift(column, size);
        const BYTE r = originShift(row, size);
        entry->origin_set[0] = (c == 1 && r == 1) ? 2 : c;
        entry->origin_set[1] = (c == 1 && r == 1) ? 0 : r;
        if (firstBit(pattern, size, length, false, &column, &row)) {
            entry->origin_clear[0] = originShift(column, size);
            entry->origin_clear[1] = originShift(row, size);
        }
    }
    return 1;
}

int drv_brush_select(DRIVERCTX* ctx, DEVSTATE* dev, BRUSHENTRY* entry, BYTE number) {
    const BYTE mode = useClearOrigin(dev->pending) ? 1 : 0;
    if (number != dev->sent.brush_id || mode != entry->origin_mode) {
        const BYTE* origin = mode ? entry->origin_clear : entry->origin_set;
        if (!PrnSetBrushOrg(ctx, origin[0], origin[1]) || !selectByNumber(ctx, dev, number)) {
            POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
            return 0;
        }
    }
    entry->origin_mode = mode;
    return 1;
}

void drv_brush_cache_free(DEVSTATE* dev) {
    for (BRUSHENTRY* entry = dev->brush_list; entry;) {
        BRUSHENTRY* next = entry->next;
        if (entry->brush)
            HeapFree(dev->heap, 0, entry->brush);
        HeapFree(dev->heap, 0, entry);
        entry = next;
    }
    dev->brush_list = nullptr;
    dev->current_brush = nullptr;
}

int drv_realize_brush_change(DRIVERCTX* ctx, DEVSTATE* dev) {
    if (!ctx || !dev) {
        POSTLOG_Exception("drv_realize_brush", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    if (drv_brush_in_force(dev))
        return 1;
    const BYTE* brush = dev->current_brush;
    if (!(brush[1] & BRUSH_PATTERNED))
        return realizeSolid(ctx, dev);
    const DWORD memory = PrnBrushMemory(brush[1], brush[2]);
    if (dev->brush_used + memory > BRUSH_MEMORY_LIMIT || dev->brush_next_id == kLastBrushId) {
        if (!resetCache(ctx, dev))
            return 0;
    }
    if (BRUSHENTRY* cached = findBrush(dev, brush))
        return selectCached(ctx, dev, cached);
    BRUSHENTRY* entry = addBrush(ctx, dev, brush, memory);
    if (!entry)
        return 0;
    if (dev->brush_method) {
        drv_brush_origin(ctx, dev, entry->brush + kBrushHead, entry);
        return drv_brush_select(ctx, dev, entry, entry->device_id);
    }
    return selectByNumber(ctx, dev, entry->device_id);
}
