/*
 * Turns the bytes of one drawing record into a typed body and checks that its parts agree with
 * each other. recordShape tells whether an id is known, recordLength then finds where the record
 * ends, and decodeRecordBody picks the decoder for the id. The decoders share one ByteCursor and
 * take the parts strictly in stored order, so each read depends on those before it. An
 * inconsistency is thrown as a DecodeError, and no partly filled body is returned.
 */
#include "driver/gr/mono/qivs/displaylist/RecordDecoder.h"

#include <string>

#include "common/foundation/LittleEndian.h"

namespace DisplayList {

namespace {

std::string number(uint64_t value) {
    return std::to_string(value);
}

// Gives the next multiple of four and leaves a multiple as it is: 5 becomes 8, 8 stays 8.
uint64_t roundUp4(uint64_t value) {
    return (value + 3) / 4 * 4;
}

// Whatever follows the last part must be padding short of four bytes.
void expectPaddingOnly(const ByteCursor& record, const char* what) {
    // Zero to three bytes may remain; their values are not looked at.
    if (record.left() >= 4) {
        throw DecodeError(number(record.left()) + " bytes after the " + what);
    }
}

PointFx readPoint(ByteCursor& c, const char* what) {
    const auto x = c.read<int32_t>(what);
    const auto y = c.read<int32_t>(what);
    return {x, y};
}

// Reads one figure: a head with the start point and the number of elements, then for each element
// a 32-bit type and its points. sizeCount belongs to the caller and is added to, not set, so it
// runs on over all subpaths of a path.
Subpath readSubpath(ByteCursor& c, uint32_t& sizeCount) {
    const auto head = c.read<IdlSubpathHead>("subpath head");
    Subpath subpath{{head.x, head.y}, {}};
    sizeCount += kSizeCountSubpath;
    for (uint32_t i = 0; i < head.count; ++i) {
        const auto type = c.read<uint32_t>("path element");
        if (type == kLineElement) {
            subpath.elements.push_back({false, {readPoint(c, "line point")}});
            sizeCount += kSizeCountLine;
        } else if (type == kCurveElement) {
            PathElement curve{true, {}};
            // A curve carries three points and a line one. The start point is stored once in the
            // subpath's head and not repeated in the elements.
            for (int p = 0; p < 3; ++p) {
                curve.points.push_back(readPoint(c, "curve point"));
            }
            subpath.elements.push_back(curve);
            sizeCount += kSizeCountCurve;
        } else {
            // The type decides how many points follow, so after an unknown one there is no way to
            // find the next element.
            throw DecodeError("path element of type " + number(type));
        }
    }
    return subpath;
}

// Subpaths to the end of c; the size count they give.
uint32_t readSubpaths(ByteCursor& c, std::vector<Subpath>& subpaths) {
    uint32_t sizeCount = 0;
    while (c.left() > 0) {
        subpaths.push_back(readSubpath(c, sizeCount));
    }
    if (subpaths.empty()) {
        throw DecodeError("a path without subpaths");
    }
    // This extra is added once for the whole path, not once for each further subpath: two subpaths
    // and five subpaths both add it a single time.
    if (subpaths.size() > 1) {
        sizeCount += kSizeCountManySubpaths;
    }
    return sizeCount;
}

// The size count is redundant with the path data, so comparing the two catches a path that was cut
// or misread although its elements looked valid. Both path records and glyph outlines pass through
// here.
void checkSizeCount(uint32_t carried, uint32_t computed) {
    if (carried != computed) {
        throw DecodeError("size count " + number(carried) + ", the subpaths give " +
                          number(computed));
    }
}

RecordBody decodeRect(ByteCursor& c) {
    // The paint kind alone decides the layout: a clip has one rectangle, the other kinds a second
    // one. The carried length must equal the one for its kind exactly, which is settled before the
    // second rectangle is read.
    RectRecord r{c.read<IdlRect>("head"), {}};
    const uint32_t expected =
        isClipKind(r.head.kind & kPaintKindMask) ? kRectClipLength : kRectPaintLength;
    if (r.head.length != expected) {
        throw DecodeError("length " + number(r.head.length) + " for paint kind " +
                          number(r.head.kind & kPaintKindMask) + ", which has " + number(expected));
    }
    if (expected == kRectPaintLength) {
        r.second = c.read<RectL>("second rectangle");
    }
    return r;
}

RecordBody decodePath(ByteCursor& c, uint8_t id) {
    PathRecord r{c.read<IdlPathHead>("head"), {}};
    // readSubpaths runs to the end of the cursor and fills r.subpaths, so the checks below must
    // come after this line.
    checkSizeCount(r.head.sizeCount, readSubpaths(c, r.subpaths));
    bool curve = false;
    for (const Subpath& s : r.subpaths) {
        for (const PathElement& e : s.elements) {
            curve = curve || e.curve;
        }
    }
    // A PolyBezier may hold lines only: a stroke cut into one record a figure keeps the id
    // of the curve seen in an earlier figure.
    if (curve && id == static_cast<uint8_t>(RecordId::PolyLine)) {
        throw DecodeError("a curve in a PolyLine");
    }
    // The flag must be set exactly when there is more than one subpath. One subpath with the flag
    // is rejected, and so are two without it.
    if (((r.head.flags & PathFlags::kSubpaths) != 0) != (r.subpaths.size() > 1)) {
        throw DecodeError("flag 0x10 does not match " + number(r.subpaths.size()) + " subpaths");
    }
    return r;
}

RecordBody decodeScanline(ByteCursor& c) {
    ScanlineRecord r{c.read<IdlScanlineHead>("head"), {}};
    const bool wide = r.head.flags & ScanlineFlags::kWideSpans;
    const size_t spanSize = wide ? sizeof(IdlSpan32) : sizeof(IdlSpan16);
    // The head carries no number of spans, so it is derived from the bytes left. The division
    // drops a remainder, which the length check below then judges.
    const size_t count = c.left() / spanSize;
    for (size_t i = 0; i < count; ++i) {
        if (wide) {
            r.spans.push_back(c.read<IdlSpan32>("span"));
        } else {
            const auto s = c.read<IdlSpan16>("span");
            // Narrow spans are widened so that readers of the record deal with one span type
            // whatever the flag says.
            r.spans.push_back({s.y, s.left, s.right});
        }
    }
    // Only padding up to the next multiple of four may follow the last span. With a 24-byte head
    // and 6-byte spans, three spans end at 42, so the length must be 44; a length of 46 also gives
    // three spans but is refused.
    if (roundUp4(sizeof(IdlScanlineHead) + count * spanSize) != r.head.length) {
        throw DecodeError("length " + number(r.head.length) + " is no whole number of spans");
    }
    return r;
}

// The parts follow the head in a fixed order: palette, pixels, tone table, padding. The sizes of
// the palette and the rows come from the format and the width, so the format is checked before
// anything is read by it.
RecordBody decodeStretchBlt(ByteCursor& c) {
    StretchBltRecord r{c.read<IdlStretchBltHead>("head"), {}, 0, {}, {}};
    const uint32_t bits = bltBitsPerPixel(r.head.format);
    if (bits == 0) {
        throw DecodeError("pixel format " + number(r.head.format & BltFormat::kDepthMask));
    }
    r.palette = c.bytes(bltPaletteBytes(r.head.format), "palette");
    r.rowBytes = bltRowBytes(r.head.srcWidth, bits);
    uint64_t pixelBytes = r.rowBytes * r.head.rows;
    if (r.head.flagsA & BltFlagsA::kCompressed) {
        // For compressed data the size computed from the rows is replaced by a stored 32-bit
        // length. rowBytes keeps the size of an uncompressed row.
        pixelBytes = c.read<uint32_t>("compressed length");
        r.pixels = c.bytes(pixelBytes, "compressed data");
        // The padding belongs to the compressed data and must be skipped before the tone table: 10
        // bytes of data are followed by 2 to skip, 12 by none.
        c.skip(roundUp4(pixelBytes) - pixelBytes, "compressed data padding");
    } else {
        r.pixels = c.bytes(pixelBytes, "pixel rows");
    }
    if (r.head.flagsB & BltFlagsB::kToneTable) {
        r.toneTable = c.bytes(kToneTableLength, "tone table");
    }
    expectPaddingOnly(c, "image");
    return r;
}

RecordBody decodeSetColor(ByteCursor& c) {
    SetColorRecord r{c.read<IdlSetColorHead>("head"), {}};
    const uint8_t flags = r.head.flags;
    const size_t colourBytes = (flags & ColorFlags::kKindMask) == ColorFlags::kGray ? 1 : 3;
    // One colour is always present and each of the three flags adds another, giving one to four.
    // With three-byte colours and only the background flag, two colours take 6 bytes. The list
    // holds just the colours present, so an index has no meaning without the flags.
    const size_t count = 1 + ((flags & ColorFlags::kBackground) ? 1 : 0) +
                         ((flags & ColorFlags::kPen) ? 1 : 0) +
                         ((flags & ColorFlags::kExtra) ? 1 : 0);
    for (size_t i = 0; i < count; ++i) {
        const std::vector<uint8_t> bytes = c.bytes(colourBytes, "colour");
        // The array starts as zeros because a gray colour supplies only its first byte.
        std::array<uint8_t, 3> colour{};
        std::copy(bytes.begin(), bytes.end(), colour.begin());
        r.colours.push_back(colour);
    }
    expectPaddingOnly(c, "colours");
    return r;
}

// A solid brush must carry no data. A pattern is square, and its data length must match its size
// exactly: 32 gives 1024 pixels, which is 128 bytes at one bit a pixel or 3072 bytes at 24 bits.
void checkBrushData(const IdlDefineBrushHead& h) {
    if (!(h.flags & BrushFlags::kPatterned)) {
        if (h.dataLength != 0) {
            throw DecodeError("a solid brush with " + number(h.dataLength) + " data bytes");
        }
        return;
    }
    if (h.size != 16 && h.size != 32 && h.size != 64) {
        throw DecodeError("pattern size " + number(h.size));
    }
    const uint32_t pixels = static_cast<uint32_t>(h.size) * h.size;
    const uint32_t expected = (h.flags & BrushFlags::k24Bit) ? pixels * 3 : pixels / 8;
    if (h.dataLength != expected) {
        throw DecodeError("data length " + number(h.dataLength) + " for a pattern of " +
                          number(expected) + " bytes");
    }
}

RecordBody decodeDefineBrush(ByteCursor& c) {
    DefineBrushRecord r{c.read<IdlDefineBrushHead>("head"), {}};
    // The length is checked against the pattern size before it is used to read the pattern.
    checkBrushData(r.head);
    r.pattern = c.bytes(r.head.dataLength, "pattern");
    return r;
}

// UTF-16 units up to a 0 unit that must lie inside the record.
std::u16string readFaceName(ByteCursor& c) {
    std::u16string name;
    for (;;) {
        const auto unit = c.read<uint16_t>("face name's 0 character");
        if (unit == 0) {
            return name;
        }
        name.push_back(static_cast<char16_t>(unit));
    }
}

RecordBody decodeDefineFont(ByteCursor& c) {
    DefineFontRecord r{c.read<IdlDefineFontHead>("head"), {}};
    if (r.head.flags & DefineFontFlags::kUtf16Name) {
        r.faceName = readFaceName(c);
    } else {
        // A byte-wide name ends at a 0 or at the end of the record, so it needs no closing 0. The
        // test for bytes left must come first, because here() is dereferenced after it. Each byte
        // becomes one character unchanged, without a code page.
        while (c.left() > 0 && *c.here() != 0) {
            r.faceName.push_back(static_cast<char16_t>(c.bytes(1, "face name")[0]));
        }
    }
    return r;
}

RecordBody decodePutChar(ByteCursor& c) {
    PutCharRecord r{c.read<IdlPutCharHead>("head"), {}};
    // The bytes after the head are kept raw, not decoded as subpaths.
    r.rest = c.bytes(c.left(), "outline");
    return r;
}

RecordBody decodePutString(ByteCursor& c) {
    PutStringRecord r{c.read<IdlPutStringHead>("head"), {}, {}};
    // Either each character has its own advance or one advance serves the whole string, and the
    // codes follow. Three characters take 6 + 6 bytes with the flag and 2 + 6 without it. The
    // single advance is read even when the count is 0.
    const size_t advances = (r.head.flags & kPutStringAdvanceEach) ? r.head.count : 1;
    for (size_t i = 0; i < advances; ++i) {
        r.advances.push_back(c.read<int16_t>("advance"));
    }
    for (size_t i = 0; i < r.head.count; ++i) {
        r.codes.push_back(c.read<uint16_t>("character code"));
    }
    expectPaddingOnly(c, "codes");
    return r;
}

// Reads the outline's flags, an optional length, an optional box and the path. outlineEnd is where
// the outline must stop if it gives no length: the start of the bitmap, or the record's end when
// there is none. It counts from the start of the record, as the cursor's position does.
GlyphOutline readOutline(ByteCursor& c, size_t outlineEnd) {
    GlyphOutline o;
    o.flags = c.read<uint32_t>("outline flags");
    if (o.flags & OutlineFlags::kLength) {
        o.length = c.read<uint32_t>("outline length");
    }
    if (o.flags & OutlineFlags::kBox) {
        const auto box = c.read<RectL>("outline box");
        o.hasBox = true;
        // The box is read through a rectangle type, but its last two numbers are a width and a
        // height, not a right and a bottom edge.
        o.left = box.left, o.top = box.top, o.width = box.right, o.height = box.bottom;
    }
    // This must wait until the box has been read, since the length counts from the current
    // position: with the end at 100 and the cursor at 72 it is 28. The comparison keeps the
    // unsigned subtraction from wrapping.
    if (!(o.flags & OutlineFlags::kLength)) {
        if (outlineEnd < c.position()) {
            throw DecodeError("bitmap data inside the outline head");
        }
        o.length = static_cast<uint32_t>(outlineEnd - c.position());
    }
    // A cursor of its own limits readSubpaths, which reads to the end, to the outline and keeps it
    // out of the bitmap. It must be made before the skip moves here(), and read only after the
    // skip has checked that the length fits.
    ByteCursor outline(c.here(), o.length);
    c.skip(o.length, "outline");
    o.path.sizeCount = outline.read<uint32_t>("outline size count");
    checkSizeCount(o.path.sizeCount, readSubpaths(outline, o.path.subpaths));
    return o;
}

RecordBody decodePutCharBitmap(ByteCursor& c) {
    PutCharBitmapRecord r{c.read<IdlPutCharBitmapHead>("head"), {}, {}};
    const bool hasBitmap = r.head.flags & CharFlags::kBitmap;
    const size_t length = r.head.length;
    // Without a bitmap the record's length stands in for its offset, so the outline may run to the
    // end. The offset counts from the record's first byte.
    const size_t bitmapAt = hasBitmap ? r.head.bitmapOffset : length;
    if (hasBitmap && (bitmapAt < sizeof(IdlPutCharBitmapHead) || bitmapAt > length)) {
        throw DecodeError("bitmap offset " + number(bitmapAt) + " outside the record");
    }
    if (r.head.flags & CharFlags::kOutline) {
        r.outline = readOutline(c, bitmapAt);
    }
    if (hasBitmap) {
        // An outline with a stored length does not depend on the bitmap's offset, so the two could
        // overlap; this refuses it. A gap between them is allowed and passed over by the seek.
        if (bitmapAt < c.position()) {
            throw DecodeError("bitmap offset " + number(bitmapAt) + " inside the outline");
        }
        c.seek(bitmapAt, "bitmap");
        // The length is signed and must be tested before the cast, which would turn -1 into a huge
        // count.
        if (r.head.dataLength < 0) {
            throw DecodeError("bitmap length " + std::to_string(r.head.dataLength));
        }
        r.bitmap = c.bytes(static_cast<uint64_t>(r.head.dataLength), "bitmap");
    }
    expectPaddingOnly(c, "glyph data");
    return r;
}

RecordBody decodeRegistCharBitmap(ByteCursor& c) {
    RegistCharBitmapRecord r{c.read<IdlRegistCharBitmapHead>("head"), {}};
    r.data = c.bytes(c.left(), "glyph data");
    return r;
}

RecordBody decodePutStringEx(ByteCursor& c) {
    PutStringExRecord r{c.read<IdlPutStringExHead>("head"), {}};
    for (size_t i = 0; i < r.head.count; ++i) {
        r.glyphs.push_back(c.read<IdlGlyphEntry>("glyph entry"));
    }
    expectPaddingOnly(c, "glyph entries");
    return r;
}

RecordBody decodeDefineFontEx(ByteCursor& c) {
    DefineFontExRecord r{c.read<IdlDefineFontExHead>("head"), {}};
    r.faceName = readFaceName(c);
    expectPaddingOnly(c, "face name");
    return r;
}

RecordBody decodeComment(ByteCursor& c) {
    const auto head = c.read<IdlComment>("head");
    // The comment's text is passed over, and only the head is kept.
    c.skip(c.left(), "comment");
    return head;
}

template <class R>
RecordBody decodeFixed(ByteCursor& c) {
    return c.read<R>("record");
}

// The rows pair by position with kIds in shapeIndex, so a new record needs an entry at the same
// place in both lists. For records without a length field the first number is the whole length;
// for the others it is large enough to cover that field, as DefineBrush's 6 covers the 16 bits at
// 4.
constexpr RecordShape kShapes[] = {
    {"Rect", 24, 24},
    {"PolyBezier", 24, 28},
    {"PolyLine", 24, 28},
    {"Scanline", 24, 24},
    {"StretchBlt", 56, 56},
    {"SetColor", 4, 4},
    {"SetRop", 4, 4},
    {"SetBackgroundMode", 4, 4},
    {"SetLineStyle", 8, 8},
    {"LineStyleShift", 4, 4},
    {"SetLineCap", 4, 4},
    {"SetLineJoin", 8, 8},
    {"ResetClip", 4, 4},
    {"DefineBrush", 6, 8},
    {"DefineFont", 24, 24},
    {"PutChar", 24, 36},
    {"PutString", 24, 36},
    {"PutCharBitmap", 24, 64},
    {"RegistCharBitmap", 28, 28},
    {"PutStringEx", 24, 36},
    {"DefineFontEx", 32, 34},
    {"PutCharBitmapUnCache", 24, 64},
    {"PageStart", 16, 16},
    {"PageEnd", 4, 4},
    {"Comment", 4, 4},
};

int shapeIndex(uint8_t id) {
    static constexpr uint8_t kIds[] = {0x10, 0x11, 0x12, 0x13, 0x20, 0x30, 0x31, 0x32, 0x33,
                                       0x34, 0x35, 0x36, 0x37, 0x40, 0x50, 0x51, 0x52, 0x53,
                                       0x54, 0x55, 0x56, 0x57, 0x60, 0x61, 0x70};
    // This compares only the number of entries; it does not notice two rows in the wrong order.
    static_assert(std::size(kIds) == std::size(kShapes));
    for (size_t i = 0; i < std::size(kIds); ++i) {
        if (kIds[i] == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace

std::vector<uint8_t> ByteCursor::bytes(uint64_t count, const char* what) {
    // The check comes before any pointer is formed and before the 64-bit count is narrowed to
    // size_t. The result is a copy, independent of the cursor's buffer.
    need(count, what);
    std::vector<uint8_t> out(data_ + pos_, data_ + pos_ + count);
    pos_ += static_cast<size_t>(count);
    return out;
}

void ByteCursor::skip(uint64_t count, const char* what) {
    need(count, what);
    pos_ += static_cast<size_t>(count);
}

void ByteCursor::seek(size_t position, const char* what) {
    // The position just past the last byte is allowed, so an empty part may lie at the very end.
    if (position > size_) {
        throw DecodeError(std::string(what) + " at " + number(position) + " past the record");
    }
    pos_ = position;
}

void ByteCursor::need(uint64_t count, const char* what) const {
    // Comparing with what is left, instead of adding count to the position, cannot overflow for a
    // huge count.
    if (count > left()) {
        throw DecodeError(std::string(what) + " of " + number(count) + " bytes past the record (" +
                          number(left()) + " left)");
    }
}

const RecordShape* recordShape(uint8_t id) {
    const int i = shapeIndex(id);
    return i < 0 ? nullptr : &kShapes[i];
}

// first points to the record's first byte and must reach over the length field, up to byte 15 for
// the font records. The id must be one that recordShape knows, because the default branch reads
// through its result. A stored length is returned as read, not yet compared with the head or the
// bytes at hand.
uint64_t recordLength(uint8_t id, const uint8_t* first) {
    switch (static_cast<RecordId>(id)) {
        case RecordId::SetColor:
            return first[1];
        case RecordId::Comment:
            return first[2];
        case RecordId::DefineFont:
        case RecordId::DefineFontEx:
            return LittleEndian::readU16(first + 14);
        case RecordId::DefineBrush:
            return kBrushLengthBeyondData + LittleEndian::readU16(first + 4);
        case RecordId::Rect:
        case RecordId::PolyBezier:
        case RecordId::PolyLine:
        case RecordId::Scanline:
        case RecordId::StretchBlt:
        case RecordId::PutChar:
        case RecordId::PutString:
        case RecordId::PutCharBitmap:
        case RecordId::RegistCharBitmap:
        case RecordId::PutStringEx:
        case RecordId::PutCharBitmapUnCache:
            return LittleEndian::readU32(first + 4);
        default:
            return recordShape(id)->head;
    }
}

// The cursor must cover exactly one record and stand at its first byte: several decoders read to
// the cursor's end, and bitmap offsets are compared with its position.
RecordBody decodeRecordBody(uint8_t id, ByteCursor& c) {
    switch (static_cast<RecordId>(id)) {
        case RecordId::Rect:
            return decodeRect(c);
        case RecordId::PolyBezier:
        case RecordId::PolyLine:
            return decodePath(c, id);
        case RecordId::Scanline:
            return decodeScanline(c);
        case RecordId::StretchBlt:
            return decodeStretchBlt(c);
        case RecordId::SetColor:
            return decodeSetColor(c);
        case RecordId::SetRop:
            return decodeFixed<IdlSetRop>(c);
        case RecordId::SetBackgroundMode:
            return decodeFixed<IdlSetBackgroundMode>(c);
        case RecordId::SetLineStyle:
            return decodeFixed<IdlSetLineStyle>(c);
        case RecordId::LineStyleShift:
            return decodeFixed<IdlLineStyleShift>(c);
        case RecordId::SetLineCap:
            return decodeFixed<IdlSetLineCap>(c);
        case RecordId::SetLineJoin:
            return decodeFixed<IdlSetLineJoin>(c);
        case RecordId::ResetClip:
            return decodeFixed<IdlResetClip>(c);
        case RecordId::DefineBrush:
            return decodeDefineBrush(c);
        case RecordId::DefineFont:
            return decodeDefineFont(c);
        case RecordId::PutChar:
            return decodePutChar(c);
        case RecordId::PutString:
            return decodePutString(c);
        case RecordId::PutCharBitmap:
        case RecordId::PutCharBitmapUnCache:
            return decodePutCharBitmap(c);
        case RecordId::RegistCharBitmap:
            return decodeRegistCharBitmap(c);
        case RecordId::PutStringEx:
            return decodePutStringEx(c);
        case RecordId::DefineFontEx:
            return decodeDefineFontEx(c);
        case RecordId::PageStart:
            return decodeFixed<IdlPageStart>(c);
        case RecordId::PageEnd:
            return decodeFixed<IdlPageEnd>(c);
        case RecordId::Comment:
            return decodeComment(c);
    }
    // The switch has no default, so an id outside the enumeration falls through to here, and a
    // compiler can still warn when a new enumerator has no case.
    throw DecodeError("unknown record id");
}

}  // namespace DisplayList
