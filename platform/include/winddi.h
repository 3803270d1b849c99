// The printer-driver face of the graphics engine: the DDI records a graphics driver is handed
// (SURFOBJ, PATHOBJ, CLIPOBJ, BRUSHOBJ, XLATEOBJ, XFORMOBJ, FONTOBJ, STROBJ, ...), the Drv*
// function indexes, the hooks and capabilities, and the Eng* services the engine offers.
// Strings inside the records (IFIMETRICS names, STROBJ text) are wchar_t, as all in-process
// wide text of this platform.
#pragma once

#include <cstddef>

#include <windows.h>

// Declares the binary contract between the graphics engine and a printer driver. The driver hands
// over a table of indexed functions, describes its device in GDIINFO and DEVINFO, and creates a
// surface whose hook flags choose the drawing calls it takes itself. Each call then brings engine
// objects for surface, clip, brush, path, colours and text, which the driver reads through their
// public fields and the matching accessor functions, or passes on to an Eng* function to have the
// engine draw. The records cross a binary boundary, so field order and width must stay as the
// static asserts pin them.
typedef ULONG FLONG;
// Signed fixed point with four fraction bits: 16 is one pixel, 24 is 1.5 and -8 is -0.5. Shift or
// divide by 16 to reach whole device units, with the rounding the caller needs.
typedef LONG FIX;
typedef FLOAT FLOATL;
typedef FLOAT FLOATOBJ;
// A generic pointer for the function table. It must be cast to the PFN_Drv* type that belongs to
// its index before it is called, since its own signature takes no arguments.
typedef LONG_PTR(WINAPI* PFN)();
typedef ULONG HGLYPH;
typedef BYTE FWORD_PAD;
typedef SHORT FWORD;
// A decimal fraction scaled by 10000, so a chromaticity of 0.3127 is stored as 3127.
typedef LONG LDECI4;
typedef USHORT* PUSHORT;
typedef ULONG* PULONG;
typedef CHAR* PCHAR;

// DHPDEV and DHSURF are values the driver chooses and the engine merely passes back, while HSURF
// and HDEV are the engine's own handles. Mixing the two sides gives a handle the receiver cannot
// resolve.
QIVS_DECLARE_HANDLE(DHPDEV);
QIVS_DECLARE_HANDLE(DHSURF);
QIVS_DECLARE_HANDLE(HSURF);
QIVS_DECLARE_HANDLE(HDEV);
QIVS_DECLARE_HANDLE(HDRVOBJ);
typedef HANDLE HSEMAPHORE;

// All bits set, the same pattern as -1. The type is unsigned, so a failure must be found by
// comparing with the constant; a "less than zero" test would not catch it.
constexpr ULONG DDI_ERROR = 0xFFFFFFFFu;
constexpr ULONG FD_ERROR = 0xFFFFFFFFu;
constexpr HGLYPH HGLYPH_INVALID = 0xFFFFFFFFu;

typedef struct _POINTFIX {
    FIX x;
    FIX y;
} POINTFIX, *PPOINTFIX;

typedef struct _RECTFX {
    FIX xLeft;
    FIX yTop;
    FIX xRight;
    FIX yBottom;
} RECTFX, *PRECTFX;

// Coordinates with 36 fraction bits in 64, for advances that need more precision than FIX: one
// pixel is 2 to the power of 36 here and 16 in a FIX.
typedef struct _POINTQF {
    LARGE_INTEGER x;
    LARGE_INTEGER y;
} POINTQF, *PPOINTQF;

// One 32-bit slot read as a float or as an integer. Nothing in the union records which member is
// valid; in LINEATTRS the LA_GEOMETRIC flag decides.
typedef union _FLOAT_LONG {
    FLOATL e;
    LONG l;
} FLOAT_LONG, *PFLOAT_LONG;

// Driver entry: DrvEnableDriver fills DRVENABLEDATA with its version and function table.
typedef struct _DRVFN {
    ULONG iFunc;
    PFN pfn;
} DRVFN, *PDRVFN;
static_assert(sizeof(DRVFN) == 16, "DRVFN");

typedef struct tagDRVENABLEDATA {
    ULONG iDriverVersion;
    // The number of entries behind pdrvfn. The table has no end marker, so a count that is too
    // large makes the reader run past it.
    ULONG c;
    DRVFN* pdrvfn;
} DRVENABLEDATA, *PDRVENABLEDATA;
static_assert(sizeof(DRVENABLEDATA) == 16, "DRVENABLEDATA");

constexpr ULONG DDI_DRIVER_VERSION_NT4 = 0x00020000;
constexpr ULONG DDI_DRIVER_VERSION_SP3 = 0x00020003;
constexpr ULONG DDI_DRIVER_VERSION_NT5 = 0x00030000;
constexpr ULONG DDI_DRIVER_VERSION_NT5_01 = 0x00030100;
constexpr ULONG DDI_DRIVER_VERSION_NT5_01_SP1 = 0x00030101;

constexpr ULONG DRVQUERY_USERMODE = 1;

