// The glyph caches of a page: one entry per glyph and font, counted while the display list is
// read, and the registration of the most used glyphs in the printer once before the first band,
// within the device's character memory.
#include "driver/gr/mono/qivs/post/postprocessor/charcache.h"

#include <cstring>
#include <initializer_list>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/command.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_idl_font.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_io.h"
#include "driver/gr/mono/qivs/post/postprocessor/font.h"
#include "driver/gr/mono/qivs/post/postprocessor/gelp.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/putchbmp.h"
#include "driver/gr/mono/qivs/post/postprocessor/recfield.h"
#include "driver/gr/mono/qivs/post/postprocessor/ttfontv2.h"

// CharCacheInit tells the cache that entries are CACHEDBITMAPOBJ_SIZE bytes long, and the struct
// is laid over them by casts, so it must not outgrow that size.
static_assert(sizeof(CACHEDBITMAPOBJ) <= CACHEDBITMAPOBJ_SIZE);

namespace {

constexpr int32_t kBuckets = 1500;
constexpr int32_t kFirstEntries = 1024;
// Applied to font id plus glyph code to pick the bucket. Lookup and registration must use the same
// formula, or a cached glyph would not be found again.
constexpr uint64_t kBucketMask = TT_CHAR_CACHE_BUCKET_MASK;
// Compared with the low 16 bits of an entry's key. PreFlushCharCache ends its choice at a glyph
// with this code.
constexpr WORD kUnregistrableCode = 0xFFFF;
// Limit on the bitmap bytes of one glyph, applied only when glyphs are registered uncompressed.
constexpr DWORD kLargestPlainRegistration = 102400;
// First byte of a font command; an operation byte and the font id, high byte first, follow.
// Character commands are built in the same way from kCharControl.
constexpr BYTE kFontControl = 0x41;
constexpr BYTE kSelectFont = 0x00;
constexpr BYTE kDeleteFont = 0x01;
constexpr BYTE kCharControl = 0x42;
constexpr BYTE kRegistPlain = 0x00;
constexpr BYTE kRegistCoded = 0x08;
constexpr BYTE kDeleteChars = 0x02;

// Record fields of a character object.
constexpr size_t kGlyphOriginX = 36, kGlyphOriginY = 40;
constexpr size_t kBitmapWidth = 44, kBitmapHeight = 48, kCodedSize = 52;
constexpr size_t kSubId = 60, kCompression = 62;
constexpr size_t kOutlineSize = 84, kOutlineX = 88, kOutlineY = 92;
constexpr size_t kOutlineWidth = 96, kOutlineHeight = 100, kCacheEntry = 104;

CACHEDBITMAPOBJ* nextOf(CACHEDBITMAPOBJ* e) {
    return reinterpret_cast<CACHEDBITMAPOBJ*>(e->link.chain_next);
}
CACHEDBITMAPOBJ* firstOf(CACHETABLE* table) {
    return reinterpret_cast<CACHEDBITMAPOBJ*>(table->first_in_use);
}
// The sentinel lies inside the table and is no entry: its address marks the end of the chain and
// its fields must not be read as a glyph's.
CACHEDBITMAPOBJ* endOf(CACHETABLE* table) {
    return reinterpret_cast<CACHEDBITMAPOBJ*>(&table->sentinel);
}
bool hasEntries(const CACHETABLE* table) {
    return table->first_block != nullptr && table->in_use > 0;
}
DWORD fontOf(const CACHEDBITMAPOBJ* e) {
    return e->font ? e->font->font_id : 0;
}
// The bitmap bytes counter of the entry's kind.
DWORD& bytesHeld(DEVSTATE* dev, const CACHEDBITMAPOBJ* e) {
    return e->kind == 1 ? dev->charobj.fontex_ids.bytes_held : dev->charobj.font_ids.bytes_held;
}

// A table without a first block is passed over, since the page end calls this for four tables even
// when the process mode set up only two of them.
void endTable(DRIVERCTX* ctx, DEVSTATE* dev, CACHETABLE* table, bool fontIds) {
    if (!table->first_block)
        return;
    if (fontIds) {
        fontidControlEnd(dev, ctx, table);
    } else {
        // Bitmaps still held at the page end go with their table.
        for (CACHEDBITMAPOBJ* e = firstOf(table); e && e != endOf(table); e = nextOf(e))
            FreeCachedBitmap(ctx, dev, e);
        // Comes after the walk above, which still needs the entries and their links.
        TTCharCacheDeleteAll(ctx, dev, table);
    }
    cacheEnd(dev, ctx, table);
}

}  // namespace

