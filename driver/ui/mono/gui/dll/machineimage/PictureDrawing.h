// The pen and brush drawing of the printer picture's overlays; each call restores what it
// changed in the device context and deletes what it made.
#pragma once

#include <windows.h>

// A one-pixel outline through the rectangle's four corners.
void drawOutline(HDC dc, const RECT& rectangle, COLORREF colour);
void drawFilledCircle(HDC dc, const RECT& rectangle, COLORREF fill, COLORREF line);
