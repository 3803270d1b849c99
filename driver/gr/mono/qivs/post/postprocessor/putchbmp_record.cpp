// The character-bitmap records of DefineFontEx fonts: their rescaling by the page layout, their
// band boxes and band output. A cached record shares its glyph entry with the page's other uses
// of the glyph; an uncached one makes a private entry in its first band and drops it after its
// last.
#include <cmath>
#include <cstring>
#include <utility>

#include "driver/gr/mono/qivs/post/postprocessor/banding.h"
#include "driver/gr/mono/qivs/post/postprocessor/charcache.h"
#include "driver/gr/mono/qivs/post/postprocessor/defutil.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_idl_font.h"
#include "driver/gr/mono/qivs/post/postprocessor/modify.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/putchbmp.h"
#include "driver/gr/mono/qivs/post/postprocessor/recfield.h"
#include "driver/gr/mono/qivs/post/postprocessor/scanconv.h"

namespace {

// Fields of a character-bitmap record.
constexpr size_t kFlags = 2, kLength = 4;
// Left, top, right and bottom of the record on the page; bandBox takes kX1 - kX0 and kY1 - kY0 as
// the band box's size.
constexpr size_t kX0 = 8, kY0 = 12, kX1 = 16, kY1 = 20;
constexpr size_t kRefX = 24, kRefY = 28, kBitmapOffset = 32;
constexpr size_t kOriginX = 36, kOriginY = 40;
constexpr size_t kBitmapWidth = 44, kBitmapHeight = 48, kCodedSize = 52, kCompression = 62;
// The bitmap's size under the page scale. The stored bitmap keeps its own size in kBitmapWidth and
// kBitmapHeight, which still describe its rows.
constexpr size_t kTargetWidth = 64, kTargetHeight = 68;
constexpr size_t kFontSizeX = 72, kFontSizeY = 76, kLayoutFlags = 80;
constexpr size_t kOutlineSize = 84, kOutlineX = 88, kOutlineY = 92;
constexpr size_t kOutlineWidth = 96, kOutlineHeight = 100, kCacheEntry = 104;
constexpr BYTE kBitmapAtOffset = 0x01;
constexpr BYTE kHasOutline = 0x02;
// Set in kLayoutFlags once the record is rescaled; SetCachedBitmapForPutCharBmpUnCache asks for it
// before it prefers an outline to a bitmap.
constexpr DWORD kRescaled = 0x01;
// DefineFontEx objects.
constexpr size_t kFontExFlags = 4, kFontExRotation = 32;
// Scales count in ten-thousandths: 10000 keeps a value and 5000 halves it.
constexpr double kScaleUnit = 10000.0;
constexpr BYTE kCharBitmapKind = 1;

// The product is formed in double, since two 32-bit factors can overflow an int32_t. Fractions are
// cut toward zero: 15 at 5000 gives 7, and -15 gives -7.
int32_t scaledBy(int32_t v, int32_t scale) {
    return static_cast<int32_t>(std::trunc(static_cast<double>(v) * scale / kScaleUnit));
}

// The coordinate is scaled first and the page origin added afterwards: 200 at scale 5000 with
// origin 100 becomes 200.
void moveBy(BYTE* field, int32_t origin, int32_t scale) {
    putI32(field, static_cast<int32_t>(int64_t{origin} + scaledBy(i32At(field), scale)));
}

// A size of a glyph never shrinks to nothing.
void sizeBy(BYTE* field, int32_t scale) {
    // A width of 1 at scale 5000 is cut to 0 and stored as 1; a field that already held 0 becomes
    // 1 as well.
    const int32_t v = scaledBy(i32At(field), scale);
    putI32(field, v == 0 ? 1 : v);
}

// Only these two angles exchange the glyph's axes with the page's; 0 and 180 keep them.
bool quarterTurned(WORD rotation) {
    return rotation == 90 || rotation == 270;
}

// The angle comes from the DefineFontEx object current in the device state, not from the record,
// so the record's font must be current when it is rescaled or boxed.
WORD fontRotation(const DEVSTATE* dev) {
    return dev->define_fontex ? u16At(dev->define_fontex + kFontExRotation) : 0;
}

// The record holds the pointer as raw bytes; memcpy reads it without relying on the record's
// alignment.
CACHEDBITMAPOBJ* recordEntry(const BYTE* record) {
    CACHEDBITMAPOBJ* e = nullptr;
    std::memcpy(&e, record + kCacheEntry, sizeof e);
    return e;
}

// There are two ways to carry a bitmap: at a flagged offset, or with a non-zero coded size
// directly behind the record's head. bitmapInRecord resolves them in the same order.
bool carriesBitmap(const BYTE* record) {
    return (record[kFlags] & kBitmapAtOffset) || u32At(record + kCodedSize) != 0;
}

bool carriesOutline(const BYTE* record) {
    return (record[kFlags] & kHasOutline) != 0;
}

DWORD outlineThreshold(const DEVSTATE* dev) {
    return dev->charobj.info.outline_threshold;
}

// The font size is compared as it stands in the record, so the record must be rescaled first. A
// size equal to the threshold stays with the bitmap, and the 64-bit comparison keeps a large
// unsigned threshold from turning negative.
bool drawnFromOutline(const DEVSTATE* dev, const BYTE* record) {
    return i32At(record + kFontSizeX) > static_cast<int64_t>(outlineThreshold(dev));
}

// The outline's scales: the page's, exchanged for a font turned by a quarter.
OUTLINESCALE outlineScale(const DEVSTATE* dev, const PLACEMENT* p) {
    // Outline points lie along the glyph's own axes, so after a quarter turn the glyph's x runs
    // along the page's y and needs that scale.
    return quarterTurned(fontRotation(dev)) ? OUTLINESCALE{p->yscale, p->xscale}
                                            : OUTLINESCALE{p->xscale, p->yscale};
}

// A record drawn from its outline is banded by the outline's box.
void boxFromOutline(const DEVSTATE* dev, BYTE* record) {
    const int32_t x = i32At(record + kOutlineX), y = i32At(record + kOutlineY);
    int32_t w = i32At(record + kOutlineWidth), h = i32At(record + kOutlineHeight);
    const WORD rotation = fontRotation(dev);
    // The outline's sizes are held for the upright glyph. A 40 by 60 outline in a font turned by
    // 90 gets a box 60 wide and 40 high; its corner stays at the outline position.
    if (rotation != 0 && rotation != 180) {
        std::swap(w, h);
    }
    putI32(record + kX0, x);
    putI32(record + kY0, y);
    putI32(record + kX1, static_cast<int32_t>(int64_t{x} + w));
    putI32(record + kY1, static_cast<int32_t>(int64_t{y} + h));
}

// Step 3 of ModifyIDLPutCharBitmap: the glyph entry takes the page's scale once.
bool applyLayoutToEntry(const DEVSTATE* dev, const BYTE* record, CACHEDBITMAPOBJ* e,
                        const PLACEMENT* p) {
    // Several records of the page can share this entry. The first one applies the scale and later
    // ones stop here; otherwise two uses at scale 5000 would shrink the outline to a quarter.
    if (e->layout_applied) {
        return true;
    }
    e->font_width = i32At(record + kFontSizeX);
    e->font_height = i32At(record + kFontSizeY);
    // The outline is chosen only when the entry has one and the rescaled font size exceeds the
    // threshold. Otherwise the entry takes the target size that the record's rescaling has just
    // computed.
    if (!e->outline || !drawnFromOutline(dev, record)) {
        e->use_outline = 0;
        e->dst_width = e->cur_width = i32At(record + kTargetWidth);
        e->dst_height = e->cur_height = i32At(record + kTargetHeight);
    } else {
        e->use_outline = 1;
        TTCharCacheForgetDrawing(e);
        e->outline_width = i32At(record + kOutlineWidth);
        e->outline_height = i32At(record + kOutlineHeight);
        const OUTLINESCALE scale = outlineScale(dev, p);
        // The points are rescaled in place in the entry's own outline data, hence the const_cast.
        if (!ScaleOutlineData(const_cast<BYTE*>(e->outline), e->outline_size, &scale)) {
            POSTLOG_Exception("ModifyIDLPutCharBitmap", __FILE__, __LINE__,
                              POSTLOG_FALSE_EXCEPTION);
            return false;
        }
    }
    // Set only after everything above succeeded; a failed outline scaling leaves the entry
    // unmarked.
    e->layout_applied = 1;
    return true;
}

// The record's outline data when it lies whole inside the record, else null.
const BYTE* outlineInRecord(const BYTE* record) {
    const BYTE* outline = PUTCHARBITMAPV2OBJ_GetOutlineData(record);
    const uint64_t length = u32At(record + kLength);
    // The end of the outline is computed in 64 bits, so a huge size cannot wrap round. With a
    // record length of 200, an outline at 120 of size 100 would end at 220 and is refused.
    if (!outline ||
        static_cast<uint64_t>(outline - record) + u32At(record + kOutlineSize) > length) {
        return nullptr;
    }
    return outline;
}

// The record's bitmap when it lies whole inside the record (its coded size, or its plain rows
// when it is not coded), else null.
const BYTE* bitmapInRecord(const BYTE* record) {
    const uint64_t length = u32At(record + kLength);
    const uint64_t w = u32At(record + kBitmapWidth), h = u32At(record + kBitmapHeight);
    // A coded bitmap needs its coded size, a plain one whole bytes per row: 20 by 10 pixels take 3
    // * 10 = 30 bytes. The stored size is used here, not the target size.
    const uint64_t needed =
        record[kCompression] != 0 ? u32At(record + kCodedSize) : (w + 7) / 8 * h;
    uint64_t at = 0;
    if (record[kFlags] & kBitmapAtOffset) {
        // The offset counts from the start of the record.
        at = u32At(record + kBitmapOffset);
    } else if (u32At(record + kCodedSize) != 0) {
        at = PUTCHARBITMAPV2OBJ_HEAD;
    } else {
        return nullptr;
    }
    // An offset inside the head is refused too, so that the record's own fields are not taken for
    // pixels.
    if (at < PUTCHARBITMAPV2OBJ_HEAD || at + needed > length) {
        return nullptr;
    }
    return record + at;
}

// Frees what the entry holds and then the entry itself. Clearing spans makes a second call do
// nothing and lets OutputPutCharBmpUnCacheObj tell that no entry exists. The context may be null,
// as ReleasePutCharBmpUnCacheEntry passes it.
void releaseUnCacheEntry(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info) {
    auto* e = static_cast<CACHEDBITMAPOBJ*>(info->spans);
    if (!e) {
        return;
    }
    FreeCachedBitmap(ctx, dev, e);
    HeapFree(dev->heap, 0, e);
    info->spans = nullptr;
}

}  // namespace

