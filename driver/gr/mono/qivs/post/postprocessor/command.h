// The QIVS command writers (the Prn family). Each builds one command of the printer's byte
// format in a local buffer and hands it to dorwcwrite (drv_io.h), so a command is either written
// whole or fails. Numbers go out big-endian; a coordinate takes DEVSTATE's coordinate width (2 or
// 4 bytes, two's complement). Every writer answers 1 when all its bytes were accepted and 0
// otherwise, and logs its failures with its own name (postlog.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <windows.h>

#include "driver/gr/mono/qivs/post/postprocessor/recfield.h"

struct DRIVERCTX;
struct DEVSTATE;
struct FONTIDKEY;
struct CACHEDBITMAPOBJ;

// Opcodes.
constexpr BYTE QIVS_JOB_END = 0x04;
constexpr BYTE QIVS_JOB_START = 0x20;
constexpr BYTE QIVS_PAGE_START = 0x22;
constexpr BYTE QIVS_PAGE_END = 0x23;
constexpr BYTE QIVS_BAND_START = 0x24;
constexpr BYTE QIVS_BAND_END = 0x25;
constexpr BYTE QIVS_JOB_ABORT = 0x26;
constexpr BYTE QIVS_RECT = 0x30;
constexpr BYTE QIVS_LINE_PATH = 0x31;
constexpr BYTE QIVS_BEZIER_PATH = 0x32;
constexpr BYTE QIVS_SPANS = 0x33;
constexpr BYTE QIVS_SPAN_BLOCK = 0x0D;  // second byte of a span block
constexpr BYTE QIVS_DEFINE_FONT = 0x40;
constexpr BYTE QIVS_PUT_CHAR = 0x43;
constexpr BYTE QIVS_CHAR_CONTROL = 0x42;
constexpr BYTE QIVS_LINE_STYLE = 0x61;
constexpr BYTE QIVS_BRUSH_ORIGIN = 0x63;
constexpr BYTE QIVS_BACKGROUND_MODE = 0x65;
constexpr BYTE QIVS_COLOR = 0x66;
constexpr BYTE QIVS_LINE_JOIN = 0x68;
constexpr BYTE QIVS_DEFINE_BRUSH = 0x80;
constexpr BYTE QIVS_BRUSH_CONTROL = 0x81;
constexpr BYTE QIVS_DEFINE_FORM = 0x90;
constexpr BYTE QIVS_DELETE_FORMS = 0x91;
constexpr BYTE QIVS_PAINT_FORM = 0x92;
constexpr BYTE QIVS_DEFINE_PROFILE = 0xA0;
constexpr BYTE QIVS_COMMENT = 0xF0;
constexpr BYTE QIVS_COMMENT_END = 0xFF;

// Put-character flags.
constexpr BYTE PRN_CHAR_DEVICE_CODE = 0x01;  // a device font's character code
constexpr BYTE PRN_CHAR_CACHED_ID = 0x02;    // a registered character's identifier
constexpr BYTE PRN_CHAR_RELATIVE = 0x04;     // position relative to the previous character
constexpr BYTE PRN_CHAR_MMR = 0x08;          // an MMR-coded glyph bitmap

// Brush control operations.
constexpr BYTE PRN_BRUSH_SELECT = 0x00;
constexpr BYTE PRN_BRUSH_RESET = 0x02;

// A glyph sent with the put-character command in cache mode 2 goes out in strips of at most
// this many bytes of byte-padded rows.
constexpr DWORD PRN_GLYPH_STRIP_BYTES = 102400;

// ---- Framing ------------------------------------------------------------------------------