// Function indexes of the DRVFN table.
constexpr ULONG INDEX_DrvEnablePDEV = 0;
// The indexes are identifiers, not positions: each DRVFN carries its own in iFunc, so the table
// may be in any order and leave out functions the driver lacks. The numbers have gaps (9 and 21
// are not defined here) and must not be renumbered, because drivers are built with them.
constexpr ULONG INDEX_DrvCompletePDEV = 1;
constexpr ULONG INDEX_DrvDisablePDEV = 2;
constexpr ULONG INDEX_DrvEnableSurface = 3;
constexpr ULONG INDEX_DrvDisableSurface = 4;
constexpr ULONG INDEX_DrvAssertMode = 5;
constexpr ULONG INDEX_DrvOffset = 6;
constexpr ULONG INDEX_DrvResetPDEV = 7;
constexpr ULONG INDEX_DrvDisableDriver = 8;
constexpr ULONG INDEX_DrvCreateDeviceBitmap = 10;
constexpr ULONG INDEX_DrvDeleteDeviceBitmap = 11;
constexpr ULONG INDEX_DrvRealizeBrush = 12;
constexpr ULONG INDEX_DrvDitherColor = 13;
constexpr ULONG INDEX_DrvStrokePath = 14;
constexpr ULONG INDEX_DrvFillPath = 15;
constexpr ULONG INDEX_DrvStrokeAndFillPath = 16;
constexpr ULONG INDEX_DrvPaint = 17;
constexpr ULONG INDEX_DrvBitBlt = 18;
constexpr ULONG INDEX_DrvCopyBits = 19;
constexpr ULONG INDEX_DrvStretchBlt = 20;
constexpr ULONG INDEX_DrvSetPalette = 22;
constexpr ULONG INDEX_DrvTextOut = 23;
constexpr ULONG INDEX_DrvEscape = 24;
constexpr ULONG INDEX_DrvDrawEscape = 25;
constexpr ULONG INDEX_DrvQueryFont = 26;
constexpr ULONG INDEX_DrvQueryFontTree = 27;
constexpr ULONG INDEX_DrvQueryFontData = 28;
constexpr ULONG INDEX_DrvSendPage = 32;
constexpr ULONG INDEX_DrvStartPage = 33;
constexpr ULONG INDEX_DrvEndDoc = 34;
constexpr ULONG INDEX_DrvStartDoc = 35;
constexpr ULONG INDEX_DrvGetGlyphMode = 37;
constexpr ULONG INDEX_DrvQueryAdvanceWidths = 53;
constexpr ULONG INDEX_DrvStartBanding = 57;
constexpr ULONG INDEX_DrvNextBand = 58;
constexpr ULONG INDEX_DrvIcmCreateColorTransform = 64;
constexpr ULONG INDEX_DrvIcmDeleteColorTransform = 65;
constexpr ULONG INDEX_DrvGradientFill = 68;
constexpr ULONG INDEX_DrvStretchBltROP = 69;
constexpr ULONG INDEX_DrvPlgBlt = 70;
constexpr ULONG INDEX_DrvAlphaBlend = 71;
constexpr ULONG INDEX_DrvTransparentBlt = 74;
constexpr ULONG INDEX_DrvQueryDeviceSupport = 76;
constexpr ULONG INDEX_LAST = 89;

// Colour description of the device.
typedef struct _CIECHROMA {
    LDECI4 x;
    LDECI4 y;
    LDECI4 Y;
} CIECHROMA;

typedef struct _COLORINFO {
    CIECHROMA Red;
    CIECHROMA Green;
    CIECHROMA Blue;
    CIECHROMA Cyan;
    CIECHROMA Magenta;
    CIECHROMA Yellow;
    CIECHROMA AlignmentWhite;
    LDECI4 RedGamma;
    LDECI4 GreenGamma;
    LDECI4 BlueGamma;
    LDECI4 MagentaInCyanDye;
    LDECI4 YellowInCyanDye;
    LDECI4 CyanInMagentaDye;
    LDECI4 YellowInMagentaDye;
    LDECI4 CyanInYellowDye;
    LDECI4 MagentaInYellowDye;
} COLORINFO, *PCOLORINFO;
static_assert(sizeof(COLORINFO) == 120, "COLORINFO");

// The device's size, resolution, colour and halftone description, which the driver fills in while
// its PDEV is enabled. The 22 leading 32-bit fields end at byte 88, and the last field ends at
// 316, so four bytes of tail padding give the 320 the assert expects.
typedef struct _GDIINFO {
    ULONG ulVersion;
    ULONG ulTechnology;
    ULONG ulHorzSize;
    ULONG ulVertSize;
    ULONG ulHorzRes;
    ULONG ulVertRes;
    ULONG cBitsPixel;
    ULONG cPlanes;
    ULONG ulNumColors;
    ULONG flRaster;
    ULONG ulLogPixelsX;
    ULONG ulLogPixelsY;
    ULONG flTextCaps;
    ULONG ulDACRed;
    ULONG ulDACGreen;
    ULONG ulDACBlue;
    ULONG ulAspectX;
    ULONG ulAspectY;
    ULONG ulAspectXY;
    LONG xStyleStep;
    LONG yStyleStep;
    LONG denStyleStep;
    POINTL ptlPhysOffset;
    SIZEL szlPhysSize;
    ULONG ulNumPalReg;
    COLORINFO ciDevice;
    ULONG ulDevicePelsDPI;
    ULONG ulPrimaryOrder;
    ULONG ulHTPatternSize;
    ULONG ulHTOutputFormat;
    ULONG flHTFlags;
    ULONG ulVRefresh;
    ULONG ulBltAlignment;
    ULONG ulPanningHorzRes;
    ULONG ulPanningVertRes;
    ULONG xPanningAlignment;
    ULONG yPanningAlignment;
    ULONG cxHTPat;
    ULONG cyHTPat;
    LPBYTE pHTPatA;
    LPBYTE pHTPatB;
    LPBYTE pHTPatC;
    ULONG flShadeBlend;
    ULONG ulPhysicalPixelCharacteristics;
    ULONG ulPhysicalPixelGamma;
} GDIINFO, *PGDIINFO;
static_assert(offsetof(GDIINFO, ptlPhysOffset) == 88, "GDIINFO");
static_assert(offsetof(GDIINFO, ciDevice) == 108, "GDIINFO");
static_assert(offsetof(GDIINFO, ulHTPatternSize) == 236, "GDIINFO");
static_assert(offsetof(GDIINFO, pHTPatA) == 280 && offsetof(GDIINFO, flShadeBlend) == 304,
              "GDIINFO");
static_assert(sizeof(GDIINFO) == 320, "GDIINFO");

