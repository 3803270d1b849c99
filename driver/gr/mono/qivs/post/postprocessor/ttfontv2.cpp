// The TrueType raster cache: the first occurrence of a character of a DefineFont font makes its
// entry and fills its raster values; every occurrence is placed by the entry's offset. The
// bitmap is drawn when first needed and turned by the page rotation when the rasteriser drew it
// upright.
#include "driver/gr/mono/qivs/post/postprocessor/ttfontv2.h"

#include <algorithm>
#include <cmath>

#include "driver/gr/mono/qivs/post/postprocessor/banding.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/font.h"
#include "driver/gr/mono/qivs/post/postprocessor/imgrotate.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/recfield.h"

namespace {

// Error codes handed up to the callers; 0 is kept for success.
constexpr DWORD kTableFailure = 1;
constexpr DWORD kNoContext = 6;
constexpr DWORD kNoMemory = 8;
constexpr DWORD kBadAngle = 13;

// The DefineFont record's page rotation.
WORD pageRotationOf(const BYTE* font) {
    return u16At(font + 24);
}

// Logs a code that a called step answered and passes it on, so a failure deep in the cache leaves
// one log line for each level it climbs through.
DWORD failCode(const char* function, int line, DWORD code) {
    POSTLOG_ErrorCode(function, __FILE__, line, code);
    return code;
}

// Logs a failure found on the spot, with its reason, and answers the code to return.
DWORD fail(const char* function, int line, const char* reason, DWORD code) {
    POSTLOG_Exception(function, __FILE__, line, reason);
    return code;
}

// While the font is the one last used for a character, its id is taken from the state without a
// lookup. Otherwise the font's own id entry is read, and a font without one counts as id 0.
DWORD fontIdFor(const DEVSTATE* dev, const BYTE* font) {
    if (dev->last_char_font && dev->last_char_font == font)
        return DWORD(dev->selected_font);
    const FONTIDKEY* key = FontObjectEntry(font, DEFINEFONT_FONTID_ENTRY);
    return key ? key->font_id : 0;
}

// Bytes in a row of 1-bit pixels: 9 pixels take 2.
DWORD rowBytes(DWORD width) {
    return (width + 7) / 8;
}

// Both pointers are cleared because they may name the same buffer, and a stale one could be used
// or freed again.
void releaseBuffer(DEVSTATE* dev, CACHEDBITMAPOBJ* entry, TTRVALUES* r) {
    if (r->bits)
        HeapFree(dev->heap, 0, r->bits);
    r->bits = nullptr;
    entry->bitmap = nullptr;
}

// A new entry for the record's character; 0 or an error code.
DWORD newEntry(DRIVERCTX* ctx, DEVSTATE* dev, BYTE* putChar, BYTE* font, uint64_t key,
               int32_t bucket) {
    CACHETABLE* table = &dev->charobj.truetype_table;
    // Room is made before an entry is taken, so a full table is an error only when it cannot grow.
    if (cacheIsFull(table) && !cacheTableExpand(dev, table))
        return fail("TTCacheControl", __LINE__, POSTLOG_FALSE_EXCEPTION, kTableFailure);
    auto* entry = reinterpret_cast<CACHEDBITMAPOBJ*>(cacheGet(table, bucket));
    if (!entry)
        return fail("TTCacheControl", __LINE__, POSTLOG_NULL_EXCEPTION, kTableFailure);
    // These fields must be set before the two calls below: the bitmap step chooses the box by the
    // rotation, and the position step reads layout_applied to decide which offsets to use.
    entry->key = key;
    entry->ref_count = 1;
    entry->layout_applied = 0;
    entry->rotation = pageRotationOf(font);
    // The position is worked out from the box and origin that this call fills, so the order
    // matters and a failure skips the placing.
    DWORD code = SetCachedBitmapObj(ctx, dev, entry, putChar);
    if (code == 0)
        code = SetCachedCharPosition(putChar, entry);
    entry->font = FontObjectEntry(font, DEFINEFONT_FONTID_ENTRY);
    if (code != 0) {
        // The glyph is given up: its entry goes back to the table.
        cacheDel(dev, ctx, table, &entry->link);
        return failCode("TTCacheControl", __LINE__, code);
    }
    return 0;
}

}  // namespace

