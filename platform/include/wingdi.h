// The graphics device interface as a Windows program sees it: the public DEVMODEW, device
// contexts, pens, brushes, fonts, bitmaps, paths, clipping and printing. Records with inline
// character arrays hold char16_t arrays, so their sizes are Windows' own.
#pragma once

#include <cstddef>

#include <windef.h>

// Declares the drawing and printing calls of GDI with the records, flags and result codes they
// exchange. A program obtains a device context, selects objects and modes into it, draws, puts the
// earlier objects back and then deletes its own. A print job runs on one context as StartDoc, then
// StartPage and EndPage around each page, then EndDoc or AbortDoc. DEVMODEW carries the printer
// settings into the creating calls. Text inside records is char16_t while text behind LPWSTR is
// the wider WCHAR, so strings are converted between them.
constexpr size_t CCHDEVICENAME = 32;
// Counts char16_t units with the terminator, so 32 units take 64 bytes: the name at offset 102
// ends at 166, where dmLogPixels starts.
constexpr size_t CCHFORMNAME = 32;
constexpr WORD DM_SPECVERSION = 0x0401;

// The public part of the printer settings. A driver's private data follows it in the same block,
// so the whole is dmSize + dmDriverExtra bytes, for example 220 + 1000 = 1220. Copying by
// sizeof(DEVMODEW) would drop the private part and leave dmDriverExtra promising bytes that aren't
// there.
typedef struct _devicemodeW {
    char16_t dmDeviceName[CCHDEVICENAME];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    // The private data begins this many bytes from the start. Use it instead of sizeof, since a
    // block written to a shorter layout has a smaller value.
    WORD dmSize;
    WORD dmDriverExtra;
    // Says which members count; a value set without its DM_* bit may be ignored by the driver.
    DWORD dmFields;
    // The printer and display members share the 16 bytes from offset 76, so writing dmPosition.x
    // overwrites dmOrientation and dmPaperSize. The dmFields bits tell which view holds.
    union {
        struct {
            SHORT dmOrientation;
            SHORT dmPaperSize;
            // Length and width are in tenths of a millimetre: A4 is 2970 by 2100. A SHORT ends at
            // 32767, a little under 3.3 metres.
            SHORT dmPaperLength;
            SHORT dmPaperWidth;
            SHORT dmScale;
            SHORT dmCopies;
            SHORT dmDefaultSource;
            // Positive values are dots per inch, negative ones name a quality level, so check the
            // sign before calculating with it.
            SHORT dmPrintQuality;
        };
        struct {
            POINTL dmPosition;
            DWORD dmDisplayOrientation;
            DWORD dmDisplayFixedOutput;
        };
    };
    SHORT dmColor;
    SHORT dmDuplex;
    SHORT dmYResolution;
    SHORT dmTTOption;
    SHORT dmCollate;
    char16_t dmFormName[CCHFORMNAME];
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    // DM_NUP and DM_DISPLAYFLAGS in dmFields tell which of the two the shared DWORD holds.
    union {
        DWORD dmDisplayFlags;
        DWORD dmNup;
    };
    DWORD dmDisplayFrequency;
    DWORD dmICMMethod;
    DWORD dmICMIntent;
    DWORD dmMediaType;
    DWORD dmDitherType;
    DWORD dmReserved1;
    DWORD dmReserved2;
    DWORD dmPanningWidth;
    DWORD dmPanningHeight;
} DEVMODEW, *PDEVMODEW, *LPDEVMODEW;

// 64 bytes of name, 8 of version and size words, 4 of dmFields, 16 of union, 10 of shorts, 64 of
// form name, 2 of dmLogPixels and 13 DWORDs add up to 220. The offset checks below catch members
// that trade places without changing that sum.
static_assert(sizeof(DEVMODEW) == 220, "DEVMODEW");
static_assert(offsetof(DEVMODEW, dmSpecVersion) == 64, "DEVMODEW");
static_assert(offsetof(DEVMODEW, dmSize) == 68, "DEVMODEW");
static_assert(offsetof(DEVMODEW, dmDriverExtra) == 70, "DEVMODEW");
static_assert(offsetof(DEVMODEW, dmFields) == 72, "DEVMODEW");
static_assert(offsetof(DEVMODEW, dmOrientation) == 76, "DEVMODEW");
static_assert(offsetof(DEVMODEW, dmPaperSize) == 78, "DEVMODEW");
static_assert(offsetof(DEVMODEW, dmCopies) == 86, "DEVMODEW");
static_assert(offsetof(DEVMODEW, dmPrintQuality) == 90, "DEVMODEW");
static_assert(offsetof(DEVMODEW, dmPosition) == 76, "DEVMODEW");
static_assert(offsetof(DEVMODEW, dmColor) == 92, "DEVMODEW");
static_assert(offsetof(DEVMODEW, dmDuplex) == 94, "DEVMODEW");
static_assert(offsetof(DEVMODEW, dmYResolution) == 96, "DEVMODEW");
static_assert(offsetof(DEVMODEW, dmCollate) == 100, "DEVMODEW");
static_assert(offsetof(DEVMODEW, dmFormName) == 102, "DEVMODEW");
static_assert(offsetof(DEVMODEW, dmLogPixels) == 166, "DEVMODEW");
static_assert(offsetof(DEVMODEW, dmBitsPerPel) == 168, "DEVMODEW");
static_assert(offsetof(DEVMODEW, dmNup) == 180, "DEVMODEW");
static_assert(offsetof(DEVMODEW, dmICMMethod) == 188, "DEVMODEW");
static_assert(offsetof(DEVMODEW, dmMediaType) == 196, "DEVMODEW");
static_assert(offsetof(DEVMODEW, dmDitherType) == 200, "DEVMODEW");
static_assert(offsetof(DEVMODEW, dmPanningHeight) == 216, "DEVMODEW");

