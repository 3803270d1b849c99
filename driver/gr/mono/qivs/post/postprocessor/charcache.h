// The character-output state of the post-processor instance, as the core and the command
// writers see it. The character cache owns the tables behind it and fills it at job start.
#pragma once

#include <windows.h>

struct DRIVERCTX;
struct DEVSTATE;
struct CACHETABLE;
struct FONTIDTABLE;
struct GELPDC;

// CHARINFO registration modes: 2 sends plain rows padded to 32 bits, any other MMR-codes them.
constexpr BYTE CHARINFO_REGIST_UNCOMPRESSED = 2;

struct CHARINFO {
    HDC memory_dc;  // made by the glyph rasteriser; none for raster specification 3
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
    GELPDC* outline_dc;       // drawing layer context of the outlines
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
