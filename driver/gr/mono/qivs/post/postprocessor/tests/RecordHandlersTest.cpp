// The record handlers of shapes, scanlines and state records, through the read loop.
#include <gtest/gtest.h>

#include "driver/gr/mono/qivs/post/postprocessor/drv_idl.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/ReaderFixture.h"

using namespace reader;

namespace {

// Reads four consecutive coordinates x1, y1, x2, y2. The default offset 8 is where an object keeps
// its bounds; a 40-byte rectangle has its own corners at 24.
std::vector<int32_t> rectOf(const Bytes& object, size_t at = 8) {
    return {geti32(&object[at]), geti32(&object[at + 4]), geti32(&object[at + 8]),
            geti32(&object[at + 12])};
}

// Spans are 12-byte triples of row, first column and last column behind a 32-byte header. The loop
// condition drops an incomplete triple at the end, and an object of 32 bytes or fewer gives no
// spans.
std::vector<Span> spansOf(const Bytes& object) {
    std::vector<Span> out;
    for (size_t at = 32; at + 12 <= object.size(); at += 12)
        out.push_back({geti32(&object[at]), geti32(&object[at + 4]), geti32(&object[at + 8])});
    return out;
}

}  // namespace

// Throughout these tests read answers 1 while the page goes on and -1 both for a failed record and
// at the page's end, so -1 alone does not tell the two apart.
class RecordHandlers : public ReaderFixture {};

// Only the bounds are widened, and each direction on its own: 10-10 by 20-20 becomes 10-11 by
// 20-21, while 3-3 by 4-9 gets a new right edge only.
TEST_F(RecordHandlers, ARectOfNoWidthOrHeightIsWidenedByOne) {
    ASSERT_EQ(read(rect(1, 10, 20, 10, 20) + rect(5, 3, 4, 3, 9)), 1);
    const auto list = objects();
    ASSERT_EQ(list.size(), 2u);
    // The object holds its form in byte 2, its size 40 at offset 4, the widened bounds at 8 and,
    // at 24, the rectangle's corners just as they came.
    EXPECT_EQ(list[0], (Bytes{0x10, 0, 1, 0, 40, 0, 0, 0, 10, 0, 0, 0, 20, 0, 0, 0, 11, 0, 0, 0,
                              21,   0, 0, 0, 10, 0, 0, 0, 20, 0, 0, 0, 10, 0, 0, 0, 20, 0, 0, 0}));
    // Form 5 takes 24 bytes: the bounds are its only rectangle, so nothing follows them.
    EXPECT_EQ(list[1].size(), 24u);
    EXPECT_EQ(rectOf(list[1]), (std::vector<int32_t>{3, 4, 4, 9}));
}

// Edges turn as W - x and H - y, and the corners are then put back in ascending order. At 90
// degrees (x, y) becomes (H - y, x): y 20 and 60 give x 1980 and 1940, so the smaller one leads.
TEST_F(RecordHandlers, RectanglesFollowThePageRotation) {
    struct Case {
        int32_t rotation;
        std::vector<int32_t> expected;  // W 1000, H 2000
    };
    for (const Case& c : {Case{0, {10, 20, 30, 60}}, Case{90, {1940, 10, 1980, 30}},
                          Case{180, {970, 1940, 990, 1980}}, Case{270, {20, 970, 60, 990}}}) {
        rotate(c.rotation);
        // The page list grows from one rotation to the next, so each case finds its object by the
        // length the list had before the read.
        const size_t before = objects().size();
        ASSERT_EQ(read(rect(1, 10, 20, 30, 60)), 1) << c.rotation;
        const auto list = objects();
        EXPECT_EQ(rectOf(list[before]), c.expected) << c.rotation;
        // The corners at 24 must turn together with the bounds at 8.
        EXPECT_EQ(rectOf(list[before], 24), c.expected) << c.rotation;
    }
}