// Default fonts, dither format and capabilities, filled in together with GDIINFO. The offset of
// cFonts, 280, holds only while LOGFONTW is 92 bytes (4 + 3 * 92), so its face name must stay in
// 16-bit characters.
typedef struct tagDEVINFO {
    FLONG flGraphicsCaps;
    LOGFONTW lfDefaultFont;
    LOGFONTW lfAnsiVarFont;
    LOGFONTW lfAnsiFixFont;
    ULONG cFonts;
    ULONG iDitherFormat;
    USHORT cxDither;
    USHORT cyDither;
    // Four bytes of padding precede this handle, because cyDither ends at 292 and a pointer-sized
    // field needs a multiple of 8.
    HPALETTE hpalDefault;
    FLONG flGraphicsCaps2;
} DEVINFO, *PDEVINFO;
static_assert(offsetof(DEVINFO, cFonts) == 280, "DEVINFO");
static_assert(offsetof(DEVINFO, hpalDefault) == 296, "DEVINFO");
static_assert(sizeof(DEVINFO) == 312, "DEVINFO");

constexpr ULONG GDIINFO_VERSION = 0x500;
constexpr ULONG PRIMARY_ORDER_ABC = 0;
constexpr ULONG PRIMARY_ORDER_CBA = 4;
// The halftone formats are numbered apart from the BMF_ bitmap formats: 24 bits per pixel is 6
// here but 5 there, and 6 as a BMF_ value means 32. Convert between them explicitly instead of
// copying the number.
constexpr ULONG HT_FORMAT_1BPP = 0;
constexpr ULONG HT_FORMAT_4BPP = 2;
constexpr ULONG HT_FORMAT_8BPP = 3;
constexpr ULONG HT_FORMAT_16BPP = 4;
constexpr ULONG HT_FORMAT_24BPP = 6;
constexpr ULONG HT_FORMAT_32BPP = 7;
constexpr ULONG HT_FLAG_HAS_BLACK_DYE = 0x00000002;
constexpr ULONG HT_PATSIZE_2x2 = 0;
constexpr ULONG HT_PATSIZE_16x16_M = 15;

// DEVINFO capabilities.
constexpr FLONG GCAPS_BEZIERS = 0x00000001;
constexpr FLONG GCAPS_GEOMETRICWIDE = 0x00000002;
constexpr FLONG GCAPS_ALTERNATEFILL = 0x00000004;
constexpr FLONG GCAPS_WINDINGFILL = 0x00000008;
constexpr FLONG GCAPS_HALFTONE = 0x00000010;
constexpr FLONG GCAPS_COLOR_DITHER = 0x00000020;
constexpr FLONG GCAPS_MONO_DITHER = 0x00000400;
constexpr FLONG GCAPS_DONTJOURNAL = 0x00002000;
constexpr FLONG GCAPS_FORCEDITHER = 0x00800000;
constexpr FLONG GCAPS_ICM = 0x02000000;

// Surfaces and bitmaps.
typedef struct _SURFOBJ {
    DHSURF dhsurf;
    HSURF hsurf;
    DHPDEV dhpdev;
    HDEV hdev;
    SIZEL sizlBitmap;
    ULONG cjBits;
    PVOID pvBits;
    // Address of the top scan line, whatever the storage order; pvBits is the start of the memory
    // block. The two differ for a bottom-up bitmap.
    PVOID pvScan0;
    LONG lDelta;
    ULONG iUniq;
    ULONG iBitmapFormat;
    // Tells whether the pixels can be reached: an STYPE_BITMAP surface has its bits in memory,
    // while an STYPE_DEVICE one is known by the driver's dhsurf and must not be read through
    // pvScan0.
    USHORT iType;
    USHORT fjBitmap;
} SURFOBJ, *PSURFOBJ;
static_assert(offsetof(SURFOBJ, sizlBitmap) == 32, "SURFOBJ");
static_assert(offsetof(SURFOBJ, pvBits) == 48, "SURFOBJ");
static_assert(offsetof(SURFOBJ, lDelta) == 64, "SURFOBJ");
static_assert(sizeof(SURFOBJ) == 80, "SURFOBJ");

constexpr ULONG BMF_1BPP = 1;
constexpr ULONG BMF_4BPP = 2;
constexpr ULONG BMF_8BPP = 3;
constexpr ULONG BMF_16BPP = 4;
constexpr ULONG BMF_24BPP = 5;
constexpr ULONG BMF_32BPP = 6;
constexpr ULONG BMF_4RLE = 7;
constexpr ULONG BMF_8RLE = 8;
// From here the BMF_ values are flags for the fl argument of EngCreateBitmap and for fjBitmap, no
// longer formats. Their numbers overlap the formats (1 is both BMF_1BPP and BMF_TOPDOWN), so the
// two sets must be kept in their own fields.
constexpr ULONG BMF_TOPDOWN = 0x0001;
constexpr ULONG BMF_NOZEROINIT = 0x0002;
constexpr ULONG BMF_DONTCACHE = 0x0004;
constexpr ULONG BMF_USERMEM = 0x0008;
constexpr USHORT STYPE_BITMAP = 0;
constexpr USHORT STYPE_DEVICE = 1;
constexpr USHORT STYPE_DEVBITMAP = 3;

// Hooks a surface declares with EngAssociateSurface.
constexpr FLONG HOOK_BITBLT = 0x00000001;
// A set bit sends that kind of drawing to the driver's function, so the same function must also be
// in its DRVFN table. Drawing without its bit is done by the engine. Bits combine with OR and
// match no function index: HOOK_TEXTOUT is 8, INDEX_DrvTextOut is 23.
constexpr FLONG HOOK_STRETCHBLT = 0x00000002;
constexpr FLONG HOOK_PLGBLT = 0x00000004;
constexpr FLONG HOOK_TEXTOUT = 0x00000008;
constexpr FLONG HOOK_PAINT = 0x00000010;
constexpr FLONG HOOK_STROKEPATH = 0x00000020;
constexpr FLONG HOOK_FILLPATH = 0x00000040;
constexpr FLONG HOOK_STROKEANDFILLPATH = 0x00000080;
constexpr FLONG HOOK_LINETO = 0x00000100;
constexpr FLONG HOOK_COPYBITS = 0x00000400;
constexpr FLONG HOOK_STRETCHBLTROP = 0x00002000;
constexpr FLONG HOOK_TRANSPARENTBLT = 0x00008000;
constexpr FLONG HOOK_ALPHABLEND = 0x00010000;
constexpr FLONG HOOK_GRADIENTFILL = 0x00020000;

