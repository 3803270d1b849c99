// The TrueType glyphs the driver rasterises itself, as the character cache calls them.
#pragma once

#include <windows.h>

struct DRIVERCTX;
struct DEVSTATE;
struct CACHEDBITMAPOBJ;
struct BANDINFO;

// Makes the memory drawing context of the rasteriser; 0, or 6.
DWORD TTRasterInit(DRIVERCTX* ctx, DEVSTATE* dev);
// Renders a TrueType glyph's bitmap into the entry; 0 or an error code.
DWORD AllocCDCTTBitmap(DRIVERCTX* ctx, DEVSTATE* dev, CACHEDBITMAPOBJ* entry);
// The band output of a character of a driver-rasterised font: its cached glyph, held in the
// spans pointer of the record's BANDINFO; 0 or an error code.
DWORD dl_out_ttfont(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
