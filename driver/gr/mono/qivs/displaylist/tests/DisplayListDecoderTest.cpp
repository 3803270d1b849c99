/*
 * Checks the display list decoder against streams built by hand. Small builders lay out one record
 * each as bytes, and cat and item join them into record runs and framed items. The tests then
 * decode the result whole, cut at each byte or spoiled in one field, and compare fields, message
 * fragments or printed text. The expected offsets, counts and lengths follow from the builders'
 * layouts, so a change to a builder also moves the byte positions that tests overwrite.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/displaylist/DisplayListCodec.h"
#include "driver/gr/mono/qivs/displaylist/DisplayListDecoder.h"
#include "driver/gr/mono/qivs/displaylist/DisplayListPrinter.h"

using namespace DisplayList;

namespace {

using Bytes = std::vector<uint8_t>;

// Joins the parts in order and adds no padding between them, so each record builder has to return
// its record already filled up to its full length.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// The type of the record decides how many bytes are added. That is why callers spell out
// uint32_t{...} or uint16_t{0} where a bare literal would be written as an int.
template <class R>
void put(Bytes& out, const R& record) {
    append(out, record);
}

// Adds nothing when the size is already a multiple of 4. Builders call it before they store the
// length, so that the length covers the padding.
void padTo4(Bytes& b) {
    while (b.size() % 4) {
        b.push_back(0);
    }
}

// Overwrites four bytes in place, so at + 4 must not exceed the size of b. Builders use it to fill
// in lengths and offsets that are known only once the rest is appended.
void setU32(Bytes& b, size_t at, uint32_t value) {
    store(value, b.data() + at);
}

// The length in the header counts the body alone. The next item therefore starts 8 + body.size()
// bytes after this one, with no padding even after an odd body.
Bytes item(ItemType type, const Bytes& body) {
    Bytes out;
    put(out, IobjHeader{static_cast<uint8_t>(type), {0, 0, 0}, static_cast<uint32_t>(body.size())});
    return cat({out, body});
}

Bytes pageStart() {
    Bytes b;
    put(b, IdlPageStart{0x60, 0, {0, 0}, 4960, 7016, 600, 600});
    return b;
}

Bytes pageEnd() {
    return {0x61, 0, 0, 0};
}

// A clip kind carries one rectangle and a paint kind two, here the same one twice. A paint record
// is thus 8 + 16 + 16 = 40 bytes, and the length field has to agree with the kind.
Bytes rect(uint8_t kind, RectL r) {
    Bytes b;
    const bool clip = isClipKind(kind);
    put(b, IdlRect{0x10, 0, kind, 0, clip ? kRectClipLength : kRectPaintLength, r});
    if (!clip) {
        put(b, r);
    }
    return b;
}

// Takes 3 words of 4 bytes for the head (line count and start point) and 3 more for each line. The
// size counts in the callers are sums of these.
void subpath(Bytes& b, PointFx start, const std::vector<PointFx>& lines) {
    put(b, IdlSubpathHead{static_cast<uint32_t>(lines.size()), start.x, start.y});
    for (const PointFx& p : lines) {
        put(b, IdlLineElement{kLineElement, p.x, p.y});
    }
}

// Two closed triangles, filled with the given kind.
Bytes twoTriangles(uint8_t kind) {
    // The size count is in words: each triangle has a head of 3 and two lines of 3, so 9, and 19
    // is 2 × 9 + 1. In bytes, the first subpath starts at 28, its first element at 40 and the
    // second subpath at 64; the record ends at 100. The tests on spoiled contents write to these
    // positions.
    Bytes b;
    put(b, IdlPathHead{0x12,
                       0,
                       static_cast<uint8_t>(kind | PathFlags::kClosed | PathFlags::kSubpaths),
                       0,
                       0,
                       {0, 0, 30, 20},
                       19});
    subpath(b, {0, 0}, {{160, 0}, {0, 160}});
    subpath(b, {320, 320}, {{480, 320}, {320, 480}});
    // The length at offset 4 was put as 0 and can be set only now that both subpaths are in.
    setU32(b, 4, static_cast<uint32_t>(b.size()));
    return b;
}

// One subpath of a curve and a line. The size count is 3 for the subpath head, 7 for the curve
// (its type and three points) and 3 for the line, 13 in all. Without kSubpaths there is no extra
// word as in twoTriangles. Points are in sixteenths of the bounds' unit: 16 and 160 match the
// bounds 1 and 10.
Bytes bezier() {
    Bytes b;
    put(b, IdlPathHead{0x11, 0, 0, 0, 0, {1, 1, 10, 10}, 3 + 7 + 3});
    put(b, IdlSubpathHead{2, 16, 16});
    put(b, IdlCurveElement{kCurveElement, 32, 16, 48, 32, 48, 48});
    put(b, IdlLineElement{kLineElement, 160, 160});
    setU32(b, 4, static_cast<uint32_t>(b.size()));
    return b;
}

// A 3 × 2 one-bit image with its two-entry palette.
Bytes image() {
    Bytes b;
    put(b, IdlStretchBltHead{0x20, 0, 0x00, 0, 0, {10, 20, 13, 22}, 0, 0, 3, 2, 10, 20, 3, 2});
    b.insert(b.end(), {0, 0, 0, 0xFF, 0xFF, 0xFF});
    // Each row of 3 bits is filled up to 4 bytes: 0xA0 starts with the bits 101, 0x40 with 010.
    b.insert(b.end(), {0xA0, 0, 0, 0, 0x40, 0, 0, 0});
    setU32(b, 4, static_cast<uint32_t>(b.size()));
    return b;
}

// A fill colour with an opaque background: 12 bytes, two colours and two zero bytes.
Bytes fillColour() {
    return {0x30, 12, 0x09, 0, 0x10, 0x20, 0x30, 0xFF, 0xFF, 0xFF, 0, 0};
}

// The record has no length of its own, only the data length 128, which is 32 × 32 bits. The
// decoder takes 8 + 128 = 136 bytes, so the two zero bytes at the end are part of the record.
Bytes brush() {
    Bytes b;
    put(b, IdlDefineBrushHead{0x40, BrushFlags::kPatterned, 32, 1, 128});
    b.resize(b.size() + 128, 0x55);
    b.insert(b.end(), {0, 0});
    return b;
}

// A character with an outline of one line and a 8 × 2 bitmap.
Bytes character() {
    Bytes b;
    IdlPutCharBitmapHead h{};
    h.id = 0x53;
    h.subId = CharSubId::kDraw;
    h.flags = CharFlags::kBitmap | CharFlags::kOutline | CharFlags::kCharCode;
    h.rect = {100, 200, 108, 202};
    h.originX = 100, h.originY = 200, h.width = 8, h.height = 2, h.dataLength = 2;
    h.code = 0x41;
    put(b, h);
    Bytes outline;
    // The size count of the outline: 3 words for the subpath head and 3 for its one line, without
    // the count itself.
    put(outline, uint32_t{3 + 3});
    subpath(outline, {0, 0}, {{16, 16}});
    put(b, IdlOutlineHead{3, static_cast<uint32_t>(outline.size()), 100, 200, 8, 2});
    b.insert(b.end(), outline.begin(), outline.end());
    // The bitmap offset counts from the start of the record, so it has to be taken after the
    // outline is appended and before the bitmap is.
    setU32(b, 32, static_cast<uint32_t>(b.size()));
    // At 8 pixels a row, each of the two rows takes one byte.
    b.insert(b.end(), {0xFF, 0x81});
    // The padding belongs to the record but not to the bitmap, whose size is the dataLength of 2
    // set above.
    padTo4(b);
    setU32(b, 4, static_cast<uint32_t>(b.size()));
    return b;
}

// The glyph count in the head, 2, must match the entries that follow it.
Bytes glyphString() {
    Bytes b;
    put(b, IdlPutStringExHead{0x55, 0, CharFlags::kCharCode, 0, 0, {0, 0, 30, 10}, 5, 6, 2, 0});
    put(b, IdlGlyphEntry{0, 0, 0x41});
    put(b, IdlGlyphEntry{9, 0, 0x42});
    padTo4(b);
    setU32(b, 4, static_cast<uint32_t>(b.size()));
    return b;
}

// The face name follows the 32-byte head as 16-bit units, ended by a 0 unit. "Arial" gives 32 + 10
// + 2 = 44 bytes and needs no padding; "Ab" gives 38 and is padded to 40.
Bytes font(const std::u16string& face) {
    IdlDefineFontExHead h{};
    h.id = 0x56;
    h.flags = FontExFlags::kAlways0040 | FontExFlags::kAlways4000 | FontExFlags::kCharCodes;
    h.weight = 400;
    h.emX = h.emY = 50;
    Bytes b;
    put(b, h);
    for (char16_t c : face) {
        put(b, static_cast<uint16_t>(c));
    }
    put(b, uint16_t{0});
    padTo4(b);
    // This record keeps its length in 16 bits at offset 14, not in 32 bits at offset 4.
    store(static_cast<uint16_t>(b.size()), b.data() + 14);
    return b;
}

// These seven records have no length field, so their ids alone fix their sizes: 4, 4, 8, 4, 4, 8
// and 4 bytes, 36 together.
Bytes stateRecords() {
    Bytes b;
    put(b, IdlSetRop{0x31, 0xCC, {0, 0}});
    put(b, IdlSetBackgroundMode{0x32, kBackgroundOpaque, {0, 0}});
    put(b, IdlSetLineStyle{0x33, 24, 3, 0xFFFF0000});
    put(b, IdlLineStyleShift{0x34, 5, {0, 0}});
    put(b, IdlSetLineCap{0x35, kCapFlat, {0, 0}});
    put(b, IdlSetLineJoin{0x36, kJoinBevel, {0, 0}, kDefaultMiterLimit});
    put(b, IdlResetClip{0x37, {0, 0, 0}});
    return b;
}

// Every record the graphics module writes, one each, as the records of one page.
Bytes everyWrittenRecord() {
    // The order matters: ReadsBackEveryRecordTheModuleWrites picks records by index, with the
    // state records at 1 to 7 and the colour at 8. PageEnd has to stay last, since a record after
    // it is refused.
    return cat({pageStart(), stateRecords(), fillColour(), brush(), rect(5, {1, 2, 3, 4}),
                rect(1, {5, 6, 7, 7}), twoTriangles(1), bezier(), image(), font(u"Arial"),
                character(), glyphString(), pageEnd()});
}

// Single records of every kind with a length field, and where that field lies.
struct LengthCase {
    const char* name;
    std::function<Bytes()> make;
    // A plain function pointer, because a test compares it with lengthBrush; a std::function could
    // not be compared that way.
    void (*setLength)(Bytes&, uint32_t);
};

void lengthU32(Bytes& b, uint32_t v) {
    setU32(b, 4, v);
}
void lengthU16At14(Bytes& b, uint32_t v) {
    store(static_cast<uint16_t>(v), b.data() + 14);
}
// Keeps only the low byte of v, so the record under test has to stay short enough for its changed
// length to fit.
void lengthByte1(Bytes& b, uint32_t v) {
    b[1] = static_cast<uint8_t>(v);
}
void lengthByte2(Bytes& b, uint32_t v) {
    b[2] = static_cast<uint8_t>(v);
}
// Converts a whole record length into the data length that the brush stores. v must be at least 8,
// or the subtraction wraps: 3 would be stored as 65531.
void lengthBrush(Bytes& b, uint32_t v) {
    store(static_cast<uint16_t>(v - 8), b.data() + 4);
}

Bytes comment() {
    return {0x70, 0, 8, 0, 1, 2, 3, 4};
}

// The 28 in the head is the whole record length, including the four name bytes appended below.
Bytes defineFont() {
    Bytes b;
    put(b, IdlDefineFontHead{0x50, 0, 0, 0, 0, 400, 0, 10, 10, 28, {0, 0, 0, 0}, 0, 0});
    b.insert(b.end(), {'A', 'b', 0, 0});
    return b;
}

Bytes scanline() {
    Bytes b;
    put(b, IdlScanlineHead{0x13, 0, 0x0A, 0, 0, {0, 0, 10, 2}});
    put(b, IdlSpan16{0, 1, 5});
    padTo4(b);
    setU32(b, 4, static_cast<uint32_t>(b.size()));
    return b;
}

// Each make returns one complete record that decodes without error on its own, which the
// truncation test asserts first. setLength has to write the field in which that record carries its
// length.
std::vector<LengthCase> lengthCases() {
    return {
        {"Rect",
         [] {
             return rect(1, {0, 0, 1, 1});
         },
         lengthU32},
        {"PolyLine", [] { return twoTriangles(2); }, lengthU32},
        {"PolyBezier", bezier, lengthU32},
        {"Scanline", scanline, lengthU32},
        {"StretchBlt", image, lengthU32},
        {"SetColor", fillColour, lengthByte1},
        {"DefineBrush", brush, lengthBrush},
        {"DefineFont", defineFont, lengthU16At14},
        {"PutCharBitmap", character, lengthU32},
        {"PutStringEx", glyphString, lengthU32},
        {"DefineFontEx", [] { return font(u"Arial"); }, lengthU16At14},
        {"Comment", comment, lengthByte2},
    };
}

std::string printed(const DecodedStream& s) {
    std::ostringstream out;
    printStream(out, s);
    return out.str();
}

}  // namespace

TEST(DisplayListDecoder, EmptyPageIsTwentyBytesOfDrawingData) {
    const Bytes stream = cat({item(ItemType::PageStart, {}),
                              item(ItemType::DrawingData, cat({pageStart(), pageEnd()})),
                              item(ItemType::PageEnd, {})});
    const DecodedStream s = DisplayListDecoder::decodeStream(stream);
    ASSERT_TRUE(s.ok()) << s.error;
    ASSERT_EQ(s.items.size(), 3u);
    // 16 bytes of PageStart and 4 of PageEnd; the item header is not counted.
    EXPECT_EQ(s.items[1].length, 20u);
    // Item offsets count from the start of the stream, headers included, so the last item is at 8
    // + 8 + 20 = 36. Record offsets count from the start of the drawing data.
    EXPECT_EQ(printed(s),
              "0 0xF0 page start (0)\n"
              "8 0xF5 drawing data (20)\n"
              "  0 PageStart (16) 4960x7016 at 600/600 dpi\n"
              "  16 PageEnd (4)\n"
              "36 0xF1 page end (0)\n");
}

TEST(DisplayListDecoder, ReadsBackEveryRecordTheModuleWrites) {
    const DecodedRecords r = DisplayListDecoder::decodeRecords(everyWrittenRecord());
    ASSERT_TRUE(r.ok()) << r.error;
    std::vector<uint8_t> ids;
    for (const DecodedRecord& d : r.records) {
        ids.push_back(static_cast<uint8_t>(d.id));
    }
    EXPECT_EQ(ids, (std::vector<uint8_t>{0x60, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x30, 0x40,
                                         0x10, 0x10, 0x12, 0x11, 0x20, 0x56, 0x53, 0x55, 0x61}));

    // The indexes follow the order in everyWrittenRecord. Each pointer from as<> is null when the
    // record holds another type.
    const auto* style = r.records[3].as<IdlSetLineStyle>();
    ASSERT_TRUE(style);
    EXPECT_EQ(style->pattern, 0xFFFF0000u);
    const auto* colour = r.records[8].as<SetColorRecord>();
    ASSERT_TRUE(colour);
    EXPECT_EQ(r.records[8].length, 12u);
    ASSERT_EQ(colour->colours.size(), 2u);
    EXPECT_EQ(colour->colours[1], (std::array<uint8_t, 3>{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(r.records[9].as<DefineBrushRecord>()->pattern.size(), 128u);
    // Kind 5 is a clip kind and has no second rectangle; the paint rectangle after it has one.
    EXPECT_FALSE(r.records[10].as<RectRecord>()->second);
    EXPECT_EQ(r.records[11].as<RectRecord>()->second->right, 7);

    const auto* triangles = r.records[12].as<PathRecord>();
    ASSERT_TRUE(triangles);
    // The kind 1 together with kClosed (0x08) and kSubpaths (0x10).
    EXPECT_EQ(triangles->head.flags, 0x19);
    EXPECT_EQ(triangles->head.sizeCount, 19u);
    ASSERT_EQ(triangles->subpaths.size(), 2u);
    EXPECT_EQ(triangles->subpaths[1].start, (PointFx{320, 320}));
    const auto* curve = r.records[13].as<PathRecord>();
    ASSERT_TRUE(curve);
    EXPECT_TRUE(curve->subpaths[0].elements[0].curve);
    EXPECT_EQ(curve->subpaths[0].elements[0].points[2], (PointFx{48, 48}));

    const auto* blt = r.records[14].as<StretchBltRecord>();
    ASSERT_TRUE(blt);
    EXPECT_EQ(blt->palette.size(), 6u);
    EXPECT_EQ(blt->rowBytes, 4u);
    EXPECT_EQ(blt->pixels, (Bytes{0xA0, 0, 0, 0, 0x40, 0, 0, 0}));
    EXPECT_EQ(r.records[15].as<DefineFontExRecord>()->faceName, u"Arial");
    const auto* ch = r.records[16].as<PutCharBitmapRecord>();
    ASSERT_TRUE(ch && ch->outline);
    EXPECT_EQ(ch->outline->width, 8);
    EXPECT_EQ(ch->outline->path.subpaths[0].elements[0].points[0], (PointFx{16, 16}));
    EXPECT_EQ(ch->bitmap, (Bytes{0xFF, 0x81}));
    const auto* str = r.records[17].as<PutStringExRecord>();
    ASSERT_TRUE(str);
    ASSERT_EQ(str->glyphs.size(), 2u);
    EXPECT_EQ(str->glyphs[1].dx, 9);
    EXPECT_EQ(str->glyphs[1].code, 0x42);
}

// A cut inside a record must give an error and must not leave a partly read record in the result.
TEST(DisplayListDecoder, EveryTruncatedRecordIsRefused) {
    for (const LengthCase& c : lengthCases()) {
        const Bytes full = c.make();
        ASSERT_TRUE(DisplayListDecoder::decodeRecords(full).ok()) << c.name;
        for (size_t n = 1; n < full.size(); ++n) {
            const DecodedRecords r = DisplayListDecoder::decodeRecords(full.data(), n);
            EXPECT_FALSE(r.ok()) << c.name << " cut to " << n;
            EXPECT_TRUE(r.records.empty()) << c.name << " cut to " << n;
        }
    }
    // Records of fixed size give a valid run when cut exactly between two of them, so here a
    // prefix must succeed at record ends and fail elsewhere. PageEnd comes last because nothing
    // may follow it.
    const Bytes fixed = cat({stateRecords(), pageStart(), pageEnd()});
    std::set<size_t> ends;
    for (const DecodedRecord& d : DisplayListDecoder::decodeRecords(fixed).records) {
        ends.insert(d.offset + d.length);
    }
    for (size_t n = 1; n < fixed.size(); ++n) {
        EXPECT_EQ(DisplayListDecoder::decodeRecords(fixed.data(), n).ok(), ends.count(n) == 1) << n;
    }
}

TEST(DisplayListDecoder, LengthBelowItsHeadOrPastTheDataIsRefused) {
    for (const LengthCase& c : lengthCases()) {
        const Bytes full = c.make();
        Bytes small = full;
        if (c.setLength != lengthBrush) {  // a brush's length is 8 + its data length
            // 3 is less than the head of each of these records, so the decoder must refuse it
            // before it reads any contents.
            c.setLength(small, 3);
            const DecodedRecords below = DisplayListDecoder::decodeRecords(small);
            EXPECT_FALSE(below.ok()) << c.name;
            EXPECT_NE(below.error.find("below its head"), std::string::npos) << below.error;
        }

        Bytes large = full;
        // Four bytes more than there are. The record itself is intact, so only the check of its
        // length against the data can refuse it.
        c.setLength(large, static_cast<uint32_t>(full.size() + 4));
        const DecodedRecords past = DisplayListDecoder::decodeRecords(large);
        EXPECT_FALSE(past.ok()) << c.name;
        EXPECT_NE(past.error.find("past the data"), std::string::npos) << past.error;
    }
    // The largest 32-bit length has to end in the same message as a length that is only slightly
    // too large.
    Bytes huge = image();
    setU32(huge, 4, 0xFFFFFFFF);
    EXPECT_NE(DisplayListDecoder::decodeRecords(huge).error.find("past the data"),
              std::string::npos);
}

TEST(DisplayListDecoder, ContentsThatDoNotFitTheirRecordAreRefused) {
    struct Case {
        const char* name;
        std::function<void(Bytes&)> spoil;
        const char* message;
    };
    // Each case changes one byte at a position given by the layout in twoTriangles. Byte 24 is the
    // size count. Byte 64 is the second subpath's line count: 9 lines need 108 bytes from offset
    // 76, but the record ends at 100. Byte 40 is the first element's type. In the last case kind 5
    // calls for one rectangle, while the length of 40 is that of two.
    const Case cases[] = {
        {"size count", [](Bytes& b) { b[24] = 25; }, "size count 25, the subpaths give 19"},
        {"subpath count", [](Bytes& b) { b[64] = 9; }, "past the record"},
        {"element type", [](Bytes& b) { b[40] = 2; }, "path element of type 2"},
        {"subpath flag", [](Bytes& b) { b[2] &= ~PathFlags::kSubpaths; }, "flag 0x10"},
        {"rect kind", [](Bytes& b) { b[2] = 5; }, "length 40 for paint kind 5"},
    };
    for (const Case& c : cases) {
        // The kind case needs a rectangle record; the other cases rely on the offsets of the path.
        Bytes b = std::string(c.name) == "rect kind" ? rect(1, {0, 0, 1, 1}) : twoTriangles(1);
        c.spoil(b);
        const DecodedRecords r = DisplayListDecoder::decodeRecords(b);
        EXPECT_NE(r.error.find(c.message), std::string::npos) << c.name << ": " << r.error;
    }

    // The name starts at byte 32, so for "Ab" the 0 unit is at 36 and the padding at 38. Both have
    // to be overwritten, as the zero padding would otherwise end the name.
    Bytes unterminated = font(u"Ab");
    unterminated[36] = 'C';  // the 0 unit overwritten, no other within the record
    unterminated[38] = 'D';  // and the padding
    EXPECT_NE(DisplayListDecoder::decodeRecords(unterminated).error.find("0 character"),
              std::string::npos);

    Bytes offset = character();
    setU32(offset, 32, 200);
    EXPECT_NE(DisplayListDecoder::decodeRecords(offset).error.find("bitmap offset 200"),
              std::string::npos);

    Bytes brushSize = brush();
    brushSize[2] = 20;
    EXPECT_NE(DisplayListDecoder::decodeRecords(brushSize).error.find("pattern size 20"),
              std::string::npos);
}

TEST(DisplayListDecoder, UnknownIdsAndRecordsAfterPageEndAreRefused) {
    for (uint8_t id : {0x00, 0x21, 0x62, 0xFF}) {
        const DecodedRecords r = DisplayListDecoder::decodeRecords(Bytes{id, 0, 0, 0});
        EXPECT_NE(r.error.find("unknown record id"), std::string::npos) << int(id);
    }
    const DecodedRecords after =
        DisplayListDecoder::decodeRecords(cat({pageStart(), pageEnd(), pageEnd()}));
    // The records read before the fault stay in the result next to the error.
    EXPECT_EQ(after.records.size(), 2u);
    EXPECT_NE(after.error.find("after PageEnd"), std::string::npos) << after.error;
}

TEST(DisplayListDecoder, RecordsMayCrossDrawingDataItems) {
    const Bytes records = cat({pageStart(), twoTriangles(2), pageEnd()});
    // PageStart takes 16 bytes, so the first item ends 10 bytes into the path and the decoder has
    // to join the two bodies before it can read the path's length.
    const size_t cut = 16 + 10;  // inside the path's head
    const Bytes stream =
        cat({item(ItemType::PageStart, {}),
             item(ItemType::DrawingData, Bytes(records.begin(), records.begin() + cut)),
             item(ItemType::DrawingData, Bytes(records.begin() + cut, records.end())),
             item(ItemType::PageEnd, {})});
    const DecodedStream s = DisplayListDecoder::decodeStream(stream);
    ASSERT_TRUE(s.ok()) << s.error;
    ASSERT_EQ(s.items.size(), 4u);
    // A record is listed under the item in which it begins, so the second item holds only PageEnd.
    EXPECT_EQ(s.items[1].records.size(), 2u);  // PageStart and the path begin in the first
    EXPECT_EQ(s.items[2].records.size(), 1u);
    EXPECT_EQ(s.items[1].records[1].offset, 16u);

    // A record whose rest never comes.
    const Bytes cutShort =
        cat({item(ItemType::PageStart, {}),
             item(ItemType::DrawingData, Bytes(records.begin(), records.begin() + cut)),
             item(ItemType::PageEnd, {})});
    const DecodedStream bad = DisplayListDecoder::decodeStream(cutShort);
    EXPECT_NE(bad.error.find("PolyLine (0x12) at 16: head of 24 bytes past the data (10 left)"),
              std::string::npos)
        << bad.error;
    // The fault shows up when the PageEnd item arrives with a record still open. That item is not
    // added, and the two before it are kept.
    EXPECT_EQ(bad.items.size(), 2u);
}

TEST(DisplayListDecoder, TruncatedStreamsFailExceptAtItemEnds) {
    Bytes devmode(kDevmodeItemLength, 0);
    const Bytes stream = cat(
        {item(ItemType::JobText, {'@', 'Q', 'I', 'J', 'L', '\n'}), item(ItemType::Devmode, devmode),
         item(ItemType::PageText, {'x'}), item(ItemType::PageStart, {}),
         item(ItemType::DrawingData, cat({pageStart(), pageEnd()})), item(ItemType::PageEnd, {})});
    const DecodedStream whole = DisplayListDecoder::decodeStream(stream);
    ASSERT_TRUE(whole.ok()) << whole.error;
    // The empty stream counts as valid, so 0 is an allowed end.
    std::set<size_t> ends = {0};
    for (const DecodedItem& i : whole.items) {
        // 8 is the item header, which the length leaves out. A cut between the two records of the
        // drawing data is not an allowed end, because the item's own length then reaches past the
        // stream.
        ends.insert(i.offset + 8 + i.length);
    }
    for (size_t n = 0; n < stream.size(); ++n) {
        const DecodedStream s = DisplayListDecoder::decodeStream(stream.data(), n);
        EXPECT_EQ(s.ok(), ends.count(n) == 1) << n << ": " << s.error;
    }
}

TEST(DisplayListDecoder, ItemsOutsideTheFormatAreRefused) {
    struct Case {
        Bytes stream;
        const char* message;
    };
    // Covers the item type, a body where none may be, a body of the wrong fixed size, and a length
    // beyond the data: the last case announces 9 bytes and has 1.
    const Case cases[] = {
        {{0xF6, 0, 0, 0, 0, 0, 0, 0}, "unknown item type 0xF6"},
        {{0x10, 0, 0, 0, 0, 0, 0, 0}, "unknown item type 0x10"},
        {item(ItemType::PageStart, {1, 2}), "body of 2 bytes, none expected"},
        {item(ItemType::Devmode, Bytes(220, 0)), "DEVMODE of 220 bytes, not 4840"},
        {{0xF3, 0, 0, 0, 9, 0, 0, 0, 'a'}, "length 9 past the data (1 bytes left)"},
    };
    for (const Case& c : cases) {
        const DecodedStream s = DisplayListDecoder::decodeStream(c.stream);
        EXPECT_NE(s.error.find(c.message), std::string::npos) << c.message << ": " << s.error;
    }
    // The second job text type is accepted, and a stream may consist of that item alone.
    const DecodedStream second =
        DisplayListDecoder::decodeStream(item(ItemType::JobTextSecond, {'a'}));
    EXPECT_TRUE(second.ok());
}

TEST(DisplayListDecoder, PrintsRecordsReadably) {
    // The run has no PageStart, which decodeRecords accepts. The second PageEnd is there to cause
    // an error, so the output shows the records already read and then the error line.
    DecodedRecords r = DisplayListDecoder::decodeRecords(
        cat({fillColour(), stateRecords(), font(u"Arial"), pageEnd(), pageEnd()}));
    std::ostringstream out;
    printRecords(out, r);
    // Offsets are running sums of the lengths in brackets: 12 for the colour and 36 for the state
    // records put the font at 48, and its 44 bytes put PageEnd at 92. The refused record would
    // start at 96.
    EXPECT_EQ(out.str(),
              "  0 SetColor (12) flags 0x09 0x102030 0xFFFFFF\n"
              "  12 SetRop (4) rop 0xCC\n"
              "  16 SetBackgroundMode (4) opaque\n"
              "  20 SetLineStyle (8) unit 24 width 3 pattern 0xFFFF0000\n"
              "  28 LineStyleShift (4) phase 5\n"
              "  32 SetLineCap (4) cap 1\n"
              "  36 SetLineJoin (8) join 1 miter limit 2560\n"
              "  44 ResetClip (4)\n"
              "  48 DefineFontEx (44) flags 0x4048 weight 400 escapement 0 em 50x50 leading 0 "
              "face \"Arial\"\n"
              "  92 PageEnd (4)\n"
              "error: record 0x61 at 96 after PageEnd\n");
}
