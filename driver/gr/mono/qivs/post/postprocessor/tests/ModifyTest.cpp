// Display-list modification: objects moved and scaled in place for their placement, the span
// expansion's replacement objects, the walk's failures, and the N-up frame lines.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/drv_dl.h"
#include "driver/gr/mono/qivs/post/postprocessor/modify.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/ReaderFixture.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/doubles/ModifyCharDoubles.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the bytes with memcpy because the vector gives no alignment for an int32_t at an
// arbitrary offset. The caller must leave four bytes from at to the end; nothing here checks it.
int32_t i32(const Bytes& b, size_t at) {
    int32_t v;
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}
uint16_t u16(const Bytes& b, size_t at) {
    return uint16_t(b[at] | b[at + 1] << 8);
}
// Appends v low byte first, so 52 becomes 34 00 00 00 in hex and i32 reads the same value back on
// a little-endian host.
void put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

// A span object as the page list holds it: 32-byte head, 12-byte spans.
struct Span {
    int32_t y, left, right;
};
// Builds the object front to back: id and flags, the total length at 4, the bounds at 8 to 23,
// then the spans from 32. The length is computed before any span is written, so two spans give 32
// + 24 = 56, which must equal the final size because the list walk steps by it.
Bytes spanObject(int32_t l, int32_t t, int32_t r, int32_t b, const std::vector<Span>& spans) {
    Bytes o = {0x13, 0, 0x0A, 0};
    put32(o, uint32_t(32 + 12 * spans.size()));
    for (int32_t v : {l, t, r, b})
        put32(o, uint32_t(v));
    // Zero-fills bytes 24 to 31. A walk that replaces the object stores the address of the
    // replacement at 24, so the space has to exist even when there are no spans.
    o.resize(32);
    for (const Span& s : spans)
        for (int32_t v : {s.y, s.left, s.right})
            put32(o, uint32_t(v));
    return o;
}
// Reads as many whole 12-byte spans as the object holds after its head. An object of 56 bytes
// gives two; one shorter than 44 gives none, and a partial span at the end is ignored.
std::vector<Span> spansOf(const Bytes& o) {
    std::vector<Span> out;
    for (size_t at = 32; at + 12 <= o.size(); at += 12)
        out.push_back({i32(o, at), i32(o, at + 4), i32(o, at + 8)});
    return out;
}

// A PolyLine of one subpath with one line, points in 28.4.
Bytes polyLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    // The points arrive in sixteenths of a pixel, while the bounds at 8 to 23 are whole pixels,
    // hence the shift by 4: x0 = 160 gives a left bound of 10. The points land at 32/36 and 44/48,
    // the offsets the tests read, and the total is 52 bytes.
    Bytes o = {0x12, 0, 0, 0};
    put32(o, 52);
    for (int32_t v : {x0 >> 4, y0 >> 4, x1 >> 4, y1 >> 4})
        put32(o, uint32_t(v));
    put32(o, 5);
    put32(o, 1);
    put32(o, uint32_t(x0));
    put32(o, uint32_t(y0));
    put32(o, 0);
    put32(o, uint32_t(x1));
    put32(o, uint32_t(y1));
    return o;
}

// A font object with the face name at nameAt, escapement and em sizes.
Bytes fontObject(uint8_t id, size_t nameAt, const char* face, uint16_t escapement, uint16_t emX,
                 uint16_t emY, uint16_t at20) {
    // The length goes into a single byte at 14, so nameAt + 32 must stay below 256; the cases use
    // 76 and 68. A face shorter than 32 characters keeps its terminating zero from the zero fill.
    Bytes o(nameAt + 32, 0);
    o[0] = id;
    o[14] = uint8_t(o.size());
    o[8] = uint8_t(escapement), o[9] = uint8_t(escapement >> 8);
    o[10] = uint8_t(emX), o[11] = uint8_t(emX >> 8);
    o[12] = uint8_t(emY), o[13] = uint8_t(emY >> 8);
    o[20] = uint8_t(at20), o[21] = uint8_t(at20 >> 8);
    std::memcpy(o.data() + nameAt, face, std::strlen(face));
    return o;
}

