// The character-output state of the post-processor instance, as the core and the command
// writers see it. The character cache owns the tables behind it and fills it at job start.
#pragma once

#include <cstddef>
#include <cstdint>

#include <windows.h>

#include "driver/gr/mono/qivs/post/postprocessor/fcachelib.h"
#include "driver/gr/mono/qivs/post/postprocessor/font.h"

struct DRIVERCTX;
struct DEVSTATE;
struct CACHETABLE;
struct GELP;
struct FONTIDKEY;
struct GLYPHSTORE;
struct GLYPHSTOREITEM;

// CHARINFO registration modes: 2 sends plain rows padded to 32 bits, any other MMR-codes them.
constexpr BYTE CHARINFO_REGIST_UNCOMPRESSED = 2;

struct CHARINFO {
    HDC memory_dc;  // made by the glyph rasteriser; none when CHARPROCESSSPEC is 3
    HDC second_dc;  // deleted at the end when present
    const OSVERSIONINFOA* os_version;
    WORD reserved;
    WORD ansi_code_page;
    const WORD* resolution;
    const BYTE* tt_font_mode;
    BYTE regist_mode;         // 1, 2 or 3
    BYTE process_mode;        // character processing mode (CHARPROCESSSPEC)
    BYTE next_absolute;       // the next put-character command uses absolute coordinates
    DWORD compression_on;     // CHARCOMPRESSIONENABLE is ON
    DWORD emboldening_on;     // ENHANCEBOLDENABLE is ON
    GELP* outline_dc;         // drawing layer context of the outlines
    DWORD outline_threshold;  // POSTBMPTHRESHOLD, default 90
};

// The four tables live for one page; the two character tables count the bytes of the glyph
// bitmaps they hold in the bytes_held of the font-id table of their kind.
struct CHAROBJ {
    CHARINFO info;              // first, so that the object's address is that of its CHARINFO
    CACHETABLE bitmap_table;    // glyphs of DefineFontEx fonts
    CACHETABLE fontex_ids;      // DefineFontEx fonts
    CACHETABLE truetype_table;  // glyphs of DefineFont fonts, below processing mode 3
    CACHETABLE font_ids;        // DefineFont fonts
    GLYPHSTORE* glyph_store;    // the job's prepared glyph bitmaps (charcache_store.cpp)
};

// The parameter block of a character object (its first member).
inline CHARINFO* CHAROBJ_GetCharInfoPtr(CHAROBJ* charobj) {
    return &charobj->info;
}
int CHARINFO_InitWithParam(DRIVERCTX* ctx, DEVSTATE* dev, CHARINFO* info, BYTE compression,
                           BYTE compressionEnable, BYTE boldEnable, BYTE processMode);
void CHARINFO_End(DRIVERCTX* ctx, DEVSTATE* dev, CHARINFO* info);
// Prepares the character cache for a job; non-zero on success.
int CHAROBJ_InitWithParam(DRIVERCTX* ctx, DEVSTATE* dev, CHAROBJ* charobj, BYTE compression,
                          BYTE compressionEnable, BYTE boldEnable, BYTE processMode);
// Ends the character cache of a job.
void CHAROBJ_End(DRIVERCTX* ctx, DEVSTATE* dev, CHAROBJ* charobj);

// An entry of a character table: one glyph of the page, registered in the printer or sent as a
// bitmap with the put-character command. The cache library keeps it; the character cache fills
// it (the raster values of a TrueType glyph follow in the rasteriser's own layout).
struct CACHEDBITMAPOBJ {
    CACHELINK link;
    uint64_t key;  // font id x 65536 + sub id, or the character code; low 16 bits: the identifier
    FONTIDKEY* font;
    DWORD ref_count;     // records of the page that use the glyph
    DWORD output_count;  // outputs done
    BYTE marked;         // marked for registration
    BYTE coded_regist;   // registered MMR-coded; 0 when the placeholder went instead
    BYTE layout_applied;
    BYTE registered;
    WORD rotation;
    DWORD buffer_owned;
    int32_t src_width, src_height;
    int32_t dst_width, dst_height;
    int32_t cur_width, cur_height;
    int32_t font_width, font_height;
    DWORD prepared_size;
    BYTE compression;
    DWORD compressed_size;
    BYTE* owned_buffer;
    WORD font_flags;
    const BYTE* record_bitmap;
    DWORD use_outline;
    const BYTE* outline;
    DWORD outline_size;
    int32_t outline_x, outline_y;
    int32_t outline_width, outline_height;
    BYTE kind;  // 1 character-bitmap glyph, 0 TrueType glyph
    BYTE rotation_mode;
    BYTE drawing_made;  // a table entry's CHARDRAWING holds a drawing character (below)
    int32_t origin_x, origin_y;
    int32_t offset_x, offset_y;
    WORD bitmap_width;
    WORD bitmap_height;
    DWORD bitmap_size;  // ((width + 7) / 8) x height
    BYTE* bitmap;       // rows padded to bytes, top row first, bit 7 leftmost, 1 black
    // A TrueType glyph scaled for a placed page keeps the offset and size it had at the logical
    // page's own scale: the records of the page are read, and placed, at that scale.
    int32_t page_offset_x, page_offset_y;
    WORD page_width, page_height;
    // The job's stored glyph whose prepared bitmap the entry's bitmap equals, or null.
    GLYPHSTOREITEM* stored;
};

