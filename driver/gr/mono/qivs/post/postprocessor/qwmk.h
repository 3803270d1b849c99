// The watermark library as the page code sees it: the page records it fills for one call
// (WMKWORK, CAPWORK, MARKBOX), the image cache kept in the device state, and the entry points
// that append watermarks, captions and crop marks to the page list. Every entry point answers
// 1 on success and 0 on failure; a failure leaves the records already appended in the list.
#pragma once

#include <cstdint>

#include <windows.h>

struct DRIVERCTX;
struct DEVSTATE;
struct WMKINFO;
struct CAPSTYLE;
class FTGDIDC;
class FTGDIFONT;

// Codes of the watermark block that the library tests.
constexpr BYTE WMKORDER_PAPER = 1;
constexpr BYTE WMKORDER_PAGE = 2;
constexpr BYTE WMKALG_STAMP = 1;
constexpr BYTE WMKALG_SEMITRANSPARENT = 2;
constexpr BYTE WMKALG_TRANSPARENT = 3;
constexpr BYTE WMKALG_BACK = 4;
constexpr BYTE WMKKIND_TEXT = 1;
constexpr BYTE WMKKIND_IMAGE = 2;
constexpr BYTE WMKFONTSTYLE_NORMAL = 1;
constexpr BYTE WMKFONTSTYLE_ITALIC = 2;
constexpr BYTE WMKFONTSTYLE_BOLD = 3;
constexpr BYTE WMKFONTSTYLE_ITALICBOLD = 4;
constexpr BYTE WMKPATTERN_NONE = 1;  // WMKFONTPATTERN and WMKBACKGROUND
constexpr BYTE WMKEFFECT_NONE = 1;
constexpr BYTE WMKEFFECT_UNDERLINE = 2;
constexpr BYTE WMKEFFECT_RECT = 3;
constexpr BYTE WMKEFFECT_CIRCLE = 4;
constexpr BYTE WMKEFFECT_OUTLINE = 5;
constexpr BYTE WMKPOSITION_CENTER = 1;
constexpr BYTE WMKPOSITION_LEFTTOP = 2;
constexpr BYTE WMKPOSITION_CENTERTOP = 3;
constexpr BYTE WMKPOSITION_RIGHTTOP = 4;
constexpr BYTE WMKPOSITION_LEFTBOTTOM = 5;
constexpr BYTE WMKPOSITION_CENTERBOTTOM = 6;
constexpr BYTE WMKPOSITION_RIGHTBOTTOM = 7;
constexpr BYTE WMKPOSITION_TILE = 8;
constexpr BYTE WMKTILEROTATE_NONE = 1;
constexpr BYTE WMKPAGE_ALL = 1;
constexpr BYTE WMKPAGE_VALUE = 2;

constexpr size_t WMK_FACE_UNITS = 260;
constexpr size_t WMK_TEXT_UNITS = 256;
constexpr size_t WMK_PATH_BYTES = 260;

// The A, B and C widths of one character, rounded away from zero.
struct WMKCELL {
    int32_t a, b, c;
};

// The 14-byte file header of a BMP as read.
struct WMKBMPFILEHEADER {
    WORD type;
    DWORD size;  // bfSize
    WORD reserved1, reserved2;
    DWORD offset;  // bfOffBits
};

// The image watermark's cache, kept in the device state for the whole job.
struct WMKIMAGECACHE {
    BITMAPINFOHEADER info;
    WMKBMPFILEHEADER file;
    BYTE loaded;   // 1 once the record for the current path and rotation is cached
    BYTE* pixels;  // the read buffer while a BMP is being prepared
    char path[WMK_PATH_BYTES];
    BYTE* record;  // device-heap copy of the last StretchBlt record built
    DWORD record_size;
    int16_t color;  // last verdict of the colour check for the path
    WORD rotation;  // page rotation the record was built for
};

// The watermark page record, filled by the page code for one call.
struct WMKWORK {
    int32_t device_width, device_height;  // dots, device orientation
    int32_t resolution;
    int32_t document_width, document_height;  // dots, the page's own orientation
    WORD rotation;  // 0, 90, 180 or 270: from document to device orientation
    WORD pattern_rotation;
    int32_t margin;     // set by QWMK_FixWmkData
    int32_t no_offset;  // 1 when the sheet's SRCPRNXOFFSET is 0
    int32_t two_color;  // 1 when the device state's two-colour flag is set
    const char* pattern_file;
    int32_t color_device, color_page;
    FTGDIDC* dc;
    FTGDIFONT* font;
    FTGDIFONT* second_font;
    BYTE* font_record;  // the DefineFontEx record in the page list
    WCHAR face_name[WMK_FACE_UNITS];
    WCHAR text[WMK_TEXT_UNITS];  // empty first unit: no text
    WMKCELL cells[WMK_TEXT_UNITS];
    WMKIMAGECACHE* image_cache;
};

