// What the display-list record handlers share with the text handlers, the sheet layout and
// the page decorations: the page rotation of rectangles and points, the colour check of the
// page and the text colour rules.
#pragma once

#include <cstdint>

#include <windows.h>

struct DRIVERCTX;
struct DEVSTATE;
struct PAGEQIJL;

// Bits of DEVSTATE's idl_color_state.
constexpr BYTE IDL_COLOR_BLACK_FORCED = 0x01;
constexpr BYTE IDL_COLOR_GRAY_SNAPPED = 0x02;

// Largest spans of one Scanline object the reader makes of a turned scanline.
constexpr uint32_t IDL_SCANLINE_OBJECT_SPANS = 6774;

// Coordinates of the stream are 32-bit; arithmetic on corrupt ones wraps as the device's
// would instead of overflowing.
inline int32_t idl_wrap(int64_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

// Turns a rectangle (left, top, right, bottom) by the rotation on a page of width x height.
void idl_rotate_rect(int32_t rotation, int32_t width, int32_t height, int32_t* rect);
// Turns a 28.4 point; oneDot moves the 90-degree result one pixel left.
void idl_rotate_point(int32_t rotation, int32_t width, int32_t height, bool oneDot, int32_t* x,
                      int32_t* y);

struct QIJLDATA;
// Whether the page's NUP names an N-up layout (neither OFF nor unset).
bool idl_nup_on(const QIJLDATA* page);

// The rotation of a logical page placed by the N-up or poster layout, from the geometry of the
// logical page being read (first form) or of the sheet's first page (second form).
int32_t idl_page_rotation(DRIVERCTX* ctx, const PAGEQIJL* geometry);

// Marks the page as colour when the current brush or colour is coloured.
void checkColorObject(DRIVERCTX* ctx, DEVSTATE* dev);
// The text colour rules before a character record: near-gray snapping, then black forcing.
void idl_text_color(DEVSTATE* dev);
