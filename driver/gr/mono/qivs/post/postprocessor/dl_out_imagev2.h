// The band handlers of the image records (bit-block and stretched images).
#pragma once

#include <cstdint>

#include <windows.h>

struct DRIVERCTX;
struct DEVSTATE;
struct BANDINFO;

DWORD mkbandinfo_stretchblt(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
int dl_out_stretchblt(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
DWORD mkbandinfo_bitblt(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
int dl_out_bitblt(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);

struct CMMCTRL;
struct IDLStretchBltOBJ;

// Colour preparation of a StretchBlt record in the first pass, in place: the colour record an
// image of raster operation 0xB8 takes its colour from, or the image's palette and pixels
// (1, or -1 for missing arguments, an unknown depth, a record too short or a failed matching).
void image_setcolor(DRIVERCTX* ctx, DEVSTATE* dev, IDLStretchBltOBJ* image, BYTE* color,
                    WORD* colorFlags);
int image_color(DRIVERCTX* ctx, DEVSTATE* dev, IDLStretchBltOBJ* image);
void image_gray_adjust(DRIVERCTX* ctx, DEVSTATE* dev, IDLStretchBltOBJ* image, CMMCTRL* control,
                       uint32_t rowBytes, BYTE force, int match);
// The generated gray palette, built once for the device state: adjusted, or matched.
void image_make_adjusted_palette(DEVSTATE* dev, CMMCTRL* control, int colourRequest);
void image_make_matched_palette(DEVSTATE* dev, CMMCTRL* control);