// Positions follow the page's axes, sizes the glyph's axes. The fields are overwritten, so each
// call scales once more; a record must pass through here once per layout.
void ScaleIDLPutCharBitmapRecord(DEVSTATE* dev, BYTE* record, const PLACEMENT* p) {
    for (size_t at : {kX0, kX1, kRefX, kOriginX, kOutlineX}) {
        moveBy(record + at, p->x, p->xscale);
    }
    for (size_t at : {kY0, kY1, kRefY, kOriginY, kOutlineY}) {
        moveBy(record + at, p->y, p->yscale);
    }
    // With xscale 5000, yscale 10000 and a font turned by 90, a is 10000 and b is 5000: the glyph
    // keeps its width and loses half its height.
    const bool turned = quarterTurned(fontRotation(dev));
    const int32_t a = turned ? p->yscale : p->xscale, b = turned ? p->xscale : p->yscale;
    // The target size starts from the stored bitmap size, so these copies must come before the
    // loops that scale it.
    putI32(record + kTargetWidth, i32At(record + kBitmapWidth));
    putI32(record + kTargetHeight, i32At(record + kBitmapHeight));
    for (size_t at : {kTargetWidth, kOutlineWidth, kFontSizeX}) {
        sizeBy(record + at, a);
    }
    for (size_t at : {kTargetHeight, kOutlineHeight, kFontSizeY}) {
        sizeBy(record + at, b);
    }
    putU32(record + kLayoutFlags, u32At(record + kLayoutFlags) | kRescaled);
}

