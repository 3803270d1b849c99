// The display-list stream that the graphics module writes, the edit module parses and the
// post-processor reads back: stream items that frame jobs and pages, and the drawing records
// inside the drawing-data items. This header is the one definition both ends build on.
//
// Every multi-byte number of the stream is little-endian. The structs below fix each field's
// offset and width; they are read and written field by field (DisplayListCodec.h), never copied
// as memory, so the host's byte order and padding never reach the stream.
#pragma once

#include <cstddef>
#include <cstdint>

namespace DisplayList {

// ---- Stream items -------------------------------------------------------------------------

enum class ItemType : uint8_t {
    PageStart = 0xF0,
    PageEnd = 0xF1,
    JobTextSecond = 0xF2,  // never written; read as JobText
    JobText = 0xF3,
    PageText = 0xF4,
    DrawingData = 0xF5,
    Devmode = 0xF7,
};

// The job's DEVMODE item: public and private parts.
constexpr uint32_t kDevmodeItemLength = 4840;

struct IobjHeader {
    uint8_t type;
    uint8_t reserved[3];
    uint32_t length;  // body bytes after the header

    template <class V>
    void fields(V& v) {
        v(type), v(reserved), v(length);
    }
};
static_assert(sizeof(IobjHeader) == 8);
static_assert(offsetof(IobjHeader, length) == 4);

// ---- Drawing records: ids and shared parts --------------------------------------------------

enum class RecordId : uint8_t {
    Rect = 0x10,
    PolyBezier = 0x11,
    PolyLine = 0x12,
    Scanline = 0x13,
    StretchBlt = 0x20,
    SetColor = 0x30,
    SetRop = 0x31,
    SetBackgroundMode = 0x32,
    SetLineStyle = 0x33,
    LineStyleShift = 0x34,
    SetLineCap = 0x35,
    SetLineJoin = 0x36,
    ResetClip = 0x37,
    DefineBrush = 0x40,
    DefineFont = 0x50,
    PutChar = 0x51,
    PutString = 0x52,
    PutCharBitmap = 0x53,
    RegistCharBitmap = 0x54,
    PutStringEx = 0x55,
    DefineFontEx = 0x56,
    PutCharBitmapUnCache = 0x57,
    PageStart = 0x60,
    PageEnd = 0x61,
    Comment = 0x70,
};

// What Rect, PolyBezier and PolyLine do with their shape (low three bits of byte 2).
enum class PaintKind : uint8_t {
    Stroke = 0,
    FillAlternate = 1,
    FillWinding = 2,
    FillStrokeAlternate = 3,
    FillStrokeWinding = 4,
    Clip = 5,  // the graphics module clips with this kind only
    ClipWinding = 6,
};
constexpr uint8_t kPaintKindMask = 0x07;

inline bool isClipKind(uint8_t kind) {
    return kind == 5 || kind == 6;
}

// Integer pixels: left and top inclusive, right and bottom exclusive.
struct RectL {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;

    template <class V>
    void fields(V& v) {
        v(left), v(top), v(right), v(bottom);
    }
};
static_assert(sizeof(RectL) == 16);

// ---- Shapes -------------------------------------------------------------------------------

// Rect (0x10): 24 bytes for the clip kinds, else 40 with the rectangle repeated at +24.
struct IdlRect {
    uint8_t id;
    uint8_t reserved1;
    uint8_t kind;
    uint8_t reserved3;
    uint32_t length;
    RectL rect;

    template <class V>
    void fields(V& v) {
        v(id), v(reserved1), v(kind), v(reserved3), v(length), v(rect);
    }
};
static_assert(sizeof(IdlRect) == 24);
static_assert(offsetof(IdlRect, kind) == 2 && offsetof(IdlRect, length) == 4);
static_assert(offsetof(IdlRect, rect) == 8);
constexpr uint32_t kRectClipLength = 24;
constexpr uint32_t kRectPaintLength = 40;

namespace PathFlags {
constexpr uint8_t kClosed = 0x08;    // at least one figure is closed
constexpr uint8_t kSubpaths = 0x10;  // more than one subpath
constexpr uint8_t kComplex = 0x80;   // set by the reader only
}  // namespace PathFlags

// PolyBezier (0x11, at least one curve) and PolyLine (0x12): the head of one path; the
// subpaths follow to the end of the record. Points are 28.4 fixed point.
struct IdlPathHead {
    uint8_t id;
    uint8_t reserved1;
    uint8_t flags;  // paint kind in bits 0-2, PathFlags
    uint8_t reserved3;
    uint32_t length;
    RectL bounds;  // the 28.4 bounds shifted right by 4
    uint32_t sizeCount;