// The universal exit: 0x1B and "%-12345X".
int PrnUELStart(DRIVERCTX* ctx);
// Job start: 0x20 0x00, the version, 00 01 00 00 00 and the feature letters ('4' for 4-byte
// coordinates, 'r' for QIVSMODE MODE3).
int PrnJobStart(DRIVERCTX* ctx, DEVSTATE* dev);
// The job-end byte 0x04 (counted in count-only mode like every byte).
int PrnJobEnd(DRIVERCTX* ctx);
// The job-abort byte 0x26.
int PrnJobAbort(DRIVERCTX* ctx);
// Page start from the page's device settings in DEVSTATE; sets the band count and the context's
// page-start-written flag. Answers the number of bands, or 0 on failure (a band height of 0).
int PrnPageStart(DRIVERCTX* ctx, DEVSTATE* dev);
// The page-end byte '#'.
int PrnPageEnd(DRIVERCTX* ctx);
// Band start '$' and band end '%' with the band number.
int PrnBandStart(DRIVERCTX* ctx, DEVSTATE* dev, int32_t band);
int PrnBandEnd(DRIVERCTX* ctx, DEVSTATE* dev, int32_t band);
// A comment: 0xF0, the text, 0xFF. A 0xFF byte of the text would end the comment early and is
// left out.
int PrnComment(DRIVERCTX* ctx, const char* text);

// ---- Graphics state -----------------------------------------------------------------------
// Each sends the pending state of DEVSTATE; the caller copies what was sent into the sent state.

// 'a' width, pattern, 0, style unit; only when the pending line-style dirty bit is set.
int PrnSetLineStyle(DRIVERCTX* ctx, DEVSTATE* dev);
// 'h' join and miter limit; only when the pending line-join dirty bit is set.
int PrnSetLineJoin(DRIVERCTX* ctx, DEVSTATE* dev);
// 'e' background mode; only when the pending background-mode dirty bit is set.
int PrnSetBackgroundMode(DRIVERCTX* ctx, DEVSTATE* dev);
// 'f' the pending colour, when its compared bytes differ from the sent colour's or the
// force-colour flag is set; then the sent colour is the pending one and the flag is cleared.
int PrnSetColor(DRIVERCTX* ctx, DEVSTATE* dev);
// 'f' the pending colour, always.
int PrnPutSetColor(DRIVERCTX* ctx, DEVSTATE* dev);

// A colour record's size: kind, compared length, flags, a byte and the components.
constexpr size_t PRN_COLOR_RECORD = 16;
// The colour command PrnSetColor writes for a colour record (its PRN_COLOR_RECORD bytes), made
// once for a record sent many times: its bytes, then (after the longest command's 14) its size,
// 0 when the record's flags ask for more bytes than it holds (PrnSetColor then fails).
struct PRNCOLORCOMMAND {
    BYTE bytes[PRN_COLOR_RECORD - 1];
    BYTE size;
};
PRNCOLORCOMMAND PrnColorCommand(const BYTE* color);

