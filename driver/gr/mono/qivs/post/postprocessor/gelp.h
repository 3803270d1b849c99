// A small GDI-shaped drawing layer: paths in float device pixels filled or stroked into 1-bit
// bitmaps in memory, each bitmap with a path engine and pool of its own. Rows are top-down,
// ceil(width / 8) bytes with no further padding, the most significant bit leftmost, 1 = ink;
// drawing only sets bits. Every object comes from the process heap; a context and its objects
// are used by one thread. Failures are logged under the operation's name and answer 0 or null.
#pragma once

#include <cstdint>

#include <windows.h>

#include "driver/gr/mono/qivs/post/postprocessor/ge.h"

constexpr int32_t GELPOBJ_BITMAP = 1;
constexpr int32_t GELPOBJ_PEN = 2;

// Fill rules of GELP_SetPolyFillMode.
constexpr int32_t GELP_ALTERNATE = 1;  // even-odd
constexpr int32_t GELP_WINDING = 2;

// First chunk of a bitmap's own pool.
constexpr size_t GELP_POOL_CHUNK = 512000;

// A bitmap (type 1) or a pen (type 2). The default bitmap is a bitmap that is not usable and
// has no engine, pool or pixels.
struct GELPOBJ {
    int32_t type;
    int32_t usable;
    HANDLE heap;
    // pen
    int32_t style_colour;  // always 0
    int32_t width;         // pixels
    // bitmap
    GECONTEXT* engine;
    MMPOOL* pool;
    int32_t fill_rule;  // GELP_ALTERNATE or GELP_WINDING
    int32_t left, top, right, bottom;
    BYTE* pixels;
    size_t pixels_size;
};

// The drawing context: the heap it came from, the selected bitmap (never none) and pen.
struct GELP {
    HANDLE heap;
    GELPOBJ* bitmap;
    GELPOBJ* pen;
};

GELP* GELP_CreateCompatibleDC(void* ignored);
int GELP_DeleteDC(GELP* dc);
// Selects a bitmap or a pen and applies the pen width; the previous object of that type, or
// null for other types and a null object.
GELPOBJ* GELP_SelectObject(GELP* dc, GELPOBJ* object);
GELPOBJ* GELP_SelectBitmapObject(GELP* dc, GELPOBJ* bitmap);
GELPOBJ* GELP_SelectPenObject(GELP* dc, GELPOBJ* pen);
// The bitmap engine's line width follows the pen when both are usable; 1.
int GELP_ValidatSettings(GELP* dc);

int GELP_BeginPath(GELP* dc);
int GELP_EndPath(GELP* dc);
int GELP_MoveToExFloat(GELP* dc, float x, float y, void* ignored);
// Fails without a current point.
int GELP_LineToFloat(GELP* dc, float x, float y);
// One cubic from the current point through points[0], points[1] to points[2]; count is 3.
int GELP_PolyBezierToFloat(GELP* dc, const GEPOINT* points, DWORD count);
// Stores the fill rule and answers the previous one.
int32_t GELP_SetPolyFillMode(GELP* dc, int32_t rule);
int GELP_StrokePath(GELP* dc);
int GELP_FillPath(GELP* dc);
// Copies rows x ((header width + 7) / 8) bytes of the selected bitmap, which bitmap must be,
// into destination; the header must be top-down (height 0 or negative) and hold the rows.
int GELP_GetDIBits(GELP* dc, const GELPOBJ* bitmap, UINT start, UINT rows, void* destination,
                   const BITMAPINFOHEADER* header);

int GELPOBJ_BeginPath(GELPOBJ* bitmap);
int GELPOBJ_EndPath(GELPOBJ* bitmap);
int GELPOBJ_MoveToExFloat(GELPOBJ* bitmap, float x, float y, void* ignored);
int GELPOBJ_LineToFloat(GELPOBJ* bitmap, float x, float y);
int GELPOBJ_PolyBezierToFloat(GELPOBJ* bitmap, const GEPOINT* points, DWORD count);
int32_t GELPOBJ_SetPolyFillMode(GELPOBJ* bitmap, int32_t rule);
int GELPOBJ_StrokePath(GELPOBJ* bitmap);
int GELPOBJ_FillPath(GELPOBJ* bitmap);
int GELPOBJ_GetDIBits(GELPOBJ* selected, const GELPOBJ* bitmap, UINT start, UINT rows,
                      void* destination, const BITMAPINFOHEADER* header);

// A usable bitmap of the header's width and (negative, top-down) height with at least its image
// size of zeroed pixels, whose address goes to *bits; null on failure.
GELPOBJ* GELPOBJ_CreateDIBSection(void* ignored, const BITMAPINFOHEADER* header, UINT ignored2,
                                  void** bits);
GELPOBJ* GELPOBJ_CreatePen(int32_t style, int32_t width, COLORREF colour);
GELPOBJ* GELPOBJ_CreateDefaultDIBSection();
int GELPOBJ_DeleteObject(GELPOBJ* object);
int GELPOBJ_DeleteBitmapObject(GELPOBJ* bitmap);
int GELPOBJ_DeletePenObject(GELPOBJ* pen);

// The span callback of a bitmap's engine: sets the pixels of every record of the list that lie
// in the bitmap (user[0]); 0 for a failed paint, else 1.
int gelp_paint_spans(int result, GEREGION* first, unsigned userCount, void** user);
// Sets the bits of columns first .. last (inclusive) of one row.
void gelp_set_bits(BYTE* row, int32_t first, int32_t last);