// dmFields bits.
constexpr DWORD DM_ORIENTATION = 0x00000001;
// The bits combine: orientation, paper size and copies together are 0x001 | 0x002 | 0x100 = 0x103.
constexpr DWORD DM_PAPERSIZE = 0x00000002;
constexpr DWORD DM_PAPERLENGTH = 0x00000004;
constexpr DWORD DM_PAPERWIDTH = 0x00000008;
constexpr DWORD DM_SCALE = 0x00000010;
constexpr DWORD DM_POSITION = 0x00000020;
constexpr DWORD DM_NUP = 0x00000040;
constexpr DWORD DM_DISPLAYORIENTATION = 0x00000080;
constexpr DWORD DM_COPIES = 0x00000100;
constexpr DWORD DM_DEFAULTSOURCE = 0x00000200;
constexpr DWORD DM_PRINTQUALITY = 0x00000400;
constexpr DWORD DM_COLOR = 0x00000800;
constexpr DWORD DM_DUPLEX = 0x00001000;
constexpr DWORD DM_YRESOLUTION = 0x00002000;
constexpr DWORD DM_TTOPTION = 0x00004000;
constexpr DWORD DM_COLLATE = 0x00008000;
constexpr DWORD DM_FORMNAME = 0x00010000;
constexpr DWORD DM_LOGPIXELS = 0x00020000;
constexpr DWORD DM_BITSPERPEL = 0x00040000;
constexpr DWORD DM_PELSWIDTH = 0x00080000;
constexpr DWORD DM_PELSHEIGHT = 0x00100000;
constexpr DWORD DM_DISPLAYFLAGS = 0x00200000;
constexpr DWORD DM_DISPLAYFREQUENCY = 0x00400000;
constexpr DWORD DM_ICMMETHOD = 0x00800000;
constexpr DWORD DM_ICMINTENT = 0x01000000;
constexpr DWORD DM_MEDIATYPE = 0x02000000;
constexpr DWORD DM_DITHERTYPE = 0x04000000;
constexpr DWORD DM_PANNINGWIDTH = 0x08000000;
constexpr DWORD DM_PANNINGHEIGHT = 0x10000000;

// Public field values.
constexpr SHORT DMORIENT_PORTRAIT = 1;
constexpr SHORT DMORIENT_LANDSCAPE = 2;
// Paper numbers from here upwards belong to the driver, so the same number can mean different
// papers on two printers.
constexpr SHORT DMPAPER_USER = 256;
// Monochrome is 1, so a non-zero dmColor doesn't mean colour; compare with DMCOLOR_COLOR.
constexpr SHORT DMCOLOR_MONOCHROME = 1;
constexpr SHORT DMCOLOR_COLOR = 2;
// Duplex values start at 1. A zeroed dmDuplex is none of them, and a test for "not simplex" would
// take it for two-sided printing.
constexpr SHORT DMDUP_SIMPLEX = 1;
constexpr SHORT DMDUP_VERTICAL = 2;
constexpr SHORT DMDUP_HORIZONTAL = 3;
constexpr SHORT DMCOLLATE_FALSE = 0;
constexpr SHORT DMCOLLATE_TRUE = 1;
constexpr DWORD DMICMMETHOD_NONE = 1;
constexpr DWORD DMICMMETHOD_SYSTEM = 2;
constexpr DWORD DMICMMETHOD_DRIVER = 3;
constexpr DWORD DMICMMETHOD_DEVICE = 4;
constexpr DWORD DMICM_SATURATE = 1;
constexpr DWORD DMICM_CONTRAST = 2;
constexpr DWORD DMICM_COLORIMETRIC = 3;
constexpr DWORD DMICM_ABS_COLORIMETRIC = 4;

// ---- device contexts and drawing ----

