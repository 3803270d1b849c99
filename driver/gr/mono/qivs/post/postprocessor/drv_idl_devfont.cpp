// The older device-font text records: DefineFont, PutChar and PutString. Below character mode
// 3 they become device-font objects whose face may be one the printer holds; from mode 3 on
// DefineFont and PutChar are converted into the objects of the newer text records and
// PutString is refused.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_dl.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_idl.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_idl_font.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_idl_read.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_io.h"
#include "driver/gr/mono/qivs/post/postprocessor/font.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/recfield.h"

namespace {

using idl_reader::fail;
using idl_reader::inputsGiven;
using idl_reader::readRest;

// Size of the fixed part of a DefineFont record, id byte included; the face name fills the rest of
// the record's length.
constexpr size_t kFontHead = 24;
// Fixed part of a PutChar or PutString record, and also of the character object built below mode
// 3, so offsets up to 36 mean the same in both.
constexpr size_t kCharHead = 36;
// Offset of the name in a device-font object. It lies 12 bytes further on than in the record (36
// against 24), which is why the object is allocated as length + 12.
constexpr size_t kDeviceFontName = 36;
constexpr BYTE kConvertingMode = 3;

// DefineFont flags.
constexpr WORD kItalic = 0x0001;
constexpr WORD kSimulatedBold = 0x0002;
constexpr WORD kFlag0004 = 0x0004;
constexpr WORD kDeviceFontAllowed = 0x0008;
constexpr WORD kGlyphIndexes = 0x0010;
constexpr WORD kUtf16Name = 0x0040;
constexpr WORD kVertical = 0x0080;
constexpr WORD kDeviceFontSelected = 0x0100;
constexpr WORD kOutlineFont = 0x0200;
constexpr WORD kNeverDeviceFont = 0x0400;
// Set by switchFont on a copy of the font. mayUseDeviceFont refuses a font that carries it, so
// translating the copy again cannot select the printer's face.
constexpr WORD kSwitchedToSubstitute = 0x1000;
constexpr WORD kCodeZeroStays = 0x2000;
constexpr BYTE kSymbolCharacter = 0x40;
// In a PutString record: the advance table has one entry per character instead of a single one
// shared by the whole string.
constexpr BYTE kAdvanceEach = 0x80;

int failCode(const char* function, int line, DWORD code) {
    POSTLOG_ErrorCode(function, __FILE__, line, code);
    return -1;
}

// Decides the layout behind dev->idl_font: DefineFont stores the newer object there when this is
// true and the device-font object otherwise. Helpers that read the name at kDeviceFontName or the
// rotation at offset 24 belong to the modes below 3.
bool converting(const DEVSTATE* dev) {
    return dev->char_mode >= kConvertingMode;
}

// ---- face names ----

bool isShiftJisLead(BYTE b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// The byte of the Windows-1252 table for 0x80 to 0x9F that the character stands for, or 0.
BYTE windows1252Byte(wchar_t c) {
    static const wchar_t kTable[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    for (int i = 0; i < 32; ++i) {
        // A character matches by its Unicode value or by the bare control code: U+2026 and U+0085
        // both give 0x85.
        if (kTable[i] == c || wchar_t(0x80 + i) == c)
            return BYTE(0x80 + i);
    }
    // 0 can stand for no match because a match lies between 0x80 and 0x9F.
    return 0;
}

// A UTF-16 face name as 8-bit text.
std::string narrowName(const BYTE* name, size_t bytes) {
    std::string out;
    // Stops before an odd last byte, so u16At does not read past the name.
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        const wchar_t c = u16At(name + i);
        if (c == 0)
            break;
        if (c < 0x80) {
            out.push_back(char(c));
            continue;
        }
        const BYTE b = windows1252Byte(c);
        // The bytes 0x81 to 0x9F are all Shift-JIS lead bytes, so of the table's results just 0x80
        // passes, from U+20AC or U+0080. The others would swallow the following byte in a
        // Shift-JIS name and go through the ANSI code page instead.
        if (b != 0 && !isShiftJisLead(b)) {
            out.push_back(char(b));
            continue;
        }
        char mb[4] = {};
        // At most two bytes are accepted per character. A character the code page cannot fit in
        // them makes the call return 0 and is dropped from the name.
        const int n = WideCharToMultiByte(CP_ACP, 0, &c, 1, mb, 2, nullptr, nullptr);
        out.append(mb, n > 0 ? size_t(n) : 0);
    }
    return out;
}

// The 8-bit face name of a device-font object.
std::string faceName(const BYTE* font) {
    const size_t length = u16At(font + 14);
    const char* name = reinterpret_cast<const char*>(font + kDeviceFontName);
    // The name is bounded by the object's own length, so one without a terminating zero ends with
    // the object, and a length of 36 or less gives an empty name.
    const size_t room = length > kDeviceFontName ? length - kDeviceFontName : 0;
    return std::string(name, strnlen(name, room));
}

// Rewrites a UTF-16 face name in place as 8-bit text; it never grows.
void narrowInPlace(BYTE* font) {
    WORD flags = u16At(font + 4);
    if (!(flags & kUtf16Name))
        return;
    const size_t length = u16At(font + 14);
    // Cannot wrap for objects from readDefineFont: it refuses records under 24 bytes and adds 12,
    // so the length is at least 36.
    const size_t room = length - kDeviceFontName;
    std::string name = narrowName(font + kDeviceFontName, room);
    // Keeps one byte free for the terminating zero, cutting the name if it would fill the room.
    if (name.size() >= room)
        name.resize(room ? room - 1 : 0);
    // Clearing the whole room first removes the tail of the longer UTF-16 text and supplies the
    // terminator.
    std::memset(font + kDeviceFontName, 0, room);
    std::memcpy(font + kDeviceFontName, name.data(), name.size());
    // The flag goes with the conversion, so that a copy passed through fontTrans again by
    // switchFont is not narrowed a second time.
    putU16(font + 4, WORD(flags & ~kUtf16Name));
}

// ---- font-name translation ----

bool mayUseDeviceFont(const DEVSTATE* dev, const BYTE* font, int32_t turn) {
    const WORD flags = u16At(font + 4);
    const WORD emX = u16At(font + 10), emY = u16At(font + 12);
    if (!dev->char_device_fonts)
        return false;
    if (flags &
        (kGlyphIndexes | kSimulatedBold | kOutlineFont | kNeverDeviceFont | kSwitchedToSubstitute))
        return false;
    // The printer's face is used for upright text alone; whole turns such as 0, 360 or 720 count
    // as upright.
    if (turn % 360 != 0)
        return false;
    // A slanted face is accepted only with equal em width and height.
    if ((flags & kItalic) && emX != emY)
        return false;
    return emX <= 512 && emY <= 512;
}

// Chooses the printer's face for a device-font object and registers it in the font cache.
bool fontTrans(DRIVERCTX* ctx, DEVSTATE* dev, BYTE* font, int32_t turn) {
    // Must come first: faceName and the lookups below work on 8-bit text.
    narrowInPlace(font);
    std::string name = faceName(font);
    WORD flags = WORD(u16At(font + 4) & ~kDeviceFontSelected);
    // Stays 0 when a device font is ruled out or no substitute is listed, and becomes -1 when a
    // substitute is listed but the printer does not hold it. In that last case the font is still
    // registered under the substitute's name.
    int16_t number = 0;
    if (mayUseDeviceFont(dev, font, turn)) {
        if (const char* substitute = FontTransLookup(dev, name.c_str())) {
            name = substitute;
            if (DeviceFontLookup(dev, name.c_str(), &number))
                flags |= kDeviceFontSelected;
            else
                number = -1;
        }
    }
    putU16(font + 4, flags);
    // Set before registration, because fontIdRegist is handed the device state and the name but
    // not the font object.
    dev->define_font = font;
    if (!fontIdRegist(ctx, dev, name.c_str())) {
        POSTLOG_Exception("fontTrans", __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
        return false;
    }
    // The entry is filled after registration succeeded; on failure the caller leaves dev->idl_font
    // at the previous font.
    FontObjectEntry(font, DEFINEFONT_FONTID_ENTRY)->device_font_no = number;
    return true;
}

// ---- fonts ----

int readDefineFont(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* head) {
    const char* handler = "readDefineFont";
    const size_t length = u16At(head + 14);
    // The length counts the 24-byte head, so a smaller one would wrap the subtraction below. The
    // upper bound keeps the object's length within its 16-bit field: the largest record accepted
    // is 65523 bytes.
    if (length < kFontHead || length + 12 > 0xFFFF)
        return fail(handler, __LINE__, POSTLOG_FALSE_EXCEPTION);
    BYTE* font = _sdl_alloc(ctx, length + 12);
    if (!font)
        return fail(handler, __LINE__, POSTLOG_NULL_EXCEPTION);
    // Clears up to the name, so the bytes between the copied 24-byte head and offset 36 start as
    // zero.
    std::memset(font, 0, kDeviceFontName);
    std::memcpy(font, head, kFontHead);
    if (!readRest(ctx, font + kDeviceFontName, length - kFontHead))
        return fail(handler, __LINE__, POSTLOG_FALSE_EXCEPTION);
    const int32_t rotation = dispatch->rotation;
    putU16(font + 14, uint16_t(length + 12));
    // The rotation is stored beside the reduced angle so that the original can be recovered later:
    // advance adds it once, switchFont twice.
    putU16(font + 24, uint16_t(rotation));
    putU16(font + 8, uint16_t(idl_normalised_angle(u16At(head + 8) - rotation)));
    // Has to precede fontTrans, which tests the simulated-bold bit when it decides on a device
    // font.
    putU16(font + 4, idl_font_bold_flags(dev, u16At(font + 4)));
    if (i16At(font + 20) < 0)
        putU16(font + 20, 0);
    // The turn tested is the record's angle plus the page rotation. An angle of 270 on a page
    // turned by 90 gives 360 and counts as upright.
    if (!fontTrans(ctx, dev, font, u16At(head + 8) + rotation))
        return -1;
    // Assigned last, so a record that fails on the way leaves the former font current.
    dev->idl_font = font;
    return 1;
}

// Builds the newer font object from the old record. Its head is 20 bytes longer, several fields
// move, and the name is copied as read, without narrowing or a device-font lookup.
int readDefineFontToDefineFontEx(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev,
                                 const BYTE* head) {
    const char* handler = "ReadDefineFontToDefineFontEx";
    const size_t length = u16At(head + 14);
    // Same limits as for the device-font object, but with 20 extra bytes the largest record is
    // 65515 bytes.
    if (length < kFontHead || length + 20 > 0xFFFF)
        return fail(handler, __LINE__, POSTLOG_FALSE_EXCEPTION);
    BYTE* font = _sdl_alloc(ctx, length + 20);
    if (!font)
        return fail(handler, __LINE__, POSTLOG_NULL_EXCEPTION);
    std::memset(font, 0, DEFINEFONTEXV2OBJ_NAME);
    if (!readRest(ctx, font + DEFINEFONTEXV2OBJ_NAME, length - kFontHead))
        return fail(handler, __LINE__, POSTLOG_FALSE_EXCEPTION);
    const int32_t rotation = dispatch->rotation;
    font[0] = 0x56;
    // The two bytes after the record's id byte and its neighbour move down by one; the ten bytes
    // from offset 4 and the four from offset 20 keep their places.
    font[1] = head[2];
    font[2] = head[3];
    std::memcpy(font + 4, head + 4, 10);
    std::memcpy(font + 20, head + 20, 4);
    putU16(font + 14, uint16_t(length + 20));
    // In this layout the rotation sits at offset 32, not 24 as in the device-font object.
    putU16(font + 32, uint16_t(rotation));
    putU16(font + 8, uint16_t(idl_normalised_angle(u16At(head + 8) - rotation)));
    putU16(font + 4, idl_font_bold_flags(dev, u16At(font + 4)));
    if (i16At(font + 20) < 0)
        putU16(font + 20, 0);
    if (!RegistFontToTable(ctx, dev, font))
        return fail(handler, __LINE__, POSTLOG_FALSE_EXCEPTION);
    dev->idl_font = font;
    return 1;
}

// ---- characters below mode 3 ----

}  // namespace

// Converts to the ANSI code page and back and compares. A character replaced by a default or a
// lookalike converts without an error, and only the return trip shows that it was lost.
bool idl_char_representable(WCHAR c) {
    char mb[4] = {};
    const int n = WideCharToMultiByte(CP_ACP, 0, &c, 1, mb, 2, nullptr, nullptr);
    if (n <= 0)
        return false;
    WCHAR back = 0;
    return MultiByteToWideChar(CP_ACP, 0, mb, n, &back, 1) == 1 && back == c;
}

// The same round trip decides whether a printer's face can take the code. The value 0xFFFF and the
// byte pair FF FF are refused besides. putDeviceChar switches the font according to the answer.
bool EnablePutCharCodeForDeviceFont(uint16_t code) {
    if (code == 0xFFFF)
        return false;
    const wchar_t c = code;
    char mb[4] = {};
    const int n = WideCharToMultiByte(CP_ACP, 0, &c, 1, mb, 2, nullptr, nullptr);
    if (n <= 0) {
        POSTLOG_Exception("EnablePutCharCodeForDeviceFont", __FILE__, __LINE__,
                          POSTLOG_TRUE_EXCEPTION);
        return false;
    }
    if (n == 2 && BYTE(mb[0]) == 0xFF && BYTE(mb[1]) == 0xFF)
        return false;
    wchar_t back = 0;
    return MultiByteToWideChar(CP_ACP, 0, mb, n, &back, 1) == 1 && back == c;
}

namespace {

bool isSymbolFont(const DEVSTATE* dev, const BYTE* font) {
    if (dev->char_outline_mode)
        return false;
    if (u16At(font + 4) & kOutlineFont)
        return true;
    // This is the face named by the record, since fontTrans registers a substitute's name without
    // writing it into the object.
    const std::string name = faceName(font);
    if (name == "Symbol")
        return true;
    for (const char* face : dev->device_symbol_faces)
        if (face[0] && name == face)
            return true;
    return false;
}

// The current font again with its device-font choice changed; becomes the current font.
BYTE* switchFont(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev, bool toSubstitute) {
    // Needs a current font; putDeviceChar checks that before calling. The change is made on a
    // copy, so the object earlier characters were built with keeps its flags.
    const BYTE* font = dev->idl_font;
    const size_t length = u16At(font + 14);
    BYTE* copy = _sdl_alloc(ctx, length);
    if (!copy)
        return nullptr;
    std::memcpy(copy, font, length);
    WORD flags = u16At(copy + 4);
    if (toSubstitute) {
        putU16(copy + 4, WORD((flags | kSwitchedToSubstitute) & ~kDeviceFontSelected));
        // Recovers the turn readDefineFont used. Offset 8 holds angle minus rotation, so adding
        // the rotation twice gives angle plus rotation, up to whole turns: angle 270 and rotation
        // 90 are stored as 180 and 90, and 180 + 180 is 360 again.
        const int32_t turn = u16At(copy + 8) + 2 * int32_t(u16At(copy + 24));
        if (!fontTrans(ctx, dev, copy, turn))
            return nullptr;
    } else {
        putU16(copy + 4, WORD((flags & ~kSwitchedToSubstitute) | kDeviceFontSelected));
    }
    (void)dispatch;
    dev->idl_font = copy;
    return copy;
}

// One character as handed to putDeviceChar. The position is the one before page rotation, and the
// outline points into the caller's record buffer, which must live until the object has its copy.
struct DeviceChar {
    BYTE flags;
    int32_t x, y;
    uint16_t code;
    const BYTE* outline;  // the outline words, null without
    size_t outlineWords;
};

// One character of a PutChar or PutString: space skipping, code 0, device-font switching,
// the symbol flag and the object. Answers the objects added, or -1.
int putDeviceChar(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev, DeviceChar c,
                  const char* handler) {
    const BYTE* font = dev->idl_font;
    const WORD flags = font ? u16At(font + 4) : 0;
    const int32_t emX = font ? u16At(font + 10) : 0, emY = font ? u16At(font + 12) : 0;
    // A space in a font of more than 800 units both ways gets a four-byte object in place of a
    // character, with no font switch and no cache work. It still counts as one object, so
    // PutString goes on to advance past it.
    if (c.code == 0x20 && emX > 800 && emY > 800) {
        BYTE* comment = _sdl_alloc(ctx, 4);
        if (!comment)
            return fail(handler, __LINE__, POSTLOG_NULL_EXCEPTION);
        const BYTE skipped[4] = {0x70, 0, 4, 0};
        std::memcpy(comment, skipped, sizeof skipped);
        return 1;
    }
    // Code 0 becomes a space unless one of these flags gives it a meaning. This follows the test
    // above, so such a character is built as an ordinary object even in a very large font.
    if (c.code == 0 && !(flags & (kGlyphIndexes | kOutlineFont | kCodeZeroStays)))
        c.code = 0x20;
    if (dev->char_outline_mode && (flags & kOutlineFont) && c.outline)
        // Outlines drawn as paths are not built by this reader.
        return fail(handler, __LINE__, POSTLOG_FALSE_EXCEPTION);
    int added = 0;
    if (font && (flags & kDeviceFontAllowed)) {
        const bool printable = EnablePutCharCodeForDeviceFont(c.code);
        const bool switched = (flags & kSwitchedToSubstitute) != 0;
        // Equal means the current choice does not suit the character: printable while switched to
        // the substitute goes back, and not printable while unswitched goes to the substitute. In
        // the other two cases the font stays, so a run of similar characters switches once at
        // most.
        if (printable == switched) {
            if (!switchFont(dispatch, ctx, dev, !printable))
                return fail(handler, __LINE__, POSTLOG_NULL_EXCEPTION);
            // The copied font is an object of its own in the count returned.
            ++added;
        }
    }
    const size_t length = kCharHead + 4 * c.outlineWords;
    BYTE* object = _sdl_alloc(ctx, length);
    if (!object)
        return fail(handler, __LINE__, POSTLOG_NULL_EXCEPTION);
    std::memset(object, 0, kCharHead);
    object[0] = 0x51;
    object[2] =
        BYTE(c.flags | (dev->idl_font && isSymbolFont(dev, dev->idl_font) ? kSymbolCharacter : 0));
    putU32(object + 4, uint32_t(length));
    // A first box one em wide and high from the reference point, with wrapped sums for corrupt
    // positions. Without a font the em is 0 and the box is empty.
    int32_t rect[4] = {c.x, c.y, idl_wrap(int64_t(c.x) + emX), idl_wrap(int64_t(c.y) + emY)};
    std::memcpy(object + 8, rect, sizeof rect);
    putI32(object + 24, c.x);
    putI32(object + 28, c.y);
    putU32(object + 32, c.code);
    if (c.outlineWords)
        std::memcpy(object + kCharHead, c.outline, 4 * c.outlineWords);
    // DirectCoordinatePutChar
    const DWORD code = TTCacheControl(ctx, dev, object);
    // The cache answers 0 for success; other values are logged as they are.
    if (code != 0)
        return failCode("DirectCoordinatePutChar", __LINE__, code);
    // The cache placed a rasterised character by its glyph: that box is what turns with the
    // page. A printer's face is placed by its reference point.
    if (!(dev->idl_font && (u16At(dev->idl_font + 4) & kDeviceFontSelected)))
        std::memcpy(rect, object + 8, sizeof rect);
    // Rotation comes after the cache call, which therefore sees unrotated coordinates. The rotated
    // left and top then also become the reference point.
    idl_rotate_rect(dispatch->rotation, dev->src_width, dev->src_height, rect);
    std::memcpy(object + 8, rect, sizeof rect);
    putI32(object + 24, rect[0]);
    putI32(object + 28, rect[1]);
    return added + 1;
}

int dlReadPutChar(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* head,
                  const std::vector<BYTE>& rest) {
    const BYTE* font = dev->idl_font;
    // Trailing data counts as an outline only for an outline font and from one whole word on;
    // otherwise it is ignored.
    const bool outline = font && (u16At(font + 4) & kOutlineFont) && rest.size() >= 4;
    DeviceChar c{head[2],
                 i32At(head + 24),
                 i32At(head + 28),
                 u16At(head + 32),
                 outline ? rest.data() : nullptr,
                 outline ? rest.size() / 4 : 0};
    return putDeviceChar(dispatch, ctx, dev, c, "dlReadPutChar");
}

// The position after an advance along the text's direction.
void advance(const DEVSTATE* dev, const BYTE* font, int32_t a, int32_t* x, int32_t* y) {
    // Stored angle plus rotation is the record's own angle. The string's position is kept
    // unrotated and putDeviceChar turns each character, so adding the page rotation here would
    // apply it twice.
    const int32_t theta = font ? int32_t(u16At(font + 8)) + int32_t(u16At(font + 24)) : 0;
    const double r = theta * 3.14159265358979323846 / 180.0;
    const bool vertical = font && (u16At(font + 4) & kVertical);
    const bool horizontal =
        dev->char_outline_mode || !(vertical || theta % 360 == 90 || theta % 360 == 270);
    // An advance of 100 at angle 0 moves horizontal text 100 to the right and vertical text 100
    // down.
    const double dx = horizontal ? std::cos(r) * a : std::sin(r) * a;
    const double dy = horizontal ? -std::sin(r) * a : std::cos(r) * a;
    // Adds a half and cuts towards zero: 2.5 becomes 3, 2.4 becomes 2, and the tiny residue the
    // cosine leaves at 90 degrees becomes 0.
    auto rounded = [](double v) { return int64_t((v * 10 + 5) / 10); };
    *x = idl_wrap(*x + rounded(dx));
    *y = idl_wrap(*y + rounded(dy));
}

// The data after the head holds the advances, then the character codes, padding to four bytes, and
// for an outline font a word count and outline for each character. Each character goes through
// putDeviceChar and ends as a PutChar object.
int readPutString(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* head,
                  const std::vector<BYTE>& rest) {
    const char* handler = "readPutString";
    const uint16_t count = u16At(head + 32);
    const bool each = (head[2] & kAdvanceEach) != 0;
    const size_t advances = count == 0 ? 0 : each ? count : 1;
    // Two bytes per advance and per code, rounded up to a multiple of four. Two characters with a
    // shared advance take 2 + 4 = 6 bytes, so the outlines start at 8.
    const size_t table = (2 * advances + 2 * size_t(count) + 3) & ~size_t(3);
    // This one check covers the reads of advances and codes in the loop, and keeps the
    // subtractions from rest.size() from wrapping.
    if (table > rest.size())
        return fail(handler, __LINE__, POSTLOG_FALSE_EXCEPTION);
    const BYTE* font = dev->idl_font;
    const bool outline = font && (u16At(font + 4) & kOutlineFont);
    size_t at = table;
    int32_t x = i32At(head + 24), y = i32At(head + 28);
    int added = 0;
    for (size_t i = 0; i < count; ++i) {
        DeviceChar c{head[2], x, y, u16At(rest.data() + 2 * advances + 2 * i), nullptr, 0};
        if (outline) {
            if (rest.size() - at < 4)
                return fail(handler, __LINE__, POSTLOG_FALSE_EXCEPTION);
            const uint32_t words = u32At(rest.data() + at);
            at += 4;
            // Dividing the space left, rather than multiplying the count, keeps a huge count from
            // overflowing.
            if (words > (rest.size() - at) / 4)
                return fail(handler, __LINE__, POSTLOG_FALSE_EXCEPTION);
            c.outline = rest.data() + at;
            c.outlineWords = words;
            at += 4 * size_t(words);
        }
        const int n = putDeviceChar(dispatch, ctx, dev, c, handler);
        if (n < 0)
            return -1;
        added += n;
        // The font is read afresh because the character may have switched it; the copy keeps the
        // angle and rotation. Advances are signed, so text can also run backwards.
        advance(dev, dev->idl_font, i16At(rest.data() + 2 * (each ? i : 0)), &x, &y);
    }
    return added;
}

// ---- characters from mode 3 on ----

int readPutCharToPutCharBitmapUncache(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev,
                                      const BYTE* head, const std::vector<BYTE>& rest) {
    const char* handler = "ReadPutCharToPutCharBitmapUncache";
    const uint32_t length = u32At(head + 4);
    // The record's 36-byte head is replaced by a larger one: 80 extra bytes leave 116 in front of
    // the outline.
    BYTE* object = _sdl_alloc(ctx, size_t(length) + 80);
    if (!object)
        return fail(handler, __LINE__, POSTLOG_NULL_EXCEPTION);
    std::memset(object, 0, PUTCHARBITMAPV2OBJ_HEAD + 4);
    // Brings over the flags, length and box; the id, flag byte and length are then overwritten
    // with the new object's values.
    std::memcpy(object, head, 24);
    object[0] = 'W';
    object[1] = 'W';
    const BYTE* font = dev->idl_font;
    const WORD fontFlags = font ? u16At(font + 4) : 0;
    // The first match wins, so a font that allows device fonts gives 0x0A even if it also uses
    // glyph indexes.
    object[2] = (fontFlags & kDeviceFontAllowed) ? 0x0A
                : (fontFlags & kFlag0004)        ? 0x12
                : (fontFlags & kGlyphIndexes)    ? 0x06
                                                 : 0x22;
    putU32(object + 4, length + 80);
    const int32_t left = i32At(head + 8), top = i32At(head + 12);
    putI32(object + 88, left);
    putI32(object + 92, top);
    // The record's box has right and bottom edges, the object has width and height: 100, 200, 140,
    // 260 becomes 100, 200, 40, 60.
    putI32(object + 96, idl_wrap(int64_t(i32At(head + 16)) - left));
    putI32(object + 100, idl_wrap(int64_t(i32At(head + 20)) - top));
    // Runs before the size is copied to offsets 44 and 64, so those copies carry whatever it
    // leaves at 96 and 100.
    PUTCHARBITMAPV2OBJ_FixOutlineBBox(object, dev->resolution);
    std::memcpy(object + 44, object + 96, 8);
    std::memcpy(object + 64, object + 96, 8);
    putI32(object + 36, left);
    putI32(object + 40, top);
    putU16(object + 60, u16At(head + 32));
    putI32(object + 72, font ? u16At(font + 10) : 0);
    putI32(object + 76, font ? u16At(font + 12) : 0);
    // Byte count of the outline; readCharRecord refused lengths under 36, so it cannot go
    // negative.
    putU32(object + 84, length - kCharHead);
    // The outline part: a flag word of 0, then the record's outline.
    if (!rest.empty())
        std::memcpy(object + PUTCHARBITMAPV2OBJ_HEAD + 4, rest.data(), rest.size());
    // Last, once the box, size and em fields it can draw on are filled in.
    PUTCHARBITMAPV2OBJ_Place(dispatch, dev, object);
    return 1;
}

// Reads a whole character record. The id is put back in front so that offsets count from the start
// of the record. On success rest holds exactly the record's length minus 36 bytes, which the
// object builders rely on when they copy it.
bool readCharRecord(DRIVERCTX* ctx, BYTE id, BYTE* head, std::vector<BYTE>* rest) {
    head[0] = id;
    if (!readRest(ctx, head + 1, kCharHead - 1))
        return false;
    const uint32_t length = u32At(head + 4);
    if (length < kCharHead)
        return false;
    rest->resize(length - kCharHead);
    return readRest(ctx, rest->data(), rest->size());
}

}  // namespace

int idlDefineFont(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev) {
    if (!inputsGiven(dispatch, ctx, dev, __func__))
        return -1;
    BYTE head[kFontHead] = {0x50};
    if (!readRest(ctx, head + 1, kFontHead - 1))
        return fail(__func__, __LINE__, POSTLOG_FALSE_EXCEPTION);
    // Both readers take the same head and read the name themselves, since its place differs
    // between the two objects.
    return converting(dev) ? readDefineFontToDefineFontEx(dispatch, ctx, dev, head)
                           : readDefineFont(dispatch, ctx, dev, head);
}

int idlPutChar(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev) {
    if (!inputsGiven(dispatch, ctx, dev, __func__))
        return -1;
    // Done before the record is read, so the colour rules have been applied even when the record
    // then fails.
    idl_text_color(dev);
    BYTE head[kCharHead];
    std::vector<BYTE> rest;
    if (!readCharRecord(ctx, 0x51, head, &rest))
        return fail(__func__, __LINE__, POSTLOG_FALSE_EXCEPTION);
    const int added = converting(dev)
                          ? readPutCharToPutCharBitmapUncache(dispatch, ctx, dev, head, rest)
                          : dlReadPutChar(dispatch, ctx, dev, head, rest);
    if (added < 0)
        return -1;
    // Reached only when the character was built, so a failed record does not mark the page as
    // colour.
    checkColorObject(ctx, dev);
    return added;
}

int idlPutString(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev) {
    if (!inputsGiven(dispatch, ctx, dev, __func__))
        return -1;
    // Refused before any of the record is read and before the text colour is touched.
    if (converting(dev))
        return fail(__func__, __LINE__, POSTLOG_FALSE_EXCEPTION);
    idl_text_color(dev);
    BYTE head[kCharHead];
    std::vector<BYTE> rest;
    if (!readCharRecord(ctx, 0x52, head, &rest))
        return fail(__func__, __LINE__, POSTLOG_FALSE_EXCEPTION);
    const int added = readPutString(dispatch, ctx, dev, head, rest);
    if (added < 0)
        return -1;
    checkColorObject(ctx, dev);
    // The number of objects, not of characters: font switches count too, and an empty string gives
    // 0.
    return added;
}