// Palettes.
constexpr ULONG PAL_INDEXED = 0x00000001;
// For EngCreatePalette the mode selects the arguments that matter: an indexed palette takes the
// count and the colour array, a bit-field palette the three channel masks.
constexpr ULONG PAL_BITFIELDS = 0x00000002;
constexpr ULONG PAL_RGB = 0x00000004;
constexpr ULONG PAL_BGR = 0x00000008;
constexpr ULONG PAL_CMYK = 0x00000010;

// Colour translation.
typedef struct _XLATEOBJ {
    ULONG iUniq;
    FLONG flXlate;
    USHORT iSrcType;
    USHORT iDstType;
    ULONG cEntries;
    // Usable as a lookup table when flXlate has XO_TABLE, with cEntries bounding the source index.
    // With XO_TRIVIAL the source value is used unchanged; otherwise colours go one at a time
    // through XLATEOBJ_iXlate.
    ULONG* pulXlate;
} XLATEOBJ, *PXLATEOBJ;
static_assert(offsetof(XLATEOBJ, pulXlate) == 16 && sizeof(XLATEOBJ) == 24, "XLATEOBJ");

constexpr FLONG XO_TRIVIAL = 0x00000001;
constexpr FLONG XO_TABLE = 0x00000002;
constexpr FLONG XO_TO_MONO = 0x00000004;
constexpr FLONG XO_FROM_CMYK = 0x00000008;
constexpr FLONG XO_DEVICE_ICM = 0x00000010;
constexpr FLONG XO_HOST_ICM = 0x00000020;
// Selectors for the iPal argument of XLATEOBJ_cGetPalette, not flags: 3 is the destination DC
// palette, not the source and destination palettes together.
constexpr ULONG XO_SRCPALETTE = 1;
constexpr ULONG XO_DESTPALETTE = 2;
constexpr ULONG XO_DESTDCPALETTE = 3;
constexpr ULONG XO_SRCBITFIELDS = 4;
constexpr ULONG XO_DESTBITFIELDS = 5;

// Clipping.
typedef struct _CLIPOBJ {
    ULONG iUniq;
    RECTL rclBounds;
    // Decides how to clip. DC_TRIVIAL needs no clipping, DC_RECT needs rclBounds alone, and
    // DC_COMPLEX needs the region's rectangles from CLIPOBJ_cEnumStart and CLIPOBJ_bEnum. Using
    // only rclBounds for a complex region would paint outside it.
    BYTE iDComplexity;
    BYTE iFComplexity;
    BYTE iMode;
    BYTE fjOptions;
} CLIPOBJ, *PCLIPOBJ;
static_assert(sizeof(CLIPOBJ) == 24, "CLIPOBJ");

// A counted list whose array extends past its declared single element, so the caller allocates the
// real size. Room for 20 rectangles is 4 + 20 * 16 = 324 bytes, which is the cj to hand to
// CLIPOBJ_bEnum.
typedef struct _ENUMRECTS {
    ULONG c;
    RECTL arcl[1];
} ENUMRECTS;

constexpr BYTE DC_TRIVIAL = 0;
constexpr BYTE DC_RECT = 1;
constexpr BYTE DC_COMPLEX = 3;
constexpr BYTE FC_RECT = 1;
constexpr BYTE FC_RECT4 = 2;
constexpr BYTE FC_COMPLEX = 3;
constexpr BYTE TC_RECTANGLES = 0;
constexpr BYTE TC_PATHOBJ = 2;
constexpr BYTE OC_BANK_CLIP = 1;
constexpr ULONG CT_RECTANGLES = 0;
// The order in which rectangles are delivered, which matters when source and destination overlap.
// Bit 0 means leftwards and bit 1 upwards, so 3 is left and up; CD_ANY leaves the order to the
// engine.
constexpr ULONG CD_RIGHTDOWN = 0;
constexpr ULONG CD_LEFTDOWN = 1;
constexpr ULONG CD_RIGHTUP = 2;
constexpr ULONG CD_LEFTUP = 3;
constexpr ULONG CD_ANY = 4;

// Brushes.
typedef struct _BRUSHOBJ {
    // The device colour of a solid brush. The value 0xFFFFFFFF means the brush is a pattern, and
    // its realization has to be taken from pvRbrush or BRUSHOBJ_pvGetRbrush.
    ULONG iSolidColor;
    PVOID pvRbrush;
    FLONG flColorType;
} BRUSHOBJ, *PBRUSHOBJ;
static_assert(offsetof(BRUSHOBJ, pvRbrush) == 8 && sizeof(BRUSHOBJ) == 24, "BRUSHOBJ");

constexpr FLONG BR_DEVICE_ICM = 0x00000001;
constexpr FLONG BR_HOST_ICM = 0x00000002;
constexpr FLONG BR_CMYKCOLOR = 0x00000004;
constexpr FLONG BR_ORIGCOLOR = 0x00000008;
constexpr ULONG HS_DDI_MAX = 6;

// Answers of DrvDitherColor: the colour is to be used as a solid one, the driver has written its
// own dither, or the engine is to halftone.
constexpr ULONG DCR_SOLID = 0;
constexpr ULONG DCR_DRIVER = 1;
constexpr ULONG DCR_HALFTONE = 2;
constexpr ULONG DM_DEFAULT = 0;
constexpr ULONG DM_MONOCHROME = 1;

// Paths.
typedef struct _PATHOBJ {
    FLONG fl;
    ULONG cCurves;
} PATHOBJ, *PPATHOBJ;
static_assert(sizeof(PATHOBJ) == 8, "PATHOBJ");

// One batch of path points; the flags apply to this batch, so a long subpath may span several.
// With PD_BEGINSUBPATH the first point is the starting position, and with PD_BEZIERS the rest come
// in threes: 7 points are then a start and two curves.
typedef struct _PATHDATA {
    FLONG flags;
    ULONG count;
    POINTFIX* pptfx;
} PATHDATA, *PPATHDATA;
static_assert(sizeof(PATHDATA) == 16, "PATHDATA");

