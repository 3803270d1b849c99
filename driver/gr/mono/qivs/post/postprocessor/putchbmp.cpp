/*
 * Builds the 1-bit glyph bitmap of a cache entry from either its record's bitmap or its outline.
 * AllocCDCBitmap picks the source: the bitmap path runs expand, scale, bold and rotate in that
 * order, while the outline path draws the glyph and joins in at bold. One CurrentBitmap carries
 * bits and size through the steps; a step with work to do fills a new buffer on the device heap
 * from the current bits and swaps it in, and a step without work returns at once. Only finishEntry
 * writes to the entry, after the last step, so a failed run leaves the entry unchanged.
 */
#include "driver/gr/mono/qivs/post/postprocessor/putchbmp.h"

#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/bitblt.h"
#include "driver/gr/mono/qivs/post/postprocessor/charbmprun.h"
#include "driver/gr/mono/qivs/post/postprocessor/charcache.h"
#include "driver/gr/mono/qivs/post/postprocessor/defutil.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/gelp.h"
#include "driver/gr/mono/qivs/post/postprocessor/imgrotate.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"

namespace {

// Both bits are tested in the entry's font_flags. Emboldening applies to bitmaps and outlines
// alike; the hollow bit is looked at only while an outline is drawn.
constexpr WORD FONT_FLAG_EMBOLDEN = 0x800;
constexpr WORD FONT_FLAG_HOLLOW = 0x400;
// The bitmap information of an outline's DIB: the header (its size field as the drawing layer
// is given it) and two palette entries.
constexpr DWORD kBitmapInfoHeaderSize = 44;
// 40 bytes of BITMAPINFOHEADER followed by two palette entries of 4 bytes each.
constexpr SIZE_T kBitmapInfoBytes = 48;
constexpr BYTE CHARBMP_RUN_LENGTH = 2;
// Sides end up in WORD fields, both in the entry and in the stretch request, so 65535 is the
// largest that survives the casts. A bitmap with both sides at the limit takes 8192 * 65535 =
// 536862720 bytes, which still fits a DWORD.
constexpr int32_t kMaxSide = 0xFFFF;

// Rows are padded to whole bytes: 8 pixels give 15 / 8 = 1 byte, 9 pixels give 16 / 8 = 2.
DWORD rowBytes(int32_t width) {
    return (static_cast<DWORD>(width) + 7) / 8;
}

bool validSize(int32_t w, int32_t h) {
    return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide;
}

DWORD bitmapBytes(int32_t w, int32_t h) {
    return rowBytes(w) * static_cast<DWORD>(h);
}

// A zero-filled block of the device's heap, freed unless handed on.
class HeapBuffer {
  public:
    // A failed allocation leaves the pointer null, so get() has to be tested before use. The zero
    // fill matters to the bold step, which ORs ink into areas it has not copied to.
    HeapBuffer(HANDLE heap, SIZE_T bytes)
        : heap_(heap), p_(static_cast<BYTE*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, bytes))) {}
    ~HeapBuffer() { reset(); }
    HeapBuffer(const HeapBuffer&) = delete;
    HeapBuffer& operator=(const HeapBuffer&) = delete;
    BYTE* get() const { return p_; }
    // Ownership passes to the caller; the destructor then finds null and frees nothing.
    BYTE* release() {
        BYTE* p = p_;
        p_ = nullptr;
        return p;
    }
    void reset() {
        if (p_ != nullptr) {
            HeapFree(heap_, 0, p_);
            p_ = nullptr;
        }
    }

  private:
    HANDLE heap_;
    BYTE* p_;
};

// The bitmap being prepared: the record's bits or the last buffer a step made, which replaces
// (and frees) the one before.
class CurrentBitmap {
  public:
    // The bits passed in are only borrowed: owned_ stays null until the first replace(), so the
    // record's memory is never freed here but has to outlive this object.
    CurrentBitmap(HANDLE heap, const BYTE* bits, int32_t w, int32_t h)
        : heap_(heap), bits_(bits), w_(w), h_(h) {}
    ~CurrentBitmap() {
        if (owned_ != nullptr) {
            HeapFree(heap_, 0, owned_);
        }
    }
    CurrentBitmap(const CurrentBitmap&) = delete;
    CurrentBitmap& operator=(const CurrentBitmap&) = delete;

