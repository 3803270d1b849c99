// The public DEVMODEW record with Windows' layout: UTF-16 names in char16_t arrays, 220 bytes.
#pragma once

#include <cstddef>

#include <windef.h>

constexpr size_t CCHDEVICENAME = 32;
constexpr size_t CCHFORMNAME = 32;
constexpr WORD DM_SPECVERSION = 0x0401;

typedef struct _devicemodeW {
    char16_t dmDeviceName[CCHDEVICENAME];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    union {
        struct {
            SHORT dmOrientation;
            SHORT dmPaperSize;
            SHORT dmPaperLength;
            SHORT dmPaperWidth;
            SHORT dmScale;
            SHORT dmCopies;
            SHORT dmDefaultSource;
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