// What a character table gives each entry: the glyph and, behind it, room for the raster
// values of a TrueType glyph.
constexpr size_t CACHEDBITMAPOBJ_SIZE = 440;

// A character-bitmap glyph has no raster values: its table entry keeps there the drawing
// character a string's use of it makes at (0, 0), for the string's flags, em sizes and bold
// widening (the key), once drawing_made is set. A string's glyph copies it and adds its
// position; anything that changes the geometry it copies forgets it (TTCharCacheForgetDrawing,
// which touches the entry's own fields only: an entry outside a table has no room behind them).
struct CHARDRAWING {
    uint64_t key[2];
    BYTE object[112];
};
constexpr size_t CHARDRAWING_OFFSET = (sizeof(CACHEDBITMAPOBJ) + 7) & ~size_t(7);
static_assert(CHARDRAWING_OFFSET + sizeof(CHARDRAWING) <= CACHEDBITMAPOBJ_SIZE,
              "a character table entry holds a glyph's drawing character");
inline CHARDRAWING* TTCharCacheDrawing(CACHEDBITMAPOBJ* entry) {
    return reinterpret_cast<CHARDRAWING*>(reinterpret_cast<BYTE*>(entry) + CHARDRAWING_OFFSET);
}
inline void TTCharCacheForgetDrawing(CACHEDBITMAPOBJ* entry) {
    entry->drawing_made = 0;
}

// Page level: makes the page's four tables (the TrueType ones below processing mode 3);
// 1 or 0. Ends them with the bitmaps they still hold.
int CharAndFontCacheInit(DRIVERCTX* ctx, DEVSTATE* dev);
void CharAndFontCacheEnd(DRIVERCTX* ctx, DEVSTATE* dev);
// Makes an empty character table; 1 or 0.
int CharCacheInit(DRIVERCTX* ctx, DEVSTATE* dev, CACHETABLE* table);

// Registers the glyph of a character object of the current DefineFontEx font when none is cached
// and the object brings data; otherwise counts the use of the cached glyph and, unless the object
// only registers, copies the glyph's geometry into it. The object keeps its entry at +104.
// 0, 6 (no data and not cached, or no current font), or 1.
DWORD CreateCharAndFontCacheTable(DRIVERCTX* ctx, DEVSTATE* dev, BYTE* charObject,
                                  const BYTE* bitmap, const BYTE* outline, int isRegistration);
// A new character-bitmap entry for a character object; 1 or 0.
int TTCharCacheRegist(DRIVERCTX* ctx, DEVSTATE* dev, CACHETABLE* table, int32_t bucket,
                      uint64_t key, const BYTE* record, FONTIDKEY* font, const BYTE* bitmap,
                      const BYTE* outline, int isRegistration, CACHEDBITMAPOBJ** made);
void TTCharCacheDel(DRIVERCTX* ctx, DEVSTATE* dev, CACHETABLE* table, CACHEDBITMAPOBJ* entry);
void TTCharCacheDeleteAll(DRIVERCTX* ctx, DEVSTATE* dev, CACHETABLE* table);

// The cached glyph of a sub id of the current DefineFontEx font (null when none) and the font's
// id; 0, or 6 without a current font.
DWORD GetTTCharCache(DRIVERCTX* ctx, DEVSTATE* dev, WORD subId, CACHEDBITMAPOBJ** entry,
                     DWORD* fontId);
// The font-id key of the current DefineFontEx font, or null. A string's glyphs are all in
// its font: it looks the key up once.
FONTIDKEY* TTCharCacheFontKey(const DEVSTATE* dev);
// The cached glyph of a sub id of the font, or null (also for a broken bucket, which
// GetTTCharCache reports).
CACHEDBITMAPOBJ* FindTTCharCache(DEVSTATE* dev, const FONTIDKEY* key, WORD subId);
// What CreateCharAndFontCacheTable does for a drawing object of a cached glyph: counts the use,
// copies the geometry and keeps the entry at +104.
void DrawFromTTCharCache(DEVSTATE* dev, CACHEDBITMAPOBJ* entry, BYTE* charObject);

// The glyph tables' buckets: a glyph's is (sub id + font id) masked by this.
constexpr uint64_t TT_CHAR_CACHE_BUCKET_MASK = 0x3FF;