typedef DWORD COLORREF;
typedef DWORD* LPCOLORREF;
// Same layout as RECT but a distinct type, so a pointer to one needs a cast to pass as the other.
typedef struct _RECTL {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECTL, *PRECTL;
typedef const RECTL* LPCRECTL;
typedef SIZE SIZEL;
typedef SIZE* PSIZEL;
QIVS_DECLARE_HANDLE(HCOLORSPACE);
static_assert(sizeof(RECTL) == 16, "RECTL");

// Red sits in the lowest byte: RGB(0x11, 0x22, 0x33) is 0x00332211. Each channel is cut to a byte
// first, so 256 turns into 0 instead of leaking into its neighbour.
#define RGB(r, g, b)                                                                               \
    (static_cast<COLORREF>(static_cast<BYTE>(r) | (static_cast<WORD>(static_cast<BYTE>(g)) << 8) | \
                           (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
#define GetRValue(c) (static_cast<BYTE>((c)&0xFF))
#define GetGValue(c) (static_cast<BYTE>(((c) >> 8) & 0xFF))
#define GetBValue(c) (static_cast<BYTE>(((c) >> 16) & 0xFF))
// RGB leaves the top byte zero, so no colour it makes can equal this failure value.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;
// A failure value that isn't null, so a check of a SelectObject result for null alone would miss
// it.
#define HGDI_ERROR (reinterpret_cast<HGDIOBJ>(static_cast<LONG_PTR>(-1)))

// Blue comes first, the reverse of COLORREF. The colour 0x00332211 is stored here as the bytes 33
// 22 11 00, so copying a COLORREF across would swap red and blue.
typedef struct tagRGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD;
static_assert(sizeof(RGBQUAD) == 4, "RGBQUAD");

typedef struct tagBITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    // A positive height means that the rows run from the bottom up, a negative one from the top
    // down. Use the absolute value for sizes.
    LONG biHeight;
    WORD biPlanes;
    // Rows are padded to 4 bytes, so a row takes ((biWidth * biBitCount + 31) / 32) * 4 bytes.
    // Five pixels at 24 bits are 120 bits: 151 / 32 = 4, times 4 is 16 bytes, not 15.
    WORD biBitCount;
    DWORD biCompression;
    // May be zero for BI_RGB, in which case the size follows from the row length and the height.
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    // Zero at 8 bits per pixel or fewer means a full table, so 256 entries at 8 bits.
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER, *PBITMAPINFOHEADER, *LPBITMAPINFOHEADER;
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER");

typedef struct tagBITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    // Stands for a table of variable length. An 8-bit bitmap with 256 colours needs 40 + 256 * 4 =
    // 1064 bytes, while sizeof(BITMAPINFO) has room for one entry.
    RGBQUAD bmiColors[1];
} BITMAPINFO, *PBITMAPINFO, *LPBITMAPINFO;
static_assert(sizeof(BITMAPINFO) == 44, "BITMAPINFO");

typedef struct tagBITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    // Null unless the bitmap is a DIB section, so check it before reading pixels.
    LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;
static_assert(sizeof(BITMAP) == 32, "BITMAP");

constexpr DWORD BI_RGB = 0;
// Three DWORD colour masks follow a 40-byte header in this mode and must be counted when locating
// the pixels.
constexpr DWORD BI_BITFIELDS = 3;
constexpr UINT DIB_RGB_COLORS = 0;
// The colour table then holds 16-bit palette indexes instead of RGBQUADs, which halves its size.
constexpr UINT DIB_PAL_COLORS = 1;

// Includes the terminator, so a face name has at most 31 units; a longer one must be cut before it
// is stored.
constexpr size_t LF_FACESIZE = 32;
constexpr size_t LF_FULLFACESIZE = 64;

typedef struct tagLOGFONTW {
    // A negative height asks for the character height, a positive one for the cell height with
    // internal leading. Ten points at 600 dpi are 10 * 600 / 72, about 83, given as -83.
    LONG lfHeight;
    LONG lfWidth;
    // In tenths of a degree, so 900 is text turned by a quarter circle.
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char16_t lfFaceName[LF_FACESIZE];
} LOGFONTW, *PLOGFONTW, *LPLOGFONTW;
static_assert(sizeof(LOGFONTW) == 92 && offsetof(LOGFONTW, lfFaceName) == 28, "LOGFONTW");

// The first 28 bytes match LOGFONTW; the face name then takes 32 bytes instead of 64, which makes
// 60.
typedef struct tagLOGFONTA {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];
} LOGFONTA, *PLOGFONTA, *LPLOGFONTA;
static_assert(sizeof(LOGFONTA) == 60, "LOGFONTA");

// The four characters are 4-byte WCHARs, so the record takes 44 + 16 + 5 bytes, padded to 68.
// TEXTMETRICA stores them as bytes and takes 56. Past the eleven LONGs neither can be read as the
// other.
typedef struct tagTEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    // Part of tmAscent, not an addition to it: tmHeight - tmInternalLeading gives the em height.
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
} TEXTMETRICW, *PTEXTMETRICW, *LPTEXTMETRICW;

typedef struct tagTEXTMETRICA {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
} TEXTMETRICA, *PTEXTMETRICA, *LPTEXTMETRICA;

// Font enumeration: the metrics records a callback gets, the font's names and its scripts.
typedef struct tagNEWTEXTMETRICW {
    // Must stay first: the enumeration callback receives a TEXTMETRICW pointer, which for a
    // TrueType font may be cast to the larger record that begins with it.
    TEXTMETRICW tm;
    DWORD ntmFlags;
    UINT ntmSizeEM;
    UINT ntmCellHeight;
    UINT ntmAvgWidth;
} NEWTEXTMETRICW;
typedef struct tagFONTSIGNATURE {
    DWORD fsUsb[4];
    DWORD fsCsb[2];
} FONTSIGNATURE;
typedef struct tagNEWTEXTMETRICEXW {
    NEWTEXTMETRICW ntmTm;
    FONTSIGNATURE ntmFontSig;
} NEWTEXTMETRICEXW;
typedef struct tagENUMLOGFONTEXW {
    // Must stay first, as the callback's LOGFONTW pointer is cast to this record to reach the
    // names. 92 + 128 + 64 + 64 bytes make 348.
    LOGFONTW elfLogFont;
    char16_t elfFullName[LF_FULLFACESIZE];
    char16_t elfStyle[LF_FACESIZE];
    char16_t elfScript[LF_FACESIZE];
} ENUMLOGFONTEXW, *LPENUMLOGFONTEXW;
static_assert(sizeof(ENUMLOGFONTEXW) == 348, "ENUMLOGFONTEXW");
// The DWORD holds the *_FONTTYPE bits. Returning zero ends the enumeration early, so a callback
// that wants the next font returns non-zero.
typedef int(CALLBACK* FONTENUMPROCW)(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM);
constexpr DWORD RASTER_FONTTYPE = 0x0001;
constexpr DWORD DEVICE_FONTTYPE = 0x0002;
constexpr DWORD TRUETYPE_FONTTYPE = 0x0004;

// A bitmap file's header, packed as it lies in the file.
#pragma pack(push, 2)
typedef struct tagBITMAPFILEHEADER {
    WORD bfType;
    // The two-byte packing puts this field at offset 2. With natural alignment it would move to 4,
    // the header would grow from 14 to 16 bytes and each later field would be read from the wrong
    // place.
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;
} BITMAPFILEHEADER;
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14, "BITMAPFILEHEADER");
constexpr DWORD CBM_INIT = 0x04;
static_assert(sizeof(TEXTMETRICA) == 56, "TEXTMETRICA");

typedef struct tagPANOSE {
    BYTE bFamilyType;
    BYTE bSerifStyle;
    BYTE bWeight;
    BYTE bProportion;
    BYTE bContrast;
    BYTE bStrokeVariation;
    BYTE bArmStyle;
    BYTE bLetterform;
    BYTE bMidline;
    BYTE bXHeight;
} PANOSE, *LPPANOSE;
static_assert(sizeof(PANOSE) == 10, "PANOSE");

// The name fields hold offsets from the record's start, as Windows answers them.
typedef struct _OUTLINETEXTMETRICA {
    // The name strings lie behind the record, so the buffer has to be larger than the structure.
    // Ask GetOutlineTextMetricsA for the size with a null buffer first.
    UINT otmSize;
    TEXTMETRICA otmTextMetrics;
    BYTE otmFiller;
    PANOSE otmPanoseNumber;
    UINT otmfsSelection;
    UINT otmfsType;
    INT otmsCharSlopeRise;
    INT otmsCharSlopeRun;
    INT otmItalicAngle;
    UINT otmEMSquare;
    INT otmAscent;
    INT otmDescent;
    UINT otmLineGap;
    UINT otmsCapEmHeight;
    UINT otmsXHeight;
    RECT otmrcFontBox;
    INT otmMacAscent;
    INT otmMacDescent;
    UINT otmMacLineGap;
    UINT otmusMinimumPPEM;
    POINT otmptSubscriptSize;
    POINT otmptSubscriptOffset;
    POINT otmptSuperscriptSize;
    POINT otmptSuperscriptOffset;
    UINT otmsStrikeoutSize;
    INT otmsStrikeoutPosition;
    INT otmsUnderscoreSize;
    INT otmsUnderscorePosition;
    // Add the value to the record's address before reading; 232, for example, points just past the
    // structure. Used directly as a pointer it would address arbitrary memory.
    LPSTR otmpFamilyName;
    LPSTR otmpFaceName;
    LPSTR otmpStyleName;
    LPSTR otmpFullName;
} OUTLINETEXTMETRICA, *POUTLINETEXTMETRICA, *LPOUTLINETEXTMETRICA;
static_assert(offsetof(OUTLINETEXTMETRICA, otmFiller) == 60, "OUTLINETEXTMETRICA");
static_assert(offsetof(OUTLINETEXTMETRICA, otmrcFontBox) == 116, "OUTLINETEXTMETRICA");
static_assert(offsetof(OUTLINETEXTMETRICA, otmpFamilyName) == 200, "OUTLINETEXTMETRICA");
static_assert(sizeof(OUTLINETEXTMETRICA) == 232, "OUTLINETEXTMETRICA");