    template <class V>
    void fields(V& v) {
        v(id), v(reserved1), v(flags), v(reserved3), v(length), v(bounds), v(sizeCount);
    }
};
static_assert(sizeof(IdlPathHead) == 28);
static_assert(offsetof(IdlPathHead, flags) == 2 && offsetof(IdlPathHead, length) == 4);
static_assert(offsetof(IdlPathHead, bounds) == 8 && offsetof(IdlPathHead, sizeCount) == 24);

struct IdlSubpathHead {
    uint32_t count;  // elements after the start point
    int32_t x;
    int32_t y;

    template <class V>
    void fields(V& v) {
        v(count), v(x), v(y);
    }
};
static_assert(sizeof(IdlSubpathHead) == 12);

constexpr uint32_t kLineElement = 0;
constexpr uint32_t kCurveElement = 1;

struct IdlLineElement {
    uint32_t type;  // kLineElement
    int32_t x;
    int32_t y;

    template <class V>
    void fields(V& v) {
        v(type), v(x), v(y);
    }
};
static_assert(sizeof(IdlLineElement) == 12);

struct IdlCurveElement {
    uint32_t type;  // kCurveElement
    int32_t x1, y1, x2, y2, x3, y3;

    template <class V>
    void fields(V& v) {
        v(type), v(x1), v(y1), v(x2), v(y2), v(x3), v(y3);
    }
};
static_assert(sizeof(IdlCurveElement) == 28);
static_assert(offsetof(IdlCurveElement, x3) == 20);

// Size count contributions of a path's parts.
constexpr uint32_t kSizeCountSubpath = 3;
constexpr uint32_t kSizeCountLine = 3;
constexpr uint32_t kSizeCountCurve = 7;
constexpr uint32_t kSizeCountManySubpaths = 1;

namespace ScanlineFlags {
constexpr uint8_t kClipSpans = 0x01;
constexpr uint8_t kFirst = 0x02;
constexpr uint8_t kFurther = 0x04;
constexpr uint8_t kLast = 0x08;
constexpr uint8_t kWideSpans = 0x10;  // 32-bit spans
}  // namespace ScanlineFlags
constexpr uint32_t kScanlineMaxSpans = 2000;

// Scanline (0x13, read only): spans follow the head.
struct IdlScanlineHead {
    uint8_t id;
    uint8_t reserved1;
    uint8_t flags;  // ScanlineFlags
    uint8_t reserved3;
    uint32_t length;
    RectL bounds;

    template <class V>
    void fields(V& v) {
        v(id), v(reserved1), v(flags), v(reserved3), v(length), v(bounds);
    }
};
static_assert(sizeof(IdlScanlineHead) == 24);

// A span: row y, left x to right x inclusive.
struct IdlSpan16 {
    int16_t y;
    int16_t left;
    int16_t right;

    template <class V>
    void fields(V& v) {
        v(y), v(left), v(right);
    }
};
static_assert(sizeof(IdlSpan16) == 6);

struct IdlSpan32 {
    int32_t y;
    int32_t left;
    int32_t right;

