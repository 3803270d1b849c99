// The glyphs of character-bitmap records prepared for output: decoded, stretched to the
// page's scale, emboldened and turned by the font's rotation.
#pragma once

#include <cstdint>

#include <windows.h>

struct DRIVERCTX;
struct DEVSTATE;
struct CACHEDBITMAPOBJ;
struct BANDINFO;
struct PLACEMENT;

// The device state's ENHANCEBOLD (0 off, 1 mode 1, 2 mode 2) that widens glyphs by the font's
// size.
constexpr BYTE ENHANCEBOLD_MODE1 = 1;

// Results of ModifyCharBitmap.
constexpr DWORD MODIFYCHAR_OK = 0;
constexpr DWORD MODIFYCHAR_NO_BITMAP = 6;
constexpr DWORD MODIFYCHAR_NO_MEMORY = 8;

// Prepares the entry's bitmap for output: the current bitmap becomes the entry's bitmap
// (owned by the entry when one of the steps made it). 1 on success, 0 on failure.
int AllocCDCBitmap(DRIVERCTX* ctx, DEVSTATE* dev, CACHEDBITMAPOBJ* entry);
int AllocCDCBitmapFromBitmap(DRIVERCTX* ctx, DEVSTATE* dev, CACHEDBITMAPOBJ* entry);
// Draws the entry's outline into its bitmap (the drawing layer's work).
int AllocCDCBitmapFromOutline(DRIVERCTX* ctx, DEVSTATE* dev, CACHEDBITMAPOBJ* entry);

// Stretches sw x sh source rows onto tw x th target rows (rows padded to bytes) with the
// bit-block engine: 0, MODIFYCHAR_NO_BITMAP or MODIFYCHAR_NO_MEMORY.
DWORD ModifyCharBitmap(DRIVERCTX* ctx, DEVSTATE* dev, int32_t sw, int32_t sh, const BYTE* source,
                       int32_t tw, int32_t th, BYTE* target);

// The decoded bitmap of the entry's record in buffer, or with no buffer the size it needs
// (*size: in the buffer's size, out the bitmap's). 1 on success, 0 when the code does not fit.
int ExpandCharBitmap(const CACHEDBITMAPOBJ* entry, BYTE* buffer, DWORD* size);
// The current bitmap stretched to the entry's target size into buffer, or with no buffer the
// size it needs. 1 on success, 0 on failure.
int ScaleCharBitmap(DRIVERCTX* ctx, DEVSTATE* dev, const CACHEDBITMAPOBJ* entry,
                    const BYTE* current, BYTE* buffer, DWORD* size);

// The widening for emboldening: (bx, by) pixels.
void GetBoldWidth(const DEVSTATE* dev, int32_t fontWidth, int32_t fontHeight, int32_t* bx,
                  int32_t* by);
// Copies sw x sh source rows into the zeroed tw x th target and spreads the ink bx pixels to
// the right and by rows down. 1, or 0 for a missing or too small target.
int EnhBoldByDriver(const BYTE* source, int32_t sw, int32_t sh, BYTE* target, int32_t tw,
                    int32_t th, int32_t bx, int32_t by);
// Turns w x h rows by the rotation (90, 180 or 270) into target, of RotatedCharBitmapSize
// bytes. 1, or 0 for another rotation.
int RotateCharBitmap(WORD rotation, int32_t w, int32_t h, const BYTE* source, BYTE* target);
DWORD RotatedCharBitmapSize(WORD rotation, int32_t w, int32_t h);

// ---- character-bitmap records (PutCharBitmap 0x53, PutCharBitmapUnCache 0x57) ----

// The record moved and scaled by the page layout (origin and scales in 1/10000).
void ScaleIDLPutCharBitmapRecord(DEVSTATE* dev, BYTE* record, const PLACEMENT* placement);
// Band boxes (x, y, width, height) of the records; the cached variant keeps the record's glyph
// entry in the spans pointer of info. 1 or 0.
int GetBandInfoForPutCharBitmapObj(DEVSTATE* dev, const BYTE* record, int32_t* box);
int MakeBandInfoForPutCharBitmapObj(DEVSTATE* dev, BANDINFO* info, const BYTE* record,
                                    int32_t* box);
int MakeBandInfoForPutCharBitmapUnCacheObj(DEVSTATE* dev, BANDINFO* info, const BYTE* record,
                                           int32_t* box);
// Band output of the records; 0 or an error code.
DWORD OutputPutCharBmpObj(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
DWORD OutputPutCharBmpUnCacheObj(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
// Fills the private entry of an uncached record; 1, or 0 when the record has neither bitmap
// nor outline.
int SetCachedBitmapForPutCharBmpUnCache(DEVSTATE* dev, const BYTE* record, CACHEDBITMAPOBJ* entry);
// Releases the private entry an uncached record holds in info (a page that failed before the
// record's last band).
void ReleasePutCharBmpUnCacheEntry(DEVSTATE* dev, BANDINFO* info);

// The 48-byte bitmap information block of a w x h top-down 1-bit DIB (white 0, black 1), from
// the device's heap; null without memory.
BYTE* CreateCDCBitmapInfo(DEVSTATE* dev, int32_t w, int32_t h);