// ---- job level ----

namespace {

constexpr DWORD kDefaultOutlineThreshold = 90;

// Falls back to the default when the value cannot be read, does not fit a DWORD or has another
// registry type. The name is a local array because GetPrinterDataW takes a non-const string.
DWORD outlineThreshold(const DRIVERCTX* ctx) {
    DWORD type = 0, needed = 0, value = 0;
    wchar_t name[] = L"POSTBMPTHRESHOLD";
    if (GetPrinterDataW(ctx->printer, name, &type, reinterpret_cast<LPBYTE>(&value), sizeof value,
                        &needed) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return kDefaultOutlineThreshold;
    return value;
}

}  // namespace

int CHARINFO_InitWithParam(DRIVERCTX* ctx, DEVSTATE* dev, CHARINFO* info, BYTE compression,
                           BYTE compressionEnable, BYTE boldEnable, BYTE processMode) {
    info->process_mode = processMode;
    info->compression_on = compressionEnable == 1;
    info->next_absolute = 0;
    info->emboldening_on = boldEnable == 1;
    // With compression enabled the caller's mode is used as given. Otherwise the mode is 3 if a
    // compression was named and 2 if it was 0, so callers must not expect their own value back.
    info->regist_mode = compressionEnable == 1 ? compression : compression != 0 ? 3 : 2;
    info->resolution = &dev->resolution;
    // The rasteriser answers 0 for success, the reverse of this function, and is started only for
    // process modes 0 to 2. CharAndFontCacheInit and TTCharCacheFlushEx draw the same line for the
    // TrueType tables.
    if (processMode < 3 && TTRasterInit(ctx, dev) != 0) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    info->outline_dc = GELP_CreateCompatibleDC(nullptr);
    if (!info->outline_dc) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    info->outline_threshold = outlineThreshold(ctx);
    return 1;
}

void CHARINFO_End(DRIVERCTX*, DEVSTATE*, CHARINFO* info) {
    if (info->process_mode <= 2) {
        for (HDC* dc : {&info->memory_dc, &info->second_dc}) {
            if (*dc)
                DeleteDC(*dc);
            *dc = nullptr;
        }
    }
    if (info->outline_dc) {
        // The handle is cleared only after a successful delete, so a failed one stays recorded in
        // info.
        if (!GELP_DeleteDC(info->outline_dc)) {
            POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
            return;
        }
        info->outline_dc = nullptr;
    }
}

int CHAROBJ_InitWithParam(DRIVERCTX* ctx, DEVSTATE* dev, CHAROBJ* charobj, BYTE compression,
                          BYTE compressionEnable, BYTE boldEnable, BYTE processMode) {
    if (!ctx || !dev || !charobj) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    return CHARINFO_InitWithParam(ctx, dev, CHAROBJ_GetCharInfoPtr(charobj), compression,
                                  compressionEnable, boldEnable, processMode);
}

void CHAROBJ_End(DRIVERCTX* ctx, DEVSTATE* dev, CHAROBJ* charobj) {
    if (!charobj) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return;
    }
    CHARINFO_End(ctx, dev, CHAROBJ_GetCharInfoPtr(charobj));
    if (dev)
        GlyphStoreEnd(dev);
}

// ---- page level ----

int CharCacheInit(DRIVERCTX* ctx, DEVSTATE* dev, CACHETABLE* table) {
    // The bucket count, entry size, first capacity, match function and field offsets have to be in
    // place before cacheInit is called on the table.
    table->bucket_count = kBuckets;
    table->entry_size = static_cast<int32_t>(CACHEDBITMAPOBJ_SIZE);
    table->first_node.capacity = kFirstEntries;
    table->match = TTCacheSearch;
    // The cache learns where the use counter lies through this offset; countUse raises that
    // counter before it asks for a reorder.
    table->use_count_offset = offsetof(CACHEDBITMAPOBJ, ref_count);
    table->data_offset = CACHE_NO_FIELD;
    return cacheInit(dev, ctx, table);
}