// Objects are added to the real page list, modifyiCDC walks that list from its head, and the tests
// read the objects back. Tests with a case table call TearDown and SetUp for each case, so that
// objects and pending state from one case cannot reach the next.
class ModifyTest : public ReaderFixture {
  protected:
    void SetUp() override {
        ReaderFixture::SetUp();
        // The double's record of calls is reached through a static accessor and outlives a test,
        // so it is replaced here; otherwise the call counts would include earlier tests.
        PostDoubles::modifyCharDouble() = PostDoubles::ModifyCharDouble();
    }
    void add(const Bytes& object) {
        // Reserves list memory and copies the object in unchanged. A failed ASSERT leaves only
        // this helper, not the test that called it.
        BYTE* at = _sdl_alloc(ctx_, object.size());
        ASSERT_NE(at, nullptr);
        std::memcpy(at, object.data(), object.size());
    }
    // Scales are in ten-thousandths: 10000 keeps the size, 5000 halves it and 20000 doubles it.
    // The offset is in pixels and is added after scaling. The walk starts at the head each time,
    // so a second call meets the objects the first one already changed.
    int modify(int32_t x, int32_t y, int32_t sx, int32_t sy) {
        const PLACEMENT p{x, y, sx, sy};
        return modifyiCDC(ctx_, dev_, ctx_->sdl_head, &p);
    }
};

TEST_F(ModifyTest, IdentityPlacementKeepsShapesImagesAndSpans) {
    const Bytes rect = reader::rect(1, 10, 20, 30, 40);
    Bytes image(56, 0);
    image[0] = 0x20, image[2] = 0x20, image[4] = 56;
    for (size_t i = 8; i < 24; i += 4)
        image[i] = uint8_t(i);
    image[40] = 8, image[44] = 12, image[48] = 8, image[52] = 8;
    const Bytes spans = spanObject(0, 5, 9, 6, {{5, 0, 9}, {6, 2, 3}});
    for (const Bytes& o : {rect, image, spans})
        add(o);
    ASSERT_EQ(modify(0, 0, 10000, 10000), 1);
    const std::vector<Bytes> objs = objects();
    // Three objects go in and four come out, because a span object that is not reduced gets a
    // replacement even at scale 1. objs[2] is the original and objs[3] the replacement carrying
    // the expanded flag.
    ASSERT_EQ(objs.size(), 4u);
    EXPECT_EQ(objs[0], rect);
    EXPECT_EQ(objs[1], image);
    EXPECT_EQ(spansOf(objs[3]).size(), 2u);
    EXPECT_EQ(objs[3][2] & SDL_SPAN_EXPANDED, SDL_SPAN_EXPANDED);
}

// With an offset of 10 at half size, 100 becomes 50 + 10 = 60. For the narrow rectangle the left
// edge 11 gives 5.5, which rounds to 6 and so to 16, the same as the right edge 12. Under copy the
// left edge is pulled back to 15 so that one pixel column remains; under the xor ROP the rectangle
// may become empty.
TEST_F(ModifyTest, RectanglesMoveAndScaleAndKeepAPixelUnderCopy) {
    struct Case {
        const char* what;
        Bytes before;  // a SetRop or nothing
        int32_t l, t, r, b;
        int32_t sx;
        int32_t expected[4];
    } cases[] = {
        {"moved and halved", {}, 100, 200, 300, 400, 5000, {60, 110, 160, 210}},
        {"width 1 at half under copy", {}, 11, 10, 12, 20, 5000, {15, 15, 16, 20}},
        {"width 1 at half under xor", reader::rop(0x66), 11, 10, 12, 20, 5000, {16, 15, 16, 20}},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        if (!c.before.empty())
            add(c.before);
        add(reader::rect(1, c.l, c.t, c.r, c.b));
        ASSERT_EQ(modify(10, 10, c.sx, c.sx), 1) << c.what;
        const Bytes o = objects().back();
        // The record holds two rectangles, at 8 and at 24, and both must be moved alike.
        for (size_t second : {size_t{8}, size_t{24}}) {
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(i32(o, second + 4 * i), c.expected[i]) << c.what << " value " << i;
        }
        // The walk follows SetRop objects through pending.rop, so it has to put copy back when it
        // ends, also after the case that set 0x66.
        EXPECT_EQ(dev_->pending.rop, 0xCC) << c.what;
    }
}

