// The character-output state of the post-processor instance, as the core and the command
// writers see it. The character cache owns the tables behind it and fills it at job start.
#pragma once

#include <cstdint>

#include <windows.h>

#include "driver/gr/mono/qivs/post/postprocessor/fcachelib.h"

struct DRIVERCTX;
struct DEVSTATE;
struct CACHETABLE;
struct FONTIDTABLE;
struct GELP;
struct FONTIDKEY;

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
    BYTE raster_spec;         // CHARPROCESSSPEC
    BYTE next_absolute;       // the next put-character command uses absolute coordinates
    DWORD compression_on;     // CHARCOMPRESSIONENABLE is ON
    DWORD emboldening_on;     // ENHANCEBOLDENABLE is ON
    GELP* outline_dc;         // drawing layer context of the outlines
    DWORD outline_threshold;  // POSTBMPTHRESHOLD, default 90
};

struct CHAROBJ {
    CHARINFO info;  // first, so that the object's address is that of its CHARINFO
    CACHETABLE* bitmap_table;
    FONTIDTABLE* fontex_ids;
    CACHETABLE* truetype_table;
    FONTIDTABLE* font_ids;
};

// Prepares the character cache for a job; non-zero on success.
int CHAROBJ_InitWithParam(DRIVERCTX* ctx, DEVSTATE* dev, CHAROBJ* charobj, BYTE compression,
                          BYTE compressionEnable, BYTE boldEnable, BYTE rasterSpec);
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
    int32_t origin_x, origin_y;
    int32_t offset_x, offset_y;
    WORD bitmap_width;
    WORD bitmap_height;
    DWORD bitmap_size;  // ((width + 7) / 8) x height
    BYTE* bitmap;       // rows padded to bytes, top row first, bit 7 leftmost, 1 black
};

// Registers the page's glyphs used more than once in the printer; 0, or an error code.
DWORD TTCharCacheFlushEx(DRIVERCTX* ctx, DEVSTATE* dev, CHAROBJ* charobj);

// Registers the glyph of a character object for the current font when data is given, else
// looks it up and, unless only registering, copies its metrics into the object and counts the
// use; the entry is linked at +104 of the object. 0, or an error code (6: no data and not
// registered).
DWORD CreateCharAndFontCacheTable(DRIVERCTX* ctx, DEVSTATE* dev, BYTE* charObject,
                                  const BYTE* bitmap, const BYTE* outline, int registrationOnly);

struct PLACEMENT;
// Moves and scales a character object (0x53, or 0x57 for an uncached one) for its page's
// placement on the sheet; 1 or 0.
int ModifyIDLPutCharBitmap(DRIVERCTX* ctx, DEVSTATE* dev, BYTE* object,
                           const PLACEMENT* placement);
int ModifyIDLPutCharBitmapUnCache(DRIVERCTX* ctx, DEVSTATE* dev, BYTE* object,
                                  const PLACEMENT* placement);
