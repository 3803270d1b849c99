// The glyph rasteriser: TrueType characters of DefineFont fonts drawn by GDI into one-bit
// bitmaps. SetTTrValues chooses the face, size and box of one character; CreateTTrBitmap draws
// it into the record's buffer. All GDI work happens on the memory drawing context of the
// device state's CHARINFO.
#pragma once

#include <cstdint>

#include <windows.h>

struct DRIVERCTX;
struct DEVSTATE;
struct CHARINFO;

// TTRVALUES flag bits, copied from the DefineFont record.
constexpr DWORD TTR_ITALIC = 0x001;
constexpr DWORD TTR_BOLD = 0x002;
constexpr DWORD TTR_DOUBLE_BYTE = 0x004;  // codes are double-byte codes of the ANSI code page
constexpr DWORD TTR_GLYPH_INDEX = 0x010;
constexpr DWORD TTR_UTF16_NAME = 0x040;
constexpr DWORD TTR_OUTLINE = 0x200;  // glyphs come as outline data in the PutChar records
constexpr DWORD TTR_HOLLOW = 0x400;
constexpr DWORD TTR_NEED_BOLD = 0x800;

// Bytes of the face-name field: 32 characters with the terminator, ANSI or UTF-16 (little
// endian) as TTR_UTF16_NAME says.
constexpr size_t TTR_FACE_BYTES = 64;

// The rasterising record of one TrueType character.
struct TTRVALUES {
    CHARINFO* context;
    DWORD buffer_size;  // ceil(width / 8) x height
    BYTE* bits;         // the glyph bitmap, allocated by the caller
    DWORD flags;
    int32_t angle;  // escapement of the glyph, degrees counter-clockwise
    WORD width, height;
    WORD unrotated_width, unrotated_height;
    WORD font_width, font_height;
    WORD char_code;
    WORD dib_width;  // width rounded up to a multiple of 8
    int16_t extra_height;
    BYTE charset;
    BYTE pitch_family;
    DWORD weight;
    int16_t ascent;
    int32_t origin_x, origin_y;  // where the character is drawn in the bitmap
    int32_t ref_x, ref_y;        // the reference point from the bitmap's top-left pixel
    BYTE face_name[TTR_FACE_BYTES];
    const BYTE* outline;
    int32_t outline_length;
    int32_t box_left, box_top, box_right, box_bottom;  // the font's box in pixels
    BYTE bold_mode;      // 0 none, 1 smear by resolution, 2 smear by size
    BYTE rotation_mode;  // 1 rotated by the rasteriser, 2 turned by the driver
    DWORD scale;         // stretch the finished glyph to the target size
    DWORD target_width, target_height;
    BYTE* scale_buffer;  // only while stretching
};

// ---- font choice and glyph box ----

// Fills every field of the record but bits, buffer contents and scaling buffer for the PutChar
// record's character of the current DefineFont record; 0, or the failing step's code.
DWORD SetTTrValues(DRIVERCTX* ctx, DEVSTATE* dev, TTRVALUES* record, const BYTE* putChar);

// The three fonts of a record; the caller selects and deletes them. Null on failure.
HFONT CreateFoundationFont(TTRVALUES* record, int width);
// Needs the foundation font selected in the record's device context: its average width sets
// the variation font's width.
HFONT CreateVariationFont(TTRVALUES* record);
HFONT CreateNoRotateFont(TTRVALUES* record);

// True when the driver must embolden the face of a DefineFont record: outline glyphs, or a
// family without a real bold face.
BOOL bNeedBold(const BYTE* defineFont, const OSVERSIONINFOA* version);
// Where the top-left corner of a w x h box lands inside the box of its turn by angle degrees.
void GetRotatedOrigin(double* result, double width, double height, double angle);

// ---- drawing ----

// Draws the record's character into its bits buffer; 0, 8 (no header block), 6 (GDI failure)
// or 1 (drawing or copying failed).
DWORD CreateTTrBitmap(DRIVERCTX* ctx, DEVSTATE* dev, TTRVALUES* record);