int CharAndFontCacheInit(DRIVERCTX* ctx, DEVSTATE* dev) {
    if (!ctx || !dev) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    CHAROBJ& c = dev->charobj;
    c.info.next_absolute = 1;
    bool ok = true;
    // Each glyph table is set up after the font id table its entries refer to. The short-circuit
    // stops at the first failure, and CharAndFontCacheEnd then takes down what was made.
    if (c.info.process_mode <= 2)
        ok = FontIDCacheInit(ctx, dev, &c.font_ids) && CharCacheInit(ctx, dev, &c.truetype_table);
    ok = ok && FontIDCacheInit(ctx, dev, &c.fontex_ids) && CharCacheInit(ctx, dev, &c.bitmap_table);
    if (!ok) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        CharAndFontCacheEnd(ctx, dev);
        return 0;
    }
    return 1;
}

void CharAndFontCacheEnd(DRIVERCTX* ctx, DEVSTATE* dev) {
    if (!ctx || !dev) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return;
    }
    CHAROBJ& c = dev->charobj;
    // Glyphs first: freeing their bitmaps counts down their font tables' bytes.
    endTable(ctx, dev, &c.truetype_table, false);
    endTable(ctx, dev, &c.font_ids, true);
    endTable(ctx, dev, &c.bitmap_table, false);
    endTable(ctx, dev, &c.fontex_ids, true);
    // Lookups reach font entries through these two pointers. Once the tables are gone they must be
    // null, so that a later lookup answers 6 instead of following an old entry.
    dev->define_font = dev->define_fontex = nullptr;
}

// ---- lookups ----

FONTIDKEY* TTCharCacheFontKey(const DEVSTATE* dev) {
    const BYTE* font = dev->define_fontex;
    return font ? FontObjectEntry(font, DEFINEFONTEX_FONTID_ENTRY) : nullptr;
}

CACHEDBITMAPOBJ* FindTTCharCache(DEVSTATE* dev, const FONTIDKEY* key, WORD subId) {
    return tt_char_cache_find(&dev->charobj.bitmap_table, key, subId);
}

// Answers 0 with a null *entry when the glyph is simply not cached yet, and 6 when no font is
// defined or the search itself fails. Callers have to test both the code and the entry.
DWORD GetTTCharCache(DRIVERCTX*, DEVSTATE* dev, WORD subId, CACHEDBITMAPOBJ** entry,
                     DWORD* fontId) {
    *entry = nullptr;
    FONTIDKEY* key = TTCharCacheFontKey(dev);
    if (!key) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 6;
    }
    *fontId = key->font_id;
    // The search yields a pointer to the entry's link, which is then taken as the entry itself.
    // That holds only while link is the first member.
    CACHELINK* found = nullptr;
    // Font id in the upper part, glyph code in the low 16 bits: font 3 with code 65 gives 196673.
    // The widening comes before the multiplication so that large font ids do not wrap.
    const uint64_t glyph = uint64_t(key->font_id) * 65536 + subId;
    if (!cacheSearch(&dev->charobj.bitmap_table, glyph,
                     static_cast<int32_t>((subId + key->font_id) & kBucketMask), &found)) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 6;
    }
    *entry = reinterpret_cast<CACHEDBITMAPOBJ*>(found);
    return 0;
}

DWORD GetCharCache(DRIVERCTX*, DEVSTATE* dev, WORD code, CACHEDBITMAPOBJ** entry) {
    *entry = nullptr;
    // This lookup goes through define_font, not define_fontex, so the two kinds of glyph can have
    // different current fonts.
    const BYTE* font = dev->define_font;
    FONTIDKEY* key = font ? FontObjectEntry(font, DEFINEFONT_FONTID_ENTRY) : nullptr;
    if (!key) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 6;
    }
    CACHELINK* found = nullptr;
    // TrueType entries are keyed by font id and code, as the raster cache makes them.
    if (!cacheSearch(&dev->charobj.truetype_table, uint64_t(key->font_id) * 65536 + code,
                     static_cast<int32_t>((code + key->font_id) & kBucketMask), &found)) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 6;
    }
    *entry = reinterpret_cast<CACHEDBITMAPOBJ*>(found);
    return 0;
}

// ---- record reading ----

