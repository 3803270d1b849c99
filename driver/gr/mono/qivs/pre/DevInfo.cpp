/*
 * Fills the DEVINFO that describes the device to the engine: capabilities, default font character
 * set, dither format and default palette. The job settings pick between a one-bit raster
 * description with a two-colour palette and a 24-bit one. The palette is kept in the PDEV as well
 * as reported, so that a later call can delete it.
 */
#include <algorithm>
#include <cstring>

#include "driver/gr/mono/qivs/pre/DeviceDescription.h"

namespace {

constexpr FLONG kRasterCaps = GCAPS_HALFTONE | GCAPS_COLOR_DITHER | GCAPS_MONO_DITHER;
constexpr FLONG kVectorCaps =
    GCAPS_BEZIERS | GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL | GCAPS_HALFTONE;
static_assert(kRasterCaps == 0x430 && kVectorCaps == 0x1F, "graphics capabilities");

struct CodePageCharSet {
    USHORT codePage;
    BYTE charSet;
};

constexpr CodePageCharSet kCharSets[] = {
    {1252, 0},   {932, 128},  {949, 129},  {1361, 130}, {936, 134},  {950, 136},  {1255, 177},
    {1256, 178}, {1253, 161}, {1254, 162}, {1257, 186}, {1250, 238}, {1251, 204}, {874, 222},
};

FLONG graphicsCaps(const JobSettings& s) {
    FLONG caps = s.rasterMode ? kRasterCaps : kVectorCaps;
    // Without EMF spooling the engine is told not to journal the job.
    if (!s.emfSpooling)
        caps |= GCAPS_DONTJOURNAL;
    if (driverMatchesColour(s))
        caps |= GCAPS_ICM;
    return caps;
}

HPALETTE makePalette(const JobSettings& s) {
    if (oneBitRaster(s)) {
        // Index 0 is black and index 1 is white.
        ULONG entries[2] = {0x000000, 0xFFFFFF};
        return EngCreatePalette(PAL_INDEXED, 2, entries, 0, 0, 0);
    }
    return EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
}

}  // namespace

// A code page missing from the table gets 0, the ANSI character set; 932 gives 128.
BYTE charSetOfCodePage(USHORT codePage) {
    for (const CodePageCharSet& c : kCharSets)
        if (c.codePage == codePage)
            return c.charSet;
    return 0;
}

BOOL fillDevInfo(PDEV* pdev, ULONG size, DEVINFO* out, ULONG htPatternSize) {
    const JobSettings& s = pdev->settings;
    DEVINFO di{};
    di.flGraphicsCaps = graphicsCaps(s);
    USHORT oem = 0, ansi = 0;
    EngGetCurrentCodePage(&oem, &ansi);
    di.lfDefaultFont.lfCharSet = charSetOfCodePage(ansi);
    // The field is cleared together with the deletion, so if the new palette cannot be made the
    // PDEV does not keep a dead handle.
    if (pdev->defaultPalette) {
        EngDeletePalette(pdev->defaultPalette);
        pdev->defaultPalette = nullptr;
    }
    if (oneBitRaster(s)) {
        // 2 × 2 for pattern sizes 0 and 1, up to 16 × 16 for 14 and 15.
        const USHORT dither = static_cast<USHORT>((std::min<ULONG>(htPatternSize, 15) / 2 + 1) * 2);
        di.cxDither = di.cyDither = dither;
        di.iDitherFormat = BMF_1BPP;
        di.flGraphicsCaps |= GCAPS_FORCEDITHER;
    } else {
        di.iDitherFormat = BMF_24BPP;
    }
    HPALETTE palette = makePalette(s);
    if (!palette)
        return FALSE;
    pdev->defaultPalette = palette;
    di.hpalDefault = palette;
    // Copies no more than the caller's size, so a shorter structure is not overrun. A null out
    // still renews the PDEV's palette.
    if (out)
        std::memcpy(out, &di, std::min<size_t>(size, sizeof(DEVINFO)));
    return TRUE;
}
