// The TrueType raster cache: the glyphs of DefineFont characters the driver rasterises itself,
// one cache entry per font and character of the page, placed and turned by the page rotation.
#pragma once

#include <cstddef>

#include <windows.h>

#include "driver/gr/mono/qivs/post/postprocessor/charcache.h"
#include "driver/gr/mono/qivs/post/postprocessor/rastermainv2.h"

struct DRIVERCTX;
struct DEVSTATE;
struct CACHEDBITMAPOBJ;
struct BANDINFO;

// The raster values of a TrueType entry lie behind the entry's own fields, in its 440 bytes.
constexpr size_t CACHEDBITMAPOBJ_TTRVALUES = (sizeof(CACHEDBITMAPOBJ) + 7) & ~size_t(7);
static_assert(CACHEDBITMAPOBJ_TTRVALUES + sizeof(TTRVALUES) <= CACHEDBITMAPOBJ_SIZE,
              "a character table entry holds the raster values of its glyph");
inline TTRVALUES* CACHEDBITMAPOBJ_GetTTrValues(CACHEDBITMAPOBJ* entry) {
    return reinterpret_cast<TTRVALUES*>(reinterpret_cast<BYTE*>(entry) + CACHEDBITMAPOBJ_TTRVALUES);
}
inline const TTRVALUES* CACHEDBITMAPOBJ_GetTTrValuesConst(const CACHEDBITMAPOBJ* entry) {
    return reinterpret_cast<const TTRVALUES*>(reinterpret_cast<const BYTE*>(entry) +
                                              CACHEDBITMAPOBJ_TTRVALUES);
}

// Rotation modes of an entry.
constexpr BYTE TTR_ROTATED_BY_RASTERISER = 1;
constexpr BYTE TTR_TURNED_BY_DRIVER = 2;

// Caches the character of a PutChar record of the current DefineFont font and writes its placed
// position and box into the record; 0 or an error code.
DWORD TTCacheControl(DRIVERCTX* ctx, DEVSTATE* dev, BYTE* putChar);
// Makes the memory drawing context of the rasteriser; 0, or 6.
DWORD TTRasterInit(DRIVERCTX* ctx, DEVSTATE* dev);
// Renders a TrueType glyph's bitmap into the entry; 0 or an error code.
DWORD AllocCDCTTBitmap(DRIVERCTX* ctx, DEVSTATE* dev, CACHEDBITMAPOBJ* entry);
// The band output of a character whose entry the band info holds; 0 or an error code.
DWORD dl_out_ttfont(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);

// Scales a TrueType entry for a placed page (scales in 1/100 %, along the device's axes), once:
// the glyph is drawn at the new size, with the larger scale and then stretched when the two
// differ. The entry's offsets and bitmap are those of the scaled glyph afterwards; 0 or 13.
DWORD ScaleTTCharCache(DEVSTATE* dev, CACHEDBITMAPOBJ* entry, int32_t xscale, int32_t yscale);

// Steps of the cache, for its callers' tests.
DWORD SetCachedBitmapObj(DRIVERCTX* ctx, DEVSTATE* dev, CACHEDBITMAPOBJ* entry,
                         const BYTE* putChar);
DWORD SetNoRotateValueToCacheEntry(CACHEDBITMAPOBJ* entry);
DWORD SetCachedCharPosition(BYTE* putChar, CACHEDBITMAPOBJ* entry);
DWORD GetRotatedTTrBitmap(DRIVERCTX* ctx, DEVSTATE* dev, CACHEDBITMAPOBJ* entry);
DWORD RotateTTrBitmap(DRIVERCTX* ctx, DEVSTATE* dev, CACHEDBITMAPOBJ* entry);
