// The font and character records of the display list: font objects (DEFINEFONTEXV2OBJ) and
// character objects (PUTCHARBITMAPV2OBJ) of the page list, and what the font table and the
// watermark code take from them.
#pragma once

#include <cstddef>
#include <cstdint>

#include <windows.h>

#include "driver/gr/mono/qivs/post/postprocessor/font.h"

struct DRIVERCTX;
struct DEVSTATE;

// Character objects: a 112-byte head before the record's data.
constexpr size_t PUTCHARBITMAPV2OBJ_HEAD = 112;
// Font objects: 12 bytes more than their record; the face name from +44.
constexpr size_t DEFINEFONTEXV2OBJ_EXTRA = 12;
constexpr size_t DEFINEFONTEXV2OBJ_NAME = 44;
// The font flag of driver emboldening.
constexpr WORD FONT_FLAG_EMBOLDEN = 0x0800;

// SDLAllocObject results.
constexpr DWORD SDLALLOC_OK = 0;
constexpr DWORD SDLALLOC_NO_INPUT = 6;
constexpr DWORD SDLALLOC_EXHAUSTED = 8;
constexpr DWORD SDLALLOC_SHORT_READ = 30;

// Stores a character object of a record of the given length: the head, then the record's
// data read from the stream.
DWORD SDLAllocObject(DRIVERCTX* ctx, DWORD recordLength, const BYTE* head, BYTE** object);

// The outline box (x, y, width, height) of a character object, and its widening for the
// resolution.
void PUTCHARBITMAPV2OBJ_GetOutlineBBox(const BYTE* object, int32_t* box);
void PUTCHARBITMAPV2OBJ_FixOutlineBBox(BYTE* object, WORD resolution);
// The outline data (size count and subpaths) of a character object, or null.
const BYTE* PUTCHARBITMAPV2OBJ_GetOutlineData(const BYTE* object);

struct IDLDISPATCH;
// Places a character object: bold emulation, its rectangle from the cell, the page rotation.
void PUTCHARBITMAPV2OBJ_Place(IDLDISPATCH* dispatch, DEVSTATE* dev, BYTE* object);
// Driver emboldening (flag 0x0800) when the cache allows it and the font has simulated bold;
// the flag word of a font object.
WORD idl_font_bold_flags(const DEVSTATE* dev, WORD flags);
// An angle within 0 to 359.
int32_t idl_normalised_angle(int32_t degrees);

// Equal when of equal length and bytes; a missing object is logged and unequal.
bool DEFINEFONTEXV2OBJ_Compare(const BYTE* a, const BYTE* b);
// Turns the font's angle (offset 8) into the angle less its rotation (offset 32), within 0 to
// 360.
void NormalizeEscapement(BYTE* font);
// The font's simulated bold.
bool bNeedBoldEx(const BYTE* font);
// The escapement of the font less the rotation it was defined under, within 0 to 359.
int32_t DEFINEFONTEXV2OBJ_Escapement(const BYTE* font);
// The two values of the page description being read that enter a font's key: of the form page
// when one is current, else of the page.
void idl_font_page_values(const DRIVERCTX* ctx, DWORD values[2]);
// Fills a probe for the current DefineFontEx object and a UTF-16 face name (the probe owns a
// heap copy of the name) and its bucket, 0 to 255; 0 only when the copy cannot be made.
int MakeFontIdKey(DRIVERCTX* ctx, DEVSTATE* dev, FONTIDKEY* probe, WORD* checksum,
                  const char16_t* faceName);

// Device fonts: whether a code survives the ANSI code page both ways and so can be printed
// with the printer's face, and whether a character is representable in that code page.
bool EnablePutCharCodeForDeviceFont(uint16_t code);
bool idl_char_representable(WCHAR c);
