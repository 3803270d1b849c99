// Numbers of the drawing surfaces.
#pragma once

#include <windows.h>

// Rows of a raster band: about 300 KB of one-bit rows in multiples of 12, at most the page.
LONG bandHeight(LONG width, LONG height);