    // Frees the previous buffer, so a step may call this only once it has finished reading bits().
    // Taking the block out of next keeps the two destructors from freeing it twice.
    void replace(HeapBuffer& next, int32_t w, int32_t h) {
        if (owned_ != nullptr) {
            HeapFree(heap_, 0, owned_);
        }
        owned_ = next.release();
        bits_ = owned_;
        w_ = w;
        h_ = h;
    }
    const BYTE* bits() const { return bits_; }
    int32_t width() const { return w_; }
    int32_t height() const { return h_; }
    // After this the destructor no longer frees the block; the caller has to, on the same heap.
    BYTE* releaseOwned() {
        BYTE* p = owned_;
        owned_ = nullptr;
        return p;
    }

  private:
    HANDLE heap_;
    const BYTE* bits_;
    BYTE* owned_ = nullptr;
    int32_t w_, h_;
};

// Step 2: a run-length coded record bitmap decoded into a buffer of its own.
bool expandStep(DEVSTATE* dev, const CACHEDBITMAPOBJ* e, CurrentBitmap& cur) {
    if (e->compression == 0) {
        return true;
    }
    // This is the first step, so the current size is still the record's source size, which is what
    // the runs decode to.
    DWORD size = bitmapBytes(cur.width(), cur.height());
    HeapBuffer buffer(dev->heap, size);
    if (buffer.get() == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return false;
    }
    if (!ExpandCharBitmap(e, buffer.get(), &size)) {
        return false;
    }
    cur.replace(buffer, cur.width(), cur.height());
    return true;
}

// Step 3: stretched to the target size.
bool scaleStep(DRIVERCTX* ctx, DEVSTATE* dev, const CACHEDBITMAPOBJ* e, CurrentBitmap& cur) {
    if (e->src_width == e->dst_width && e->src_height == e->dst_height) {
        return true;
    }
    DWORD size = 0;
    // The call without a buffer only asks for the size. The later call takes its source size from
    // the entry's src fields and not from cur, so this step has to run before bold or rotation
    // changes the bitmap's dimensions.
    if (!validSize(e->dst_width, e->dst_height) ||
        !ScaleCharBitmap(ctx, dev, e, cur.bits(), nullptr, &size)) {
        POSTLOG_EXCEPTION(POSTLOG_TRUE_EXCEPTION);
        return false;
    }
    HeapBuffer buffer(dev->heap, size);
    if (buffer.get() == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return false;
    }
    if (!ScaleCharBitmap(ctx, dev, e, cur.bits(), buffer.get(), &size)) {
        return false;
    }
    cur.replace(buffer, e->dst_width, e->dst_height);
    return true;
}

// Step 4: widened by the font's emboldening.
bool boldStep(DEVSTATE* dev, const CACHEDBITMAPOBJ* e, CurrentBitmap& cur) {
    if ((e->font_flags & FONT_FLAG_EMBOLDEN) == 0) {
        return true;
    }
    int32_t bx = 0, by = 0;
    GetBoldWidth(dev, e->font_width, e->font_height, &bx, &by);
    // Running after the stretch makes the widening count in output pixels, and running before the
    // rotation makes right and down refer to the unrotated glyph. A 20 x 30 glyph with (2, 0)
    // becomes 22 x 30.
    const int32_t w = cur.width() + bx, h = cur.height() + by;
    // A negative font size can yield a negative widening, which would make the target smaller than
    // the source.
    if (bx < 0 || by < 0 || !validSize(w, h)) {
        POSTLOG_EXCEPTION(POSTLOG_TRUE_EXCEPTION);
        return false;
    }
    HeapBuffer buffer(dev->heap, bitmapBytes(w, h));
    if (buffer.get() == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return false;
    }
    if (!EnhBoldByDriver(cur.bits(), cur.width(), cur.height(), buffer.get(), w, h, bx, by)) {
        return false;
    }
    cur.replace(buffer, w, h);
    return true;
}