typedef struct _ABC {
    // The advance width is abcA + abcB + abcC. The outer two can be negative for overhanging
    // glyphs while abcB is unsigned, so cast abcB to int: -5 + 3u would otherwise give 4294967294.
    int abcA;
    UINT abcB;
    int abcC;
} ABC, *LPABC;

typedef struct tagLOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    // Its meaning follows lbStyle: an HS_* value for BS_HATCHED, a bitmap handle for BS_PATTERN, a
    // pointer to a packed DIB for BS_DIBPATTERNPT. That is why it is as wide as a pointer.
    ULONG_PTR lbHatch;
} LOGBRUSH, *PLOGBRUSH, *LPLOGBRUSH;

// Maps x to x * eM11 + y * eM21 + eDx, and y to x * eM12 + y * eM22 + eDy. With both scales 2, eDx
// 10 and the rest zero, (3, 4) becomes (16, 8).
typedef struct tagXFORM {
    FLOAT eM11;
    FLOAT eM12;
    FLOAT eM21;
    FLOAT eM22;
    FLOAT eDx;
    FLOAT eDy;
} XFORM, *PXFORM, *LPXFORM;

typedef struct _DOCINFOW {
    int cbSize;
    LPCWSTR lpszDocName;
    // Names a file that takes the output in place of the port; null leaves the device's own
    // destination.
    LPCWSTR lpszOutput;
    LPCWSTR lpszDatatype;
    DWORD fwType;
} DOCINFOW, *LPDOCINFOW;
static_assert(sizeof(DOCINFOW) == 40, "DOCINFOW");

typedef struct _DOCINFOA {
    int cbSize;
    LPCSTR lpszDocName;
    LPCSTR lpszOutput;
    LPCSTR lpszDatatype;
    DWORD fwType;
} DOCINFOA, *LPDOCINFOA;

typedef struct tagCOLORADJUSTMENT {
    WORD caSize;
    WORD caFlags;
    WORD caIlluminantIndex;
    WORD caRedGamma;
    WORD caGreenGamma;
    WORD caBlueGamma;
    WORD caReferenceBlack;
    WORD caReferenceWhite;
    SHORT caContrast;
    SHORT caBrightness;
    SHORT caColorfulness;
    SHORT caRedGreenTint;
} COLORADJUSTMENT, *PCOLORADJUSTMENT, *LPCOLORADJUSTMENT;
static_assert(sizeof(COLORADJUSTMENT) == 24, "COLORADJUSTMENT");

// Fixed point with 30 fraction bits: 1.0 is 0x40000000 and 0.5 is 0x20000000. Values of 2.0 and
// above don't fit.
typedef LONG FXPT2DOT30;
typedef struct tagCIEXYZ {
    FXPT2DOT30 ciexyzX;
    FXPT2DOT30 ciexyzY;
    FXPT2DOT30 ciexyzZ;
} CIEXYZ;
typedef struct tagCIEXYZTRIPLE {
    CIEXYZ ciexyzRed;
    CIEXYZ ciexyzGreen;
    CIEXYZ ciexyzBlue;
} CIEXYZTRIPLE;
typedef LONG LCSCSTYPE;
typedef LONG LCSGAMUTMATCH;

typedef struct tagLOGCOLORSPACEW {
    DWORD lcsSignature;
    DWORD lcsVersion;
    // Size of the record in bytes: 20 for the leading fields, 36 for the end points, 12 for the
    // gammas and 520 for the file name make 588.
    DWORD lcsSize;
    LCSCSTYPE lcsCSType;
    LCSGAMUTMATCH lcsIntent;
    CIEXYZTRIPLE lcsEndpoints;
    DWORD lcsGammaRed;
    DWORD lcsGammaGreen;
    DWORD lcsGammaBlue;
    char16_t lcsFilename[MAX_PATH];
} LOGCOLORSPACEW, *LPLOGCOLORSPACEW;
static_assert(sizeof(LOGCOLORSPACEW) == 588, "LOGCOLORSPACEW");

// The number reads 'PSOC' from its high byte down, so on a little-endian machine the bytes in
// memory are 'C', 'O', 'S', 'P'.
constexpr DWORD LCS_SIGNATURE = 0x50534F43;  // 'PSOC'
constexpr LONG LCS_CALIBRATED_RGB = 0;
constexpr LONG LCS_sRGB = 0x73524742;  // 'sRGB'
// These intents are numbered differently from the DMICM_* values, so dmICMIntent must be mapped
// before it goes into lcsIntent. DMICM_ABS_COLORIMETRIC is 4, which would be read here as
// LCS_GM_IMAGES instead of 8.
constexpr LONG LCS_GM_BUSINESS = 1;
constexpr LONG LCS_GM_GRAPHICS = 2;
constexpr LONG LCS_GM_IMAGES = 4;
constexpr LONG LCS_GM_ABS_COLORIMETRIC = 8;

typedef USHORT COLOR16;
typedef struct _TRIVERTEX {
    LONG x;
    LONG y;
    // Channels are 16 bits wide with the 8-bit value in the high byte, so 0x80 is written as
    // 0x8000. An unshifted value comes out nearly black.
    COLOR16 Red;
    COLOR16 Green;
    COLOR16 Blue;
    COLOR16 Alpha;
} TRIVERTEX, *PTRIVERTEX;
static_assert(sizeof(TRIVERTEX) == 16, "TRIVERTEX");
typedef struct _GRADIENT_RECT {
    // Both members are indexes into the vertex array passed to GradientFill, not coordinates.
    ULONG UpperLeft;
    ULONG LowerRight;
} GRADIENT_RECT;
typedef struct _GRADIENT_TRIANGLE {
    ULONG Vertex1;
    ULONG Vertex2;
    ULONG Vertex3;
} GRADIENT_TRIANGLE;
typedef struct _BLENDFUNCTION {
    BYTE BlendOp;
    BYTE BlendFlags;
    // Applies to the whole source on top of any per-pixel alpha; 255 leaves the pixels' own alpha
    // in charge, and 0 makes the source invisible.
    BYTE SourceConstantAlpha;
    BYTE AlphaFormat;
} BLENDFUNCTION;
constexpr BYTE AC_SRC_OVER = 0;
// The source colours must already be multiplied by their alpha: red 200 at alpha 128 is stored as
// 200 * 128 / 255 = 100.
constexpr BYTE AC_SRC_ALPHA = 1;
constexpr ULONG GRADIENT_FILL_RECT_H = 0;
constexpr ULONG GRADIENT_FILL_RECT_V = 1;
constexpr ULONG GRADIENT_FILL_TRIANGLE = 2;