// Each point is the offset times 16, plus the scaled coordinate, plus 8, which is half a pixel in
// 28.4. For x0 that is 2 × 16 + 160 / 2 + 8 = 120. The bounds are whole pixels and get no half: 10
// / 2 + 2 = 7.
TEST_F(ModifyTest, PathPointsAreScaledInFixedPointWithTheirOffset) {
    add(polyLine(160, 320, 1600, 3200));
    ASSERT_EQ(modify(2, 3, 5000, 20000), 1);
    const Bytes o = objects().back();
    EXPECT_EQ(i32(o, 32), 32 + 80 + 8);
    EXPECT_EQ(i32(o, 36), 48 + 640 + 8);
    EXPECT_EQ(i32(o, 44), 32 + 800 + 8);
    EXPECT_EQ(i32(o, 48), 48 + 6400 + 8);
    EXPECT_EQ(i32(o, 8), 2 + 5);     // left 10 at half
    EXPECT_EQ(i32(o, 12), 3 + 40);   // top 20 doubled
    EXPECT_EQ(i32(o, 16), 2 + 50);   // right 100
    EXPECT_EQ(i32(o, 20), 3 + 400);  // bottom 200
}

// A reduced object is rewritten in place, so its span count cannot change. Rows round up at the
// half: 11 gives 5.5 and lands on 6, where 12 lands too. Right edges are inclusive and scale as
// (right + 1) / 2 − 1, so 19 gives 9, and 109 with the offset.
TEST_F(ModifyTest, AReducedSpanObjectKeepsEverySpanHalvedInY) {
    add(spanObject(0, 10, 19, 13, {{10, 0, 19}, {11, 4, 9}, {12, 0, 3}, {13, 6, 7}}));
    ASSERT_EQ(modify(100, 0, 5000, 5000), 1);
    const std::vector<Bytes> objs = objects();
    ASSERT_EQ(objs.size(), 1u);
    const std::vector<Span> s = spansOf(objs[0]);
    ASSERT_EQ(s.size(), 4u);
    // The last row lands below the new bottom and is kept empty (left = right + 1).
    const int32_t expected[4][3] = {{5, 100, 109}, {6, 102, 104}, {6, 100, 101}, {7, 104, 103}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s[i].y, expected[i][0]) << "span " << i;
        EXPECT_EQ(s[i].left, expected[i][1]) << "span " << i;
        EXPECT_EQ(s[i].right, expected[i][2]) << "span " << i;
    }
    EXPECT_EQ(i32(objs[0], 8), 100);
    EXPECT_EQ(i32(objs[0], 20), 6);  // bottom: (13 + 1) / 2 − 1
}

TEST_F(ModifyTest, AnExpandedSpanObjectIsReplacedOnceWithTwiceTheRows) {
    add(spanObject(0, 5, 9, 6, {{5, 0, 9}, {6, 2, 3}}));
    // Taken after the object is added, so the difference checked below is the walk's own: one more
    // object for the replacement.
    const DWORD count = dev_->sdl_count;
    ASSERT_EQ(modify(0, 0, 10000, 20000), 1);
    std::vector<Bytes> objs = objects();
    ASSERT_EQ(objs.size(), 2u);
    EXPECT_EQ(dev_->sdl_count, count + 1);
    EXPECT_EQ(objs[0][2] & SDL_SPAN_REPLACED, SDL_SPAN_REPLACED);
    BYTE* replacement = nullptr;
    // The original keeps the address of its replacement at byte 24. objs[0] is a copy, but the
    // address in it points into the live list, so it can be followed as long as the list exists.
    std::memcpy(&replacement, objs[0].data() + 24, sizeof replacement);
    EXPECT_EQ(replacement[0], 0x13);
    const std::vector<Span> s = spansOf(objs[1]);
    ASSERT_EQ(s.size(), 4u);
    // Source row 5 covers output rows 10 and 11, and row 6 covers 12 and 13; each copy repeats the
    // left and right of its source row. The inclusive bottom becomes (6 + 1) × 2 − 1 = 13.
    const int32_t rows[4] = {10, 11, 12, 13};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s[i].y, rows[i]) << "span " << i;
    EXPECT_EQ(s[2].left, 2);
    EXPECT_EQ(s[2].right, 3);
    EXPECT_EQ(i32(objs[1], 12), 10);
    EXPECT_EQ(i32(objs[1], 20), 13);

    const Bytes expanded = objs[1];
    // A second walk over the same list meets both flags. The replacement must come out byte for
    // byte as before; scaling it again would move its rows from 10 to 20.
    ASSERT_EQ(modify(0, 0, 10000, 20000), 1);
    objs = objects();
    ASSERT_GE(objs.size(), 2u);
    EXPECT_EQ(objs[1], expanded) << "the replacement is left alone";
}