// Step 5: turned by the font's rotation.
bool rotateStep(DEVSTATE* dev, const CACHEDBITMAPOBJ* e, CurrentBitmap& cur) {
    if (e->rotation == 0) {
        return true;
    }
    HeapBuffer buffer(dev->heap, RotatedCharBitmapSize(e->rotation, cur.width(), cur.height()));
    if (buffer.get() == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return false;
    }
    if (!RotateCharBitmap(e->rotation, cur.width(), cur.height(), cur.bits(), buffer.get())) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return false;
    }
    // RotateCharBitmap has refused everything but 90, 180 and 270 by now, so anything other than
    // 180 is a quarter turn and swaps width and height.
    const bool quarter = e->rotation != 180;
    cur.replace(buffer, quarter ? cur.height() : cur.width(), quarter ? cur.width() : cur.height());
    return true;
}

// Step 6: the current bitmap becomes the entry's (owned when a step made it).
void finishEntry(CACHEDBITMAPOBJ* entry, CurrentBitmap& cur) {
    // The entry's owned_buffer is overwritten without being freed, so the entry must not still own
    // a buffer when it is prepared.
    entry->cur_width = cur.width();
    entry->cur_height = cur.height();
    entry->prepared_size = bitmapBytes(cur.width(), cur.height());
    entry->bitmap_width = static_cast<WORD>(cur.width());
    entry->bitmap_height = static_cast<WORD>(cur.height());
    entry->bitmap_size = entry->prepared_size;
    BYTE* owned = cur.releaseOwned();
    entry->owned_buffer = owned;
    entry->buffer_owned = owned != nullptr ? 1 : 0;
    // With no step applied the entry points straight into the record, which then has to stay in
    // memory as long as the entry's bitmap is used; buffer_owned is 0 in that case.
    entry->bitmap = owned != nullptr ? owned : const_cast<BYTE*>(entry->record_bitmap);
}

// The outline filled (or, for a hollow font, stroked with the device pen) into a DIB section
// of the drawing context, whose rows are copied into bits.
bool drawOutline(DRIVERCTX* ctx, DEVSTATE* dev, const CACHEDBITMAPOBJ* entry, BYTE* bits) {
    const int32_t w = entry->outline_width, h = entry->outline_height;
    BYTE* info = CreateCDCBitmapInfo(dev, w, h);
    if (info == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return false;
    }
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(info);
    GELP* dc = dev->charobj.info.outline_dc;
    void* pixels = nullptr;
    GELPOBJ* bitmap = GELPOBJ_CreateDIBSection(nullptr, header, 0, &pixels);
    bool ok = bitmap != nullptr;
    if (ok) {
        // The previous object is kept so that it can be selected back before the bitmap is
        // deleted; a bitmap should not be deleted while a drawing context still holds it.
        GELPOBJ* previous = GELP_SelectObject(dc, bitmap);
        const int mode =
            (entry->font_flags & FONT_FLAG_HOLLOW) ? OUTLINE_STROKE_DEVICE_PEN : OUTLINE_FILL;
        ok = DrawOutlineToGelp(ctx, dev, dc, entry->outline, entry->outline_size, mode) &&
             GELP_GetDIBits(dc, bitmap, 0, static_cast<UINT>(h), bits, header);
        GELP_SelectObject(dc, previous);
        GELPOBJ_DeleteObject(bitmap);
    }
    // Freed only here because header points into this block and is used up to the GetDIBits call.
    HeapFree(dev->heap, 0, info);
    if (!ok) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
    }
    return ok;
}

}  // namespace