// 16 bytes of ones then 16 of zeros: the 16 bytes from 16 - n on select a colour record's first n.
inline constexpr BYTE PRN_COLOR_MASK[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Whether two colour records go out as the same colour: their compared-length bytes, compared
// as two words under a mask of those bytes. Inline: a colour is compared before every object
// drawn.
inline bool PrnSameColor(const BYTE (&a)[PRN_COLOR_RECORD], const BYTE (&b)[PRN_COLOR_RECORD]) {
    static_assert(PRN_COLOR_RECORD == 16, "two words");
    if (a[1] != b[1]) {
        return false;
    }
    const size_t n = a[1] < PRN_COLOR_RECORD ? a[1] : PRN_COLOR_RECORD;
    uint64_t a0, a1, b0, b1, m0, m1;
    std::memcpy(&a0, a, 8);
    std::memcpy(&a1, a + 8, 8);
    std::memcpy(&b0, b, 8);
    std::memcpy(&b1, b + 8, 8);
    std::memcpy(&m0, PRN_COLOR_MASK + 16 - n, 8);
    std::memcpy(&m1, PRN_COLOR_MASK + 24 - n, 8);
    return (((a0 ^ b0) & m0) | ((a1 ^ b1) & m1)) == 0;
}

// A colour record's (its PRN_COLOR_RECORD bytes) compared bytes and compared length as two
// words: two records are the same colour (PrnSameColor) exactly when their keys are equal. For a
// colour compared many times.
struct PRNCOLORKEY {
    uint64_t low, high;
    bool operator==(const PRNCOLORKEY& other) const {
        return low == other.low && high == other.high;
    }
    bool operator!=(const PRNCOLORKEY& other) const { return !(*this == other); }
};
inline PRNCOLORKEY PrnColorKey(const BYTE* color) {
    const size_t n = color[1] < PRN_COLOR_RECORD ? color[1] : PRN_COLOR_RECORD;
    uint64_t low, high, m0, m1;
    std::memcpy(&low, color, 8);
    std::memcpy(&high, color + 8, 8);
    std::memcpy(&m0, PRN_COLOR_MASK + 16 - n, 8);
    std::memcpy(&m1, PRN_COLOR_MASK + 24 - n, 8);
    // The length is the second byte, which the mask keeps from a length of 2 on; a shorter one
    // compares no byte of the high word, which then tells the two short lengths apart.
    const uint64_t shortLength = color[1] < 2 ? uint64_t{color[1]} + 1 : 0;
    return PRNCOLORKEY{low & m0, (high & m1) | shortLength};
}

// ---- Drawing ------------------------------------------------------------------------------

// Paint bytes of the drawing commands from a record's flags (paint kind in bits 0-2, modifier
// bits 0x20, 0x40, 0x80; for paths also 0x08 and 0x10).
BYTE PrnPathPaintByte(BYTE recordFlags);
BYTE PrnRectPaintByte(const DEVSTATE* dev, BYTE recordFlags);
BYTE PrnScanlinePaintByte(const DEVSTATE* dev, BYTE recordFlags);

// '0' code and the four edges; in 2-byte mode each is clamped to -32768..32767.
int PrnRect(DRIVERCTX* ctx, DEVSTATE* dev, int32_t left, int32_t top, int32_t right, int32_t bottom,
            BYTE code);
// '1' (PolyLine record) or '2' (PolyBezier record) from a page-list path record of length
// bytes: code, size count, each subpath's element count and points, and a 16-bit zero when the
// record has several subpaths (flag 0x10). A record that does not hold what it says fails.
int PrnPathData(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* record, DWORD length, BYTE code);
// The room PrnPathCommand needs for the record's command; 0 for a record shorter than a head.
size_t PrnPathCommandRoom(const BYTE* record, DWORD length);
// PrnPathData's command written into out (PrnPathCommandRoom bytes), not sent: its size, or 0
// when PrnPathData would fail. The caller may keep it and send it with PrnPathAgain.
size_t PrnPathCommand(const DEVSTATE* dev, const BYTE* record, DWORD length, BYTE code, BYTE* out);
// Sends a path command that PrnPathCommand made; 1 or 0.
int PrnPathAgain(DRIVERCTX* ctx, const BYTE* bytes, size_t size);
// '3' mode, the data length and the span data.
int PrnScanline(DRIVERCTX* ctx, DEVSTATE* dev, BYTE mode, DWORD length, const BYTE* data);
// Span block: '3' 0x0D and the total length of its parts; each part its length rounded up to
// 4, the data and zero bytes up to that length; four zero bytes at the end.
int PrnScanManyHeader(DRIVERCTX* ctx, void* ignored, DWORD size);
int PrnScanManyData(DRIVERCTX* ctx, const BYTE* data, DWORD length);
int PrnScanManyEnd(DRIVERCTX* ctx);

// ---- Text ---------------------------------------------------------------------------------

// '@' define font: flags (1 for a printer-resident font, the rotation bits, the style bits of
// the key's flag word), the font number and, for a resident font, the device font number and
// the em sizes.
int PrnSetFont(DRIVERCTX* ctx, DEVSTATE* dev, FONTIDKEY* entry, WORD fontId, WORD rotation);
// The position of the next character: relative to the previous one (flag 0x04 and the
// differences previous minus new) when both differences fit in a signed byte (2-byte mode) or
// 16 bits (4-byte mode) and the character cache has not asked for an absolute position; the
// absolute position otherwise, clearing that request. The new position becomes the previous.
void PrnCharPosition(DEVSTATE* dev, int32_t x, int32_t y, BYTE* flags, int32_t* outX,
                     int32_t* outY);
// 'C' flags, position (as PrnCharPosition gave it) and code. A code order of 0 sends a device
// code high byte first (a code whose low byte is 0 as 0x00 and the high byte); any other order
// sends the low byte first (a cached character's identifier).
int PrnPutChar(DRIVERCTX* ctx, DEVSTATE* dev, BYTE flags, int32_t x, int32_t y, WORD code,
               int codeOrder);
// 'C' of a registered glyph by its identifier (low byte first) at (x, y), placed as
// PrnCharPosition places it: position and command bytes in one step, since one goes out for
// nearly every glyph of a text page.
int PrnPutCachedChar(DRIVERCTX* ctx, DEVSTATE* dev, int32_t x, int32_t y, WORD id);
// The character position state PrnCharPosition keeps in the device state (the previous
// position, the coordinate width, whether the next position is absolute), held in locals by a
// run of registered glyphs: the command bytes it writes could alias the device state's fields.
struct PRNCHARPEN {
    int32_t x, y;
    bool wide;      // 4-byte coordinates
    bool absolute;  // the next position is absolute
};
// The longest 'C' of a registered glyph: opcode, flags, two 4-byte coordinates, identifier.
constexpr size_t PRN_CACHED_CHAR_LONGEST = 12;
// Writes the 'C' of a registered glyph at (x, y) at out (PRN_CACHED_CHAR_LONGEST bytes of
// room), placed as PrnCharPosition places it, and moves the pen; answers the bytes written.
inline size_t prn_cached_char(PRNCHARPEN& pen, BYTE* out, int32_t x, int32_t y, WORD id) {
    const int64_t dx = static_cast<int64_t>(pen.x) - x;
    const int64_t dy = static_cast<int64_t>(pen.y) - y;
    // Each difference within [-limit, limit), tested as one unsigned compare.
    const int64_t limit = pen.wide ? 0x8000 : 0x80;
    const bool relative = !pen.absolute &&
                          static_cast<uint64_t>(dx + limit) < uint64_t(2 * limit) &&
                          static_cast<uint64_t>(dy + limit) < uint64_t(2 * limit);
    pen.absolute = false;
    pen.x = x;
    pen.y = y;
    out[0] = QIVS_PUT_CHAR;
    out[1] = relative ? PRN_CHAR_CACHED_ID | PRN_CHAR_RELATIVE : PRN_CHAR_CACHED_ID;
    const int32_t px = relative ? static_cast<int32_t>(dx) : x;
    const int32_t py = relative ? static_cast<int32_t>(dy) : y;
    size_t at = 2;
    if (!relative && pen.wide) {
        putBE32(out + 2, static_cast<uint32_t>(px));
        putBE32(out + 6, static_cast<uint32_t>(py));
        at = 10;
    } else if (pen.wide || !relative) {
        putBE16(out + 2, static_cast<uint32_t>(px));
        putBE16(out + 4, static_cast<uint32_t>(py));
        at = 6;
    } else {
        out[2] = static_cast<BYTE>(px);
        out[3] = static_cast<BYTE>(py);
        at = 4;
    }
    out[at] = static_cast<BYTE>(id);
    out[at + 1] = static_cast<BYTE>(id >> 8);
    return at + 2;
}
// 'C' flags and position of a glyph bitmap, then its width field and row count; the bitmap
// follows with PrnPutCharBitmap.
int PrnPutCharDirect(DRIVERCTX* ctx, DEVSTATE* dev, BYTE flags, int32_t x, int32_t y,
                     WORD widthField, WORD rows);
// The glyph bitmap's length (32 bits) and its bytes.
int PrnPutCharBitmap(DRIVERCTX* ctx, const BYTE* data, DWORD length);
// A glyph bitmap of width pixels and rows rows (rows padded to bytes, 1 = black) placed at x, y
// with the put-character command: MMR-coded outside cache mode 2 when that is shorter, rows
// padded to 32 bits otherwise; in cache mode 2 a glyph of more than PRN_GLYPH_STRIP_BYTES goes
// out in strips, each its own command one strip height below the previous. 1 sent, or 0 with
// the failure's code in failure when given: 8 when the coding buffer cannot be had, the padding
// step's own code, 1 for anything else.
int PrnPutGlyph(DRIVERCTX* ctx, DEVSTATE* dev, int32_t x, int32_t y, WORD width, WORD rows,
                const BYTE* bits, DWORD* failure = nullptr);
// The registration list of the character-cache entries from first up to end (not included,
// following the cache chain): the count, then per entry its 10-byte head and data (rows padded
// to 32 bits in cache mode 2, MMR-coded otherwise, with the 1-by-1 placeholder when coding
// fails). count must be the number of entries.
int PrnCharCTRLRegist(DRIVERCTX* ctx, DEVSTATE* dev, WORD count, CACHEDBITMAPOBJ* first,
                      CACHEDBITMAPOBJ* end);
// The deletion list of the registered entries from first up to end: their count, then their
// identifiers low byte first. count must be the number of registered entries there.
int PrnCharCTRLDelete(DRIVERCTX* ctx, WORD count, CACHEDBITMAPOBJ* first, CACHEDBITMAPOBJ* end);

// ---- Brushes ------------------------------------------------------------------------------

// Device memory a pattern brush takes: (s × s + 3) × 4 for a 24-bit pattern (flag 0x01), else
// (s rounded up to 16) × s / 8 + 12.
DWORD PrnBrushMemory(BYTE brushFlags, BYTE size);
// 0x80 define brush: the flags (0x80 cleared, 0x04 set), number, size, the magnification for
// the page's resolution, the data length (16 bits) and the pattern data as given (run-length
// coded or raw, the brush cache's choice).
int PrnDefineBrush(DRIVERCTX* ctx, DEVSTATE* dev, BYTE brushFlags, BYTE number, BYTE size,
                   const BYTE* data, DWORD length);
// 0x81 with operation PRN_BRUSH_SELECT and a number, or PRN_BRUSH_RESET (0x81 0x02 0x00).
int PrnBrushControl(DRIVERCTX* ctx, BYTE operation, BYTE number);
// Selects the solid brush (0x81 0x00 0x00) and forgets the current brush.
int PrnDefineBrushSolid(DRIVERCTX* ctx, DEVSTATE* dev);
// 'c' the brush origin.
int PrnSetBrushOrg(DRIVERCTX* ctx, BYTE x, BYTE y);

// ---- Forms and profiles -------------------------------------------------------------------

// 0x91 0x02: the device forgets its forms.
int PrnDeleteForm(DRIVERCTX* ctx);
// 0x90 0x00, the form number and the byte length of the form data that follows.
int PrnDefineForm(DRIVERCTX* ctx, WORD form, uint64_t size);
// 0x92 and the form number.
int PrnPaintForm(DRIVERCTX* ctx, WORD form);
// 0xA0, the profile number and the profile file read from path: its size as its first four
// bytes stand, then those four bytes reversed and the rest of the file. The file's length must
// be that size.
int PrnDefineProfile(DRIVERCTX* ctx, DWORD profile, const char* path);