    template <class V>
    void fields(V& v) {
        v(y), v(left), v(right);
    }
};
static_assert(sizeof(IdlSpan32) == 12);

// ---- Images -------------------------------------------------------------------------------

namespace BltFlagsA {
constexpr uint8_t kCompressed = 0x01;  // written by the edit module's image optimisation
constexpr uint8_t kReduced = 0x02;
constexpr uint8_t kRotated = 0x04;  // set by the reader only
}  // namespace BltFlagsA

namespace BltFormat {
constexpr uint8_t kDepthMask = 0x0F;
constexpr uint8_t k1Bit = 0;
constexpr uint8_t k4Bit = 1;
constexpr uint8_t k8Bit = 2;
constexpr uint8_t k24Bit = 4;
constexpr uint8_t kGrayPalette = 0x10;
constexpr uint8_t kNoPalette = 0x20;
constexpr uint8_t kRopBlt = 0x80;
}  // namespace BltFormat

namespace BltFlagsB {
constexpr uint8_t kRasterMode = 0x04;
constexpr uint8_t kColourMatched = 0x08;
constexpr uint8_t kToneTable = 0x10;
}  // namespace BltFlagsB
constexpr uint32_t kToneTableLength = 256;

// StretchBlt (0x20): the head; palette, rows (or compressed data) and tone table follow.
struct IdlStretchBltHead {
    uint8_t id;
    uint8_t flagsA;  // BltFlagsA
    uint8_t format;  // BltFormat
    uint8_t flagsB;  // BltFlagsB
    uint32_t length;
    RectL dest;
    int32_t srcX;
    int32_t srcY;
    uint32_t srcWidth;
    uint32_t rows;
    int32_t destX;
    int32_t destY;
    int32_t destWidth;
    int32_t destHeight;

    template <class V>
    void fields(V& v) {
        v(id), v(flagsA), v(format), v(flagsB), v(length), v(dest), v(srcX), v(srcY), v(srcWidth),
            v(rows), v(destX), v(destY), v(destWidth), v(destHeight);
    }
};
static_assert(sizeof(IdlStretchBltHead) == 56);
static_assert(offsetof(IdlStretchBltHead, dest) == 8 && offsetof(IdlStretchBltHead, srcX) == 24);
static_assert(offsetof(IdlStretchBltHead, srcWidth) == 32 &&
              offsetof(IdlStretchBltHead, rows) == 36);
static_assert(offsetof(IdlStretchBltHead, destX) == 40 &&
              offsetof(IdlStretchBltHead, destHeight) == 52);

// Bits a pixel of a format's low nibble, 0 for an unknown one.
inline uint32_t bltBitsPerPixel(uint8_t format) {
    switch (format & BltFormat::kDepthMask) {
        case BltFormat::k1Bit:
            return 1;
        case BltFormat::k4Bit:
            return 4;
        case BltFormat::k8Bit:
            return 8;
        case BltFormat::k24Bit:
            return 24;
        default:
            return 0;
    }
}

// Bytes of one row of pixels: padded to 32 bits.
inline uint64_t bltRowBytes(uint32_t width, uint32_t bitsPerPixel) {
    return (static_cast<uint64_t>(width) * bitsPerPixel + 31) / 32 * 4;
}

// Bytes of the palette that follows the head.
inline uint32_t bltPaletteBytes(uint8_t format) {
    if (format & BltFormat::kNoPalette) {
        return 0;
    }
    const uint32_t bits = bltBitsPerPixel(format);
    if (bits == 0 || bits == 24) {
        return 0;
    }
    const uint32_t entries = 1u << bits;
    return (format & BltFormat::kGrayPalette) ? entries : entries * 3;
}

// ---- Graphic state ------------------------------------------------------------------------

namespace ColorFlags {
constexpr uint8_t kKindMask = 0x03;
constexpr uint8_t kGray = 0;
constexpr uint8_t kRgb = 1;
constexpr uint8_t kBackground = 0x08;
constexpr uint8_t kPen = 0x10;
constexpr uint8_t kExtra = 0x20;
constexpr uint8_t kText = 0x40;
constexpr uint8_t kColourMatched = 0x80;
}  // namespace ColorFlags

// SetColor (0x30): the head; colours of 3 bytes (1 for gray) follow, then zero padding.
struct IdlSetColorHead {
    uint8_t id;
    uint8_t length;  // 8, 12 or 16
    uint8_t flags;   // ColorFlags
    uint8_t reserved3;