// Row 0 maps to rows 0 and 1, which the offset of −2 moves above the page, so both are dropped.
// Row 1 maps to 2 and 3 and lands on 0 and 1. Its columns 2 to 12 move to −6 to 4 and are clipped
// at the left edge to 0 to 4.
TEST_F(ModifyTest, SpansOffThePageAreDroppedFromAnExpansion) {
    add(spanObject(0, 0, 12, 1, {{0, 0, 9}, {1, 2, 12}}));
    ASSERT_EQ(modify(-8, -2, 10000, 20000), 1);
    const std::vector<Span> s = spansOf(objects().back());
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].y, 0);
    EXPECT_EQ(s[0].left, 0);
    EXPECT_EQ(s[0].right, 4);
    EXPECT_EQ(s[1].y, 1);
}

// The 16-bit value at 2 may fall to zero, since 1 × 0.3333 rounds down, but the byte at 1 must
// stay 1.
TEST_F(ModifyTest, LineStyleWidthScalesAndItsUnitStaysAtLeastOne) {
    add({0x33, 1, 1, 0, 0xFF, 0xFF, 0, 0});
    ASSERT_EQ(modify(0, 0, 3333, 3333), 1);
    const Bytes o = objects().back();
    EXPECT_EQ(u16(o, 2), 0);
    EXPECT_EQ(o[1], 1);
}

// Only x is halved, which shows the axis each field follows. For a horizontal face the field at 10
// follows x, while those at 12 and 20 follow y. A face name starting with @ or an escapement of 90
// swaps the axes: 10 keeps 100, 12 falls to 50 and 20 falls to 20. The device font has its name at
// 36 instead of 44, and its 1 at offset 10 stays 1.
TEST_F(ModifyTest, FontEmSizesFollowTheirAxisAndSwapForVerticalFaces) {
    struct Case {
        const char* what;
        Bytes font;
        uint16_t emX, emY, at20;
    } cases[] = {
        {"horizontal ex font", fontObject(0x56, 44, "Arial", 0, 100, 100, 40), 50, 100, 40},
        {"vertical ex font", fontObject(0x56, 44, "@Mincho", 0, 100, 100, 40), 100, 50, 20},
        {"escapement 90", fontObject(0x56, 44, "Arial", 90, 100, 100, 40), 100, 50, 20},
        {"device font", fontObject(0x50, 36, "Courier", 0, 1, 100, 40), 1, 100, 40},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        add(c.font);
        ASSERT_EQ(modify(0, 0, 5000, 10000), 1) << c.what;
        const Bytes o = objects().back();
        EXPECT_EQ(u16(o, 10), c.emX) << c.what;
        EXPECT_EQ(u16(o, 12), c.emY) << c.what;
        EXPECT_EQ(u16(o, 20), c.at20) << c.what;
    }
}

// The double stands in for the character cache, so the test checks only the hand-over: one call
// for each object, in list order, with the id and the unmodified placement.
TEST_F(ModifyTest, CharacterObjectsGoToTheCharacterCache) {
    Bytes ch(112, 0);
    ch[0] = 0x53, ch[4] = 112;
    add(ch);
    ch[0] = 0x57;
    add(ch);
    ASSERT_EQ(modify(5, 6, 7000, 8000), 1);
    const auto& calls = PostDoubles::modifyCharDouble().calls;
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].id, 0x53);
    EXPECT_EQ(calls[1].id, 0x57);
    EXPECT_EQ(calls[1].xscale, 7000);
    EXPECT_EQ(calls[1].y, 6);
}