TEST_F(RecordHandlers, ARectOfTheWrongFormFailsThePage) {
    // Form 1 makes a 40-byte record; changing only the form byte to 5, which goes with 24 bytes,
    // leaves form and size in conflict.
    Bytes clipOf40 = rect(1, 0, 0, 5, 5);
    clipOf40[2] = 5;
    EXPECT_EQ(read(clipOf40), -1);
    EXPECT_TRUE(objects().empty());
}

// The colour and rop already in the list are complemented in place (0x20 becomes 0xDF, 0x66
// becomes 0x99), then the original values are appended behind the stroke. Three records thus give
// five objects, and later shapes find the state the page had set.
TEST_F(RecordHandlers, AStrokeUnderXorIsDrawnInverted) {
    const Bytes page = rgbColor(0x20, 0x40, 0x60) + rop(0x66) + polyLine(0, {{16, 16}, {160, 160}});
    ASSERT_EQ(read(page), 1);
    const auto list = objects();
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0], rgbColor(0xDF, 0xBF, 0x9F));
    EXPECT_EQ(list[1], rop(0x99));
    EXPECT_EQ(list[2][0], 0x12);
    EXPECT_EQ(list[3], rgbColor(0x20, 0x40, 0x60));
    EXPECT_EQ(list[4], rop(0x66));
    // The restoring colour and rop count as objects too.
    EXPECT_EQ(dev_->sdl_count, 5u);
    // A second stroke inverts its own colour, not the first one's.
    ASSERT_EQ(read(polyLine(0, {{16, 16}, {32, 32}})), 1);
    const auto again = objects();
    // The second stroke adds three objects: itself and two restoring records. The restoring pair
    // of the first stroke, at 3 and 4, is now the current state and is what gets inverted.
    ASSERT_EQ(again.size(), 8u);
    EXPECT_EQ(again[0], rgbColor(0xDF, 0xBF, 0x9F));
    EXPECT_EQ(again[3], rgbColor(0xDF, 0xBF, 0x9F));
    EXPECT_EQ(again[4], rop(0x99));
    EXPECT_EQ(again[6], rgbColor(0x20, 0x40, 0x60));
    EXPECT_EQ(again[7], rop(0x66));
}

// Form 1 is a fill. Its three records stay three objects, so no inverted state and no restoring
// records are added.
TEST_F(RecordHandlers, AFillUnderXorIsLeftAlone) {
    ASSERT_EQ(read(rgbColor(1, 2, 3) + rop(0x66) + polyLine(1, {{0, 0}, {16, 0}, {16, 16}})), 1);
    EXPECT_EQ(objects().size(), 3u);
}

// For a single subpath the size count is 2 * lines + 3, so 700 lines give 1403. The complex flag
// is bit 0x80 of byte 2, and mode3 raises the count at which it is set: 1503 sets it without
// mode3, 4003 does not with it.
TEST_F(RecordHandlers, PolyLineSizeCountAndComplexFlag) {
    struct Case {
        size_t elements;
        bool mode3;
        uint32_t sizeCount;
        bool complex;
    };
    for (const Case& c : {Case{700, false, 1403, false}, Case{750, false, 1503, true},
                          Case{2000, true, 4003, false}, Case{2600, true, 5203, true}}) {
        dev_->mode3 = c.mode3;
        std::vector<std::pair<int32_t, int32_t>> points;
        // The bound is inclusive because the start point is no element: 700 lines need 701 points.
        for (size_t i = 0; i <= c.elements; ++i)
            points.push_back({int32_t(16 * i), 32});
        const size_t before = objects().size();
        ASSERT_EQ(read(polyLine(1, points)), 1) << c.elements;
        const Bytes object = objects()[before];
        EXPECT_EQ(get32(&object[24]), c.sizeCount) << c.elements;
        EXPECT_EQ((object[2] & 0x80) != 0, c.complex) << c.elements;
    }
}