    template <class V>
    void fields(V& v) {
        v(id), v(length), v(flags), v(reserved3);
    }
};
static_assert(sizeof(IdlSetColorHead) == 4);

struct IdlSetRop {
    uint8_t id;
    uint8_t rop;  // ternary raster operation
    uint8_t reserved[2];

    template <class V>
    void fields(V& v) {
        v(id), v(rop), v(reserved);
    }
};
static_assert(sizeof(IdlSetRop) == 4);

constexpr uint8_t kBackgroundTransparent = 1;
constexpr uint8_t kBackgroundOpaque = 2;

struct IdlSetBackgroundMode {
    uint8_t id;
    uint8_t mode;
    uint8_t reserved[2];

    template <class V>
    void fields(V& v) {
        v(id), v(mode), v(reserved);
    }
};
static_assert(sizeof(IdlSetBackgroundMode) == 4);

constexpr uint32_t kSolidLinePattern = 0xFFFFFFFF;

struct IdlSetLineStyle {
    uint8_t id;
    uint8_t styleUnit;  // device pixels of one pattern bit
    uint16_t width;     // device pixels
    uint32_t pattern;   // first bit the most significant; 1 drawn

    template <class V>
    void fields(V& v) {
        v(id), v(styleUnit), v(width), v(pattern);
    }
};
static_assert(sizeof(IdlSetLineStyle) == 8);
static_assert(offsetof(IdlSetLineStyle, width) == 2 && offsetof(IdlSetLineStyle, pattern) == 4);

struct IdlLineStyleShift {
    uint8_t id;
    uint8_t phase;  // pattern bits, 0 to 31
    uint8_t reserved[2];

    template <class V>
    void fields(V& v) {
        v(id), v(phase), v(reserved);
    }
};
static_assert(sizeof(IdlLineStyleShift) == 4);

constexpr uint8_t kCapRound = 0;
constexpr uint8_t kCapFlat = 1;
constexpr uint8_t kCapSquare = 2;

struct IdlSetLineCap {
    uint8_t id;
    uint8_t cap;
    uint8_t reserved[2];

    template <class V>
    void fields(V& v) {
        v(id), v(cap), v(reserved);
    }
};
static_assert(sizeof(IdlSetLineCap) == 4);

constexpr uint8_t kJoinRound = 0;
constexpr uint8_t kJoinBevel = 1;
constexpr uint8_t kJoinMiter = 2;
constexpr uint32_t kDefaultMiterLimit = 2560;  // 10.0 in 8.8 fixed point

struct IdlSetLineJoin {
    uint8_t id;
    uint8_t join;
    uint8_t reserved[2];
    uint32_t miterLimit;  // 8.8 fixed point

    template <class V>
    void fields(V& v) {
        v(id), v(join), v(reserved), v(miterLimit);
    }
};
static_assert(sizeof(IdlSetLineJoin) == 8);
static_assert(offsetof(IdlSetLineJoin, miterLimit) == 4);

struct IdlResetClip {
    uint8_t id;
    uint8_t reserved[3];

    template <class V>
    void fields(V& v) {
        v(id), v(reserved);
    }
};
static_assert(sizeof(IdlResetClip) == 4);

namespace BrushFlags {
constexpr uint8_t k24Bit = 0x01;
constexpr uint8_t kColourMatched = 0x40;
constexpr uint8_t kPatterned = 0x80;
}  // namespace BrushFlags
constexpr uint8_t kBrushPatternSize = 32;  // the size the graphics module writes

// DefineBrush (0x40): the head; pattern rows and padding follow. Record length 8 + dataLength.
struct IdlDefineBrushHead {
    uint8_t id;
    uint8_t flags;  // BrushFlags
    uint8_t size;   // 16, 32 or 64 pixels square; 0 for a solid brush
    uint8_t one;    // always 1
    uint16_t dataLength;