typedef struct _DOCEVENT_CREATEDCPRE {
    PWSTR pszDriver;
    PWSTR pszDevice;
    PDEVMODEW pdm;
    BOOL bIC;
} DOCEVENT_CREATEDCPRE, *PDCEVENT_CREATEDCPRE;

// Document events the engine sends the printer interface module's DrvDocumentEvent.
constexpr int DOCUMENTEVENT_CREATEDCPRE = 1;
constexpr int DOCUMENTEVENT_CREATEDCPOST = 2;
constexpr int DOCUMENTEVENT_RESETDCPRE = 3;
constexpr int DOCUMENTEVENT_RESETDCPOST = 4;
constexpr int DOCUMENTEVENT_STARTDOC = 5;
// The same number as DOCUMENTEVENT_STARTDOC, just as ENDDOCPRE equals ENDDOC, so a switch can't
// list both names. The matching POST events are 13 and 12 and don't follow their PRE numbers.
constexpr int DOCUMENTEVENT_STARTDOCPRE = 5;
constexpr int DOCUMENTEVENT_STARTPAGE = 6;
constexpr int DOCUMENTEVENT_ENDPAGE = 7;
constexpr int DOCUMENTEVENT_ENDDOC = 8;
constexpr int DOCUMENTEVENT_ENDDOCPRE = 8;
constexpr int DOCUMENTEVENT_ABORTDOC = 9;
constexpr int DOCUMENTEVENT_DELETEDC = 10;
constexpr int DOCUMENTEVENT_ESCAPE = 11;
constexpr int DOCUMENTEVENT_ENDDOCPOST = 12;
constexpr int DOCUMENTEVENT_STARTDOCPOST = 13;
// Failure is non-zero like success, so the result of DrvDocumentEvent must be compared with these
// values and not tested as a truth value.
constexpr int DOCUMENTEVENT_FAILURE = -1;
constexpr int DOCUMENTEVENT_UNSUPPORTED = 0;
constexpr int DOCUMENTEVENT_SUCCESS = 1;
// The arguments are the printer handle, the DC, the event, then the input size and buffer and the
// output size and buffer.
typedef int(WINAPI* PFN_DrvDocumentEvent)(HANDLE, HDC, int, ULONG, PVOID, ULONG, PVOID);

// Print jobs.
constexpr int SP_ERROR = -1;
// StartDoc returns a positive job number, so callers should test for a result of zero or less
// instead of one particular code.
constexpr int SP_APPABORT = -2;
constexpr int SP_USERABORT = -3;
constexpr int SP_OUTOFDISK = -4;
constexpr int SP_OUTOFMEMORY = -5;

// Escapes.
constexpr int NEWFRAME = 1;
constexpr int ABORTDOC = 2;
// The input buffer holds the number of the escape being asked about. Ask before sending an
// optional escape.
constexpr int QUERYESCSUPPORT = 8;
constexpr int SETABORTPROC = 9;
constexpr int STARTDOC = 10;
constexpr int ENDDOC = 11;
constexpr int GETPHYSPAGESIZE = 12;
constexpr int GETPRINTINGOFFSET = 13;
constexpr int SETCOPYCOUNT = 17;
// The input starts with a 16-bit byte count and the raw data follows it, which limits one call to
// 65535 bytes.
constexpr int PASSTHROUGH = 19;
constexpr int GETTECHNOLOGY = 20;
constexpr int GETDEVICEUNITS = 42;
constexpr int CHECKJPEGFORMAT = 4119;
constexpr int CHECKPNGFORMAT = 4120;

// GetDeviceCaps indexes.
constexpr int DRIVERVERSION = 0;
constexpr int TECHNOLOGY = 2;
constexpr int HORZSIZE = 4;
constexpr int VERTSIZE = 6;
// Pixels of the printable area, whereas HORZSIZE is in millimetres and PHYSICALWIDTH is the full
// sheet in pixels.
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMBRUSHES = 16;
constexpr int NUMPENS = 18;
constexpr int NUMFONTS = 22;
// Gives -1 for devices above 8 bits per pixel, so don't size a colour table from it unchecked.
constexpr int NUMCOLORS = 24;
constexpr int CURVECAPS = 28;
constexpr int LINECAPS = 30;
constexpr int POLYGONALCAPS = 32;
constexpr int TEXTCAPS = 34;
constexpr int CLIPCAPS = 36;
constexpr int RASTERCAPS = 38;
constexpr int ASPECTX = 40;
constexpr int ASPECTY = 42;
constexpr int ASPECTXY = 44;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int SIZEPALETTE = 104;
constexpr int NUMRESERVED = 106;
constexpr int COLORRES = 108;
constexpr int PHYSICALWIDTH = 110;
constexpr int PHYSICALHEIGHT = 111;
// Drawing starts at the corner of the printable area, so subtract this offset to measure from the
// paper edge. One inch in at 600 dpi with an offset of 100 is x = 500.
constexpr int PHYSICALOFFSETX = 112;
constexpr int PHYSICALOFFSETY = 113;
constexpr int SCALINGFACTORX = 114;
constexpr int SCALINGFACTORY = 115;
constexpr int SHADEBLENDCAPS = 120;
constexpr int COLORMGMTCAPS = 121;
constexpr int DT_PLOTTER = 0;
constexpr int DT_RASDISPLAY = 1;
constexpr int DT_RASPRINTER = 2;
constexpr int RC_BITBLT = 1;
// RC_* values are bits of the RASTERCAPS answer, unlike the DT_* values, which are compared whole
// with the TECHNOLOGY answer.
constexpr int RC_BANDING = 2;
constexpr int RC_SCALING = 4;
constexpr int RC_BITMAP64 = 8;
constexpr int RC_DI_BITMAP = 0x0080;
constexpr int RC_DIBTODEV = 0x0200;
constexpr int RC_STRETCHBLT = 0x0800;
constexpr int RC_STRETCHDIB = 0x2000;
constexpr ULONG TC_OP_CHARACTER = 0x0001;
constexpr ULONG TC_OP_STROKE = 0x0002;
constexpr ULONG TC_CP_STROKE = 0x0004;
constexpr ULONG TC_CR_90 = 0x0008;
constexpr ULONG TC_CR_ANY = 0x0010;
constexpr ULONG TC_SF_X_YINDEP = 0x0020;
constexpr ULONG TC_SA_DOUBLE = 0x0040;
constexpr ULONG TC_SA_INTEGER = 0x0080;
constexpr ULONG TC_SA_CONTIN = 0x0100;
constexpr ULONG TC_EA_DOUBLE = 0x0200;
constexpr ULONG TC_IA_ABLE = 0x0400;
constexpr ULONG TC_UA_ABLE = 0x0800;
constexpr ULONG TC_SO_ABLE = 0x1000;
constexpr ULONG TC_RA_ABLE = 0x2000;
constexpr ULONG TC_VA_ABLE = 0x4000;