TEST_F(RecordHandlers, PolyLinePointsAreTruncatedToPixelsAndTurned) {
    rotate(90);
    ASSERT_EQ(read(polyLine(0, {{0x23, 0x47}, {0x105, 0x208}})), 1);
    // The line count is at 28, the start point at 32 and 36, the line's type word at 40 and its
    // end point at 44 and 48.
    const Bytes object = objects()[0];
    // (x, y) becomes (16 H - 16 - y, x) after the low four bits are cleared.
    EXPECT_EQ(geti32(&object[32]), 16 * 2000 - 16 - 0x40);
    EXPECT_EQ(geti32(&object[36]), 0x20);
    EXPECT_EQ(geti32(&object[44]), 16 * 2000 - 16 - 0x200);
    EXPECT_EQ(geti32(&object[48]), 0x100);
}

// A line takes 12 bytes, a type word and a point. Five lines would need 60 bytes where the record
// has 12 left, so the count has to be checked against the record before the points are read.
TEST_F(RecordHandlers, ASubpathRunningPastItsRecordFailsThePage) {
    Bytes path = polyLine(1, {{0, 0}, {16, 16}});
    path[28] = 5;  // five elements claimed, one present
    EXPECT_EQ(read(path), -1);
}

namespace {

// A PolyLine of several subpaths: each {start, lines...}; the lines' type words are typeWord.
Bytes polyLineOfSubpaths(const std::vector<std::vector<std::pair<int32_t, int32_t>>>& subpaths,
                         uint32_t typeWord = 0) {
    Bytes points;
    for (const auto& subpath : subpaths) {
        // The count covers lines only, without the start point. A subpath needs at least that
        // point: an empty one would wrap to 2^32 - 1.
        put32(points, static_cast<uint32_t>(subpath.size() - 1));
        // The start point has no type word, so a subpath of n lines takes 4 + 8 + 12 * n bytes, a
        // multiple of 12.
        for (size_t i = 0; i < subpath.size(); ++i) {
            if (i > 0)
                put32(points, typeWord);
            put32(points, static_cast<uint32_t>(subpath[i].first));
            put32(points, static_cast<uint32_t>(subpath[i].second));
        }
    }
    Bytes out = {0x12, 0, 1, 0x10};
    // The record's size includes the 28 bytes ahead of the first subpath: header, size, bounds and
    // size count.
    put32(out, static_cast<uint32_t>(28 + points.size()));
    for (int32_t v : {0, 0, 100, 100})
        put32(out, static_cast<uint32_t>(v));
    // The size count goes in as zero; the reader stores its own value there.
    put32(out, 0);
    return out + points;
}

}  // namespace

// Every point of every subpath, start points included, loses its low four bits on an upright
// page; the type words stay as they came.
TEST_F(RecordHandlers, AnUprightPolyLineHasEveryPointOfEverySubpathTruncated) {
    const Bytes path = polyLineOfSubpaths(
        {{{0x23, 0x47}, {0x105, -0x208}, {-1, 0x1F}}, {{0x7FFFFFFF, 0x10}, {0x31, 0x3F}}}, 7);
    ASSERT_EQ(read(path), 1);
    const Bytes object = objects()[0];
    ASSERT_EQ(object.size(), path.size());
    // Steps of 12 meet every count and every type word, since a subpath's length is a multiple of
    // 12; the two words after each of them are a point.
    for (size_t at = 28; at < object.size(); at += 12) {
        EXPECT_EQ(get32(&object[at]), get32(&path[at])) << "count or type word at " << at;
        // Clearing the bits of a negative number rounds down, away from zero: -0x208 becomes
        // -0x210 and -1 becomes -16.
        for (size_t v : {at + 4, at + 8})
            EXPECT_EQ(geti32(&object[v]), geti32(&path[v]) & ~0xF) << "coordinate at " << v;
    }
    // (2 * 2 + 3) + (2 * 1 + 3) and one for the several subpaths.
    EXPECT_EQ(get32(&object[24]), 13u);
}