int TTCharCacheRegist(DRIVERCTX*, DEVSTATE* dev, CACHETABLE* table, int32_t bucket, uint64_t key,
                      const BYTE* record, FONTIDKEY* font, const BYTE* bitmap, const BYTE* outline,
                      int isRegistration, CACHEDBITMAPOBJ** made) {
    const int32_t w = i32At(record + kBitmapWidth), h = i32At(record + kBitmapHeight);
    // The entry keeps 16-bit sizes; a record claiming more cannot be a glyph.
    if (w < 0 || h < 0 || w > 0xFFFF || h > 0xFFFF || !dev->define_fontex) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    // Room is made before an entry is asked for; a full table that cannot grow fails the
    // registration here.
    if (cacheIsFull(table) && !cacheTableExpand(dev, table)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    auto* e = reinterpret_cast<CACHEDBITMAPOBJ*>(cacheGet(table, bucket));
    if (!e) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    // The entry comes cleared (cacheGet) unless a full table hands it out again: nothing of a
    // glyph it held before is kept.
    TTCharCacheForgetDrawing(e);
    const BYTE* fontex = dev->define_fontex;
    e->key = key;
    e->src_width = e->dst_width = e->cur_width = w;
    e->src_height = e->dst_height = e->cur_height = h;
    e->kind = 1;
    // A pure registration draws nothing and starts at 0, a drawing object at 1, and countUse adds
    // one for each later drawing. A count of 1 therefore means drawn once, however the glyph came
    // in.
    e->ref_count = isRegistration ? 0 : 1;
    e->bitmap_width = static_cast<WORD>(w);
    e->bitmap_height = static_cast<WORD>(h);
    // Rows are padded to whole bytes: 20 by 10 pixels take 3 * 10 = 30 bytes. With both sizes at
    // most 0xFFFF the product fits a DWORD.
    e->bitmap_size = DWORD((w + 7) / 8) * DWORD(h);
    e->font = font;
    e->compression = record[kCompression];
    e->compressed_size = static_cast<DWORD>(i32At(record + kCodedSize));
    e->font_flags = u16At(fontex + 4);
    e->font_width = u16At(fontex + 10);
    e->font_height = u16At(fontex + 12);
    e->rotation = u16At(fontex + 32);
    // Only the pointers are kept, here and for the outline, so the data must stay in place for as
    // long as the entry may still be used.
    e->record_bitmap = bitmap;
    e->outline = outline;
    e->outline_size = static_cast<DWORD>(i32At(record + kOutlineSize));
    // Kept relative to the glyph origin so that it serves at other positions: outline 130 with
    // origin 100 is stored as 30, and takeGeometry writes 530 into a record with origin 500. The
    // difference is taken in 64 bits to avoid signed overflow.
    e->outline_x = int32_t(int64_t(i32At(record + kOutlineX)) - i32At(record + kGlyphOriginX));
    e->outline_y = int32_t(int64_t(i32At(record + kOutlineY)) - i32At(record + kGlyphOriginY));
    e->outline_width = i32At(record + kOutlineWidth);
    e->outline_height = i32At(record + kOutlineHeight);
    *made = e;
    return 1;
}

namespace {

// A record that draws a cached glyph takes the glyph's geometry from its entry.
void takeGeometry(BYTE* record, const CACHEDBITMAPOBJ* e) {
    putI32(record + kBitmapWidth, e->src_width);
    putI32(record + kBitmapHeight, e->src_height);
    record[kCompression] = e->compression;
    putI32(record + kCodedSize, static_cast<int32_t>(e->compressed_size));
    putI32(record + kOutlineSize, static_cast<int32_t>(e->outline_size));
    putI32(record + kOutlineX, int32_t(int64_t(e->outline_x) + i32At(record + kGlyphOriginX)));
    putI32(record + kOutlineY, int32_t(int64_t(e->outline_y) + i32At(record + kGlyphOriginY)));
    putI32(record + kOutlineWidth, e->outline_width);
    putI32(record + kOutlineHeight, e->outline_height);
}

// A drawing object of a cached glyph counts one more use of it, moving it up the chain.
void countUse(DEVSTATE* dev, CACHEDBITMAPOBJ* e, BYTE* record) {
    ++e->ref_count;
    cacheReorder(&dev->charobj.bitmap_table, &e->link);
    takeGeometry(record, e);
}

// Stores the pointer itself, not the entry. memcpy is used because a byte record need not be
// aligned for a pointer at this offset. The stored value is good only while the table lives.
void keepEntry(BYTE* record, CACHEDBITMAPOBJ* e) {
    std::memcpy(record + kCacheEntry, &e, sizeof e);
}

}  // namespace

void DrawFromTTCharCache(DEVSTATE* dev, CACHEDBITMAPOBJ* entry, BYTE* record) {
    countUse(dev, entry, record);
    keepEntry(record, entry);
}

DWORD CreateCharAndFontCacheTable(DRIVERCTX* ctx, DEVSTATE* dev, BYTE* record, const BYTE* bitmap,
                                  const BYTE* outline, int isRegistration) {
    if (!ctx || !dev || !record) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 6;
    }
    const bool hasData = bitmap || outline;
    const WORD subId = u16At(record + kSubId);
    CACHEDBITMAPOBJ* e = nullptr;
    DWORD font = 0;
    const DWORD code = GetTTCharCache(ctx, dev, subId, &e, &font);
    if (code != 0)
        return code;
    // A record without bitmap and outline can only refer to a glyph seen earlier, so an unknown
    // one is an error.
    if (!e && !hasData) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 6;
    }
    if (!e) {
        CACHETABLE* table = &dev->charobj.bitmap_table;
        // define_fontex cannot be null here, because GetTTCharCache has already taken the font id
        // from it.
        FONTIDKEY* key = FontObjectEntry(dev->define_fontex, DEFINEFONTEX_FONTID_ENTRY);
        if (!TTCharCacheRegist(ctx, dev, table, static_cast<int32_t>((subId + font) & kBucketMask),
                               uint64_t(font) * 65536 + subId, record, key, bitmap, outline,
                               isRegistration, &e))
            return 1;
    } else if (!isRegistration) {
        // A repeated registration leaves the count and the record's geometry alone. A new entry
        // needs no call here, as TTCharCacheRegist has set its first count.
        countUse(dev, e, record);
    }
    keepEntry(record, e);
    return 0;
}