constexpr FLONG PO_BEZIERS = 0x00000001;
constexpr FLONG PO_ELLIPSE = 0x00000002;
constexpr FLONG PO_ALL_INTEGERS = 0x00000004;
constexpr FLONG PO_ENUM_AS_INTEGERS = 0x00000008;
constexpr FLONG PD_BEGINSUBPATH = 0x00000001;
constexpr FLONG PD_ENDSUBPATH = 0x00000002;
constexpr FLONG PD_RESETSTYLE = 0x00000004;
constexpr FLONG PD_CLOSEFIGURE = 0x00000008;
constexpr FLONG PD_BEZIERS = 0x00000010;
constexpr FLONG FP_ALTERNATEMODE = 0x00000001;
constexpr FLONG FP_WINDINGMODE = 0x00000002;

typedef struct _LINEATTRS {
    FLONG fl;
    ULONG iJoin;
    ULONG iEndCap;
    // Read as the float e for a geometric line (LA_GEOMETRIC), in world units, and as the integer
    // l for a cosmetic one, in device units. Reading the wrong member turns a width of 1 into a
    // huge or nearly zero number. The style array and style state follow the same rule.
    FLOAT_LONG elWidth;
    FLOATL eMiterLimit;
    ULONG cstyle;
    PFLOAT_LONG pstyle;
    FLOAT_LONG elStyleState;
} LINEATTRS, *PLINEATTRS;
static_assert(offsetof(LINEATTRS, pstyle) == 24 && sizeof(LINEATTRS) == 40, "LINEATTRS");

constexpr FLONG LA_GEOMETRIC = 0x00000001;
constexpr FLONG LA_ALTERNATE = 0x00000002;
constexpr FLONG LA_STARTGAP = 0x00000004;
constexpr FLONG LA_STYLED = 0x00000008;
constexpr ULONG JOIN_ROUND = 0;
constexpr ULONG JOIN_BEVEL = 1;
constexpr ULONG JOIN_MITER = 2;
constexpr ULONG ENDCAP_ROUND = 0;
constexpr ULONG ENDCAP_SQUARE = 1;
constexpr ULONG ENDCAP_BUTT = 2;

// Mix modes: the foreground ROP2 in the low byte, the background ROP2 in the next.
typedef ULONG MIX;
// Two ternary raster codes: the low byte applies where the mask bit is 1, the next byte where it
// is 0. Without a mask both are equal, so a plain source copy is 0xCCCC and a pattern copy 0xF0F0.
typedef ULONG ROP4;

// Transforms.
typedef struct _XFORMOBJ {
    ULONG ulReserved;
} XFORMOBJ, *PXFORMOBJ;

// An affine map for row vectors: x' = eM11 * x + eM21 * y + eDx and y' = eM12 * x + eM22 * y +
// eDy. FLOATOBJ is also a plain float here, so FLOATOBJ_XFORM has the same fields and layout.
typedef struct _XFORML {
    FLOATL eM11;
    FLOATL eM12;
    FLOATL eM21;
    FLOATL eM22;
    FLOATL eDx;
    FLOATL eDy;
} XFORML, *PXFORML;
static_assert(sizeof(XFORML) == 24, "XFORML");

typedef struct _FLOATOBJ_XFORM {
    FLOATOBJ eM11;
    FLOATOBJ eM12;
    FLOATOBJ eM21;
    FLOATOBJ eM22;
    FLOATOBJ eDx;
    FLOATOBJ eDy;
} FLOATOBJ_XFORM, *PFLOATOBJ_XFORM;

constexpr ULONG GX_IDENTITY = 0;
constexpr ULONG GX_OFFSET = 1;
constexpr ULONG GX_SCALE = 2;
constexpr ULONG GX_GENERAL = 3;
// The mode fixes the point types behind the untyped buffers of XFORMOBJ_bApplyXform: LTOL reads
// and writes whole-number points, LTOFX writes POINTFIX, and INV_FXTOL reads POINTFIX and writes
// whole numbers. The INV_ modes go from device back to world space.
constexpr ULONG XF_LTOL = 0;
constexpr ULONG XF_INV_LTOL = 1;
constexpr ULONG XF_LTOFX = 2;
constexpr ULONG XF_INV_FXTOL = 3;

// Fonts and text.
typedef struct _FONTOBJ {
    // Identifies this realization of the font, so a driver can key its cached glyphs on it; a
    // different size or transform is a different realization.
    ULONG iUniq;
    ULONG iFace;
    ULONG cxMax;
    FLONG flFontType;
    ULONG_PTR iTTUniq;
    ULONG_PTR iFile;
    SIZE sizLogResPpi;
    ULONG ulStyleSize;
    // A slot for the driver that consumes the font, where it may hang its own per-font data;
    // pvProducer belongs to whoever supplies the font.
    PVOID pvConsumer;
    PVOID pvProducer;
} FONTOBJ, *PFONTOBJ;
static_assert(offsetof(FONTOBJ, iTTUniq) == 16 && offsetof(FONTOBJ, pvConsumer) == 48, "FONTOBJ");
static_assert(sizeof(FONTOBJ) == 64, "FONTOBJ");

constexpr FLONG FO_TYPE_RASTER = 0x00000001;
constexpr FLONG FO_TYPE_DEVICE = 0x00000002;
constexpr FLONG FO_TYPE_TRUETYPE = 0x00000004;
constexpr FLONG FO_TYPE_OPENTYPE = 0x00000008;
constexpr FLONG FO_SIM_BOLD = 0x00002000;
constexpr FLONG FO_SIM_ITALIC = 0x00004000;
constexpr FLONG FO_EM_HEIGHT = 0x00008000;
constexpr FLONG FO_GRAY16 = 0x00010000;
constexpr FLONG FO_NOGRAY16 = 0x00020000;
constexpr FLONG FO_NOHINTS = 0x00040000;
constexpr FLONG FO_NO_CHOICE = 0x00080000;
constexpr FLONG FO_VERT_FACE = 0x00800000;
constexpr FLONG FO_DBCS_FONT = 0x01000000;