// Raster operations.
constexpr int R2_BLACK = 1;
// A code minus 1 is a four-bit truth table, indexed by the pen bit times 2 plus the destination
// bit. R2_COPYPEN gives 12, binary 1100, set where the pen is set; R2_XORPEN gives 6, binary 0110,
// set where the two differ.
constexpr int R2_NOTMERGEPEN = 2;
constexpr int R2_MASKNOTPEN = 3;
constexpr int R2_NOTCOPYPEN = 4;
constexpr int R2_MASKPENNOT = 5;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTMASKPEN = 8;
constexpr int R2_MASKPEN = 9;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_NOP = 11;
constexpr int R2_MERGENOTPEN = 12;
constexpr int R2_COPYPEN = 13;
constexpr int R2_MERGEPENNOT = 14;
constexpr int R2_MERGEPEN = 15;
constexpr int R2_WHITE = 16;
constexpr DWORD SRCCOPY = 0x00CC0020;
// The third byte is the truth table, worked out with pattern 0xF0, source 0xCC and destination
// 0xAA: source OR destination is 0xEE here, and source AND destination is 0x88 in SRCAND. The low
// word belongs to the code, so pass the constant whole.
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD SRCERASE = 0x00440328;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD NOTSRCERASE = 0x001100A6;
constexpr DWORD MERGECOPY = 0x00C000CA;
constexpr DWORD MERGEPAINT = 0x00BB0226;
// Needs no source, so it suits PatBlt. PATPAINT, despite its name, also reads the source: 0xF0 |
// 0x33 | 0xAA = 0xFB.
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATPAINT = 0x00FB0A09;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

// Modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
constexpr int ALTERNATE = 1;
// Fills by direction of travel: two nested squares drawn the same way are filled solid, whereas
// ALTERNATE leaves the inner one as a hole.
constexpr int WINDING = 2;
constexpr int MM_TEXT = 1;
constexpr int GM_COMPATIBLE = 1;
constexpr int GM_ADVANCED = 2;
constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
// Set the brush origin with SetBrushOrgEx after choosing this mode, or the halftone pattern may be
// misaligned.
constexpr int HALFTONE = 4;
constexpr int STRETCH_DELETESCANS = COLORONCOLOR;
constexpr int ICM_OFF = 1;
constexpr int ICM_ON = 2;
constexpr int ICM_QUERY = 3;
constexpr int ICM_DONE_OUTSIDEDC = 4;
constexpr UINT TA_NOUPDATECP = 0;
constexpr UINT TA_UPDATECP = 1;
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
// Contains the TA_RIGHT bit, as TA_BASELINE (24) contains TA_BOTTOM (8). Mask with 6 or 24 and
// compare; TA_LEFT and TA_TOP are zero and can't be tested with &.
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;
constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;
constexpr UINT ETO_GLYPH_INDEX = 0x0010;
constexpr UINT ETO_IGNORELANGUAGE = 0x1000;
// The spacing array then holds an x and y pair for each character, so it needs twice as many
// entries as the text count.
constexpr UINT ETO_PDY = 0x2000;

// Pens and brushes.
constexpr UINT PS_SOLID = 0;
constexpr UINT PS_DASH = 1;
constexpr UINT PS_DOT = 2;
constexpr UINT PS_DASHDOT = 3;
constexpr UINT PS_DASHDOTDOT = 4;
constexpr UINT PS_NULL = 5;
constexpr UINT PS_INSIDEFRAME = 6;
constexpr UINT PS_USERSTYLE = 7;
constexpr UINT PS_ALTERNATE = 8;
// A pen style packs four fields, and several values are zero, so mask and compare. A geometric
// dashed pen with flat caps and mitred joins is 0x10000 | 0x2000 | 0x200 | 1 = 0x12201; masking
// the caps gives 0x200.
constexpr UINT PS_STYLE_MASK = 0x0000000F;
constexpr UINT PS_ENDCAP_ROUND = 0x00000000;
constexpr UINT PS_ENDCAP_SQUARE = 0x00000100;
constexpr UINT PS_ENDCAP_FLAT = 0x00000200;
constexpr UINT PS_ENDCAP_MASK = 0x00000F00;
constexpr UINT PS_JOIN_ROUND = 0x00000000;
constexpr UINT PS_JOIN_BEVEL = 0x00001000;
constexpr UINT PS_JOIN_MITER = 0x00002000;
constexpr UINT PS_JOIN_MASK = 0x0000F000;
constexpr UINT PS_COSMETIC = 0x00000000;
constexpr UINT PS_GEOMETRIC = 0x00010000;
constexpr UINT PS_TYPE_MASK = 0x000F0000;
constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_HOLLOW = 1;
constexpr UINT BS_HATCHED = 2;
constexpr UINT BS_PATTERN = 3;
constexpr UINT BS_DIBPATTERNPT = 6;
constexpr int HS_HORIZONTAL = 0;
constexpr int HS_VERTICAL = 1;
constexpr int HS_FDIAGONAL = 2;
constexpr int HS_BDIAGONAL = 3;
constexpr int HS_CROSS = 4;
constexpr int HS_DIAGCROSS = 5;

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int SYSTEM_FONT = 13;
constexpr int DEFAULT_GUI_FONT = 17;

// Object kinds of GetObjectType.
constexpr DWORD OBJ_PEN = 1;
constexpr DWORD OBJ_BRUSH = 2;
constexpr DWORD OBJ_DC = 3;
constexpr DWORD OBJ_PAL = 5;
constexpr DWORD OBJ_FONT = 6;
constexpr DWORD OBJ_BITMAP = 7;
constexpr DWORD OBJ_REGION = 8;
// A memory DC reports this instead of OBJ_DC, so a check for "is a DC" has to accept both.
constexpr DWORD OBJ_MEMDC = 10;
constexpr DWORD OBJ_COLORSPACE = 14;