// Looks the character up by font and code. A miss makes an entry that is counted once, and a hit
// only places the record and raises the count; no bitmap is drawn in either case. The DefineFont
// font must be set beforehand.
DWORD TTCacheControl(DRIVERCTX* ctx, DEVSTATE* dev, BYTE* putChar) {
    if (!ctx || !dev || !putChar || !dev->define_font)
        return fail(__func__, __LINE__, POSTLOG_NULL_EXCEPTION, kTableFailure);
    BYTE* font = dev->define_font;
    const DWORD fontId = fontIdFor(dev, font);
    const WORD code = u16At(putChar + 32);
    // The code fills the low 16 bits and the font id those above: font 3 with code 65 gives
    // 196673.
    const uint64_t key = uint64_t(fontId) * 65536 + code;
    // One of 1024 buckets. Font 3 with code 65 and font 4 with code 64 both fall into bucket 68,
    // and the key tells them apart.
    const int32_t bucket = int32_t((fontId + code) & 0x3FF);
    CACHETABLE* table = &dev->charobj.truetype_table;
    CACHELINK* found = nullptr;
    // A false answer means the search itself failed; a character not yet cached shows as a null
    // link.
    if (!cacheSearch(table, key, bucket, &found))
        return fail(__func__, __LINE__, POSTLOG_FALSE_EXCEPTION, kTableFailure);
    if (!found)
        return newEntry(ctx, dev, putChar, font, key, bucket);
    // The link is the start of the entry, so its address serves as the entry's.
    auto* entry = reinterpret_cast<CACHEDBITMAPOBJ*>(found);
    // Placed before counting, so a failure leaves the count and the order of the table as they
    // were.
    const DWORD placed = SetCachedCharPosition(putChar, entry);
    if (placed != 0)
        return failCode(__func__, __LINE__, placed);
    ++entry->ref_count;
    // A failed reorder is logged but not returned, since the record has already been placed.
    if (!cacheReorder(table, found))
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
    return 0;
}

// Fills the raster values behind the entry and copies the box and origin from them. Only sizes are
// settled here; the pixels follow in AllocCDCTTBitmap.
DWORD SetCachedBitmapObj(DRIVERCTX* ctx, DEVSTATE* dev, CACHEDBITMAPOBJ* entry,
                         const BYTE* putChar) {
    TTRVALUES* r = CACHEDBITMAPOBJ_GetTTrValues(entry);
    const DWORD code = SetTTrValues(ctx, dev, r, putChar);
    if (code != 0)
        return failCode(__func__, __LINE__, code);
    entry->kind = 0;
    // An upright glyph needs its box fitted to the page rotation first, which the other function
    // does.
    if (r->rotation_mode == TTR_TURNED_BY_DRIVER)
        return SetNoRotateValueToCacheEntry(entry);
    entry->rotation_mode = TTR_ROTATED_BY_RASTERISER;
    entry->origin_x = r->ref_x;
    entry->origin_y = r->ref_y;
    entry->bitmap_width = r->width;
    entry->bitmap_height = r->height;
    entry->bitmap_size = rowBytes(r->width) * r->height;
    entry->bitmap = nullptr;  // drawn when first needed
    return 0;
}

// Gives the entry the box of the turned glyph while the raster values stay upright. A 10 x 20
// glyph at 90 degrees becomes 20 x 10, and its size goes from 40 to 30 bytes, as rows are padded
// to whole bytes.
DWORD SetNoRotateValueToCacheEntry(CACHEDBITMAPOBJ* entry) {
    const TTRVALUES* r = CACHEDBITMAPOBJ_GetTTrValues(entry);
    entry->origin_x = r->ref_x;
    entry->origin_y = r->ref_y;
    switch (entry->rotation) {
        case 90:
        case 270:
            entry->bitmap_width = r->height;
            entry->bitmap_height = r->width;
            break;
        case 0:
        case 180:
            entry->bitmap_width = r->width;
            entry->bitmap_height = r->height;
            break;
        // Other angles are refused here, before the mode is set.
        default:
            return failCode(__func__, __LINE__, kBadAngle);
    }
    entry->rotation_mode = TTR_TURNED_BY_DRIVER;
    entry->bitmap_size = rowBytes(entry->bitmap_width) * entry->bitmap_height;
    return 0;
}