// Rescales the record first, because the entry copies its new sizes and the outline decision reads
// its new font size. The entry is then scaled if it was not yet, and its use_outline settles the
// box of every record that shares it.
int ModifyIDLPutCharBitmap(DRIVERCTX*, DEVSTATE* dev, BYTE* record, const PLACEMENT* p) {
    if (!dev || !record || !p || !dev->define_fontex) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    CACHEDBITMAPOBJ* e = recordEntry(record);
    if (!e) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    ScaleIDLPutCharBitmapRecord(dev, record, p);
    if (!applyLayoutToEntry(dev, record, e, p)) {
        return 0;
    }
    if (e->use_outline) {
        boxFromOutline(dev, record);
    }
    return 1;
}

// The uncached form has no entry yet, so the outline is rescaled inside the record itself, where
// the first band's entry will later point.
int ModifyIDLPutCharBitmapUnCache(DRIVERCTX*, DEVSTATE* dev, BYTE* record, const PLACEMENT* p) {
    if (!dev || !record || !p || !dev->define_fontex) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    ScaleIDLPutCharBitmapRecord(dev, record, p);
    // A bitmap is kept unless the record also has an outline and its font size exceeds the
    // threshold. SetCachedBitmapForPutCharBmpUnCache repeats this choice, so the two conditions
    // must change together.
    if (carriesBitmap(record) && (!carriesOutline(record) || !drawnFromOutline(dev, record))) {
        return 1;
    }
    // A record with neither bitmap nor outline draws nothing; there is nothing to scale.
    BYTE* outline = const_cast<BYTE*>(outlineInRecord(record));
    if (!outline) {
        return 1;
    }
    const OUTLINESCALE scale = outlineScale(dev, p);
    if (!ScaleOutlineData(outline, u32At(record + kOutlineSize), &scale)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    boxFromOutline(dev, record);
    return 1;
}

namespace {

// The band box of a character-bitmap record, from its bounds; 0 when the clip cannot be kept.
inline int bandBox(DEVSTATE* dev, const BYTE* record, int32_t* box) {
    // A non-zero answer means failure here.
    if (sc_keep_clip(dev)) {
        POSTLOG_Exception("GetBandInfoForPutCharBitmapObj", __FILE__, __LINE__,
                          POSTLOG_TRUE_EXCEPTION);
        return 0;
    }
    // The box is left, top, width and height: bounds from 100 to 140 give a width of 40.
    const int32_t x0 = i32At(record + kX0), y0 = i32At(record + kY0);
    box[0] = x0;
    box[1] = y0;
    box[2] = static_cast<int32_t>(int64_t{i32At(record + kX1)} - x0);
    box[3] = static_cast<int32_t>(int64_t{i32At(record + kY1)} - y0);
    return 1;
}

}  // namespace

int GetBandInfoForPutCharBitmapObj(DEVSTATE* dev, const BYTE* record, int32_t* box) {
    return bandBox(dev, record, box);
}

// Leaves the cached entry in info->spans, where OutputPutCharBmpObj picks it up, so this must run
// before any band is output. The entry stays the cache's property and is not freed through this
// path.
int MakeBandInfoForPutCharBitmapObj(DEVSTATE* dev, BANDINFO* info, const BYTE* record,
                                    int32_t* box) {
    CACHEDBITMAPOBJ* e = recordEntry(record);
    if (!dev->define_fontex || !e) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    info->spans = e;
    return bandBox(dev, record, box);
}

// Unlike the cached form it leaves spans alone: a null spans is how the output routine knows that
// it must build the private entry.
int MakeBandInfoForPutCharBitmapUnCacheObj(DEVSTATE* dev, BANDINFO*, const BYTE* record,
                                           int32_t* box) {
    if (!dev->define_fontex) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    return bandBox(dev, record, box);
}

DWORD OutputPutCharBmpObj(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info) {
    return OutputCachedBitmap(ctx, dev, info, static_cast<CACHEDBITMAPOBJ*>(info->spans));
}

// Fills a private entry from the record. The bitmap and outline pointers point into the record and
// are not owned, so the record must outlive the entry.
int SetCachedBitmapForPutCharBmpUnCache(DEVSTATE* dev, const BYTE* record, CACHEDBITMAPOBJ* e) {
    const BYTE* font = dev->define_fontex;
    const bool hasBitmap = carriesBitmap(record), hasOutline = carriesOutline(record);
    if (!font || (!hasBitmap && !hasOutline)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    // Data that does not lie inside the record is not drawn from.
    const BYTE* bitmap = hasBitmap ? bitmapInRecord(record) : nullptr;
    const BYTE* outline = hasOutline ? outlineInRecord(record) : nullptr;
    // One misplaced part refuses the whole record, even when the other part could be drawn.
    if ((hasBitmap && !bitmap) || (hasOutline && !outline)) {
        POSTLOG_EXCEPTION(POSTLOG_TRUE_EXCEPTION);
        return 0;
    }
    e->rotation = u16At(font + kFontExRotation);
    e->src_width = e->cur_width = i32At(record + kBitmapWidth);
    e->src_height = e->cur_height = i32At(record + kBitmapHeight);
    e->dst_width = i32At(record + kTargetWidth);
    e->dst_height = i32At(record + kTargetHeight);
    e->font_width = i32At(record + kFontSizeX);
    e->font_height = i32At(record + kFontSizeY);
    e->compressed_size = u32At(record + kCodedSize);
    e->compression = record[kCompression];
    e->buffer_owned = 0;
    e->record_bitmap = bitmap;
    e->outline = outline;
    e->outline_size = u32At(record + kOutlineSize);
    // The entry holds the outline's position relative to the glyph's origin: an outline at 130
    // with its origin at 120 gives 10.
    e->outline_x =
        static_cast<int32_t>(int64_t{i32At(record + kOutlineX)} - i32At(record + kOriginX));
    e->outline_y =
        static_cast<int32_t>(int64_t{i32At(record + kOutlineY)} - i32At(record + kOriginY));
    e->outline_width = i32At(record + kOutlineWidth);
    e->outline_height = i32At(record + kOutlineHeight);
    e->font_flags = u16At(font + kFontExFlags);
    // A record with only an outline is drawn from it. With both, the outline needs a rescaled
    // record and a font size above the threshold; a record that was not rescaled uses its bitmap
    // at any size.
    e->use_outline = hasBitmap ? (outline && (u32At(record + kLayoutFlags) & kRescaled) &&
                                  drawnFromOutline(dev, record))
                               : 1;
    e->kind = kCharBitmapKind;
    e->rotation_mode = 0;
    e->owned_buffer = nullptr;
    e->bitmap = nullptr;
    const int32_t w = e->use_outline ? e->outline_width : e->src_width;
    const int32_t h = e->use_outline ? e->outline_height : e->src_height;
    // The entry keeps these sizes in 16-bit fields, so larger or negative ones are refused before
    // the casts below.
    if (w < 0 || h < 0 || w > 0xFFFF || h > 0xFFFF) {
        POSTLOG_EXCEPTION(POSTLOG_TRUE_EXCEPTION);
        return 0;
    }
    e->bitmap_width = static_cast<WORD>(w);
    e->bitmap_height = static_cast<WORD>(h);
    // Rows are padded to whole bytes. The largest sizes let through give 8192 * 65535 bytes, which
    // still fits a DWORD.
    e->bitmap_size = (static_cast<DWORD>(w) + 7) / 8 * static_cast<DWORD>(h);
    return 1;
}

// The first band builds the entry and later bands find it in spans, so the record is read and
// checked once for all its bands.
DWORD OutputPutCharBmpUnCacheObj(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info) {
    if (!info->spans) {
        auto* e = static_cast<CACHEDBITMAPOBJ*>(
            HeapAlloc(dev->heap, HEAP_ZERO_MEMORY, CACHEDBITMAPOBJ_SIZE));
        if (!e) {
            POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
            return 8;
        }
        if (!SetCachedBitmapForPutCharBmpUnCache(dev, info->record, e)) {
            // Nothing to draw: the record prints nothing, in this band or any other.
            HeapFree(dev->heap, 0, e);
            return 0;
        }
        info->spans = e;
    }
    const DWORD code =
        OutputCachedBitmap(ctx, dev, info, static_cast<CACHEDBITMAPOBJ*>(info->spans));
    // The entry is dropped after the last band or when there is only one. With a non-zero code it
    // stays in spans until ReleasePutCharBmpUnCacheEntry is called.
    if (code == 0 && (info->countdown == -1 || info->band_count == 1)) {
        releaseUnCacheEntry(ctx, dev, info);
    }
    return code;
}

// Frees an entry that the output did not drop; it does nothing when spans is already null.
void ReleasePutCharBmpUnCacheEntry(DEVSTATE* dev, BANDINFO* info) {
    releaseUnCacheEntry(nullptr, dev, info);
}