TEST_F(ModifyTest, AWalkFailsOnUnknownTruncatedOrRefusedObjects) {
    Bytes shortRect = reader::rect(1, 0, 0, 1, 1);
    // The low byte of the length now says 128, so stepping by it would carry the walk past the end
    // of the used list.
    shortRect[4] = 0x80;  // claims more bytes than the list holds
    struct Case {
        // Each refusal is told apart by its log text, since modifyiCDC returns 0 for all of them.
        // A comment of length zero has to be refused because a step of zero bytes would never
        // leave the object.
        const char* what;
        Bytes object;
        const char* logged;
    } cases[] = {
        {"id 0x60", {0x60, 0, 0, 0}, "unknown dl ID"},
        {"PutStringEx", {0x55, 0, 0, 0, 8, 0, 0, 0}, "Error code = 1"},
        {"rect past the list", shortRect, "FALSE EXCEPTION"},
        {"zero-length comment", {0x70, 0, 0, 0}, "FALSE EXCEPTION"},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        add(c.object);
        EXPECT_EQ(modify(0, 0, 10000, 10000), 0) << c.what;
        EXPECT_NE(log().find(c.logged), std::string::npos) << c.what << ": " << log();
        // A failed walk must also leave the pending ROP at copy, or the next walk would start with
        // the state of the broken one.
        EXPECT_EQ(dev_->pending.rop, 0xCC) << c.what;
    }
}

// ---- N-up frames ----

TEST_F(ModifyTest, NupFramesDrawDashedLinesBetweenTheCells) {
    dev_->page_width = 4000;
    dev_->page_height = 6000;
    dev_->resolution = 600;
    // The counts are six set-up objects plus the dividing lines: a grid of 3 by 3 needs two lines
    // each way, so 6 + 4 = 10. Three cells match no supported grid and add the set-up alone.
    struct Case {
        int cells;
        int added;
    } cases[] = {{2, 7}, {4, 8}, {9, 10}, {16, 12}, {3, 6}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        // The sheet size has to be written after SetUp, which prepares the device state again for
        // each case.
        dev_->page_width = 4000;
        dev_->page_height = 6000;
        dev_->resolution = 600;
        EXPECT_EQ(drv_page_nup_frame(ctx_, dev_, c.cells), c.added) << c.cells;
        EXPECT_EQ(objects().size(), size_t(c.added)) << c.cells;
    }
    TearDown();
    SetUp();
    dev_->page_width = 4000;
    dev_->page_height = 6000;
    dev_->resolution = 600;
    ASSERT_EQ(drv_page_nup_frame(ctx_, dev_, 4), 8);
    const std::vector<Bytes> objs = objects();
    // The line style is the last of the six set-up objects, so the lines themselves start at index
    // 6.
    const Bytes style = objs[5];
    EXPECT_EQ(style, (Bytes{0x33, 0, 3, 0, 0x00, 0x00, 0xFF, 0xFF}));
    // a = trunc(600 × 0.0784) = 47
    const Bytes& across = objs[6];
    // Lines use the PolyLine layout with points in 28.4. The line across runs at half the height,
    // 3000, from 47 to 4000 − 47 = 3953, leaving the same margin at both ends. Its right bound is
    // one pixel beyond the end point, 3954.
    EXPECT_EQ(i32(across, 32), 47 * 16);
    EXPECT_EQ(i32(across, 36), 3000 * 16);
    EXPECT_EQ(i32(across, 44), (4000 - 47) * 16);
    EXPECT_EQ(i32(across, 16), 4000 - 47 + 1);
    const Bytes& down = objs[7];
    EXPECT_EQ(i32(down, 32), 2000 * 16);
    EXPECT_EQ(i32(down, 48), (6000 - 47) * 16);
}

// On a sheet wider than it is high, the two cells lie side by side, so the one line is vertical at
// x = 6000 / 2 = 3000 and runs from y = 47 to 3953.
TEST_F(ModifyTest, TwoUpFrameLineFollowsTheSheetOrientation) {
    dev_->page_width = 6000;
    dev_->page_height = 4000;
    dev_->resolution = 600;
    ASSERT_EQ(drv_page_nup_frame(ctx_, dev_, 2), 7);
    const Bytes line = objects().back();
    EXPECT_EQ(i32(line, 32), 3000 * 16);
    EXPECT_EQ(i32(line, 36), 47 * 16);
    EXPECT_EQ(i32(line, 48), (4000 - 47) * 16);
}

}  // namespace