    template <class V>
    void fields(V& v) {
        v(id), v(flags), v(size), v(one), v(dataLength);
    }
};
static_assert(sizeof(IdlDefineBrushHead) == 6);
static_assert(offsetof(IdlDefineBrushHead, dataLength) == 4);
constexpr uint32_t kBrushLengthBeyondData = 8;

// ---- Text ---------------------------------------------------------------------------------

namespace DefineFontFlags {
constexpr uint16_t kItalic = 0x0001;
constexpr uint16_t kSimulatedBold = 0x0002;
constexpr uint16_t kDeviceFontAllowed = 0x0008;
constexpr uint16_t kGlyphIndexes = 0x0010;
constexpr uint16_t kUtf16Name = 0x0040;
constexpr uint16_t kVertical = 0x0080;
constexpr uint16_t kOutlineFont = 0x0200;
}  // namespace DefineFontFlags

// DefineFont (0x50, read only): the face name follows, UTF-16 with kUtf16Name else 8-bit.
struct IdlDefineFontHead {
    uint8_t id;
    uint8_t reserved1;
    uint8_t charSet;
    uint8_t pitchAndFamily;
    uint16_t flags;  // DefineFontFlags
    uint16_t weight;
    uint16_t escapement;
    uint16_t emX;
    uint16_t emY;
    uint16_t length;
    uint8_t reserved16[4];
    int16_t internalLeading;
    uint16_t defaultChar;

    template <class V>
    void fields(V& v) {
        v(id), v(reserved1), v(charSet), v(pitchAndFamily), v(flags), v(weight), v(escapement),
            v(emX), v(emY), v(length), v(reserved16), v(internalLeading), v(defaultChar);
    }
};
static_assert(sizeof(IdlDefineFontHead) == 24);
static_assert(offsetof(IdlDefineFontHead, flags) == 4 && offsetof(IdlDefineFontHead, emY) == 12);
static_assert(offsetof(IdlDefineFontHead, length) == 14 &&
              offsetof(IdlDefineFontHead, internalLeading) == 20);
static_assert(offsetof(IdlDefineFontHead, defaultChar) == 22);

// PutChar (0x51, read only): an outline may follow for an outline font.
struct IdlPutCharHead {
    uint8_t id;
    uint8_t reserved1;
    uint8_t flags;
    uint8_t reserved3;
    uint32_t length;
    RectL rect;
    int32_t x;
    int32_t y;
    uint16_t code;
    uint16_t reserved34;

    template <class V>
    void fields(V& v) {
        v(id), v(reserved1), v(flags), v(reserved3), v(length), v(rect), v(x), v(y), v(code),
            v(reserved34);
    }
};
static_assert(sizeof(IdlPutCharHead) == 36);
static_assert(offsetof(IdlPutCharHead, x) == 24 && offsetof(IdlPutCharHead, code) == 32);

constexpr uint8_t kPutStringAdvanceEach = 0x80;

// PutString (0x52, read only): advances (i16, one or one a character) and codes (u16) follow.
struct IdlPutStringHead {
    uint8_t id;
    uint8_t reserved1;
    uint8_t flags;  // kPutStringAdvanceEach
    uint8_t reserved3;
    uint32_t length;
    RectL rect;
    int32_t x;
    int32_t y;
    uint16_t count;
    uint16_t reserved34;

    template <class V>
    void fields(V& v) {
        v(id), v(reserved1), v(flags), v(reserved3), v(length), v(rect), v(x), v(y), v(count),
            v(reserved34);
    }
};
static_assert(sizeof(IdlPutStringHead) == 36);
static_assert(offsetof(IdlPutStringHead, count) == 32);

namespace CharSubId {
constexpr uint8_t kDraw = 0x53;          // 'S'
constexpr uint8_t kRegister = 0x54;      // 'T'
constexpr uint8_t kDrawUncached = 0x57;  // 'W'
}  // namespace CharSubId

namespace CharFlags {
constexpr uint8_t kBitmap = 0x01;
constexpr uint8_t kOutline = 0x02;
constexpr uint8_t kGlyphIndex = 0x04;
constexpr uint8_t kCharCode = 0x08;
constexpr uint8_t kRegistered = 0x40;  // no glyph data: registered earlier in the page
}  // namespace CharFlags

constexpr uint8_t kBitmapRaw = 0;
constexpr uint8_t kBitmapRunLength = 2;

// PutCharBitmap (0x53) and PutCharBitmapUnCache (0x57): the head; outline part and bitmap
// part follow.
struct IdlPutCharBitmapHead {
    uint8_t id;
    uint8_t subId;  // CharSubId
    uint8_t flags;  // CharFlags
    uint8_t reserved3;
    uint32_t length;
    RectL rect;
    int32_t cellX;  // the character cell's top reference point
    int32_t cellY;
    uint32_t bitmapOffset;  // from the record's start, 0 without bitmap
    int32_t originX;
    int32_t originY;
    int32_t width;
    int32_t height;
    int32_t dataLength;
    uint32_t zero56;
    uint16_t code;
    uint8_t coding;  // kBitmapRaw, kBitmapRunLength
    uint8_t reserved63;