namespace {

bool quarterTurn(const CACHEDBITMAPOBJ* entry) {
    return entry->rotation == 90 || entry->rotation == 270;
}

// Where the bitmap's top-left pixel lies from the reference point; false for a rotation the
// cache does not know.
bool placementOffset(const CACHEDBITMAPOBJ* entry, int32_t* dx, int32_t* dy) {
    const int32_t ox = entry->origin_x, oy = entry->origin_y;
    const int32_t w = entry->bitmap_width, h = entry->bitmap_height;
    const bool outline = (CACHEDBITMAPOBJ_GetTTrValuesConst(entry)->flags & TTR_OUTLINE) != 0;
    // The origin is simply taken off here: origin (2, 15) gives the offset (-2, -15).
    if (entry->rotation_mode == TTR_TURNED_BY_DRIVER || entry->rotation == 0) {
        *dx = -ox;
        *dy = -oy;
    } else if (quarterTurn(entry) && outline) {
        *dx = -oy;
        *dy = -ox;
    } else if (entry->rotation == 90) {
        *dx = -oy;
        *dy = ox - w;
    } else if (entry->rotation == 270) {
        *dx = oy - h;
        *dy = -ox;
    } else if (entry->rotation == 180) {
        *dx = ox - w;
        *dy = oy - h;
    } else {
        return false;
    }
    return true;
}

void placeRecord(BYTE* putChar, int32_t dx, int32_t dy, int32_t w, int32_t h, bool quarter) {
    // The reference point is read here and then overwritten by the top-left corner, so a record
    // must be placed only once; a second call would add the offsets again. Unturned, reference
    // (100, 200), offset (-2, -15) and size 10 x 20 give the box 98, 185, 108, 205.
    const int32_t x = i32At(putChar + 24) + dx, y = i32At(putChar + 28) + dy;
    putI32(putChar + 24, x);
    putI32(putChar + 28, y);
    putI32(putChar + 8, x);
    putI32(putChar + 12, y);
    putI32(putChar + 16, x + (quarter ? h : w));
    putI32(putChar + 20, y + (quarter ? w : h));
}

// v x s / 10000 rounded; a size stays at least one pixel.
int32_t scaledValue(int32_t v, int32_t s) {
    // The product is formed in double because it could overflow 32 bits. 15 at a scale of 5000
    // gives 8.
    return int32_t(std::trunc((double(v) * s + 5000.0) / 10000.0));
}
WORD scaledSize(WORD v, int32_t s) {
    // The upper bound keeps the result within a WORD. A size of 1 at 2500 would become 0 and is
    // raised to 1.
    return WORD(std::clamp(scaledValue(v, s), 1, 0xFFFF));
}

// The raster values drawn at w x h scales: box, font, DIB and buffer sizes and the points.
void scaleRasterValues(TTRVALUES* r, int32_t sw, int32_t sh) {
    r->width = scaledSize(r->width, sw);
    r->height = scaledSize(r->height, sh);
    r->unrotated_width = scaledSize(r->unrotated_width, sw);
    r->unrotated_height = scaledSize(r->unrotated_height, sh);
    r->font_width = scaledSize(r->font_width, sw);
    r->font_height = scaledSize(r->font_height, sh);
    // This and the buffer size are derived from the box scaled above, so they must come after it.
    // A width of 13 gives a DIB width of 16 and rows of 2 bytes.
    r->dib_width = WORD((r->width + 7) & ~7);
    r->buffer_size = rowBytes(r->width) * r->height;
    r->extra_height = int16_t(scaledValue(r->extra_height, sh));
    r->origin_x = scaledValue(r->origin_x, sw);
    r->origin_y = scaledValue(r->origin_y, sh);
    r->ref_x = scaledValue(r->ref_x, sw);
    r->ref_y = scaledValue(r->ref_y, sh);
}

}  // namespace

// Before scaling, the offset is worked out and kept in the entry; after scaling, the saved page
// values are used and the entry is left alone.
DWORD SetCachedCharPosition(BYTE* putChar, CACHEDBITMAPOBJ* entry) {
    if (entry->layout_applied) {
        // The records of a page are read at its own scale: placed by the unscaled glyph.
        placeRecord(putChar, entry->page_offset_x, entry->page_offset_y, entry->page_width,
                    entry->page_height, quarterTurn(entry));
        return 0;
    }
    int32_t dx, dy;
    if (!placementOffset(entry, &dx, &dy))
        return failCode(__func__, __LINE__, kBadAngle);
    // ScaleTTCharCache later saves these as the page offsets, so an entry has to be placed before
    // it is scaled.
    entry->offset_x = dx;
    entry->offset_y = dy;
    placeRecord(putChar, dx, dy, entry->bitmap_width, entry->bitmap_height, quarterTurn(entry));
    return 0;
}