// DrvGetGlyphMode answers and FONTOBJ_cGetGlyphs modes.
constexpr ULONG FO_HGLYPHS = 0;
constexpr ULONG FO_GLYPHBITS = 1;
constexpr ULONG FO_PATHOBJ = 2;

typedef struct _GLYPHBITS {
    POINTL ptlOrigin;
    SIZEL sizlBitmap;
    // Start of the pixel rows, which run past the declared byte. Rows are padded to whole bytes: a
    // 1-bit glyph of 10 by 3 pixels needs 2 * 3 = 6 bytes, or 22 with the 16-byte head.
    BYTE aj[1];
} GLYPHBITS;
static_assert(offsetof(GLYPHBITS, aj) == 16, "GLYPHBITS");

// Holds a bitmap or an outline with no tag of its own; the glyph mode requested (FO_GLYPHBITS or
// FO_PATHOBJ) tells which pointer is valid.
typedef union _GLYPHDEF {
    GLYPHBITS* pgb;
    PATHOBJ* ppo;
} GLYPHDEF;

typedef struct _GLYPHDATA {
    GLYPHDEF gdf;
    HGLYPH hg;
    FIX fxD;
    FIX fxA;
    FIX fxAB;
    FIX fxInkTop;
    FIX fxInkBottom;
    RECTL rclInk;
    POINTQF ptqD;
} GLYPHDATA;
static_assert(offsetof(GLYPHDATA, rclInk) == 32 && sizeof(GLYPHDATA) == 64, "GLYPHDATA");

typedef struct _GLYPHPOS {
    HGLYPH hg;
    GLYPHDEF* pgdf;
    POINTL ptl;
} GLYPHPOS, *PGLYPHPOS;
static_assert(sizeof(GLYPHPOS) == 24, "GLYPHPOS");

typedef struct _STROBJ {
    ULONG cGlyphs;
    FLONG flAccel;
    // When not zero, the characters are evenly spaced by this amount and only the first glyph's
    // position is to be relied on; the others are derived from it. With a first x of 100 and an
    // increment of 12, the fourth glyph of a left-to-right line stands at 136.
    ULONG ulCharInc;
    RECTL rclBkGround;
    // May be null, in which case the glyphs are fetched with STROBJ_bEnum. Code that indexes this
    // array must check it first.
    GLYPHPOS* pgp;
    LPWSTR pwszOrg;
} STROBJ, *PSTROBJ;
static_assert(offsetof(STROBJ, pgp) == 32 && sizeof(STROBJ) == 48, "STROBJ");

constexpr FLONG SO_FLAG_DEFAULT_PLACEMENT = 0x00000001;
constexpr FLONG SO_HORIZONTAL = 0x00000002;
constexpr FLONG SO_VERTICAL = 0x00000004;
constexpr FLONG SO_REVERSED = 0x00000008;
constexpr FLONG SO_ZERO_BEARINGS = 0x00000010;
constexpr FLONG SO_CHAR_INC_EQUAL_BM_BASE = 0x00000020;
constexpr FLONG SO_MAXEXT_EQUAL_BM_SIDE = 0x00000040;
constexpr FLONG SO_DO_NOT_SUBSTITUTE_DEVICE_FONT = 0x00000080;
constexpr FLONG SO_GLYPHINDEX_TEXTOUT = 0x00000100;
constexpr FLONG SO_ESC_NOT_ORIENT = 0x00000200;
constexpr FLONG SO_DXDY = 0x00000400;

// Font metrics the engine hands out with FONTOBJ_pifi; the names lie behind the record at the
// dpwsz offsets, counted from its start.
typedef struct _IFIMETRICS {
    ULONG cjThis;
    ULONG cjIfiExtra;
    // A byte offset, so it is added to the record's address as a byte pointer before the cast to a
    // wide string; adding it to an IFIMETRICS pointer would scale it by the size of the record.
    LONG_PTR dpwszFamilyName;
    LONG_PTR dpwszStyleName;
    LONG_PTR dpwszFaceName;
    LONG_PTR dpwszUniqueName;
    LONG_PTR dpFontSim;
    LONG lEmbedId;
    LONG lItalicAngle;
    LONG lCharBias;
    LONG_PTR dpCharSets;
    BYTE jWinCharSet;
    BYTE jWinPitchAndFamily;
    USHORT usWinWeight;
    ULONG flInfo;
    USHORT fsSelection;
    USHORT fsType;
    // The scale of the other design-unit metrics: a height of 1536 with 2048 units per em is 1536
    // * 32 / 2048 = 24 pixels at 32 pixels per em. Multiply before dividing, and in more than 16
    // bits, as the product overflows an FWORD.
    FWORD fwdUnitsPerEm;
    FWORD fwdLowestPPEm;
    FWORD fwdWinAscender;
    FWORD fwdWinDescender;
    FWORD fwdMacAscender;
    FWORD fwdMacDescender;
    FWORD fwdMacLineGap;
    FWORD fwdTypoAscender;
    FWORD fwdTypoDescender;
    FWORD fwdTypoLineGap;
    FWORD fwdAveCharWidth;
    FWORD fwdMaxCharInc;
    FWORD fwdCapHeight;
    FWORD fwdXHeight;
    FWORD fwdSubscriptXSize;
    FWORD fwdSubscriptYSize;
    FWORD fwdSubscriptXOffset;
    FWORD fwdSubscriptYOffset;
    FWORD fwdSuperscriptXSize;
    FWORD fwdSuperscriptYSize;
    FWORD fwdSuperscriptXOffset;
    FWORD fwdSuperscriptYOffset;
    FWORD fwdUnderscoreSize;
    FWORD fwdUnderscorePosition;
    FWORD fwdStrikeoutSize;
    FWORD fwdStrikeoutPosition;
    BYTE chFirstChar;
    BYTE chLastChar;
    BYTE chDefaultChar;
    BYTE chBreakChar;
    WCHAR wcFirstChar;
    WCHAR wcLastChar;
    WCHAR wcDefaultChar;
    WCHAR wcBreakChar;
    POINTL ptlBaseline;
    POINTL ptlAspect;
    POINTL ptlCaret;
    RECTL rclFontBox;
    BYTE achVendId[4];
    ULONG cKerningPairs;
    ULONG ulPanoseCulture;
    PANOSE panose;
} IFIMETRICS, *PIFIMETRICS;