    template <class V>
    void fields(V& v) {
        v(id), v(subId), v(flags), v(reserved3), v(length), v(rect), v(cellX), v(cellY),
            v(bitmapOffset), v(originX), v(originY), v(width), v(height), v(dataLength), v(zero56),
            v(code), v(coding), v(reserved63);
    }
};
static_assert(sizeof(IdlPutCharBitmapHead) == 64);
static_assert(offsetof(IdlPutCharBitmapHead, cellX) == 24 &&
              offsetof(IdlPutCharBitmapHead, bitmapOffset) == 32);
static_assert(offsetof(IdlPutCharBitmapHead, originX) == 36 &&
              offsetof(IdlPutCharBitmapHead, width) == 44);
static_assert(offsetof(IdlPutCharBitmapHead, dataLength) == 52 &&
              offsetof(IdlPutCharBitmapHead, code) == 60);
static_assert(offsetof(IdlPutCharBitmapHead, coding) == 62);

namespace OutlineFlags {
constexpr uint32_t kLength = 0x01;  // a u32 outline length follows
constexpr uint32_t kBox = 0x02;     // a 16-byte box follows
}  // namespace OutlineFlags

// The outline part's head as the graphics module writes it (flags 3); the outline (size count
// and subpaths, relative to the outline's bounds) follows.
struct IdlOutlineHead {
    uint32_t flags;  // OutlineFlags: 3
    uint32_t length;
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;

    template <class V>
    void fields(V& v) {
        v(flags), v(length), v(left), v(top), v(width), v(height);
    }
};
static_assert(sizeof(IdlOutlineHead) == 24);

// RegistCharBitmap (0x54, read only): an older glyph registration; the data follows.
struct IdlRegistCharBitmapHead {
    uint8_t id;
    uint8_t reserved1;
    uint8_t flags;  // CharFlags
    uint8_t byte3;
    uint32_t length;
    uint32_t dataLength;
    int32_t width;
    int32_t height;
    uint32_t value20;
    uint16_t code;
    uint8_t coding;
    uint8_t reserved27;

    template <class V>
    void fields(V& v) {
        v(id), v(reserved1), v(flags), v(byte3), v(length), v(dataLength), v(width), v(height),
            v(value20), v(code), v(coding), v(reserved27);
    }
};
static_assert(sizeof(IdlRegistCharBitmapHead) == 28);
static_assert(offsetof(IdlRegistCharBitmapHead, dataLength) == 8 &&
              offsetof(IdlRegistCharBitmapHead, value20) == 20);
static_assert(offsetof(IdlRegistCharBitmapHead, code) == 24 &&
              offsetof(IdlRegistCharBitmapHead, coding) == 26);

// PutStringEx (0x55): the head; one glyph entry a glyph follows.
struct IdlPutStringExHead {
    uint8_t id;
    uint8_t reserved1;
    uint8_t flags;  // CharFlags::kGlyphIndex or kCharCode
    uint8_t reserved3;
    uint32_t length;
    RectL rect;  // the string's background rectangle
    int32_t x;   // the first glyph's bitmap origin
    int32_t y;
    uint16_t count;
    uint16_t reserved34;

    template <class V>
    void fields(V& v) {
        v(id), v(reserved1), v(flags), v(reserved3), v(length), v(rect), v(x), v(y), v(count),
            v(reserved34);
    }
};
static_assert(sizeof(IdlPutStringExHead) == 36);
static_assert(offsetof(IdlPutStringExHead, x) == 24 && offsetof(IdlPutStringExHead, count) == 32);

struct IdlGlyphEntry {
    int16_t dx;  // from the previous glyph's bitmap origin
    int16_t dy;
    uint16_t code;