DWORD ScaleTTCharCache(DEVSTATE* dev, CACHEDBITMAPOBJ* entry, int32_t xscale, int32_t yscale) {
    // Scaling overwrites the values it starts from, so a second pass would scale them again.
    if (entry->layout_applied)
        return 0;
    TTRVALUES* r = CACHEDBITMAPOBJ_GetTTrValues(entry);
    // The raster values lie in the glyph's own frame: a glyph the driver turns by a quarter has
    // its width along the device's y axis.
    const bool turned = entry->rotation_mode == TTR_TURNED_BY_DRIVER && quarterTurn(entry);
    // With a turn by 90, xscale 5000 and yscale 10000, the glyph's own width scales by 10000 and
    // its height by 5000.
    const int32_t sw = turned ? yscale : xscale, sh = turned ? xscale : yscale;
    // Unequal scales draw the glyph at the larger one and stretch it down: the buffer drawn is
    // never smaller than the glyph the entry promises.
    const bool stretch = sw != sh && !(r->flags & TTR_OUTLINE);
    // For a 10 x 20 glyph with sw 10000 and sh 5000, both drawing scales are 10000: it is drawn at
    // 10 x 20 for a target of 10 x 10. Outlines are drawn at their two scales directly.
    const int32_t drawW = stretch ? std::max(sw, sh) : sw, drawH = stretch ? std::max(sw, sh) : sh;
    // Kept because scaleRasterValues overwrites them, and the targets below must come from the
    // unscaled numbers.
    const WORD width = r->width, height = r->height;
    const int32_t refX = r->ref_x, refY = r->ref_y;
    if (entry->bitmap || r->bits) {
        // Drawn at the old size already: drawn again when next needed.
        if (entry->bitmap != r->bits && r->bits)
            HeapFree(dev->heap, 0, r->bits);
        // A buffer that both pointers share is left to this call, so that it is not freed twice.
        FreeCachedBitmap(nullptr, dev, entry);
        r->bits = nullptr;
    }
    // Saved before the box and offsets change, because SetCachedCharPosition places later records
    // by them.
    entry->page_offset_x = entry->offset_x;
    entry->page_offset_y = entry->offset_y;
    entry->page_width = entry->bitmap_width;
    entry->page_height = entry->bitmap_height;
    scaleRasterValues(r, drawW, drawH);
    r->scale = stretch ? 1 : 0;
    r->target_width = stretch ? scaledSize(width, sw) : r->width;
    r->target_height = stretch ? scaledSize(height, sh) : r->height;
    const WORD w = WORD(r->target_width), h = WORD(r->target_height);
    // When stretching, ref_x and ref_y now hold values at the drawing scale, so the origin is
    // taken from the unscaled reference at the target scale.
    entry->origin_x = stretch ? scaledValue(refX, sw) : r->ref_x;
    entry->origin_y = stretch ? scaledValue(refY, sh) : r->ref_y;
    // The entry's box lies along the device's axes, so the sides swap back for a quarter turn by
    // the driver.
    entry->bitmap_width = turned ? h : w;
    entry->bitmap_height = turned ? w : h;
    entry->bitmap_size = rowBytes(entry->bitmap_width) * entry->bitmap_height;
    int32_t dx, dy;
    if (!placementOffset(entry, &dx, &dy))
        return failCode(__func__, __LINE__, kBadAngle);
    entry->offset_x = dx;
    entry->offset_y = dy;
    // From here on later records are placed by the saved page values, and further scaling calls
    // return at once.
    entry->layout_applied = 1;
    return 0;
}

DWORD TTRasterInit(DRIVERCTX*, DEVSTATE* dev) {
    if (!dev)
        return fail(__func__, __LINE__, POSTLOG_NULL_EXCEPTION, kNoContext);
    CHARINFO* info = CHAROBJ_GetCharInfoPtr(&dev->charobj);
    // Cleared first, so a failed start leaves null handles and not old ones.
    info->memory_dc = nullptr;
    info->second_dc = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return fail(__func__, __LINE__, POSTLOG_NULL_EXCEPTION, kNoContext);
    // MM_TEXT makes one logical unit one pixel. The context is not stored yet, so it has to be
    // deleted here on failure.
    if (!SetMapMode(dc, MM_TEXT) || !SetGraphicsMode(dc, GM_COMPATIBLE)) {
        DeleteDC(dc);
        return fail(__func__, __LINE__, POSTLOG_TRUE_EXCEPTION, kNoContext);
    }
    info->memory_dc = dc;
    info->reserved = 0;
    info->ansi_code_page = WORD(GetACP());
    // These two point into the state, so later changes to it are seen through them.
    info->os_version = &dev->os_version;
    info->tt_font_mode = &dev->tt_font_mode;
    return 0;
}

