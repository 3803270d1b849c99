// Moving and scaling a logical page's objects into their place on the sheet (an N-up cell, a
// poster tile, a scaled or aligned page), and the frame lines between N-up cells.
#pragma once

#include <cstdint>

#include <windows.h>

struct DRIVERCTX;
struct DEVSTATE;
struct SDLBLOCK;

// Where a logical page goes: x' = x + X scaled by xscale, likewise y; scales in 1/100 percent.
struct PLACEMENT {
    int32_t x, y;  // device dots, may be negative
    int32_t xscale, yscale;
};

// Rewrites every object from the first object of block to the end of the list; 1 or 0.
int modifyiCDC(DRIVERCTX* ctx, DEVSTATE* dev, SDLBLOCK* block, const PLACEMENT* placement);
// The per-object rewrites; 1 or 0.
int modifyPutChar(DRIVERCTX* ctx, DEVSTATE* dev, BYTE* object, const PLACEMENT* placement);
int modify_rect(BYTE* object, BYTE rop, const PLACEMENT* placement);
int modify_path(BYTE* object, const PLACEMENT* placement);
int modify_span_reduce(BYTE* object, const PLACEMENT* placement);
int modify_span_expand(DRIVERCTX* ctx, DEVSTATE* dev, BYTE* object, const PLACEMENT* placement);
int modify_string(BYTE* object, const PLACEMENT* placement);
int modify_font(BYTE* object, const PLACEMENT* placement);
int modify_font_ex(BYTE* object, const PLACEMENT* placement);

// Appends the frame lines of an N-up sheet of 2, 4, 9 or 16 cells to the page list; answers
// the objects added (the state objects alone for other counts, fewer when the list is full).
int drv_page_nup_frame(DRIVERCTX* ctx, DEVSTATE* dev, int cells);

// Flags of a span object set by the expansion: the product of an expansion, and the source
// replaced by the object whose address it holds at +24.
constexpr BYTE SDL_SPAN_EXPANDED = 0x20;
constexpr BYTE SDL_SPAN_REPLACED = 0x40;
