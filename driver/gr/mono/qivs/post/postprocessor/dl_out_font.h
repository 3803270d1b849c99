// The band handlers of the text records: font definitions, characters and character bitmaps.
#pragma once

#include <cstdint>

#include <windows.h>

struct DRIVERCTX;
struct DEVSTATE;
struct BANDINFO;

DWORD mkbandinfo_definefont(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
int dl_out_definefont(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
DWORD mkbandinfo_putchar(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
int dl_out_putchar(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
DWORD mkbandinfo_putcharbitmap(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
int dl_out_putcharbitmap(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
// Pass 1 of the PutCharBitmap records that follow one another in a block from `from`, up to
// `end` and at most `most` of them: as mkbandinfo_putcharbitmap gives each its BANDINFO (from
// infos on, each cleared and given its record first). *taken is the number of BANDINFOs given,
// *next where the block's walk goes on. False when a record fails (its BANDINFO counted in
// *taken) or its length leaves the block.
bool mkbandinfo_putcharbitmap_run(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* infos, BYTE* from,
                                  const BYTE* end, DWORD most, DWORD* taken, BYTE** next);
// The band output of a run of PutCharBitmap records due one after another in the band, with no
// other record between them (records[] indexes infos): as dl_out_putcharbitmap puts each. 1 or 0.
int dl_out_putcharbitmap_run(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* infos, const DWORD* records,
                             DWORD count);
DWORD mkbandinfo_registcharbitmap(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
DWORD mkbandinfo_definefontex(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
int dl_out_definefontex(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
DWORD mkbandinfo_putcharbitmapuncache(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
int dl_out_putcharbitmapuncache(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);

// Mode of convert_devfont_text for Shift-JIS faces; any other mode is the single-byte set.
constexpr int8_t DEVFONT_TEXT_SJIS = static_cast<int8_t>(0x80);

// Writes the device-font codes of length / 2 UTF-16 characters (at most two bytes each) and
// answers the bytes written.
int32_t convert_devfont_text(uint8_t* output, const uint16_t* text, int32_t length, int8_t mode);
