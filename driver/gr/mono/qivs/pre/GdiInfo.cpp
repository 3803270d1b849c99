/*
 * Builds the device description from the job settings and paper geometry. makeGdiInfo computes it
 * without touching the PDEV; fillGdiInfo then stores the surface size in the PDEV and copies the
 * structure out. The application's zoom changes the physical size and the logical resolution in
 * opposite directions, while the pixel counts stay as they are.
 */
#include <algorithm>
#include <cstring>

#include "driver/gr/mono/qivs/pre/DeviceDescription.h"

namespace {

constexpr COLORINFO kColorInfo = {
    {6380, 3350, 0},
    {2345, 6075, 0},
    {1410, 932, 0},
    {2000, 2450, 0},
    {5210, 2100, 0},
    {4750, 5100, 0},
    {3127, 3290, 0},
    12500,
    12500,
    12500,
    585,
    120,
    0,
    0,
    0,
    10000,
};

constexpr ULONG kTextCaps = TC_OP_CHARACTER | TC_OP_STROKE | TC_CP_STROKE | TC_CR_90 | TC_CR_ANY |
                            TC_UA_ABLE | TC_SO_ABLE | TC_VA_ABLE;
static_assert(kTextCaps == 0x581F, "text capabilities");

// Physical size of the printable area: millimetres with the maximum printable area, else
// negative micrometres; scaled back by the application's zoom.
ULONG physicalSize(LONG mm10, const JobSettings& s) {
    // With 2000 tenths of a millimetre and no zoom, the result is 200, or -200000 without the
    // maximum area. At dmScale 50 the first becomes 400. dmScale divides here, so it must not be 0
    // while zoom is on.
    const bool zoom = s.applicationZoom;
    if (s.maxPrintableArea)
        return static_cast<ULONG>(zoom ? mm10 * 100 / 10 / s.dmScale : mm10 / 10);
    return static_cast<ULONG>(zoom ? mm10 * -10000 / s.dmScale : mm10 * -100);
}

void setColours(GDIINFO& gi, const JobSettings& s) {
    const bool oneBit = s.rasterMode ? oneBitRaster(s) : s.dataProcessingMode == 1;
    if (!oneBit) {
        gi.cBitsPixel = 24;
        gi.cPlanes = 1;
        gi.ulNumColors = gi.ulNumPalReg = 0xFFFFFF;
        return;
    }
    gi.cBitsPixel = 1;
    gi.cPlanes = 1;
    // Vector colour still uses one bit per pixel but reports 8 colours and 20 palette entries.
    const bool vectorColour = !s.rasterMode && s.colorMode == 2;
    gi.ulNumColors = vectorColour ? 8 : 2;
    gi.ulNumPalReg = vectorColour ? 20 : 2;
}

}  // namespace

// Thresholds are tested from the highest down, so the first match wins: 600 gives 7, 300 gives 5.
ULONG halftonePatternSize(ULONG r) {
    if (r >= 2400)
        return 15;
    if (r >= 1800)
        return 13;
    if (r >= 1200)
        return 11;
    if (r >= 900)
        return 9;
    if (r >= 400)
        return 7;
    if (r >= 180)
        return 5;
    return 3;
}

GDIINFO makeGdiInfo(const JobSettings& s, const PaperGeometry& g) {
    GDIINFO gi{};
    gi.ulVersion = GDIINFO_VERSION;
    gi.ulTechnology = DT_RASPRINTER;
    gi.ulHorzSize = physicalSize(g.printableWidthMm10, s);
    gi.ulVertSize = physicalSize(g.printableHeightMm10, s);
    gi.ulHorzRes = static_cast<ULONG>(g.printableWidthPx);
    gi.ulVertRes = static_cast<ULONG>(g.printableHeightPx);
    setColours(gi, s);
    // A dmScale of 50 at 600 dpi gives 300, matching the doubled physical size.
    const ULONG logical = s.applicationZoom ? s.dmScale * s.resolution / 100 : s.resolution;
    gi.ulLogPixelsX = gi.ulLogPixelsY = logical;
    gi.flTextCaps = kTextCaps;
    gi.ulAspectX = gi.ulAspectY = s.resolution;
    gi.ulAspectXY = s.resolution * 1414 / 1000;
    gi.xStyleStep = gi.yStyleStep = 1;
    // Integer division: 600 gives 24, and a resolution below 25 would give 0.
    gi.denStyleStep = s.resolution / 25;
    gi.ptlPhysOffset = {g.offsetX, g.offsetY};
    gi.szlPhysSize = {g.paperWidthPx, g.paperHeightPx};
    gi.ciDevice = kColorInfo;
    gi.ulDevicePelsDPI = 0;
    gi.ulPrimaryOrder = PRIMARY_ORDER_CBA;
    // Follows the zoomed resolution, not the device's.
    gi.ulHTPatternSize = halftonePatternSize(std::min(gi.ulLogPixelsX, gi.ulLogPixelsY));
    gi.ulHTOutputFormat = oneBitRaster(s) ? HT_FORMAT_1BPP : HT_FORMAT_24BPP;
    gi.flHTFlags = HT_FLAG_HAS_BLACK_DYE;
    return gi;
}

void fillGdiInfo(PDEV* pdev, ULONG size, GDIINFO* out) {
    const GDIINFO gi = makeGdiInfo(pdev->settings, pdev->paper);
    // Kept even when the caller passes no output buffer.
    pdev->surfaceWidth = static_cast<LONG>(gi.ulHorzRes);
    pdev->surfaceHeight = static_cast<LONG>(gi.ulVertRes);
    // A smaller caller structure gets only the leading part that fits.
    if (out)
        std::memcpy(out, &gi, std::min<size_t>(size, sizeof(GDIINFO)));
}
