// The band handlers of the image records (bit-block and stretched images).
#pragma once

#include <windows.h>

struct DRIVERCTX;
struct DEVSTATE;
struct BANDINFO;

DWORD mkbandinfo_stretchblt(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
int dl_out_stretchblt(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
DWORD mkbandinfo_bitblt(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
int dl_out_bitblt(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