void TTCharCacheDel(DRIVERCTX* ctx, DEVSTATE* dev, CACHETABLE* table, CACHEDBITMAPOBJ* entry) {
    cacheDel(dev, ctx, table, &entry->link);
}

void TTCharCacheDeleteAll(DRIVERCTX* ctx, DEVSTATE* dev, CACHETABLE* table) {
    cacheDelall(dev, ctx, table);
}

// ---- glyph bitmaps ----

DWORD AllocCachedBitmap(DRIVERCTX* ctx, DEVSTATE* dev, CACHEDBITMAPOBJ* entry) {
    DWORD code = 0;
    // GlyphStorePrepare answers 1 for success, which is turned into this file's 0 for success.
    if (entry->kind == 1)
        code = GlyphStorePrepare(ctx, dev, entry) == 1 ? 0 : 1;
    else
        code = AllocCDCTTBitmap(ctx, dev, entry);
    if (code != 0) {
        POSTLOG_ERRORCODE(code);
        return code;
    }
    // Counted only after the allocation worked. FreeCachedBitmap takes off bitmap_size again, so
    // that size must not change while the bitmap is held.
    bytesHeld(dev, entry) += entry->bitmap_size;
    return 0;
}

void FreeCachedBitmap(DRIVERCTX*, DEVSTATE* dev, CACHEDBITMAPOBJ* entry) {
    // With nothing held the call ends here, so freeing an entry twice does not count its bytes
    // down twice.
    if (!entry->bitmap && !entry->owned_buffer)
        return;
    if (entry->kind == 1) {
        // For kind 1 only the owned buffer goes back to the heap. The bitmap pointer is merely
        // cleared, since it may show data the entry does not own.
        if (entry->buffer_owned == 1 && entry->owned_buffer)
            HeapFree(dev->heap, 0, entry->owned_buffer);
        entry->owned_buffer = nullptr;
        entry->buffer_owned = 0;
    } else if (entry->bitmap) {
        HeapFree(dev->heap, 0, entry->bitmap);
    }
    entry->bitmap = nullptr;
    entry->stored = nullptr;
    DWORD& held = bytesHeld(dev, entry);
    // Stops at zero, because the unsigned counter would otherwise wrap to a huge value.
    held = held > entry->bitmap_size ? held - entry->bitmap_size : 0;
}

// ---- registration ----

