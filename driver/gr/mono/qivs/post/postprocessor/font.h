// The font-id cache: the 16-bit font id under which the printer knows each font of a page, and
// what the printer holds of it.
#pragma once

#include <cstddef>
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

static_assert(sizeof(FONTIDKEY) == 72);

struct DRIVERCTX;
struct DEVSTATE;

// Where a font object keeps the pointer to its font-id entry: DefineFont objects (the
// device-font objects of the reader) and DefineFontEx objects.
constexpr size_t DEFINEFONT_FONTID_ENTRY = 28;
constexpr size_t DEFINEFONTEX_FONTID_ENTRY = 36;
// The font-id entry a font object points to, or null; and setting it.
FONTIDKEY* FontObjectEntry(const BYTE* font, size_t at);
void SetFontObjectEntry(BYTE* font, size_t at, FONTIDKEY* entry);

// Font ids run from 1 to this within a page.
constexpr WORD FONTID_MAX = 0xFFFF;
// What a font definition takes of the device character memory.
constexpr DWORD FONT_DEFINITION_BYTES = 2076;
// Longest face name a DefineFont font can be registered under, in bytes.
constexpr WORD FONTID_NAME_MAX = 32;

// Makes an empty font-id table: 256 buckets, 256 entries, grown by blocks; 1 or 0.
int FontIDCacheInit(DRIVERCTX* ctx, DEVSTATE* dev, CACHETABLE* table);
// The match callback of the font-id tables; probe is the address of a FONTIDKEY. The entry when
// its key and face name equal the probe's, else null.
CACHELINK* FontIDSearch(CACHELINK* entry, uint64_t probe);
// Fills a probe for the current DefineFont object and an ANSI face name (the probe owns a heap
// copy of it) and its bucket; 1 or 0 (a name longer than 32 bytes, no memory).
int calcHash(DRIVERCTX* ctx, DEVSTATE* dev, FONTIDKEY* probe, WORD* checksum, const char* faceName);
// Registers the current DefineFont object under an ANSI face name and points the object at its
// entry; 1 or 0.
int fontIdRegist(DRIVERCTX* ctx, DEVSTATE* dev, const char* faceName);
// Deletes the oldest printer-resident font defined in the printer; 1, or 0 when the write fails.
int fontIdDelete(DRIVERCTX* ctx, DEVSTATE* dev);

// The entry of a probe's font in a font-id table, found or made with the next font id; the
// probe's name copy is taken over or released. Null on failure.
FONTIDKEY* FontIdTableRegist(DEVSTATE* dev, CACHETABLE* table, FONTIDKEY* probe, WORD bucket);

// Registers a DefineFontEx object in its font-id table and points it at its entry; 1 or 0.
int RegistFontToTable(DRIVERCTX* ctx, DEVSTATE* dev, BYTE* fontObject);
// Registers the current DefineFontEx object under a UTF-16 face name; 1 or 0.
int FontIdRegistExt(DRIVERCTX* ctx, DEVSTATE* dev, const char16_t* faceName);

// The device-font tables of the font cache: the substitute of a face name, or null; the device
// font number of a face, false when the printer has no such face.
const char* FontTransLookup(DEVSTATE* dev, const char* faceName);
bool DeviceFontLookup(DEVSTATE* dev, const char* faceName, int16_t* number);
// Consults the TrueType glyph cache for a device-font character object; 0, or an error code.
DWORD TTCacheControl(DRIVERCTX* ctx, DEVSTATE* dev, BYTE* charObject);