TEST_F(RecordHandlers, APolyLineWhoseSubpathsDoNotFillItExactlyFailsThePage) {
    const Bytes good = polyLineOfSubpaths({{{0, 0}, {16, 16}}, {{32, 32}, {48, 48}, {64, 64}}});
    struct Case {
        const char* what;
        Bytes path;
    };
    std::vector<Case> cases;
    // The first subpath, of one line, takes 24 bytes, so the count of the second lies at 28 + 24 =
    // 52.
    Bytes tooMany = good;
    tooMany[28 + 24] = 3;  // the second subpath claims three lines, two follow
    cases.push_back({"second subpath past the end", tooMany});
    // With this count, 12 * (lines + 1) comes to 0 in 32-bit arithmetic, so a length check done
    // that way would let it through.
    Bytes huge = good;
    for (size_t i = 0; i < 4; ++i)
        huge[28 + 24 + i] = 0xFF;
    cases.push_back({"count of 2^32 - 1 lines", huge});
    Bytes tail = good + Bytes{0, 0, 0, 0, 0, 0, 0, 0};
    // The record's size grows with it, from 88 to 96, so the record itself is whole and only the
    // subpaths fall short of its end.
    tail[4] = static_cast<uint8_t>(tail.size());
    cases.push_back({"eight bytes after the last subpath", tail});
    for (const Case& c : cases)
        EXPECT_EQ(read(c.path), -1) << c.what;
    // The unchanged record still reads, which ties the failures above to the changed bytes.
    EXPECT_EQ(read(good), 1);
}

// Rows may repeat or go down the page within an object; the step from row 6 back to row 3 closes
// the first object and opens the second.
TEST_F(RecordHandlers, ScanlineRowsThatGoBackUpStartANewObject) {
    const std::vector<Span> spans = {{5, 1, 2}, {6, 1, 3}, {6, 5, 6}, {3, 0, 1}, {4, 2, 2}};
    ASSERT_EQ(read(scanline(0, 0, 0, 10, 10, spans)), 1);
    const auto list = objects();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(spansOf(list[0]), (std::vector<Span>{spans[0], spans[1], spans[2]}));
    EXPECT_EQ(spansOf(list[1]), (std::vector<Span>{spans[3], spans[4]}));
    // A 32-byte header and three spans of 12 bytes: each object's size covers only its own spans.
    EXPECT_EQ(get32(&list[0][4]), 32u + 36u);
    // Both parts keep the bounds of the whole record; they are not narrowed to rows 3 and 4.
    EXPECT_EQ(rectOf(list[1]), (std::vector<int32_t>{0, 0, 10, 10}));
    EXPECT_EQ(dev_->sdl_count, 2u);
}

// Columns 70000 and 90000 do not fit in 16 bits, so keeping the spans in a narrower form would
// change them.
TEST_F(RecordHandlers, WideScanlineSpansAreKept) {
    ASSERT_EQ(read(scanline(0x10, 0, 0, 100000, 10, {{2, 70000, 90000}})), 1);
    EXPECT_EQ(spansOf(objects()[0]), (std::vector<Span>{{2, 70000, 90000}}));
}

// Spans name pixels and turn as 999 - x and 1999 - y, so row 0, columns 1-2 becomes row 1999,
// columns 997-998. Bounds are edges and turn as 1000 - x and 2000 - y. Reversing the order keeps
// the rows ascending, so one object is enough.
TEST_F(RecordHandlers, ScanlinesAreMirroredAtHalfATurn) {
    rotate(180);
    ASSERT_EQ(read(scanline(0, 0, 0, 10, 3, {{0, 1, 2}, {1, 0, 0}, {5, 0, 0}})), 1);
    const auto list = objects();
    ASSERT_EQ(list.size(), 1u);
    // y 5 lies outside the bounds; the rest turn and come in reverse order.
    EXPECT_EQ(spansOf(list[0]), (std::vector<Span>{{1998, 999, 999}, {1999, 997, 998}}));
    EXPECT_EQ(rectOf(list[0]), (std::vector<int32_t>{990, 1997, 1000, 2000}));
}

