// The TrueType glyphs the driver rasterises itself, as the character cache calls them.
#pragma once

#include <windows.h>

struct DRIVERCTX;
struct DEVSTATE;
struct CACHEDBITMAPOBJ;

// Makes the memory drawing context of the rasteriser; 0, or 6.
DWORD TTRasterInit(DRIVERCTX* ctx, DEVSTATE* dev);
// Renders a TrueType glyph's bitmap into the entry; 0 or an error code.
DWORD AllocCDCTTBitmap(DRIVERCTX* ctx, DEVSTATE* dev, CACHEDBITMAPOBJ* entry);