namespace {

// Colour changes of a row starting white: a change sits where a pixel differs from the one on
// its left (the first against white).
struct ChangeTables {
    // Byte 0x3C has two changes after a white pixel and three after a black one, because its first
    // pixel is white.
    BYTE count[2][256];  // [previous pixel black][byte]
    BYTE last[256];      // the byte's rightmost pixel is black
    ChangeTables() {
        for (int prev = 0; prev < 2; ++prev) {
            for (int b = 0; b < 256; ++b) {
                int before = prev, n = 0;
                for (int bit = 7; bit >= 0; --bit) {
                    const int px = (b >> bit) & 1;
                    n += px != before;
                    before = px;
                }
                count[prev][b] = static_cast<BYTE>(n);
            }
        }
        for (int b = 0; b < 256; ++b)
            last[b] = b & 1;
    }
};

}  // namespace

// Measures a glyph by its black runs: each run costs 12 bytes on top of a fixed 48. The bitmap
// must have rows of whole bytes, leftmost pixel in the top bit.
DWORD GetFontCacheSizeForCDC(int32_t width, int32_t height, const BYTE* bitmap, DWORD* size) {
    if (!bitmap) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 6;
    }
    static const ChangeTables tables;
    // Traced for one row F0 F0 of width 12: the full byte gives 2 changes and the 4 remaining
    // pixels 2 - 1 = 1. The odd total 3 is raised to 4, which makes two runs and a size of (2 * 3
    // + 12) * 4 = 72.
    const int32_t full = width / 8, rest = width % 8;
    const size_t rowBytes = static_cast<size_t>((width + 7) / 8);
    uint64_t changes = 0;
    for (int32_t y = 0; y < height; ++y) {
        const BYTE* row = bitmap + static_cast<size_t>(y) * rowBytes;
        int prev = 0;
        for (int32_t i = 0; i < full; ++i) {
            changes += tables.count[prev][row[i]];
            prev = tables.last[row[i]];
        }
        if (rest) {
            // Only the pixels below the width count in a last partial byte: cleared, the bits
            // past it add one change exactly when the last pixel counted is black.
            const BYTE kept = static_cast<BYTE>(row[full] & (0xFF << (8 - rest)));
            changes += tables.count[prev][kept] - ((kept >> (8 - rest)) & 1);
        }
        // The total is even at the end of each row, so its parity here is that of the current row
        // alone and no run is carried into the next one.
        changes += changes & 1;  // a run reaching the right edge ends there
    }
    *size = static_cast<DWORD>(((changes / 2) * 3 + 12) * 4);
    return 0;
}

// Marks glyphs for registration from the head of the chain and answers the first one not taken, so
// the chosen ones form an unbroken stretch. It adds their cost to *sum, which may already hold
// another table's share. No command is sent here.
CACHEDBITMAPOBJ* PreFlushCharCache(DRIVERCTX* ctx, DEVSTATE* dev, CACHEDBITMAPOBJ* start,
                                   CACHEDBITMAPOBJ* end, DWORD limit, DWORD* sum, DWORD* code) {
    *code = 0;
    const bool plain = dev->charobj.info.regist_mode == CHARINFO_REGIST_UNCOMPRESSED;
    CACHEDBITMAPOBJ* e = start;
    bool stop = false;
    while (e && e != end && !stop) {
        // Neighbours with the same font are handled as one group, so that a font definition is
        // charged once after its glyphs and not per glyph.
        const DWORD group = fontOf(e);
        FONTIDKEY* font = e->font;
        unsigned chosen = 0;
        for (; e && e != end && fontOf(e) == group; e = nextOf(e)) {
            // A glyph drawn once gains nothing from being registered. The whole choice ends here,
            // not just this group, which relies on the chain keeping more used glyphs in front.
            if (e->ref_count == 1 || WORD(e->key) == kUnregistrableCode) {
                stop = true;
                break;
            }
            // The bitmap is made before the size is asked for. A failure leaves its code in *code
            // and ends the walk.
            if (!e->bitmap && (*code = AllocCachedBitmap(ctx, dev, e)) != 0) {
                stop = true;
                break;
            }
            DWORD z = 0;
            if ((*code = GlyphStoreRegistrationSize(e, &z)) != 0) {
                stop = true;
                break;
            }
            // Summed in 64 bits, so a large size cannot wrap around and appear to fit the limit.
            if (uint64_t(*sum) + z > limit ||
                (plain && e->bitmap_size > kLargestPlainRegistration)) {
                // When all uses have been output the bitmap just looked at has no further reader
                // and is given back; otherwise it stays for drawing.
                if (e->ref_count == e->output_count)
                    FreeCachedBitmap(ctx, dev, e);
                stop = true;
                break;
            }
            e->marked = 1;
            *sum += z;
            dev->char_bytes_used += z;
            ++chosen;
        }
        if (chosen > 0 && font && int32_t(group) != dev->selected_font &&
            !font->definition_counted) {
            *sum += FONT_DEFINITION_BYTES;
            dev->char_bytes_used += FONT_DEFINITION_BYTES;
            dev->selected_font = int32_t(group);
            font->definition_counted = 1;
        }
    }
    // selected_font served only as a note while counting, and the printer has selected nothing
    // yet. Without this reset OutputCachedFontToCDC could leave out a needed selection.
    dev->selected_font = -1;
    return e;
}