// Draws the glyph into a new buffer and then turns it if the entry asks for that. The old r->bits
// is overwritten without being freed, so the entry must hold no bitmap when this is called.
DWORD AllocCDCTTBitmap(DRIVERCTX* ctx, DEVSTATE* dev, CACHEDBITMAPOBJ* entry) {
    if (!dev || !entry)
        return fail(__func__, __LINE__, POSTLOG_NULL_EXCEPTION, kNoContext);
    TTRVALUES* r = CACHEDBITMAPOBJ_GetTTrValues(entry);
    // At least one byte is asked for, so that an empty glyph also gets a real buffer.
    r->bits = static_cast<BYTE*>(
        HeapAlloc(dev->heap, HEAP_ZERO_MEMORY, r->buffer_size ? r->buffer_size : 1));
    if (!r->bits)
        return fail(__func__, __LINE__, POSTLOG_NULL_EXCEPTION, kNoMemory);
    DWORD code = CreateTTrBitmap(ctx, dev, r);
    if (code == 0)
        code = GetRotatedTTrBitmap(ctx, dev, entry);
    if (code != 0) {
        // Whichever step failed, r->bits still names the one live buffer, as a turn replaces it
        // only once it has succeeded.
        releaseBuffer(dev, entry, r);
        return failCode(__func__, __LINE__, code);
    }
    return 0;
}

DWORD GetRotatedTTrBitmap(DRIVERCTX* ctx, DEVSTATE* dev, CACHEDBITMAPOBJ* entry) {
    switch (entry->rotation_mode) {
        case TTR_ROTATED_BY_RASTERISER:
            // The entry shares the raster buffer here and owns no second one.
            entry->bitmap = CACHEDBITMAPOBJ_GetTTrValues(entry)->bits;
            return 0;
        case TTR_TURNED_BY_DRIVER:
            return RotateTTrBitmap(ctx, dev, entry);
        default:
            return failCode(__func__, __LINE__, kBadAngle);
    }
}

DWORD RotateTTrBitmap(DRIVERCTX*, DEVSTATE* dev, CACHEDBITMAPOBJ* entry) {
    TTRVALUES* r = CACHEDBITMAPOBJ_GetTTrValues(entry);
    // These are the sides after the turn, as SetNoRotateValueToCacheEntry swapped them.
    const DWORD w = entry->bitmap_width, h = entry->bitmap_height;
    if (entry->rotation == 0) {
        entry->bitmap = r->bits;
        return 0;
    }
    if (entry->rotation != 90 && entry->rotation != 180 && entry->rotation != 270)
        return failCode(__func__, __LINE__, kBadAngle);
    // For a 10 x 20 glyph at 90 degrees w is 20 and h is 10: the target takes 30 bytes, and the
    // source is read as 20 rows of 2 bytes.
    const DWORD size = h * rowBytes(w);
    BYTE* turned = static_cast<BYTE*>(HeapAlloc(dev->heap, HEAP_ZERO_MEMORY, size ? size : 1));
    if (!turned)
        return fail(__func__, __LINE__, POSTLOG_NULL_EXCEPTION, kNoMemory);
    // The upright glyph is h pixels wide and w rows tall for the quarter turns.
    if (entry->rotation == 90)
        rotateImage90BPP1(r->bits, rowBytes(h), turned, rowBytes(w), h, w);
    else if (entry->rotation == 270)
        rotateImage270BPP1(r->bits, rowBytes(h), turned, rowBytes(w), h, w);
    else
        rotateImage180BPP1(r->bits, rowBytes(w), turned, rowBytes(w), w, h);
    // The upright buffer is the source of the turn, so it goes only now. Both pointers then take
    // the new one, which keeps a single buffer for the entry.
    HeapFree(dev->heap, 0, r->bits);
    r->bits = turned;
    entry->bitmap = turned;
    return 0;
}

// For a character the spans field carries its cache entry, so the null check also catches a
// missing entry.
DWORD dl_out_ttfont(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info) {
    if (!info || !info->spans)
        return fail(__func__, __LINE__, POSTLOG_NULL_EXCEPTION, kTableFailure);
    return OutputCachedBitmap(ctx, dev, info, static_cast<CACHEDBITMAPOBJ*>(info->spans));
}