    template <class V>
    void fields(V& v) {
        v(dx), v(dy), v(code);
    }
};
static_assert(sizeof(IdlGlyphEntry) == 6);

namespace FontExFlags {
constexpr uint16_t kSimulatedItalic = 0x0001;
constexpr uint16_t kSimulatedBold = 0x0002;
constexpr uint16_t kCharCodes = 0x0008;
constexpr uint16_t kGlyphIndexes = 0x0010;
constexpr uint16_t kSimulatedBoldRepeated = 0x0020;
constexpr uint16_t kAlways0040 = 0x0040;
constexpr uint16_t kVertical = 0x0080;
constexpr uint16_t kOutlines = 0x0200;
constexpr uint16_t kUnregistered = 0x2000;
constexpr uint16_t kAlways4000 = 0x4000;
}  // namespace FontExFlags

// DefineFontEx (0x56): the head; the UTF-16 face name with its 0 unit follows.
struct IdlDefineFontExHead {
    uint8_t id;
    uint8_t charSet;
    uint8_t pitchAndFamily;
    uint8_t reserved3;
    uint16_t flags;  // FontExFlags
    uint16_t weight;
    uint16_t escapement;  // degrees, counter-clockwise
    uint16_t emX;
    uint16_t emY;
    uint16_t length;
    uint32_t zero16;
    int16_t internalLeading;
    uint16_t defaultChar;
    uint8_t reserved24[8];

    template <class V>
    void fields(V& v) {
        v(id), v(charSet), v(pitchAndFamily), v(reserved3), v(flags), v(weight), v(escapement),
            v(emX), v(emY), v(length), v(zero16), v(internalLeading), v(defaultChar), v(reserved24);
    }
};
static_assert(sizeof(IdlDefineFontExHead) == 32);
static_assert(offsetof(IdlDefineFontExHead, flags) == 4 &&
              offsetof(IdlDefineFontExHead, escapement) == 8);
static_assert(offsetof(IdlDefineFontExHead, emX) == 10 &&
              offsetof(IdlDefineFontExHead, length) == 14);
static_assert(offsetof(IdlDefineFontExHead, zero16) == 16 &&
              offsetof(IdlDefineFontExHead, internalLeading) == 20);
static_assert(offsetof(IdlDefineFontExHead, defaultChar) == 22 &&
              offsetof(IdlDefineFontExHead, reserved24) == 24);

// ---- Page ---------------------------------------------------------------------------------

struct IdlPageStart {
    uint8_t id;
    uint8_t reserved1;
    uint8_t reserved2[2];
    uint32_t width;  // printable, device pixels (swapped for landscape)
    uint32_t height;
    uint16_t resolution;
    uint16_t resolution2;

    template <class V>
    void fields(V& v) {
        v(id), v(reserved1), v(reserved2), v(width), v(height), v(resolution), v(resolution2);
    }
};
static_assert(sizeof(IdlPageStart) == 16);
static_assert(offsetof(IdlPageStart, width) == 4 && offsetof(IdlPageStart, height) == 8);
static_assert(offsetof(IdlPageStart, resolution) == 12 &&
              offsetof(IdlPageStart, resolution2) == 14);

struct IdlPageEnd {
    uint8_t id;
    uint8_t reserved[3];

    template <class V>
    void fields(V& v) {
        v(id), v(reserved);
    }
};
static_assert(sizeof(IdlPageEnd) == 4);

// Comment (0x70, read only): length − 4 bytes that readers skip follow.
struct IdlComment {
    uint8_t id;
    uint8_t reserved1;
    uint8_t length;
    uint8_t reserved3;

    template <class V>
    void fields(V& v) {
        v(id), v(reserved1), v(length), v(reserved3);
    }
};
static_assert(sizeof(IdlComment) == 4);
static_assert(offsetof(IdlComment, length) == 2);

}  // namespace DisplayList