namespace {

bool writeBytes(DRIVERCTX* ctx, std::initializer_list<BYTE> bytes) {
    const std::vector<BYTE> b(bytes);
    return dorwcwrite(ctx, b.data(), b.size()) == 1;
}

}  // namespace

int OutputCachedFontToCDC(DRIVERCTX* ctx, DEVSTATE* dev, CACHEDBITMAPOBJ* first,
                          CACHEDBITMAPOBJ* end, WORD count, DWORD fontId) {
    FONTIDKEY* font = first->font;
    if (!font) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    // DeleteCacheForCDC counts this down again and drops the font when it reaches zero.
    font->regist_count = static_cast<WORD>(font->regist_count + count);
    const BYTE hi = BYTE(fontId >> 8), lo = BYTE(fontId);
    if (int32_t(fontId) != dev->selected_font) {
        // A font is defined at its first use and merely selected later. No selection follows a
        // definition, so the new font is taken as current from then on.
        if (!font->defined) {
            if (!PrnSetFont(ctx, dev, font, WORD(fontId), 0))
                return 0;
            font->defined = 1;
        } else if (!writeBytes(ctx, {kFontControl, kSelectFont, hi, lo})) {
            POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
            return 0;
        }
        dev->selected_font = int32_t(fontId);
    }
    const bool plain = dev->charobj.info.regist_mode == CHARINFO_REGIST_UNCOMPRESSED;
    // For font 3 this sends 42 00 00 03 uncompressed and 42 08 00 03 otherwise; the glyphs follow
    // from PrnCharCTRLRegist.
    if (!writeBytes(ctx, {kCharControl, plain ? kRegistPlain : kRegistCoded, hi, lo})) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    return PrnCharCTRLRegist(ctx, dev, count, first, end);
}

int FlushCharCache(DRIVERCTX* ctx, DEVSTATE* dev, CACHEDBITMAPOBJ* start, CACHEDBITMAPOBJ* stop) {
    CACHEDBITMAPOBJ* e = start;
    while (e && e != stop && e->marked) {
        // Glyphs registered earlier are still marked but need no second transfer. They also end a
        // run, because the range from run to e is handed over whole.
        if (e->registered) {
            e = nextOf(e);
            continue;
        }
        CACHEDBITMAPOBJ* run = e;
        const DWORD font = fontOf(run);
        WORD n = 0;
        // The count travels as a WORD, so a longer run is split. The next part finds its font
        // already selected.
        while (e && e != stop && e->marked && !e->registered && fontOf(e) == font && n < 0xFFFF) {
            ++n;
            e = nextOf(e);
        }
        // A null here means that the chain ended before reaching stop, which is treated as a
        // failure.
        if (!e || !OutputCachedFontToCDC(ctx, dev, run, e, n, font)) {
            POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
            return 0;
        }
    }
    return 1;
}

