// The band handlers of the text records: font definitions, characters and character bitmaps.
#pragma once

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
DWORD mkbandinfo_registcharbitmap(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
DWORD mkbandinfo_definefontex(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
int dl_out_definefontex(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
DWORD mkbandinfo_putcharbitmapuncache(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
int dl_out_putcharbitmapuncache(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
