// The font-id cache: the 16-bit font id under which the printer knows each font of a page, and
// what the printer holds of it.
#pragma once

#include <cstdint>

#include <windows.h>

#include "driver/gr/mono/qivs/post/postprocessor/fcachelib.h"

// The identity of a font: the fields of its font record, its face name's length and two values
// of the page description being read.
struct FONTKEYFIELDS {
    WORD weight;
    WORD width;
    WORD height;
    WORD angle;
    WORD flags;  // the font record's flag word; bits 0-1 the style
    WORD name_length;
    DWORD page_values[2];
};
static_assert(sizeof(FONTKEYFIELDS) == 20);

// An entry of a font-id table.
struct FONTIDKEY {
    CACHELINK link;
    BYTE device_font;         // a printer-resident face
    BYTE defined;             // defined in the printer now
    BYTE definition_counted;  // the registration plan has counted its definition
    WORD regist_count;        // glyphs of the font registered in the printer
    int16_t device_font_no;   // the printer's number of a resident face
    DWORD font_id;
    FONTKEYFIELDS key;
    BYTE* face_name;  // key.name_length bytes, owned by the entry
};

struct DRIVERCTX;
struct DEVSTATE;

// Registers a font object in the font table by its key and links the entry to it; non-zero on
// success.
int RegistFontToTable(DRIVERCTX* ctx, DEVSTATE* dev, BYTE* fontObject);

// The device-font tables of the font cache: the substitute of a face name, or null; the device
// font number of a face, false when the printer has no such face.
const char* FontTransLookup(DEVSTATE* dev, const char* faceName);
bool DeviceFontLookup(DEVSTATE* dev, const char* faceName, int16_t* number);
// Registers the face name of a device-font object in the font cache and yields its entry,
// which receives the device font number; 0, or an error code.
DWORD fontIdRegist(DRIVERCTX* ctx, DEVSTATE* dev, const char* faceName, FONTIDKEY** entry);
// Consults the TrueType glyph cache for a device-font character object; 0, or an error code.
DWORD TTCacheControl(DRIVERCTX* ctx, DEVSTATE* dev, BYTE* charObject);