// Removes registered glyphs between start and end from the printer, font by font, and deletes a
// font once none of its registered glyphs is left.
int DeleteCacheForCDC(DRIVERCTX* ctx, DEVSTATE* dev, CACHEDBITMAPOBJ* start, CACHEDBITMAPOBJ* end) {
    CACHEDBITMAPOBJ* e = start;
    while (e && e != end) {
        CACHEDBITMAPOBJ* run = e;
        const DWORD font = fontOf(run);
        WORD n = 0;
        DWORD bytes = 0;
        for (; e && e != end && fontOf(e) == font; e = nextOf(e)) {
            // Only registered glyphs are counted, yet the range handed to PrnCharCTRLDelete spans
            // the whole group, unregistered ones included.
            if (e->registered) {
                ++n;
                bytes += e->bitmap_size;
            }
        }
        // e already stands behind the group, so the loop moves on without sending anything for a
        // font with nothing registered.
        if (n == 0 || !run->font)
            continue;
        const BYTE hi = BYTE(font >> 8), lo = BYTE(font);
        if (int32_t(font) != dev->selected_font &&
            !writeBytes(ctx, {kFontControl, kSelectFont, hi, lo}))
            return 0;
        dev->selected_font = int32_t(font);
        if (!writeBytes(ctx, {kCharControl, kDeleteChars, hi, lo}) ||
            !PrnCharCTRLDelete(ctx, n, run, e))
            return 0;
        dev->char_bytes_used = dev->char_bytes_used > bytes ? dev->char_bytes_used - bytes : 0;
        FONTIDKEY* key = run->font;
        key->regist_count = key->regist_count > n ? WORD(key->regist_count - n) : 0;
        // The last registered glyph is gone, so the font definition goes as well. Clearing defined
        // makes the next use send it again, and -1 records that no font is selected.
        if (key->regist_count == 0) {
            if (!writeBytes(ctx, {kFontControl, kDeleteFont, hi, lo}))
                return 0;
            dev->char_bytes_used -= dev->char_bytes_used > FONT_DEFINITION_BYTES
                                        ? FONT_DEFINITION_BYTES
                                        : dev->char_bytes_used;
            dev->selected_font = -1;
            key->defined = 0;
        }
    }
    return 1;
}

namespace {

void FreeFlushedCharBitmaps(DRIVERCTX* ctx, DEVSTATE* dev, CACHEDBITMAPOBJ* start,
                            CACHEDBITMAPOBJ* stop) {
    for (CACHEDBITMAPOBJ* e = start; e && e != stop && e->marked; e = nextOf(e))
        FreeCachedBitmap(ctx, dev, e);
}

}  // namespace

DWORD TTCharCacheFlush(DRIVERCTX* ctx, DEVSTATE* dev, DWORD* sum, CACHETABLE* table) {
    // Without device fonts glyphs may take 80 percent of the character budget, otherwise half: a
    // budget of 1000 gives a limit of 800 or 500.
    const float share = dev->device_font_count == 0 ? 0.8f : 0.5f;
    const auto limit = static_cast<DWORD>(static_cast<float>(dev->char_budget) * share);
    CACHEDBITMAPOBJ* first = firstOf(table);
    CACHEDBITMAPOBJ* end = endOf(table);
    DWORD code = 0;
    // stop divides the chain for the steps below: everything in front of it is to be in the
    // printer, everything from it on may be removed.
    CACHEDBITMAPOBJ* stop = PreFlushCharCache(ctx, dev, first, end, limit, sum, &code);
    // Deletion comes before registration so that room is made before new glyphs are sent. It is
    // skipped on output page 1 and when the page end mark is set.
    if (code == 0 && dev->output_page_no != 1 && dev->page_end_mark != 1 &&
        !DeleteCacheForCDC(ctx, dev, stop, end))
        code = 1;
    if (code == 0 && !FlushCharCache(ctx, dev, first, stop))
        code = 1;
    if (code != 0)
        POSTLOG_ERRORCODE(code);
    // Runs after a failure too, so the bitmaps of marked glyphs are not left behind when the flush
    // breaks off.
    FreeFlushedCharBitmaps(ctx, dev, first, stop);
    return code;
}

DWORD TTCharCacheFlushEx(DRIVERCTX* ctx, DEVSTATE* dev, CHAROBJ* charobj) {
    if (!ctx || !dev || !charobj) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 6;
    }
    // One sum runs through both flushes, so the TrueType glyphs get only what the bitmap glyphs
    // left of the limit.
    DWORD sum = 0;
    if (hasEntries(&charobj->bitmap_table)) {
        const DWORD code = TTCharCacheFlush(ctx, dev, &sum, &charobj->bitmap_table);
        if (code != 0)
            return code;
    }
    if (charobj->info.process_mode < 3 && hasEntries(&charobj->truetype_table))
        return TTCharCacheFlush(ctx, dev, &sum, &charobj->truetype_table);
    return 0;
}