// FindTTCharCache in line, for the glyphs of a string: the glyph of a sub id of the font in
// the table of DefineFontEx glyphs, or null.
inline CACHEDBITMAPOBJ* tt_char_cache_find(CACHETABLE* table, const FONTIDKEY* key, WORD subId) {
    CACHELINK* found = nullptr;
    cacheSearchKey(table, uint64_t(key->font_id) * 65536 + subId,
                   static_cast<int32_t>((subId + key->font_id) & TT_CHAR_CACHE_BUCKET_MASK),
                   &found);
    return reinterpret_cast<CACHEDBITMAPOBJ*>(found);
}
// tt_char_cache_find for the glyphs of one string, the table's buckets and the font's key taken
// once: the stores of a glyph's object and of the chain's links could alias them, and they
// would be read again for every glyph. Valid while the table registers nothing.
class TTCharCacheProbe {
  public:
    TTCharCacheProbe(const CACHETABLE* table, const FONTIDKEY* key)
        : buckets_(table->buckets), fontId_(key ? key->font_id : 0) {}
    CACHEDBITMAPOBJ* find(WORD subId) const {
        if (!buckets_)
            return nullptr;
        const uint64_t key = uint64_t(fontId_) * 65536 + subId;
        CACHELINK* head = &buckets_[(subId + fontId_) & TT_CHAR_CACHE_BUCKET_MASK];
        for (CACHELINK* e = head->bucket_next; e != head; e = e->bucket_next) {
            if (!e)
                return nullptr;
            uint64_t held = 0;
            std::memcpy(&held, reinterpret_cast<const BYTE*>(e) + sizeof(CACHELINK), sizeof held);
            if (held == key)
                return reinterpret_cast<CACHEDBITMAPOBJ*>(e);
        }
        return nullptr;
    }

  private:
    CACHELINK* buckets_;
    decltype(FONTIDKEY::font_id) fontId_;
};
// Counts one more use of a glyph of the table and moves it up the chain as cacheReorder does
// (behind the nearest entry used as often, else to the front of those in use), reading the
// counts as the entry's own field. In line: once for every glyph of a string.
inline void tt_char_cache_count_use(CACHETABLE* table, CACHEDBITMAPOBJ* e) {
    const DWORD count = ++e->ref_count;
    CACHELINK* const link = &e->link;
    if (link == table->first_in_use) {
        return;
    }
    CACHELINK* const prev = link->chain_prev;
    for (CACHELINK* p = prev; p != &table->sentinel; p = p->chain_prev) {
        if (reinterpret_cast<const CACHEDBITMAPOBJ*>(p)->ref_count >= count) {
            if (p != prev) {
                prev->chain_next = link->chain_next;
                link->chain_next->chain_prev = prev;
                link->chain_prev = p;
                link->chain_next = p->chain_next;
                p->chain_next->chain_prev = link;
                p->chain_next = link;
            }
            return;
        }
        if (p == table->first_in_use) {
            break;
        }
    }
    cacheReorder(table, link);  // to the front: the library's own step
}
// The cached glyph of a character code of the current DefineFont font; 0 or 6 likewise.
DWORD GetCharCache(DRIVERCTX* ctx, DEVSTATE* dev, WORD code, CACHEDBITMAPOBJ** entry);

// The job's store of prepared character-bitmap glyphs: a run-length coded record glyph
// prepared once (decoded, stretched, emboldened, turned) is kept with what its registration
// takes, by the coded bytes and every value its preparation reads, so that the same glyph on a
// later page of the job takes the same bitmap without the preparation. Freed at the job's end
// (or with the device heap). At most GLYPHSTORE_BYTES of bitmaps and codes are kept.
constexpr size_t GLYPHSTORE_BYTES = 4u << 20;
// Prepares the entry's bitmap from the store when it holds the glyph (the entry then points at
// the stored bitmap, which it does not own), else as AllocCDCBitmap does, keeping a copy; 1 or
// 0 as AllocCDCBitmap.
int GlyphStorePrepare(DRIVERCTX* ctx, DEVSTATE* dev, CACHEDBITMAPOBJ* entry);
// What registering the entry's bitmap takes (GetFontCacheSizeForCDC), counted once for a
// stored glyph; 0 or 6.
DWORD GlyphStoreRegistrationSize(CACHEDBITMAPOBJ* entry, DWORD* size);
// Frees the store.
void GlyphStoreEnd(DEVSTATE* dev);

// Renders an entry's bitmap and counts its bytes; 0 or an error code. Frees it again.
DWORD AllocCachedBitmap(DRIVERCTX* ctx, DEVSTATE* dev, CACHEDBITMAPOBJ* entry);
void FreeCachedBitmap(DRIVERCTX* ctx, DEVSTATE* dev, CACHEDBITMAPOBJ* entry);

