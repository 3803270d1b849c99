// Colour adjustment, gray and two-colour conversion of colour and brush records, per object
// kind, in place.
#pragma once

#include <cstdint>

#include <windows.h>

struct DEVSTATE;
struct CMMCTRL;

// The working adjustment values from the settings; 1.
int init_color_adjust(CMMCTRL* control, DEVSTATE* dev);
// One packed colour (0x00BBGGRR) through the six working values.
DWORD adjust_color(const int8_t* adjust, DWORD color);
// One red-green-blue colour in place; with force 0 black and white stay as they are.
void adjust_one_color(BYTE* color, CMMCTRL* control, BYTE force);

void adjust_setcolor(BYTE flags, BYTE* colors, CMMCTRL* control, DEVSTATE* dev, BYTE force,
                     WORD* colorFlags);
void adjust_setcolor_pair(DEVSTATE* dev, BYTE flags, BYTE* colors, CMMCTRL* first, CMMCTRL* second,
                          BYTE forceFirst, BYTE forceSecond, WORD* colorFlags);
void adjust_brush_color(BYTE flags, BYTE* color, CMMCTRL* control, DEVSTATE* dev);
void twin_color_setcolor(DEVSTATE* dev, BYTE flags, BYTE* colors, WORD* colorFlags);
void gray_brush_pattern(BYTE flags, BYTE* pixels, BYTE n, CMMCTRL* control);

// Blue-green-red pixels in place through the control's result cache: height rows of width
// pixels rowStep bytes apart, or length / 3 pixels back to back. The keep-black forms leave
// black pixels black.
void adjust_image_rows(CMMCTRL* control, BYTE* pixels, int32_t width, int32_t height,
                       uint32_t rowStep);
void adjust_image_rows_keepblack(CMMCTRL* control, BYTE* pixels, int32_t width, int32_t height,
                                 uint32_t rowStep);
void adjust_image_bytes(CMMCTRL* control, BYTE* pixels, uint32_t length);
void adjust_image_bytes_keepblack(CMMCTRL* control, BYTE* pixels, uint32_t length);
// Brightness and contrast of 8-bit levels from luminance and contrast as set (not plus 50).
void adjust_gray_levels(const int8_t* adjust, BYTE* levels, uint32_t length);
// The same for gray image data; polarity 2 is ink-low data, any other is complemented around it.
void adjust_gray_image(CMMCTRL* control, BYTE polarity, BYTE* levels, uint32_t length);
// Gray conversion of a red-green-blue colour and of a set-colour record's colours; black and
// white stay as they are.
void gray_one_color(BYTE* color);
void gray_setcolor(BYTE flags, BYTE* colors);
