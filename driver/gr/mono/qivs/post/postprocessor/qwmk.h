// What page start asks of the watermark layer.
#pragma once

#include <windows.h>

struct DRIVERCTX;
struct WMKINFO;

// Non-zero in its low 16 bits when the watermark's text colour or image is coloured.
DWORD QWMK_CheckWaterMarkColor(DRIVERCTX* ctx, const WMKINFO* watermark);
