/*
 * Checks how a DEVMODE's public part and its named settings become job settings, and how these and
 * a paper geometry become the GDIINFO. The tests call the deriving functions directly with
 * hand-made input, so no device context takes part. The GDIINFO tests derive the job settings
 * first and may then overwrite single fields before they ask for the result. Band height, halftone
 * pattern size and character set are checked as plain functions of numbers.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "driver/gr/mono/qivs/pre/DeviceDescription.h"
#include "driver/gr/mono/qivs/pre/DeviceSettings.h"
#include "driver/gr/mono/qivs/pre/GrException.h"
#include "driver/gr/mono/qivs/pre/Surfaces.h"

namespace {

using Settings = std::map<std::wstring, std::wstring>;

// The lambda holds its own copy of the map, so the reader outlives a temporary passed in. A name
// that is not in the map reads as an empty string, which is how a test leaves a setting unset.
SettingReader reader(const Settings& s) {
    return [s](const wchar_t* name) {
        auto it = s.find(name);
        return it == s.end() ? std::wstring() : it->second;
    };
}

DEVMODEW publicPart(short resolution, short scale = 100) {
    DEVMODEW dm{};
    // 220 is the size of the whole DEVMODEW. Fields not set here stay zero, dmICMIntent among
    // them.
    dm.dmSize = 220;
    dm.dmCopies = 2;
    dm.dmColor = 1;
    dm.dmPrintQuality = resolution;
    dm.dmScale = scale;
    return dm;
}

// A4 at 600 dpi, printable area 4.2 mm in from each edge.
PaperGeometry a4At600() {
    // Sizes come in tenths of a millimetre and in dots: 4960 - 2 * 100 = 4760 printable dots, and
    // 2100 - 2 * 42 = 2016 printable tenths.
    return {2100, 2970, 4960, 7016, 4760, 6816, 2016, 2886, 9, 100, 100};
}

}  // namespace

TEST(DeviceSettings, JobSettingsComeFromTheDevmodeAndItsSettings) {
    const JobSettings s = deriveJobSettings(
        publicPart(600),
        reader({{L"graphicsmode", L"raster"}, {L"emfspool", L"on"}, {L"preview", L"on"}}));
    EXPECT_EQ(s.copies, 2);
    EXPECT_EQ(s.colorMode, 1u);
    EXPECT_EQ(s.resolution, 600);
    EXPECT_TRUE(s.rasterMode);
    EXPECT_TRUE(s.emfSpooling);
    EXPECT_TRUE(s.preview);
    EXPECT_EQ(s.dataProcessingMode, 2);
    EXPECT_EQ(s.renderingIntent, 4u);
    EXPECT_TRUE(s.onePagePerSheet);

    // A scale of 0 is refused with an exception; the application zoom test further down has the
    // scale as a divisor.
    EXPECT_THROW(deriveJobSettings(publicPart(600, 0), reader({})), GrException);
}

TEST(DeviceSettings, IcmIntentOnlyWhenTheDriverMatchesColours) {
    struct Case {
        const wchar_t* profile;
        const wchar_t* distribution;
        DWORD icmIntent;
        bool icmByDriver;
        DWORD intent;
    };
    // Only useicm together with printerdriver lets dmICMIntent through, mapped 1 to 1, 2 to 4, 3
    // to 2 and 4 to 8. In the last two rows the 3 is ignored and the intent stays 4.
    const Case cases[] = {
        {L"useicm", L"printerdriver", 2, true, 4}, {L"useicm", L"printerdriver", 3, true, 2},
        {L"useicm", L"printerdriver", 4, true, 8}, {L"useicm", L"printerdriver", 1, true, 1},
        {L"useicm", L"application", 3, false, 4},  {L"off", L"printerdriver", 3, false, 4},
    };
    for (const Case& c : cases) {
        DEVMODEW dm = publicPart(600);
        dm.dmICMIntent = c.icmIntent;
        const JobSettings s = deriveJobSettings(
            dm, reader({{L"pcp_colorprofile", c.profile}, {L"pcp_distribution", c.distribution}}));
        EXPECT_EQ(s.icmByDriver != 0, c.icmByDriver) << c.profile << " " << c.distribution;
        EXPECT_EQ(s.renderingIntent, c.intent) << c.icmIntent;
    }
}

TEST(DeviceSettings, ZoomAndLayoutProcessing) {
    struct Case {
        Settings settings;
        bool zoom;
        bool layout;
    };
    // A zoom of 100, a missing value, or equal print and document sizes count as no zoom. The rows
    // that do zoom also need layout processing, while two pages per sheet and booklet need layout
    // processing without zoom.
    const Case cases[] = {
        {{}, false, false},
        {{{L"reduceenlarge", L"zoom"}, {L"zoomvalue", L"100"}}, false, false},
        {{{L"reduceenlarge", L"zoom"}, {L"zoomvalue", L"90"}}, true, true},
        {{{L"reduceenlarge", L"zoom"}}, false, false},
        {{{L"reduceenlarge", L"fittoprintsize"}, {L"printsize", L"sameasoriginalsize"}},
         false,
         false},
        {{{L"reduceenlarge", L"fittoprintsize"}, {L"printsize", L"a4"}, {L"documentsize", L"a4"}},
         false,
         false},
        {{{L"reduceenlarge", L"fittoprintsize"}, {L"printsize", L"a3"}, {L"documentsize", L"a4"}},
         true,
         true},
        {{{L"reduceenlarge", L"directional"}, {L"directionalzoom_verticalvalue", L"80"}},
         true,
         true},
        {{{L"reduceenlarge", L"directional"}}, false, false},
        {{{L"layout", L"2pagespersheet"}}, false, true},
        {{{L"booklet", L"on"}}, false, true},
        {{{L"poster", L"off"}, {L"layout", L"1pagepersheet"}}, false, false},
    };
    // The row number goes into the failure message to tell which settings were in use.
    int i = 0;
    for (const Case& c : cases) {
        const JobSettings s = deriveJobSettings(publicPart(600), reader(c.settings));
        EXPECT_EQ(s.zoomProcessing != 0, c.zoom) << "case " << i;
        EXPECT_EQ(s.layoutProcessing != 0, c.layout) << "case " << i;
        EXPECT_EQ(s.onePagePerSheet != 0, !c.layout) << "case " << i;
        ++i;
    }
}

TEST(GdiInfo, At600Dpi) {
    JobSettings s = deriveJobSettings(publicPart(600), reader({}));
    const GDIINFO gi = makeGdiInfo(s, a4At600());
    EXPECT_EQ(gi.ulVersion, 0x500u);
    EXPECT_EQ(gi.ulTechnology, 2u);
    // The diagonal of 600 by 600 is 848.5, cut to 848.
    EXPECT_EQ(gi.ulAspectXY, 848u);
    EXPECT_EQ(gi.denStyleStep, 24);
    EXPECT_EQ(gi.ulHTPatternSize, 7u);
    EXPECT_EQ(gi.ulHorzRes, 4760u);
    EXPECT_EQ(gi.ulVertRes, 6816u);
    // 2016 tenths of a millimetre are 201600 micrometres. The field is unsigned, so the cast is
    // needed to see the negative value.
    EXPECT_EQ(static_cast<LONG>(gi.ulHorzSize), -201600);  // negative micrometres
    EXPECT_EQ(gi.ulLogPixelsX, 600u);
    EXPECT_EQ(gi.szlPhysSize.cx, 4960);
    EXPECT_EQ(gi.ptlPhysOffset.x, 100);
    EXPECT_EQ(gi.flTextCaps, 0x581Fu);
    EXPECT_EQ(gi.ulPrimaryOrder, 4u);
    EXPECT_EQ(gi.ciDevice.Red.x, 6380);
    EXPECT_EQ(gi.ciDevice.MagentaInYellowDye, 10000);
    EXPECT_EQ(gi.cBitsPixel, 24u);
    EXPECT_EQ(gi.ulHTOutputFormat, 6u);

    // With this flag the size is positive and in whole millimetres: 2016 / 10 is cut to 201.
    s.maxPrintableArea = TRUE;
    EXPECT_EQ(makeGdiInfo(s, a4At600()).ulHorzSize, 201u);  // millimetres
}

TEST(GdiInfo, ApplicationZoomScalesTheLogicalResolution) {
    // 1200 dpi at 50 percent gives 600 logical dpi, and the pattern size 7 belongs to 600, not to
    // 1200, which would give 11. The reported width doubles from 201600 to 403200 micrometres,
    // while the aspect stays at the device's 1200.
    JobSettings s = deriveJobSettings(publicPart(1200, 50), reader({{L"applicationzoom", L"on"}}));
    const GDIINFO gi = makeGdiInfo(s, a4At600());
    EXPECT_EQ(gi.ulLogPixelsX, 600u);
    EXPECT_EQ(gi.ulHTPatternSize, 7u);
    EXPECT_EQ(static_cast<LONG>(gi.ulHorzSize), 2016 * -10000 / 50);
    EXPECT_EQ(gi.ulAspectX, 1200u);
}

TEST(GdiInfo, ColoursByModeAndHalftoneSizes) {
    struct Case {
        BOOL raster;
        SHORT processing;
        DWORD colour;
        ULONG bits, colours, palette, htFormat;
    };
    // Both rows with processing mode 2 are 24 bits deep. With mode 1 and colour 2, raster mode has
    // 24 bits but the other mode has 1 bit, 8 colours and 20 palette entries. Halftone format 0
    // belongs to the 1-bit raster row alone.
    const Case cases[] = {
        {TRUE, 1, 1, 1, 2, 2, 0},
        {TRUE, 1, 2, 24, 0xFFFFFF, 0xFFFFFF, 6},
        {TRUE, 2, 1, 24, 0xFFFFFF, 0xFFFFFF, 6},
        {FALSE, 1, 2, 1, 8, 20, 6},
        {FALSE, 1, 1, 1, 2, 2, 6},
        {FALSE, 2, 2, 24, 0xFFFFFF, 0xFFFFFF, 6},
    };
    for (const Case& c : cases) {
        JobSettings s = deriveJobSettings(publicPart(600), reader({}));
        s.rasterMode = c.raster;
        s.dataProcessingMode = c.processing;
        s.colorMode = c.colour;
        const GDIINFO gi = makeGdiInfo(s, a4At600());
        EXPECT_EQ(gi.cBitsPixel, c.bits) << c.raster << c.processing << c.colour;
        EXPECT_EQ(gi.ulNumColors, c.colours) << c.raster << c.processing << c.colour;
        EXPECT_EQ(gi.ulNumPalReg, c.palette) << c.raster << c.processing << c.colour;
        EXPECT_EQ(gi.ulHTOutputFormat, c.htFormat) << c.raster << c.processing << c.colour;
    }
    // Several pairs sit on both sides of a limit, which shows that the lower limit is inclusive:
    // 1800 gives 13 and 1799 gives 11, 400 gives 7 and 399 gives 5.
    const std::pair<ULONG, ULONG> sizes[] = {{2400, 15}, {1800, 13}, {1799, 11}, {1200, 11},
                                             {900, 9},   {600, 7},   {400, 7},   {399, 5},
                                             {180, 5},   {179, 3},   {72, 3}};
    for (const auto& [dpi, size] : sizes)
        EXPECT_EQ(halftonePatternSize(dpi), size) << dpi;
}

TEST(DeviceDescription, BandHeightAndCharacterSets) {
    // The result fits 307200 bytes of one-bit rows: 4960 dots are 620 bytes, 307200 / 620 is 495,
    // cut to a multiple of 12 is 492, plus 12 is 504. A page lower than that, such as 300, limits
    // the band to its own height.
    EXPECT_EQ(bandHeight(4960, 7016), 504);
    EXPECT_EQ(bandHeight(4960, 300), 300);
    EXPECT_EQ(bandHeight(1, 100000), 307200 / 4 / 12 * 12 + 12);
    EXPECT_EQ(charSetOfCodePage(1252), 0);
    EXPECT_EQ(charSetOfCodePage(932), 128);
    EXPECT_EQ(charSetOfCodePage(874), 222);
    // A code page without a character set of its own here, such as 437, gives 0, the same as 1252.
    EXPECT_EQ(charSetOfCodePage(437), 0);
}