// A quarter turn makes columns into rows, so the spans have to be built anew from the covered
// pixels. Column 2 and row 1 lie on the far edges of the bounds and are kept.
TEST_F(RecordHandlers, ScanlinesAreRedrawnAtAQuarterTurn) {
    // An L: row 0 columns 0-2, row 1 column 0.
    const auto spans = std::vector<Span>{{0, 0, 2}, {1, 0, 0}};
    struct Case {
        int32_t rotation;
        std::vector<Span> expected;
    };
    // At 90 degrees pixel (x, y) goes to column 1999 - y, row x: the three pixels of row 0 become
    // column 1999 of rows 0 to 2, and (0, 1) joins row 0 at column 1998. At 270 it goes to column
    // y, row 999 - x.
    for (const Case& c : {Case{90, {{0, 1998, 1999}, {1, 1999, 1999}, {2, 1999, 1999}}},
                          Case{270, {{997, 0, 0}, {998, 0, 0}, {999, 0, 1}}}}) {
        rotate(c.rotation);
        const size_t before = objects().size();
        ASSERT_EQ(read(scanline(0, 0, 0, 2, 1, spans)), 1) << c.rotation;
        EXPECT_EQ(spansOf(objects()[before]), c.expected) << c.rotation;
    }
}

// Forcing rewrites the stored colour record that a fill uses. White stays white, and the grey used
// by the stroked form 0 is left alone.
TEST_F(RecordHandlers, BlackForcingTurnsTheCurrentColourBlackOnce) {
    dev_->black_fill = 1;
    ASSERT_EQ(read(rgbColor(10, 20, 30) + rect(1, 0, 0, 5, 5) + rgbColor(0xFF, 0xFF, 0xFF) +
                   rect(1, 0, 0, 5, 5) + grayColor(0x80) + rect(0, 0, 0, 5, 5)),
              1);
    const auto list = objects();
    EXPECT_EQ(list[0], rgbColor(0, 0, 0));
    EXPECT_EQ(list[2], rgbColor(0xFF, 0xFF, 0xFF));
    // Lines are not forced while only the fill switch is on.
    EXPECT_EQ(list[4], grayColor(0x80));
}

// A shape both filled and stroked forces its fill colour and its pen colour, the one behind
// the background colour when the record has one; each switch forces only its own.
TEST_F(RecordHandlers, BlackForcingOfAFilledAndStrokedShapeTakesThePenBehindTheBackground) {
    struct Case {
        BYTE fill, line;
        Bytes color, expected;
    };
    // The colours start at byte 4, three bytes each. This record has fill, background and pen; the
    // next one lacks bit 0x08 in byte 2 and the background, so its pen moves up from byte 10 to
    // byte 7.
    const Bytes withBackground = {0x30, 13, 0x19, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90};
    const Bytes penSecond = {0x30, 10, 0x11, 0, 10, 20, 30, 70, 80, 90};
    const Case cases[] = {
        {1, 1, withBackground, {0x30, 13, 0x19, 0, 0, 0, 0, 40, 50, 60, 0, 0, 0}},
        {0, 1, withBackground, {0x30, 13, 0x19, 0, 10, 20, 30, 40, 50, 60, 0, 0, 0}},
        {1, 0, withBackground, {0x30, 13, 0x19, 0, 0, 0, 0, 40, 50, 60, 70, 80, 90}},
        {1, 1, penSecond, {0x30, 10, 0x11, 0, 0, 0, 0, 0, 0, 0}},
        {0, 0, penSecond, penSecond},
    };
    for (const Case& c : cases) {
        dev_->black_fill = c.fill;
        dev_->black_line = c.line;
        const size_t before = objects().size();
        // Form 3 is both filled and stroked, so one shape can bring both switches into play. Each
        // case sends its colour record again because forcing changes the stored one.
        ASSERT_EQ(read(c.color + rect(3, 0, 0, 5, 5)), 1);
        EXPECT_EQ(objects()[before], c.expected)
            << "fill " << int(c.fill) << " line " << int(c.line) << " colours " << int(c.color[1]);
    }
}