constexpr ULONG FM_INFO_TECH_TRUETYPE = 0x00000004;
constexpr ULONG FM_INFO_ARB_XFORMS = 0x00000010;
constexpr ULONG FM_INFO_1BPP = 0x00000100;
constexpr ULONG FM_INFO_RETURNS_OUTLINES = 0x00000400;
constexpr ULONG FM_INFO_RETURNS_BITMAPS = 0x00000800;
constexpr ULONG FM_INFO_RIGHT_HANDED = 0x00004000;
constexpr USHORT FM_SEL_ITALIC = 0x0001;
constexpr USHORT FM_SEL_BOLD = 0x0020;
constexpr USHORT FM_SEL_REGULAR = 0x0040;

constexpr ULONG QFT_LIGATURES = 1;
constexpr ULONG QFT_KERNPAIRS = 2;
constexpr ULONG QFT_GLYPHSET = 3;

// A kerning pair of DrvQueryFontTree (QFT_KERNPAIRS); a list ends with an all-zero pair.
typedef struct _FD_KERNINGPAIR {
    WCHAR wcFirst;
    WCHAR wcSecond;
    // Signed, in design units; a negative value draws the two characters together.
    FWORD fwdKern;
} FD_KERNINGPAIR;

// Halftone colour adjustment, handed to the stretch calls.
constexpr WORD HT_FLAG_DEFAULT = 0;

// Escapes the engine answers or passes on.
constexpr ULONG ED_ABORTDOC = 0x00000001;
// What DrvQueryDeviceSupport is asked.
constexpr ULONG QDS_CHECKJPEGFORMAT = 0;
constexpr ULONG QDS_CHECKPNGFORMAT = 1;

// Driver entry points, as the DRVFN table hands them.
typedef BOOL(WINAPI* PFN_DrvEnableDriver)(ULONG, ULONG, DRVENABLEDATA*);
typedef BOOL(WINAPI* PFN_DrvQueryDriverInfo)(DWORD, PVOID, DWORD, PDWORD);
typedef void(WINAPI* PFN_DrvDisableDriver)();
// Each ULONG directly before GDIINFO* and DEVINFO* is the byte size of that buffer, and the driver
// must not write beyond it. The HSURF array receives the standard hatch patterns, HS_DDI_MAX of
// them. The returned DHPDEV is null on failure and otherwise comes back in later calls.
typedef DHPDEV(WINAPI* PFN_DrvEnablePDEV)(DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG, GDIINFO*, ULONG,
                                          DEVINFO*, HDEV, LPWSTR, HANDLE);
typedef void(WINAPI* PFN_DrvCompletePDEV)(DHPDEV, HDEV);
// The first argument is the old PDEV and the second the new one, so the driver can carry job state
// across a change of mode in the middle of a document.
typedef BOOL(WINAPI* PFN_DrvResetPDEV)(DHPDEV, DHPDEV);
typedef void(WINAPI* PFN_DrvDisablePDEV)(DHPDEV);
typedef HSURF(WINAPI* PFN_DrvEnableSurface)(DHPDEV);
typedef void(WINAPI* PFN_DrvDisableSurface)(DHPDEV);
typedef BOOL(WINAPI* PFN_DrvStartDoc)(SURFOBJ*, LPWSTR, DWORD);
// The flags carry ED_ABORTDOC when the job is cancelled, so the driver can drop pending output
// instead of finishing it.
typedef BOOL(WINAPI* PFN_DrvEndDoc)(SURFOBJ*, FLONG);
typedef BOOL(WINAPI* PFN_DrvStartPage)(SURFOBJ*);
typedef BOOL(WINAPI* PFN_DrvSendPage)(SURFOBJ*);
typedef BOOL(WINAPI* PFN_DrvStartBanding)(SURFOBJ*, POINTL*);
// Ends the current band and writes the origin of the next one through the POINTL; an origin of -1,
// -1 says the page has no more bands. DrvStartBanding supplies the first origin.
typedef BOOL(WINAPI* PFN_DrvNextBand)(SURFOBJ*, POINTL*);
typedef ULONG(WINAPI* PFN_DrvEscape)(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID);
typedef ULONG(WINAPI* PFN_DrvDitherColor)(DHPDEV, ULONG, ULONG, ULONG*);
typedef BOOL(WINAPI* PFN_DrvRealizeBrush)(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*,
                                          ULONG);
typedef BOOL(WINAPI* PFN_DrvStrokePath)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*,
                                        LINEATTRS*, MIX);
typedef BOOL(WINAPI* PFN_DrvFillPath)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG);
typedef BOOL(WINAPI* PFN_DrvStrokeAndFillPath)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*,
                                               LINEATTRS*, BRUSHOBJ*, POINTL*, MIX, FLONG);
typedef BOOL(WINAPI* PFN_DrvBitBlt)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*,
                                    POINTL*, POINTL*, BRUSHOBJ*, POINTL*, ROP4);
typedef BOOL(WINAPI* PFN_DrvCopyBits)(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*);
typedef BOOL(WINAPI* PFN_DrvStretchBlt)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*,
                                        COLORADJUSTMENT*, POINTL*, RECTL*, RECTL*, POINTL*, ULONG);
typedef BOOL(WINAPI* PFN_DrvStretchBltROP)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*,
                                           COLORADJUSTMENT*, POINTL*, RECTL*, RECTL*, POINTL*,
                                           ULONG, BRUSHOBJ*, DWORD);
typedef BOOL(WINAPI* PFN_DrvTextOut)(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*,
                                     BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX);
typedef ULONG(WINAPI* PFN_DrvGetGlyphMode)(DHPDEV, FONTOBJ*);
typedef HANDLE(WINAPI* PFN_DrvIcmCreateColorTransform)(DHPDEV, LOGCOLORSPACEW*, PVOID, ULONG, PVOID,
                                                       ULONG, PVOID, ULONG, DWORD);