// Fonts.
constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_THIN = 100;
constexpr LONG FW_LIGHT = 300;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_MEDIUM = 500;
constexpr LONG FW_SEMIBOLD = 600;
constexpr LONG FW_BOLD = 700;
constexpr LONG FW_HEAVY = 900;
constexpr BYTE ANSI_CHARSET = 0;
// The default is 1, so a zeroed LOGFONTW asks for ANSI_CHARSET, not for the default set.
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE SYMBOL_CHARSET = 2;
constexpr BYTE SHIFTJIS_CHARSET = 128;
constexpr BYTE HANGUL_CHARSET = 129;
constexpr BYTE GB2312_CHARSET = 134;
constexpr BYTE CHINESEBIG5_CHARSET = 136;
constexpr BYTE OEM_CHARSET = 255;
constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE OUT_TT_PRECIS = 4;
constexpr BYTE OUT_TT_ONLY_PRECIS = 7;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE DRAFT_QUALITY = 1;
constexpr BYTE PROOF_QUALITY = 2;
constexpr BYTE NONANTIALIASED_QUALITY = 3;
constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1;
// Pitch takes the low bits and the FF_* family the high four, combined with |: VARIABLE_PITCH |
// FF_SWISS is 0x22.
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_DONTCARE = 0x00;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;
// Reads the opposite of its name: when set in tmPitchAndFamily, the font has variable pitch.
// FIXED_PITCH uses the same bit in a LOGFONTW with the plain meaning.
constexpr BYTE TMPF_FIXED_PITCH = 0x01;
constexpr BYTE TMPF_VECTOR = 0x02;
constexpr BYTE TMPF_TRUETYPE = 0x04;
constexpr BYTE TMPF_DEVICE = 0x08;

// Paths and regions.
constexpr BYTE PT_CLOSEFIGURE = 0x01;
constexpr BYTE PT_LINETO = 0x02;
constexpr BYTE PT_BEZIERTO = 0x04;
// Equals PT_LINETO | PT_BEZIERTO, so remove PT_CLOSEFIGURE and compare whole values. A type of
// 0x03 is a line that also closes its figure.
constexpr BYTE PT_MOVETO = 0x06;
constexpr int ERROR = 0;
// An empty region is a success; only ERROR, which is 0, reports failure.
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;

extern "C" {
// Device contexts.
HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const DEVMODEW* devMode);
HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, const void* devMode);
// A DC that answers questions about the device but cannot print (StartDoc fails).
HDC CreateICW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const DEVMODEW* devMode);
// Changes the settings between pages, as when one page is landscape; it isn't allowed between
// StartPage and EndPage.
HDC ResetDCW(HDC hdc, const DEVMODEW* devMode);
BOOL DeleteDC(HDC hdc);
// Starts with a one-pixel monochrome bitmap, so select a bitmap of the wanted size and format
// before drawing.
HDC CreateCompatibleDC(HDC hdc);
int GetDeviceCaps(HDC hdc, int index);
int SaveDC(HDC hdc);
// A positive number is a level returned by SaveDC, a negative one counts back, so -1 is the latest
// save. Levels saved after the restored one are discarded.
BOOL RestoreDC(HDC hdc, int savedDc);

// Printing.
int StartDocW(HDC hdc, const DOCINFOW* docInfo);
int StartDocA(HDC hdc, const DOCINFOA* docInfo);
int StartPage(HDC hdc);
int EndPage(HDC hdc);
int EndDoc(HDC hdc);
// Ends the job in place of EndDoc, and drops what hasn't been printed.
int AbortDoc(HDC hdc);
int ExtEscape(HDC hdc, int escape, int inSize, LPCSTR in, int outSize, LPSTR out);
int Escape(HDC hdc, int escape, int inSize, LPCSTR in, LPVOID out);

// Objects.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
// Fails while the object is selected into a DC. Keep what SelectObject returned, select it back,
// then delete, or the object leaks.
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int index);
DWORD GetObjectType(HGDIOBJ object);
int GetObjectW(HGDIOBJ object, int size, LPVOID buffer);
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
HPEN CreatePen(int style, int width, COLORREF color);
// styles and styleCount serve PS_USERSTYLE; for other styles the count is zero. A cosmetic pen
// takes a width of 1.
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount,
                  const DWORD* styles);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);

// Attributes.
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
// Like the other attribute setters, returns the previous value, which lets a caller restore it
// afterwards.
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
int SetROP2(HDC hdc, int rop2);
int GetROP2(HDC hdc);
int SetPolyFillMode(HDC hdc, int mode);
int GetPolyFillMode(HDC hdc);
int SetMapMode(HDC hdc, int mode);
int GetMapMode(HDC hdc);
int SetGraphicsMode(HDC hdc, int mode);
int GetGraphicsMode(HDC hdc);
int SetStretchBltMode(HDC hdc, int mode);
int GetStretchBltMode(HDC hdc);
UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);
BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT previous);
int SetICMMode(HDC hdc, int mode);
HCOLORSPACE CreateColorSpaceW(LOGCOLORSPACEW* colorSpace);
HCOLORSPACE SetColorSpace(HDC hdc, HCOLORSPACE colorSpace);
BOOL DeleteColorSpace(HCOLORSPACE colorSpace);

// Lines, shapes and paths.
BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT previous);
// Draws up to the end point but not the point itself, and makes it the new current position.
BOOL LineTo(HDC hdc, int x, int y);
BOOL Polyline(HDC hdc, const POINT* points, int count);
BOOL PolylineTo(HDC hdc, const POINT* points, DWORD count);
// Takes a start point and three more per curve, so two curves need 7 points. PolyBezierTo starts
// from the current position and needs 6.
BOOL PolyBezier(HDC hdc, const POINT* points, DWORD count);
BOOL PolyBezierTo(HDC hdc, const POINT* points, DWORD count);
BOOL Polygon(HDC hdc, const POINT* points, int count);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
BOOL BeginPath(HDC hdc);
BOOL EndPath(HDC hdc);
BOOL AbortPath(HDC hdc);
BOOL CloseFigure(HDC hdc);
BOOL FillPath(HDC hdc);
// Uses up the path, as FillPath does, so calling one after the other leaves nothing for the
// second. StrokeAndFillPath does both.
BOOL StrokePath(HDC hdc);
BOOL StrokeAndFillPath(HDC hdc);
// count is in points, not bytes, and covers both arrays. A count of zero asks how many points
// there are; -1 reports an error.
int GetPath(HDC hdc, LPPOINT points, LPBYTE types, int count);

// Clipping and regions.
HRGN CreateRectRgn(int left, int top, int right, int bottom);
// dest must already be a region, for instance from CreateRectRgn, as its contents are replaced and
// no handle is created.
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode);
// The DC works on a copy, so the caller still owns the region and deletes it. Null removes the
// clipping.
int SelectClipRgn(HDC hdc, HRGN region);
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int GetClipBox(HDC hdc, LPRECT rect);