constexpr int CAP_COUNT = 4;
constexpr int CAP_POSITIONS = 6;
constexpr BYTE CAPPOSITION_UPPERLEFT = 1;
constexpr BYTE CAPPOSITION_UPPERCENTER = 2;
constexpr BYTE CAPPOSITION_UPPERRIGHT = 3;
constexpr BYTE CAPPOSITION_LOWERLEFT = 4;
constexpr BYTE CAPPOSITION_LOWERCENTER = 5;
constexpr BYTE CAPPOSITION_LOWERRIGHT = 6;

// One caption of CAPWORK.
struct CAPENTRY {
    int32_t enabled;  // CAPTIONn of the level's page record is ON
    BYTE position;    // 1 to 6
    int32_t shift_x, shift_y;
    const CAPSTYLE* style;
    const char* text;  // CAPCHARn
    FTGDIFONT* font;
    int32_t owns_font;  // 0 when the previous entry's font is shared
    WCHAR expanded[WMK_TEXT_UNITS];
    WMKCELL cells[WMK_TEXT_UNITS];
    int32_t extent_width, extent_height;
    BYTE* font_record;  // the caption's DefineFontEx record (process heap)
    WCHAR face_name[WMK_FACE_UNITS];
    int32_t text_width;
    int32_t right_overhang, left_overhang;
    int32_t separated;  // an earlier caption shares the position
    int32_t space_width;
    int32_t x, y;
};

// The caption page record, filled by the page code for one call.
struct CAPWORK {
    int32_t device_width, device_height;
    int32_t resolution;
    int32_t page_number;  // sheet or logical page number, plus CAPINITPAGE - 1
    int32_t document_width, document_height;
    WORD rotation;
    BYTE level;          // 1 sheet, 2 logical page
    int32_t black_text;  // BLACKTEXT is ON
    const char* date;
    const char* time;
    const char* user_name;
    const char* job_name;
    const char* computer_name;
    const char* address;
    CAPENTRY entries[CAP_COUNT];
    FTGDIDC* dc;
    int32_t position_widths[CAP_POSITIONS];
    POINT running[CAP_POSITIONS];
};

// One logical-page slot of crop marks on the sheet.
struct MARKBOX {
    int32_t left, top, right, bottom;  // the page's image on the sheet, device dots
    int32_t line_width;
    int32_t length;
    int32_t gap;
    int32_t used;
};
static_assert(sizeof(MARKBOX) == 32, "MARKBOX is eight 32-bit fields");

// The line width, mark length and gap of a slot at the resolution; the length in 1/100 mm
// (CROPMARKSLENGTHMM).
void MARKBOX_SetSizes(MARKBOX* box, int32_t resolution, int32_t lengthHundredthsMm);

// A text watermark without background pattern.
int QWMK_AddStringWaterMarkForFreeType(DRIVERCTX* ctx, DEVSTATE* dev, WMKINFO* watermark,
                                       WMKWORK* work);
// A BMP image watermark; the context is given twice, as the page code passes it.
int QWMK_AddImageWaterMark(DRIVERCTX* ctx, DEVSTATE* dev, WMKINFO* watermark, DRIVERCTX* ctx2,
                           WMKWORK* work);
// The captions of one level.
int QCAP_AddHeaderAndFooterForFreeType(DRIVERCTX* ctx, DEVSTATE* dev, CAPWORK* work);
// The crop marks of one logical-page slot.
int AddMark(DRIVERCTX* ctx, DEVSTATE* dev, const MARKBOX* box);
// Non-zero in its low 16 bits when the watermark's text colour or image is coloured (all bits
// set when the image could not be checked, which counts as colour).
DWORD QWMK_CheckWaterMarkColor(DRIVERCTX* ctx, const WMKINFO* watermark);
// 1 when two watermark blocks draw the same watermark.
int WMKINFO_IsEqual(const WMKINFO* a, const WMKINFO* b);