// A colour counts when its three components differ and a shape is painted with it. The record (7,
// 8, 7) alone marks nothing, nor do clips; the last rectangle, painted with that same colour,
// does.
TEST_F(RecordHandlers, TheColourCheckMarksColouredShapesOnly) {
    dev_->check_page_mono = 1;
    ASSERT_EQ(read(rgbColor(7, 7, 7) + rect(1, 0, 0, 5, 5) + grayColor(3) + rect(1, 0, 0, 5, 5)),
              1);
    EXPECT_EQ(dev_->page_is_color, 0);
    ASSERT_EQ(read(rgbColor(7, 8, 7) + rect(5, 0, 0, 5, 5)), 1);
    EXPECT_EQ(dev_->page_is_color, 0) << "a clip shape is not checked";
    ASSERT_EQ(read(scanline(0x01, 0, 0, 5, 5, {{1, 1, 1}})), 1);
    EXPECT_EQ(dev_->page_is_color, 0) << "clip spans are not checked";
    ASSERT_EQ(read(rect(1, 0, 0, 5, 5)), 1);
    EXPECT_EQ(dev_->page_is_color, 1);
}

// The records 0x33 and 0x36 take eight bytes and the others four. A wrong length would read the
// rest of one record as the start of the next, so the six objects also show that the reader stayed
// in step.
TEST_F(RecordHandlers, StateRecordsAreStoredWhole) {
    const Bytes style = {0x33, 2, 3, 0, 0xF0, 0x0F, 0xF0, 0x0F};
    const Bytes join = {0x36, 2, 0, 0, 0, 0x0A, 0, 0};
    const Bytes page = Bytes{0x32, 1, 0, 0} + style + Bytes{0x34, 5, 0, 0} + Bytes{0x35, 2, 0, 0} +
                       join + Bytes{0x37, 0, 0, 0};
    ASSERT_EQ(read(page), 1);
    const auto list = objects();
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list[1], style);
    EXPECT_EQ(list[4], join);
}

TEST_F(RecordHandlers, CommentsArePassedOverAndPageEndAddsNothing) {
    // The length at byte 2 includes the four header bytes, so the comment of length 4 is empty and
    // this one has eight bytes of text.
    Bytes longComment = {0x70, 0, 12, 0};
    longComment.resize(12, 0x55);
    // The -1 comes from the page end; the rop behind the comments was still stored.
    ASSERT_EQ(read(Bytes{0x70, 0, 4, 0} + longComment + rop(0xCC) + kPageEnd), -1);
    const auto list = objects();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], rop(0xCC));
}

// The page start is not stored itself; the one object it leaves is a four-byte 0x37 record.
TEST_F(RecordHandlers, PageStartStartsUnclipped) {
    Bytes start = {0x60, 0, 0, 0};
    put32(start, 1000), put32(start, 2000), put16(start, 600), put16(start, 600);
    ASSERT_EQ(read(start), 1);
    const auto list = objects();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], (Bytes{0x37, 0, 0, 0}));
    EXPECT_EQ(dispatch_->rotation, 0);
}

// A handler reads its record's rest straight into the object: a record cut short (as a handler
// called on less than its record would see it) fails and leaves no object, and the next record
// is stored where the cut one would have been. Every cut of each record is swept.
TEST_F(RecordHandlers, ARecordCutShortLeavesNoObjectBehind) {
    std::vector<std::pair<int32_t, int32_t>> points = {{0, 0}, {160, 32}, {320, 0}};
    const Bytes records[] = {rgbColor(0x20, 0x40, 0x60), grayColor(0x80), rop(0xCC),
                             Bytes{0x33, 2, 3, 0, 0xF0, 0x0F, 0xF0, 0x0F}, polyLine(0, points)};
    // An object stored beforehand makes the list non-empty, so a cut record that damaged its
    // predecessor would show too.
    ASSERT_EQ(read(rect(1, 10, 20, 30, 40)), 1);
    const auto before = objects();
    for (const Bytes& record : records) {
        // Cuts begin at 4, so the four-byte header is whole and the handler itself meets the
        // missing rest.
        for (size_t cut = 4; cut < record.size(); ++cut) {
            const Bytes part(record.begin(), record.begin() + cut);
            // The input is set by hand and the read loop called directly. It points into part,
            // which therefore has to live until the call returns.
            ctx_->input = IDLINPUT{part.data(), part.data(), part.size(), part.size()};
            EXPECT_EQ(drv_idl_read(dispatch_), -1) << "id " << int(record[0]) << " cut at " << cut;
            EXPECT_EQ(objects(), before) << "id " << int(record[0]) << " cut at " << cut;
        }
    }
    ASSERT_EQ(read(rop(0x66)), 1);
    auto expected = before;
    expected.push_back(rop(0x66));
    EXPECT_EQ(objects(), expected);
}

