// Moving and scaling a logical page's objects into their place on the sheet, and the frame lines
// between the cells of an N-up sheet.
#pragma once

#include <cstdint>

#include <windows.h>

struct DRIVERCTX;
struct DEVSTATE;
struct SDLBLOCK;

// Where a logical page goes: x' = x + v * xscale / 10000, likewise y; scales in 1/100 percent.
struct PLACEMENT {
    int32_t x;
    int32_t y;
    int32_t xscale;
    int32_t yscale;
};

// Rewrites the objects of the page list from block first to its end for the placement; 1 or 0.
int modifyiCDC(DRIVERCTX* ctx, DEVSTATE* dev, SDLBLOCK* first, const PLACEMENT* placement);
// Adds the frame lines of an N-up sheet of cells cells; answers the number of objects added.
int drv_page_nup_frame(DRIVERCTX* ctx, DEVSTATE* dev, int32_t cells);