// What registering a glyph takes of the device's memory: 48 bytes and 12 per black run; 0, or
// 6 without a bitmap.
DWORD GetFontCacheSizeForCDC(int32_t width, int32_t height, const BYTE* bitmap, DWORD* size);

// The registration of a page's glyphs, once before its first band: marks the most used glyphs
// that fit the limit (sum: what the page's registrations take so far) and answers the first
// entry not marked; code is set when a glyph could not be rendered.
CACHEDBITMAPOBJ* PreFlushCharCache(DRIVERCTX* ctx, DEVSTATE* dev, CACHEDBITMAPOBJ* start,
                                   CACHEDBITMAPOBJ* end, DWORD limit, DWORD* sum, DWORD* code);
// Writes the marked entries from start up to stop, font by font; 1 or 0.
int FlushCharCache(DRIVERCTX* ctx, DEVSTATE* dev, CACHEDBITMAPOBJ* start, CACHEDBITMAPOBJ* stop);
// Defines or selects the font of a run of entries and registers them; 1 or 0.
int OutputCachedFontToCDC(DRIVERCTX* ctx, DEVSTATE* dev, CACHEDBITMAPOBJ* first,
                          CACHEDBITMAPOBJ* end, WORD count, DWORD fontId);
// Deletes from the printer the registered glyphs from start on; 1 or 0.
int DeleteCacheForCDC(DRIVERCTX* ctx, DEVSTATE* dev, CACHEDBITMAPOBJ* start, CACHEDBITMAPOBJ* end);
DWORD TTCharCacheFlush(DRIVERCTX* ctx, DEVSTATE* dev, DWORD* sum, CACHETABLE* table);
// Registers the page's glyphs used more than once in the printer; 0, or an error code.
DWORD TTCharCacheFlushEx(DRIVERCTX* ctx, DEVSTATE* dev, CHAROBJ* charobj);

// ---- band output ----

struct BANDINFO;
// Prints the cached glyph of a text record in the current band: by its code when it is
// registered in the printer, else as a bitmap with the put-character command (rendered when
// first needed, released after its last use). 0, or an error code.
DWORD OutputCachedBitmap(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info, CACHEDBITMAPOBJ* entry);
// The cached glyphs of a run of text records due one after another in the current band, each
// record keeping its entry in spans (records[] indexes infos): as OutputCachedBitmap prints
// each, the raster operation sent once. 0, or the error code of the glyph that failed.
DWORD OutputCachedBitmaps(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* infos, const DWORD* records,
                          DWORD count);
// Sends the pending raster operation when it is not the one last sent; 0, or 1 when the write
// fails.
DWORD OutputSetRop(DRIVERCTX* ctx, DEVSTATE* dev);
// Selects the font in the printer when it is not the selected one; 0, or 1 when the write fails.
DWORD OutputSelectFont(DRIVERCTX* ctx, DEVSTATE* dev, WORD fontId);

// Where a glyph goes in the current band: where it is placed (y moves to the band top when the
// glyph begins above it), the band's rows, and the glyph's own first row.
struct CACHEDCOORD {
    int32_t x, y;
    int32_t band_top, band_bottom;
    int32_t glyph_y;
};
// The glyph's coordinates in the current band and whether any of it shows there; 1 or 0.
int GetCoordinateCachedBitmap(DRIVERCTX* ctx, DEVSTATE* dev, CACHEDCOORD* coord,
                              const CACHEDBITMAPOBJ* entry, const int32_t position[2],
                              int* visible);
// The registered glyph by its code; 0, or 1 when a write fails.
DWORD OutputPutChar(DRIVERCTX* ctx, DEVSTATE* dev, CACHEDBITMAPOBJ* entry,
                    const CACHEDCOORD* coord);
// The glyph's rows inside the band as a bitmap with the command; 0, or an error code.
DWORD OutputPutCharDirect(DRIVERCTX* ctx, DEVSTATE* dev, CACHEDBITMAPOBJ* entry,
                          const CACHEDCOORD* coord);

struct PLACEMENT;
// Moves and scales a character object (0x53, or 0x57 for an uncached one) for its page's
// placement on the sheet; 1 or 0.
int ModifyIDLPutCharBitmap(DRIVERCTX* ctx, DEVSTATE* dev, BYTE* object, const PLACEMENT* placement);
int ModifyIDLPutCharBitmapUnCache(DRIVERCTX* ctx, DEVSTATE* dev, BYTE* object,
                                  const PLACEMENT* placement);

struct BANDINFO;
// The band output of one cached glyph of a text record: by its code when it is registered in
// the printer, else as a bitmap sent with the put-character command; 0 or an error code.
DWORD OutputCachedBitmap(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info, CACHEDBITMAPOBJ* entry);
