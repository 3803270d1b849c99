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

void adjust_setcolor(BYTE flags, BYTE* colors, CMMCTRL* control, DEVSTATE* dev, BYTE force,
                     WORD* colorFlags);
void adjust_setcolor_pair(DEVSTATE* dev, BYTE flags, BYTE* colors, CMMCTRL* first, CMMCTRL* second,
                          BYTE forceFirst, BYTE forceSecond, WORD* colorFlags);
void adjust_brush_color(BYTE flags, BYTE* color, CMMCTRL* control, DEVSTATE* dev);
void twin_color_setcolor(DEVSTATE* dev, BYTE flags, BYTE* colors, WORD* colorFlags);
void gray_brush_pattern(BYTE flags, BYTE* pixels, BYTE n, CMMCTRL* control);