// Text.
HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCWSTR faceName);
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR faceName);
HFONT CreateFontIndirectW(const LOGFONTW* logFont);
// count is in characters and leaves out the terminator.
BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count);
BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int count);
BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                 const INT* dx);
BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                 const INT* dx);
BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, LPSIZE size);
BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, LPSIZE size);
BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW metrics);
BOOL GetTextMetricsA(HDC hdc, LPTEXTMETRICA metrics);
UINT GetOutlineTextMetricsA(HDC hdc, UINT size, LPOUTLINETEXTMETRICA metrics);
int GetTextFaceW(HDC hdc, int count, LPWSTR face);
// The character set of the DC's font; a font made for DEFAULT_CHARSET (the screen DC's) answers
// the machine's ANSI code page's set (ANSI_CHARSET for 1252, SHIFTJIS_CHARSET for 932).
int GetTextCharset(HDC hdc);
// Every engine face once per character set it covers (a null filter, or DEFAULT_CHARSET with
// an empty face name), or the faces and sets the filter names; the callback's last answer.
int EnumFontFamiliesExW(HDC hdc, LPLOGFONTW filter, FONTENUMPROCW proc, LPARAM lParam, DWORD flags);

// Bitmaps.
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
// A bitmap compatible with the DC, its pixels set from the DIB with CBM_INIT.
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits);
// Memory that Windows allocates for bits belongs to the bitmap and goes away with DeleteObject, so
// the pointer mustn't be used afterwards.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset);
// The bitmap mustn't be selected into a DC during the call. With null bits and a zero biBitCount
// the call fills in the header instead of copying pixels.
int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info,
              UINT usage);
int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info,
                      UINT usage);
// Destination and source sizes of opposite sign mirror the image. The result counts scan lines, so
// it isn't a BOOL.
int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage,
                  DWORD rop);
BOOL BitBlt(HDC hdc, int x, int y, int width, int height, HDC hdcSrc, int xSrc, int ySrc,
            DWORD rop);
BOOL StretchBlt(HDC hdc, int x, int y, int width, int height, HDC hdcSrc, int xSrc, int ySrc,
                int srcWidth, int srcHeight, DWORD rop);
BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop);
// points gives three corners of a parallelogram, upper left, upper right and lower left; the
// fourth is the second plus the third minus the first. (0,0), (10,0) and (2,5) lead to (12,5).
BOOL PlgBlt(HDC hdc, const POINT* points, HDC hdcSrc, int xSrc, int ySrc, int width, int height,
            HBITMAP mask, int xMask, int yMask);
BOOL TransparentBlt(HDC hdc, int x, int y, int width, int height, HDC hdcSrc, int xSrc, int ySrc,
                    int srcWidth, int srcHeight, UINT transparent);
BOOL AlphaBlend(HDC hdc, int x, int y, int width, int height, HDC hdcSrc, int xSrc, int ySrc,
                int srcWidth, int srcHeight, BLENDFUNCTION blend);
// mode decides whether mesh points to GRADIENT_RECT or GRADIENT_TRIANGLE records, and meshCount
// counts those records.
BOOL GradientFill(HDC hdc, PTRIVERTEX vertices, ULONG vertexCount, PVOID mesh, ULONG meshCount,
                  ULONG mode);
COLORREF GetPixel(HDC hdc, int x, int y);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
}

// DocumentPropertiesW modes.
constexpr DWORD DM_UPDATE = 1;
// Modes combine: DM_COPY | DM_MODIFY is 10, reading one DEVMODEW and writing the merged settings
// to another; adding DM_PROMPT makes 14 and shows the dialog.
constexpr DWORD DM_COPY = 2;
constexpr DWORD DM_PROMPT = 4;
constexpr DWORD DM_MODIFY = 8;
constexpr DWORD DM_OUT_DEFAULT = DM_UPDATE;
constexpr DWORD DM_OUT_BUFFER = DM_COPY;
constexpr DWORD DM_IN_PROMPT = DM_PROMPT;
constexpr DWORD DM_IN_BUFFER = DM_MODIFY;

// Device capability indices (DeviceCapabilitiesW, DrvDeviceCapabilities).
constexpr WORD DC_FIELDS = 1;
constexpr WORD DC_PAPERS = 2;
constexpr WORD DC_PAPERSIZE = 3;
// The answer packs two sizes into one value: the width in the low word and the length in the high
// word, to be taken apart with LOWORD and HIWORD.
constexpr WORD DC_MINEXTENT = 4;
constexpr WORD DC_MAXEXTENT = 5;
constexpr WORD DC_BINS = 6;
constexpr WORD DC_DUPLEX = 7;
constexpr WORD DC_SIZE = 8;
constexpr WORD DC_EXTRA = 9;
constexpr WORD DC_VERSION = 10;
constexpr WORD DC_DRIVER = 11;
constexpr WORD DC_BINNAMES = 12;
constexpr WORD DC_ENUMRESOLUTIONS = 13;
constexpr WORD DC_FILEDEPENDENCIES = 14;
constexpr WORD DC_TRUETYPE = 15;
// Each name fills a fixed slot of 64 characters. One that uses the whole slot has no terminator,
// so limit the read to the slot.
constexpr WORD DC_PAPERNAMES = 16;
constexpr WORD DC_ORIENTATION = 17;
constexpr WORD DC_COPIES = 18;
constexpr WORD DC_BINADJUST = 19;
constexpr WORD DC_EMF_COMPLIANT = 20;
constexpr WORD DC_DATATYPE_PRODUCED = 21;
constexpr WORD DC_COLLATE = 22;
constexpr WORD DC_MANUFACTURER = 23;
constexpr WORD DC_MODEL = 24;
constexpr WORD DC_PERSONALITY = 25;
constexpr WORD DC_PRINTRATE = 26;
constexpr WORD DC_PRINTRATEUNIT = 27;
constexpr WORD DC_PRINTERMEM = 28;
constexpr WORD DC_MEDIAREADY = 29;
constexpr WORD DC_STAPLE = 30;
constexpr WORD DC_PRINTRATEPPM = 31;
constexpr WORD DC_COLORDEVICE = 32;
constexpr WORD DC_NUP = 33;
constexpr WORD DC_MEDIATYPENAMES = 34;
constexpr WORD DC_MEDIATYPES = 35;
// The unsigned form of -1, so testing a DWORD result for "less than zero" can't detect it; compare
// with this value.
constexpr DWORD GDI_ERROR = 0xFFFFFFFFu;
