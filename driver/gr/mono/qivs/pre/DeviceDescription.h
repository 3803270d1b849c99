// What the module tells the engine about the device: the GDIINFO, the DEVINFO with its
// default palette, and the numbers they are made of.
#pragma once

#include <winddi.h>
#include <windows.h>

#include "driver/gr/mono/qivs/pre/Pdev.h"

// The GDIINFO of a job's settings and page geometry.
GDIINFO makeGdiInfo(const JobSettings& s, const PaperGeometry& g);
// The halftone pattern size for the smaller logical resolution.
ULONG halftonePatternSize(ULONG logicalResolution);
// The character set of the default font for an ANSI code page.
BYTE charSetOfCodePage(USHORT codePage);

// Copies the GDIINFO to the caller (at most its size and 320 bytes) and keeps the surface size.
void fillGdiInfo(PDEV* pdev, ULONG size, GDIINFO* out);
// The DEVINFO with a new default palette (the previous one deleted); false when the palette
// cannot be made.
BOOL fillDevInfo(PDEV* pdev, ULONG size, DEVINFO* out, ULONG htPatternSize);

// A colour job whose ICM profile the driver matches: reported to the engine and applied by
// the display-list writer.
inline bool driverMatchesColour(const JobSettings& s) {
    return s.colorMode == 2 && s.useIcmProfile && s.icmByDriver;
}

// Raster mode that the engine draws in one bit a pixel.
inline bool oneBitRaster(const JobSettings& s) {
    return s.rasterMode && s.dataProcessingMode == 1 && s.colorMode == 1;
}