int AllocCDCBitmap(DRIVERCTX* ctx, DEVSTATE* dev, CACHEDBITMAPOBJ* entry) {
    if (dev == nullptr || entry == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    // Only the value 1 selects the outline; any other value takes the bitmap path.
    const int ok = entry->use_outline == 1 ? AllocCDCBitmapFromOutline(ctx, dev, entry)
                                           : AllocCDCBitmapFromBitmap(ctx, dev, entry);
    if (!ok) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    return 1;
}

int AllocCDCBitmapFromBitmap(DRIVERCTX* ctx, DEVSTATE* dev, CACHEDBITMAPOBJ* entry) {
    if (dev == nullptr || entry == nullptr || entry->record_bitmap == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    if (!validSize(entry->src_width, entry->src_height)) {
        POSTLOG_EXCEPTION(POSTLOG_TRUE_EXCEPTION);
        return 0;
    }
    CurrentBitmap cur(dev->heap, entry->record_bitmap, entry->src_width, entry->src_height);
    // The || chain stops at the first failing step, and the destructor of cur then frees whatever
    // buffer an earlier step had made.
    if (!expandStep(dev, entry, cur) || !scaleStep(ctx, dev, entry, cur) ||
        !boldStep(dev, entry, cur) || !rotateStep(dev, entry, cur)) {
        return 0;
    }
    finishEntry(entry, cur);
    return 1;
}

// The caller owns the block and has to free it on dev->heap, as drawOutline does.
BYTE* CreateCDCBitmapInfo(DEVSTATE* dev, int32_t w, int32_t h) {
    auto* info = static_cast<BYTE*>(HeapAlloc(dev->heap, HEAP_ZERO_MEMORY, kBitmapInfoBytes));
    if (info == nullptr) {
        return nullptr;
    }
    BITMAPINFOHEADER header{};
    header.biSize = kBitmapInfoHeaderSize;
    header.biWidth = w;
    header.biHeight = -h;  // rows top-down
    header.biPlanes = 1;
    header.biBitCount = 1;
    header.biCompression = BI_RGB;
    header.biSizeImage = bitmapBytes(w, h);
    std::memcpy(info, &header, sizeof header);
    const BYTE palette[8] = {255, 255, 255, 0, 0, 0, 0, 0};  // 0 white, 1 black
    std::memcpy(info + sizeof header, palette, sizeof palette);
    return info;
}

int AllocCDCBitmapFromOutline(DRIVERCTX* ctx, DEVSTATE* dev, CACHEDBITMAPOBJ* entry) {
    if (dev == nullptr || entry == nullptr || dev->charobj.info.outline_dc == nullptr ||
        entry->outline == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    const int32_t w = entry->outline_width, h = entry->outline_height;
    if (!validSize(w, h)) {
        POSTLOG_EXCEPTION(POSTLOG_TRUE_EXCEPTION);
        return 0;
    }
    // Here the buffer exists before the drawing starts, and it is freed on return if the drawing
    // fails.
    HeapBuffer drawn(dev->heap, bitmapBytes(w, h));
    if (drawn.get() == nullptr || !drawOutline(ctx, dev, entry, drawn.get())) {
        return 0;
    }
    // Starts without bits and takes over the drawn buffer at once, so the entry always owns its
    // bitmap on this path. There is no expand or scale step, since the outline is drawn at
    // outline_width x outline_height.
    CurrentBitmap cur(dev->heap, nullptr, w, h);
    cur.replace(drawn, w, h);
    if (!boldStep(dev, entry, cur) || !rotateStep(dev, entry, cur)) {
        return 0;
    }
    finishEntry(entry, cur);
    return 1;
}

// Null pointers and sizes outside 1 to 65535 both answer MODIFYCHAR_NO_BITMAP. The glyph is
// repacked into word-aligned rows, stretched, then packed back to byte-aligned rows.
DWORD ModifyCharBitmap(DRIVERCTX*, DEVSTATE* dev, int32_t sw, int32_t sh, const BYTE* source,
                       int32_t tw, int32_t th, BYTE* target) {
    if (dev == nullptr || source == nullptr || target == nullptr || !validSize(sw, sh) ||
        !validSize(tw, th)) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return MODIFYCHAR_NO_BITMAP;
    }
    // The engine's rows are whole 16-bit words; one spare row end guards its last word.
    const DWORD srcStride = (static_cast<DWORD>(sw) + 15) / 16 * 2;
    // A 17-pixel row takes (17 + 15) / 16 * 2 = 4 bytes here but only 3 in the caller's buffers,
    // which is why rows are copied one by one on both sides.
    const DWORD dstStride = (static_cast<DWORD>(tw) + 15) / 16 * 2;
    HeapBuffer src(dev->heap, static_cast<SIZE_T>(srcStride + 1) * sh);
    HeapBuffer dst(dev->heap, static_cast<SIZE_T>(dstStride + 1) * th);
    if (src.get() == nullptr || dst.get() == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return MODIFYCHAR_NO_MEMORY;
    }
    for (int32_t y = 0; y < sh; ++y) {
        std::memcpy(src.get() + static_cast<size_t>(y) * srcStride,
                    source + static_cast<size_t>(y) * rowBytes(sw), rowBytes(sw));
    }
    BLTBITMAP from = {src.get(), static_cast<WORD>(sw), static_cast<WORD>(sh), 1, 1};
    BLTBITMAP to = {dst.get(), static_cast<WORD>(tw), static_cast<WORD>(th), 1, 1};
    BLTREQUEST r{};
    // 0xCC is the raster operation code of a plain source copy.
    r.rop = 0xCC;
    r.mode = dev->charobj.info.process_mode < 3 ? BLT_MODE_SAMPLE : BLT_MODE_DROPOUT;
    r.src_width = static_cast<WORD>(sw);
    r.src_height = static_cast<WORD>(sh);
    r.dst_width = static_cast<WORD>(tw);
    r.dst_height = static_cast<WORD>(th);
    r.src = &from;
    r.dst = &to;
    BitBltStretch(&r);
    // Drops the word padding again, so target needs only rowBytes(tw) * th bytes.
    for (int32_t y = 0; y < th; ++y) {
        std::memcpy(target + static_cast<size_t>(y) * rowBytes(tw),
                    dst.get() + static_cast<size_t>(y) * dstStride, rowBytes(tw));
    }
    return MODIFYCHAR_OK;
}

int ExpandCharBitmap(const CACHEDBITMAPOBJ* entry, BYTE* buffer, DWORD* size) {
    if (entry == nullptr || size == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    if (buffer == nullptr) {
        *size = bitmapBytes(entry->src_width, entry->src_height);
        return 1;
    }
    if (entry->compression == CHARBMP_RUN_LENGTH) {
        // A result above the buffer's size means that the runs do not fit, and the glyph is
        // rejected.
        const DWORD n =
            DecodeCharBitmapRuns(entry->compressed_size, entry->record_bitmap, buffer, *size);
        if (n > *size) {
            POSTLOG_EXCEPTION(POSTLOG_TRUE_EXCEPTION);
            return 0;
        }
    }
    return 1;
}

int ScaleCharBitmap(DRIVERCTX* ctx, DEVSTATE* dev, const CACHEDBITMAPOBJ* entry,
                    const BYTE* current, BYTE* buffer, DWORD* size) {
    if (entry == nullptr || size == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    if (buffer == nullptr) {
        *size = bitmapBytes(entry->dst_width, entry->dst_height);
        return 1;
    }
    // Checked before the stretch because ModifyCharBitmap is given no target size and writes every
    // target row.
    if (*size < bitmapBytes(entry->dst_width, entry->dst_height)) {
        POSTLOG_EXCEPTION(POSTLOG_TRUE_EXCEPTION);
        return 0;
    }
    const DWORD result = ModifyCharBitmap(ctx, dev, entry->src_width, entry->src_height, current,
                                          entry->dst_width, entry->dst_height, buffer);
    if (result != MODIFYCHAR_OK) {
        POSTLOG_ERRORCODE(result);
        return 0;
    }
    return 1;
}

void GetBoldWidth(const DEVSTATE* dev, int32_t fontWidth, int32_t fontHeight, int32_t* bx,
                  int32_t* by) {
    // Mode 1 takes about 1.9 percent of the font size, rounded: a font size of 100 gives 1.89 +
    // 0.5, cut to 2 pixels.
    if (dev->enhance_bold == ENHANCEBOLD_MODE1) {
        *bx = static_cast<int32_t>(fontWidth * 0.0189393 + 0.5);
        *by = static_cast<int32_t>(fontHeight * 0.0189393 + 0.5);
        return;
    }
    // Other modes depend on resolution alone and widen only to the right: 600 gives 3 and so 2
    // pixels, 300 gives 1 and stays 1, and below 200 there is no widening.
    const int32_t r = dev->resolution / 200;
    *bx = r > 1 ? r - 1 : r;
    *by = 0;
}

int EnhBoldByDriver(const BYTE* source, int32_t sw, int32_t sh, BYTE* target, int32_t tw,
                    int32_t th, int32_t bx, int32_t by) {
    if (target == nullptr || source == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    if (tw < sw || th < sh || sw < 0 || sh < 0) {
        POSTLOG_EXCEPTION(POSTLOG_TRUE_EXCEPTION);
        return 0;
    }
    const DWORD sRow = rowBytes(sw), tRow = rowBytes(tw);
    // Besides having nothing to do, an empty row would make the unsigned tRow - 1 below wrap
    // around.
    if (tRow == 0 || th == 0) {
        return 1;
    }
    for (int32_t y = 0; y < sh; ++y) {
        std::memcpy(target + static_cast<size_t>(y) * tRow, source + static_cast<size_t>(y) * sRow,
                    sRow);
    }
    // Each pass spreads the ink one pixel to the right.
    for (int32_t pass = 0; pass < bx; ++pass) {
        // A single ink pixel grows to bx + 1 pixels: 0x80 becomes 0xC0 after one pass and 0xE0
        // after two.
        for (int32_t y = th - 1; y >= 0; --y) {
            BYTE* row = target + static_cast<size_t>(y) * tRow;
            // Goes from right to left so that row[j - 1] still holds its value from before this
            // pass; its lowest bit moves into the top bit of row[j]. The first byte has no left
            // neighbour and is handled after the loop.
            for (DWORD j = tRow - 1; j >= 1; --j) {
                row[j] = static_cast<BYTE>((row[j - 1] << 7) | (row[j] >> 1) | row[j]);
            }
            row[0] = static_cast<BYTE>(row[0] | (row[0] >> 1));
        }
    }
    // Each pass spreads the ink one row down.
    for (int32_t pass = 0; pass < by; ++pass) {
        // Goes from the bottom up so that the row above is still unchanged; top down, one pass
        // would smear the ink through all the rows below.
        for (int32_t y = th - 1; y >= 1; --y) {
            BYTE* row = target + static_cast<size_t>(y) * tRow;
            const BYTE* above = row - tRow;
            for (DWORD j = 0; j < tRow; ++j) {
                row[j] |= above[j];
            }
        }
    }
    return 1;
}

// A quarter turn changes the byte count as well as the shape, because the padding falls on the
// other side: 10 x 3 takes 2 * 3 = 6 bytes, turned to 3 x 10 it takes 1 * 10 = 10.
DWORD RotatedCharBitmapSize(WORD rotation, int32_t w, int32_t h) {
    return rotation == 90 || rotation == 270 ? bitmapBytes(h, w) : bitmapBytes(w, h);
}

int RotateCharBitmap(WORD rotation, int32_t w, int32_t h, const BYTE* source, BYTE* target) {
    if (source == nullptr || target == nullptr || w <= 0 || h <= 0) {
        return 0;
    }
    // The target is cleared before the rotation is checked, so an unsupported value returns 0 with
    // the target already blank.
    std::memset(target, 0, RotatedCharBitmapSize(rotation, w, h));
    const auto sw = static_cast<DWORD>(w), sh = static_cast<DWORD>(h);
    switch (rotation) {
        case 90:
            // Quarter turns use rowBytes(h) as target stride because the source height becomes the
            // target width; the half turn below keeps rowBytes(w).
            rotateImage90BPP1(source, rowBytes(w), target, rowBytes(h), sw, sh);
            return 1;
        case 180:
            rotateImage180BPP1(source, rowBytes(w), target, rowBytes(w), sw, sh);
            return 1;
        case 270:
            rotateImage270BPP1(source, rowBytes(w), target, rowBytes(h), sw, sh);
            return 1;
        default:
            return 0;
    }
}