typedef BOOL(WINAPI* PFN_DrvIcmDeleteColorTransform)(DHPDEV, HANDLE);
typedef BOOL(WINAPI* PFN_DrvTransparentBlt)(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*,
                                            ULONG, ULONG);
typedef BOOL(WINAPI* PFN_DrvQueryDeviceSupport)(SURFOBJ*, XLATEOBJ*, XFORMOBJ*, ULONG, ULONG, PVOID,
                                                ULONG, PVOID);

extern "C" {
// Surfaces.
HBITMAP EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits);
HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat);
// Ties a surface to its device and sets its hooks, so it comes after creation and before the
// handle is returned from DrvEnableSurface. EngCreateBitmap returns an HBITMAP, which has to be
// cast to HSURF for this call.
BOOL EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks);
BOOL EngMarkBandingSurface(HSURF hsurf);
BOOL EngDeleteSurface(HSURF hsurf);
// Gives access to the SURFOBJ behind a handle, or null on failure. Each successful lock needs its
// own EngUnlockSurface, and the pointer must not be used after that.
SURFOBJ* EngLockSurface(HSURF hsurf);
void EngUnlockSurface(SURFOBJ* pso);
BOOL EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor);

// Palettes.
HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed, FLONG flGreen,
                          FLONG flBlue);
BOOL EngDeletePalette(HPALETTE hpal);
ULONG XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor);
ULONG XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal);
ULONG* XLATEOBJ_piVector(XLATEOBJ* pxlo);

// Drawing the engine does itself.
BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
               RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
               ROP4 rop4);
BOOL EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                 POINTL* pptlSrc);
BOOL EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                   XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                   RECTL* prclSrc, POINTL* pptlMask, ULONG iMode);
BOOL EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                      XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                      RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);
BOOL EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                   POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
BOOL EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                 MIX mix, FLONG flOptions);
BOOL EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                          BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                          POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions);
BOOL EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                MIX mix);

// Paths.
PATHOBJ* EngCreatePath();
void EngDeletePath(PATHOBJ* ppo);
void PATHOBJ_vEnumStart(PATHOBJ* ppo);
// The result says whether more batches follow, not whether this one is valid: the call that
// returns FALSE still delivers the last batch. Handle the data before testing the result, and call
// PATHOBJ_vEnumStart first to begin at the start.
BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd);
void PATHOBJ_vGetBounds(PATHOBJ* ppo, PRECTFX prectfx);
BOOL PATHOBJ_bMoveTo(PATHOBJ* ppo, POINTFIX ptfx);
BOOL PATHOBJ_bPolyLineTo(PATHOBJ* ppo, POINTFIX* pptfx, ULONG cptfx);
// The count must be a multiple of three, two control points and an end point for each curve; the
// curve begins at the path's current position.
BOOL PATHOBJ_bPolyBezierTo(PATHOBJ* ppo, POINTFIX* pptfx, ULONG cptfx);
BOOL PATHOBJ_bCloseFigure(PATHOBJ* ppo);

// Clipping.
ULONG CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit);
// Like the path enumeration, FALSE marks the last batch and not an empty one, so the rectangles in
// the buffer are drawn before the loop ends. The size cj is in bytes.
BOOL CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul);
// The path returned is the caller's to free with EngDeletePath.
PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* pco);

// Brushes.
PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj);
// Answers the brush's realization, making it on first use: the engine then calls DrvRealizeBrush,
// which obtains its memory from BRUSHOBJ_pvAllocRbrush. That memory belongs to the engine, so the
// driver does not free it.
PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo);
ULONG BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo);

// Transforms.
ULONG XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform);
ULONG XFORMOBJ_iGetFloatObjXform(XFORMOBJ* pxo, FLOATOBJ_XFORM* pxfo);
BOOL XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut);

// Fonts and strings.
IFIMETRICS* FONTOBJ_pifi(FONTOBJ* pfo);
XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* pfo);
ULONG FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph);
// With a null phg it answers only the number of glyphs, so a caller asks once for the count,
// allocates, and calls again.
ULONG FONTOBJ_cGetAllGlyphHandles(FONTOBJ* pfo, HGLYPH* phg);
void STROBJ_vEnumStart(STROBJ* pstro);
BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos);
DWORD STROBJ_dwGetCodePage(STROBJ* pstro);

// Memory, text and the rest.
PVOID EngAllocMem(ULONG fl, ULONG cj, ULONG tag);
void EngFreeMem(PVOID pv);
// Must be paired with EngFreeUserMem; blocks from EngAllocMem go to EngFreeMem instead.
PVOID EngAllocUserMem(SIZE_T cj, ULONG tag);
void EngFreeUserMem(PVOID pv);
void EngGetCurrentCodePage(PUSHORT OemCodePage, PUSHORT AnsiCodePage);
// All lengths are in bytes, including the wide text's: five characters are 5 * sizeof(WCHAR).
// Passing a character count would cut the text short.
INT EngUnicodeToMultiByteN(LPSTR MultiByteString, ULONG MaxBytesInMultiByteString,
                           PULONG BytesInMultiByteString, PWSTR UnicodeString,
                           ULONG BytesInUnicodeString);
INT EngMultiByteToUnicodeN(LPWSTR UnicodeString, ULONG MaxBytesInUnicodeString,
                           PULONG BytesInUnicodeString, PCHAR MultiByteString,
                           ULONG BytesInMultiByteString);
void EngSetLastError(ULONG iError);
ULONG EngGetLastError();
HSEMAPHORE EngCreateSemaphore();
void EngAcquireSemaphore(HSEMAPHORE hsem);
void EngReleaseSemaphore(HSEMAPHORE hsem);
void EngDeleteSemaphore(HSEMAPHORE hsem);
}

constexpr ULONG FL_ZERO_MEMORY = 0x00000001;
constexpr ULONG FL_NONPAGED_MEMORY = 0x00000002;