TEST_F(RecordHandlers, APageInThreeWritesGivesTheSamePageList) {
    std::vector<std::pair<int32_t, int32_t>> points;
    for (int i = 0; i < 40; ++i)
        points.push_back({16 * i, 16 * (i % 7)});
    // The XOR stroke brings its inverted and restoring records, and the scanline goes back up from
    // row 1 to row 0, so records that give several objects are cut as well.
    const Bytes page = rgbColor(0x20, 0x40, 0x60) + rop(0x66) + polyLine(0, points) +
                       rect(2, 1, 2, 3, 4) + scanline(0, 0, 0, 9, 9, {{1, 2, 3}, {0, 1, 1}}) +
                       Bytes{0x70, 0, 8, 0, 1, 2, 3, 4} + kPageEnd;
    ASSERT_EQ(read(page), -1);
    const auto whole = objects();
    for (size_t a = 1; a < page.size(); a += 7) {
        // The second cut starts at the first one, which makes the middle write empty; when it
        // reaches the page's length, that write already meets the page end and answers -1.
        for (size_t b = a; b < page.size(); b += 11) {
            // Each pair of cuts starts from an empty list. The current colour and rop are cleared
            // along with it, so that no state is carried over from the freed page.
            dl_page_free(dev_, ctx_->sdl_head);
            ctx_->sdl_head = ctx_->sdl_tail = nullptr;
            dev_->idl_color = dev_->idl_rop = nullptr;
            ASSERT_EQ(drv_dl_sheet_start(dispatch_, ctx_), 1);
            ASSERT_EQ(write(page, 0, a), 1);
            ASSERT_EQ(write(page, a, b), b == page.size() ? -1 : 1);
            if (b < page.size()) {
                ASSERT_EQ(write(page, b, page.size()), -1);
            }
            ASSERT_EQ(objects(), whole) << a << "/" << b;
        }
    }
}

// One row of 7000 pixels turns into 7000 rows of one pixel each, which fill one object of 6774
// spans and leave 226 for a second.
TEST_F(RecordHandlers, ATurnedScanlineIsStoredInObjectsOfAtMost6774Spans) {
    rotate(90);
    ASSERT_EQ(read(scanline(0x10, 0, 0, 6999, 0, {{0, 0, 6999}})), 1);
    const auto list = objects();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(spansOf(list[0]).size(), 6774u);
    EXPECT_EQ(spansOf(list[1]).size(), 7000u - 6774u);
    EXPECT_EQ(spansOf(list[1]).back(), (Span{6999, 1999, 1999}));
    EXPECT_EQ(dev_->sdl_count, 2u);
}

TEST_F(RecordHandlers, ExtremeCoordinatesWrapInsteadOfOverflowing) {
    // The minimum is written as a difference because 0x80000000 does not fit an int32_t.
    constexpr int32_t kMax = 0x7FFFFFFF, kMin = -0x7FFFFFFF - 1;
    // Signed overflow is undefined in C++, so the handlers need arithmetic that wraps. The
    // rectangle has no width at kMax, for instance, so widening it by one would pass the largest
    // value.
    for (int32_t rotation : {0, 90, 180, 270}) {
        rotate(rotation);
        ASSERT_EQ(read(rect(1, kMax, kMin, kMax, kMin) + polyLine(0, {{kMin, kMax}, {kMax, kMin}}) +
                       scanline(0x10, kMin, kMin, kMin + 1, kMin + 1, {{kMin, kMax, kMin}})),
                  1)
            << rotation;
    }
}
