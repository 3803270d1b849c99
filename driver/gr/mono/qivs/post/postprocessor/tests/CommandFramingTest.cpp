// The framing, graphics-state and drawing commands against the device's byte layouts.
#include <cstddef>
#include <cstring>

#include "driver/gr/mono/qivs/displaylist/DisplayListCodec.h"
#include "driver/gr/mono/qivs/displaylist/DisplayListFormat.h"
#include "driver/gr/mono/qivs/post/postprocessor/banding.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/CommandFixture.h"

using namespace CommandTesting;

namespace {

// A page-list path record from its subpaths (28.4 points), as the record handler keeps it.
struct PathPoint {
    // In sixteenths of a pixel: 168 is 10.5 and -8 is -0.5.
    int32_t x, y;
};
struct PathPart {
    PathPoint start;
    std::vector<std::vector<PathPoint>> elements;  // one point a line, three a curve
};

// Builds the body first, because the head that precedes it carries the total length. The size
// count is taken from the caller and not worked out, so a test can pass one that does not match
// the subpaths.
Bytes pathRecord(DisplayList::RecordId id, uint8_t flags, const std::vector<PathPart>& parts,
                 uint32_t sizeCount) {
    Bytes body;
    for (const PathPart& p : parts) {
        DisplayList::append(
            body, DisplayList::IdlSubpathHead{static_cast<uint32_t>(p.elements.size()), p.start.x,
                                              p.start.y});
        for (const auto& e : p.elements) {
            // The number of points picks the element kind: one is a line, and anything else is
            // read as a curve through e[2], so a curve must have three points.
            if (e.size() == 1) {
                DisplayList::append(
                    body, DisplayList::IdlLineElement{DisplayList::kLineElement, e[0].x, e[0].y});
            } else {
                DisplayList::append(
                    body, DisplayList::IdlCurveElement{DisplayList::kCurveElement, e[0].x, e[0].y,
                                                       e[1].x, e[1].y, e[2].x, e[2].y});
            }
        }
    }
    DisplayList::IdlPathHead head{};
    head.id = static_cast<uint8_t>(id);
    head.flags = flags;
    // Counts the head too, so the length covers the whole record and not just its body.
    head.length = static_cast<uint32_t>(sizeof head + body.size());
    head.sizeCount = sizeCount;
    Bytes record;
    DisplayList::append(record, head);
    record.insert(record.end(), body.begin(), body.end());
    return record;
}

}  // namespace

// The ninth byte counts the option bytes after it: 0x34 for 4-byte coordinates and 0x72 for mode
// 3, in that order when both apply. The third byte is 2 as soon as there is any option, else 1.
// Mode 2 writes the same bytes as mode 1.
TEST_F(CommandTest, JobStartByModeAndWidth) {
    struct Case {
        BYTE width, mode;
        Bytes bytes;
    } cases[] = {
        {CDCCOORD_2BYTE, QIVSMODE_MODE1, {0x20, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}},
        {CDCCOORD_4BYTE,
         QIVSMODE_MODE3,
         {0x20, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x34, 0x72}},
        {CDCCOORD_4BYTE,
         QIVSMODE_MODE1,
         {0x20, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x34}},
        {CDCCOORD_2BYTE,
         QIVSMODE_MODE3,
         {0x20, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x72}},
        {CDCCOORD_2BYTE, 2, {0x20, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        // Only the width in the device state changes here; the copy in qijl keeps its 2-byte
        // value, so the 0x34 option has to come from the device state.
        dev->coord_width = c.width;
        qijl.QIVSMODE = c.mode;
        ASSERT_EQ(PrnJobStart(&ctx, dev.get()), 1);
        EXPECT_EQ(out(), c.bytes) << "width " << int(c.width) << " mode " << int(c.mode);
    }
}

TEST_F(CommandTest, FramingBytes) {
    EXPECT_EQ(PrnUELStart(&ctx), 1);
    // The universal exit sequence, ESC followed by %-12345X, with nothing framing it.
    EXPECT_EQ(out(), (Bytes{0x1B, '%', '-', '1', '2', '3', '4', '5', 'X'}));
    EXPECT_EQ(PrnJobEnd(&ctx) + PrnJobAbort(&ctx) + PrnPageEnd(&ctx), 3);
    EXPECT_EQ(out(), (Bytes{0x04, 0x26, 0x23}));
    // The band number is big-endian and as wide as a coordinate: 27 is 00 1B here, while after
    // wide() band 1 takes four bytes.
    EXPECT_EQ(PrnBandStart(&ctx, dev.get(), 27) + PrnBandEnd(&ctx, dev.get(), 27), 2);
    EXPECT_EQ(out(), (Bytes{0x24, 0x00, 0x1B, 0x25, 0x00, 0x1B}));
    wide();
    EXPECT_EQ(PrnBandStart(&ctx, dev.get(), 1), 1);
    EXPECT_EQ(out(), (Bytes{0x24, 0, 0, 0, 1}));
    // The text sits between 0xF0 and a closing 0xFF, so a 0xFF inside it is dropped and the
    // question mark after it is kept.
    EXPECT_EQ(PrnComment(&ctx, "QIVS driver product version \xFF?"), 1);
    const Bytes comment = out();
    EXPECT_EQ(std::string(comment.begin() + 1, comment.end() - 1), "QIVS driver product version ?")
        << "0xFF would end the comment early";
    EXPECT_EQ(comment.front(), 0xF0);
    EXPECT_EQ(comment.back(), 0xFF);
}

TEST_F(CommandTest, PageStartFields) {
    // 4960 is 0x1360 and 7016 is 0x1B68, the first two fields after the command code.
    dev->page_width = 4960;
    dev->page_height = 7016;
    dev->band_height = 256;
    dev->resolution = 600;
    dev->depth_per_dots = 4;
    dev->mono = 1;
    // The memory sizes go out in units of 1024 bytes: 1024000 becomes 1000 (03 E8), 204800 becomes
    // 200 (00 C8), 512000 becomes 500 (01 F4) and 16384 becomes 16 (00 10).
    dev->image_memory = 1024000;
    dev->object_memory_budget = 204800;
    dev->font_memory = 512000;
    dev->brush_memory = 16384;
    dev->min_line_width = 2;
    // A successful page start returns the number of bands, rounded up: 7016 / 256 is 27.4, hence
    // 28. Callers can therefore test the result for zero, but not compare it with 1.
    EXPECT_EQ(PrnPageStart(&ctx, dev.get()), 28);
    EXPECT_EQ(dev->band_count, 28);
    EXPECT_EQ(ctx.page_start_written, 1u);
    // The two bytes of 60 are the resolution in tens of dots, across and down, and 01 00 after
    // them is the band height 256. 00 06 counts the option bytes that follow: g, d and w with one
    // value each, w carrying the minimum line width 2.
    const Bytes expected = {0x22, 0x13, 0x60, 0x1B, 0x68, 0x02, 60,   60,   0x01,
                            0x00, 0x03, 0xE8, 0x00, 0xC8, 0x01, 0xF4, 0x00, 0x10,
                            0x00, 0x06, 'g',  0x00, 'd',  0x00, 'w',  0x02};
    EXPECT_EQ(out(), expected);

    // Two bits a dot double only the horizontal figure: 600 * 2 / 10 = 120.
    dev->bits_per_dot = 2;
    ASSERT_EQ(PrnPageStart(&ctx, dev.get()), 28);
    const Bytes horizontal = out();
    EXPECT_EQ(horizontal[6], 120);
    EXPECT_EQ(horizontal[7], 60);
    dev->bits_per_dot = 1;
    // The vertical figure has its own multiplier, so now byte 7 doubles while byte 6 falls back to
    // 60.
    dev->bits_per_dot_v = 2;
    ASSERT_EQ(PrnPageStart(&ctx, dev.get()), 28);
    const Bytes vertical = out();
    EXPECT_EQ(vertical[6], 60);
    EXPECT_EQ(vertical[7], 120);
    dev->resolution = 1200;
    ASSERT_EQ(PrnPageStart(&ctx, dev.get()), 28);
    EXPECT_EQ(out()[6], 120);

    // With no band height there is no band count to return, so the call fails before it writes a
    // byte and logs its own name.
    dev->band_height = 0;
    EXPECT_EQ(PrnPageStart(&ctx, dev.get()), 0);
    EXPECT_TRUE(out().empty());
    EXPECT_NE(log().find("(PrnPageStart() "), std::string::npos) << log();
}

TEST_F(CommandTest, PageStartColourBitAndOptions) {
    using QivsStream::PageOption;
    dev->page_width = 100;
    dev->page_height = 100;
    dev->band_height = 64;
    dev->resolution = 600;
    // Each case changes a blank device state through set, then names the colour bit and the exact
    // option list expected, order included. The options g, d and w appear in every case, even when
    // their value is 0.
    struct Case {
        const char* what;
        void (*set)(DEVSTATE&);
        bool color;
        std::vector<PageOption> options;
    } cases[] = {
        {"mono", [](DEVSTATE& d) { d.mono = 1; }, false, {{'g', {0}}, {'d', {0}}, {'w', {0}}}},
        {"colour, no page check", [](DEVSTATE&) {}, true, {{'g', {0}}, {'d', {0}}, {'w', {0}}}},
        {"colour, checked mono page",
         [](DEVSTATE& d) { d.check_page_mono = 1; },
         false,
         {{'g', {0}}, {'d', {0}}, {'w', {0}}}},
        {"colour, checked colour page",
         [](DEVSTATE& d) {
             // With check_page_mono set, the page's own colour mark decides the colour bit;
             // without it, any output that is not mono counts as colour.
             d.check_page_mono = 1;
             d.page_is_color = 1;
         },
         true,
         {{'g', {0}}, {'d', {0}}, {'w', {0}}}},
        {"gray modes in order image, fill, text, line; 4 as 3",
         [](DEVSTATE& d) {
             d.mono = 1;
             d.gray_mode[CMM_IMAGE] = 1;
             d.gray_mode[CMM_TEXT] = 2;
             d.gray_mode[CMM_FILL] = 4;
             d.gray_mode[CMM_LINE] = 0;
             d.dither_mode[CMM_LINE] = 3;
             d.black_overprint[CMM_TEXT] = 1;
         },
         false,
         {{'g', {0x78}}, {'d', {0x03}}, {'w', {0}}, {'b', {0x04}}}},
        {"image gray mode 3 on colour output",
         [](DEVSTATE& d) { d.gray_mode[CMM_IMAGE] = 3; },
         true,
         {{'g', {0xC0}}, {'d', {0}}, {'w', {0}}, {'U', {}}}},
        {"economy 1, planes",
         [](DEVSTATE& d) {
             // Economy kind 1 is written as t and kind 2, in the next case, as e; both go ahead of
             // the plane option.
             d.mono = 1;
             d.economy_kind = 1;
             d.plane_select = 0x05;
         },
         false,
         {{'t', {}}, {'p', {0x05}}, {'g', {0}}, {'d', {0}}, {'w', {0}}}},
        {"economy 2, two colours, white paper, converted characters",
         [](DEVSTATE& d) {
             d.mono = 1;
             // Two-colour output sets the colour bit although mono is 1, and it changes the plane
             // value: a plane_select of 5 is sent as 3 here, while the case before sends 5 as it
             // is.
             d.two_color = 1;
             d.economy_kind = 2;
             d.plane_select = 0x05;
             d.white_paper_suppress = 1;
             d.charobj.info.process_mode = 3;
         },
         true,
         {{'e', {}},
          {'p', {3}},
          {'g', {0}},
          {'d', {0}},
          {'w', {0}},
          {'T', {}},
          {'B', {1}},
          {'W', {}}}},
        {"colour matching, all four controls active",
         [](DEVSTATE& d) {
             // The option r carries four bytes for each object kind, in the order image, fill,
             // text, line, and each group ends with that kind's profile number: 35, 2, 0 and 32.
             d.mono = 1;
             for (CMMCTRL& c : d.cmm) {
                 c.adjust_on = 1;
             }
             d.cmm[CMM_IMAGE].profile_id = 35;
             d.cmm[CMM_FILL].profile_id = 2;
             d.cmm[CMM_TEXT].profile_id = 0;
             d.cmm[CMM_LINE].profile_id = 32;
             d.paper_type_id = 0;
         },
         false,
         {{'g', {0}},
          {'d', {0}},
          {'w', {0}},
          {'r', {0, 0, 0, 35, 0, 1, 0, 2, 0, 0, 0, 0, 0, 1, 0, 32}}}},
    };
    for (const Case& c : cases) {
        *dev = DEVSTATE{};
        // The state has just been overwritten in place, so ctx.dev stays valid, but the heap,
        // width and page fields that the fixture and the test had set must be filled in again.
        dev->heap = heap_;
        dev->coord_width = CDCCOORD_2BYTE;
        dev->page_width = 100;
        dev->page_height = 100;
        dev->band_height = 64;
        dev->resolution = 600;
        c.set(*dev);
        // Two bands, since 100 lines do not fit in one band of 64.
        ASSERT_EQ(PrnPageStart(&ctx, dev.get()), 2) << c.what;
        const auto commands = decoded();
        ASSERT_EQ(commands.size(), 1u) << c.what;
        // The colour flag is the top bit of the third argument, so only that bit is compared and
        // the depth below it is ignored.
        EXPECT_EQ((commands[0].args[2] & 0x80) != 0, c.color) << c.what;
        EXPECT_EQ(commands[0].options, c.options) << c.what << ": " << toString(commands[0]);
        // The page start consumes the mark, so a colour page does not make the following page
        // colour as well.
        EXPECT_EQ(dev->page_is_color, 0) << c.what << ": the colour mark is used up";
    }
}

TEST_F(CommandTest, RectangleBytesAndClamp) {
    ASSERT_EQ(PrnRect(&ctx, dev.get(), 100, 200, 300, 400, 0x02), 1);
    EXPECT_EQ(out(), (Bytes{0x30, 0x02, 0x00, 0x64, 0x00, 0xC8, 0x01, 0x2C, 0x01, 0x90}));
    // In 2-byte mode a coordinate is clamped, not wrapped: -40000 becomes -32768 (80 00) and 40000
    // becomes 32767 (7F FF), while -1 and 32767 go out as they are.
    ASSERT_EQ(PrnRect(&ctx, dev.get(), -40000, -1, 40000, 32767, 0), 1);
    EXPECT_EQ(out(), (Bytes{0x30, 0x00, 0x80, 0x00, 0xFF, 0xFF, 0x7F, 0xFF, 0x7F, 0xFF}));
    wide();
    // Four bytes hold the same values unclamped: -40000 is FF FF 63 C0 and 40000 is 00 00 9C 40.
    ASSERT_EQ(PrnRect(&ctx, dev.get(), -40000, 0, 40000, 1, 1), 1);
    EXPECT_EQ(out(), (Bytes{0x30, 0x01, 0xFF, 0xFF, 0x63, 0xC0, 0, 0, 0, 0, 0x00, 0x00, 0x9C, 0x40,
                            0, 0, 0, 1}));
}

TEST_F(CommandTest, PaintBytes) {
    // The low three bits choose the base value: for scanlines 0 gives 0x14, 1 to 3 give 0x04, and
    // 5 and 6 give 0x05. Flags 0x20, 0x40 and 0x80 are modifiers. Rectangles and scanlines use
    // them only in modifier mode, where 0x41 turns a scanline's 0x04 into 0x84. Paths keep the
    // 0x18 bits, which rectangles drop: 0x19 stays 0x19 for a path and becomes 0x01 for a
    // rectangle.
    struct Case {
        BYTE flags;
        BYTE path, rect, rectModifier, scan, scanModifier;
    } cases[] = {
        {0x00, 0x00, 0x00, 0x00, 0x14, 0x14}, {0x01, 0x01, 0x01, 0x01, 0x04, 0x04},
        {0x02, 0x02, 0x02, 0x02, 0x04, 0x04}, {0x03, 0x03, 0x03, 0x03, 0x04, 0x04},
        {0x05, 0x05, 0x05, 0x05, 0x05, 0x05}, {0x06, 0x06, 0x06, 0x06, 0x05, 0x05},
        {0x20, 0x40, 0x00, 0x28, 0x14, 0x44}, {0x41, 0x01, 0x01, 0x09, 0x04, 0x84},
        {0x82, 0x02, 0x02, 0x22, 0x04, 0xC4}, {0x23, 0x03, 0x03, 0x03, 0x04, 0x44},
        {0x26, 0x06, 0x06, 0x06, 0x05, 0x05}, {0x19, 0x19, 0x01, 0x01, 0x04, 0x04},
    };
    // A second state that differs from the fixture's only in the modifier mode, so each flag byte
    // is tried with the mode off and on.
    DEVSTATE modifier{};
    modifier.modifier_mode = 1;
    for (const Case& c : cases) {
        EXPECT_EQ(PrnPathPaintByte(c.flags), c.path) << "flags " << int(c.flags);
        EXPECT_EQ(PrnRectPaintByte(dev.get(), c.flags), c.rect) << "flags " << int(c.flags);
        EXPECT_EQ(PrnRectPaintByte(&modifier, c.flags), c.rectModifier) << "flags " << int(c.flags);
        EXPECT_EQ(PrnScanlinePaintByte(dev.get(), c.flags), c.scan) << "flags " << int(c.flags);
        EXPECT_EQ(PrnScanlinePaintByte(&modifier, c.flags), c.scanModifier)
            << "flags " << int(c.flags);
    }
}

TEST_F(CommandTest, BezierPathKeepsEightFractionBits) {
    // One subpath from (10.5, 0) with a curve and a line: size count 3 + 7 + 3 = 13.
    const Bytes record = pathRecord(DisplayList::RecordId::PolyBezier, 0x01,
                                    {{{168, 0}, {{{16, 32}, {-8, 48}, {64, 80}}, {{0, 16}}}}}, 13);
    ASSERT_EQ(PrnPathData(&ctx, dev.get(), record.data(), static_cast<DWORD>(record.size()), 0x01),
              1);
    const Bytes bytes = out();
    // In 2-byte mode a curve path uses three bytes a coordinate, eight of the bits for the
    // fraction, so a 28.4 value is multiplied by 16: 168 becomes 00 0A 80 and -8 becomes FF FF 80.
    // Each element starts with its kind, 01 for the curve and 00 for the line.
    const Bytes expected = {0x32, 0x01, 0x00, 13,   0x00, 0x02,  // code, size count, 2 elements
                            0x00, 0x0A, 0x80, 0x00, 0x00, 0x00,  // start (10.5, 0)
                            0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x00, 0xFF, 0xFF,
                            0x80, 0x00, 0x03, 0x00, 0x00, 0x04, 0x00, 0x00, 0x05,
                            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00};
    EXPECT_EQ(bytes, expected) << hexOf(bytes);
    const auto d = QivsStream::decodeCommands(bytes);
    ASSERT_TRUE(d.ok()) << d.error;
    // The decoder keeps the fraction bits too: 0x0A80 is 10 * 256 + 128, that is 10.5.
    EXPECT_EQ(d.commands[0].subpaths[0].start, (QivsStream::Point{0x0A80, 0}));

    wide();
    ASSERT_EQ(PrnPathData(&ctx, dev.get(), record.data(), static_cast<DWORD>(record.size()), 0x01),
              1);
    const Bytes wideBytes = out();
    // The six bytes before the start keep their size; only the coordinates widen, to four bytes
    // each with the same eight fraction bits.
    EXPECT_EQ(Bytes(wideBytes.begin() + 6, wideBytes.begin() + 14),
              (Bytes{0x00, 0x00, 0x0A, 0x80, 0x00, 0x00, 0x00, 0x00}));
}

TEST_F(CommandTest, LinePathInWholePixelsWithEndMark) {
    // Two subpaths (flag 0x10) of two and one elements: 7 + 5 + 1 = 13.
    const Bytes record =
        pathRecord(DisplayList::RecordId::PolyLine, 0x1A,
                   {{{160, 320}, {{{-16, 0}}, {{31, 47}}}}, {{0, 0}, {{{16, 16}}}}}, 13);
    ASSERT_EQ(PrnPathData(&ctx, dev.get(), record.data(), static_cast<DWORD>(record.size()),
                          PrnPathPaintByte(0x1A)),
              1);
    const Bytes bytes = out();
    // Line paths carry whole pixels and no element kinds. The fraction is cut, not rounded: 31 /
    // 16 gives 1 and 47 / 16 gives 2. Because the path has several subpaths, a zero element count
    // closes it, and that end mark is part of the size count.
    const Bytes expected = {0x31, 0x1A, 0x00, 0x0D, 0x00, 0x02, 0x00, 0x0A, 0x00, 0x14,
                            0xFF, 0xFF, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x01,
                            0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
    EXPECT_EQ(bytes, expected) << hexOf(bytes);
    const auto d = QivsStream::decodeCommands(bytes);
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_TRUE(d.commands[0].terminated);
}

TEST_F(CommandTest, CommandsBuiltInTheBlockAreTheSameAtEveryPlaceOfIt) {
    // A command goes straight into the output block when it has room, else through a buffer:
    // the bytes are the same either way, also across the block's end.
    const Bytes record = pathRecord(DisplayList::RecordId::PolyBezier, 0x01,
                                    {{{168, 0}, {{{16, 32}, {-8, 48}, {64, 80}}, {{0, 16}}}}}, 13);
    const BYTE color[8] = {0x30, 8, 9, 0, 10, 20, 30, 0};
    // Sets the colour, the force mark and the last character position anew on every call, because
    // the commands depend on this state and also change it; without that, a second run could give
    // other bytes than the first.
    auto writeAll = [&] {
        std::memcpy(dev->pending.color, color, sizeof color);
        dev->force_color = 1;
        dev->last_char_x = 0;
        dev->last_char_y = 0;
        // The chain stops at the first writer that fails and mixes paths, colours, objects and
        // characters, so commands of many sizes meet the end of the block.
        return PrnPathData(&ctx, dev.get(), record.data(), static_cast<DWORD>(record.size()), 1) &&
               PrnSetColor(&ctx, dev.get()) &&
               write_object_command(&ctx, QIVS_USE_OBJECT, 0x1234) &&
               PrnPutChar(&ctx, dev.get(), 0, 300, -2, 0x4142, 0) &&
               PrnPutChar(&ctx, dev.get(), PRN_CHAR_RELATIVE, -5, 7, 0x0041, 1) &&
               PrnPutCharDirect(&ctx, dev.get(), 0, 70000, 9, 32, 12) &&
               PrnPutCachedChar(&ctx, dev.get(), 40, 50, 0x0102) &&
               PrnPutCachedChar(&ctx, dev.get(), 45, 48, 0x0304);
    };
    ASSERT_TRUE(writeAll());
    const Bytes alone = out();
    // The fillers crowd just below 4096, so that in turn different commands of the sequence find
    // too little room left.
    for (size_t filler : {size_t{0}, size_t{1}, size_t{4040}, size_t{4060}, size_t{4085},
                          size_t{4090}, size_t{4093}, size_t{4095}, size_t{4096}}) {
        const Bytes fill(filler, 0xEE);
        // The filler goes through the same stream after a flush, so its size sets where in the
        // block the first command begins.
        ASSERT_EQ(dorwcwrite(&ctx, fill.data(), fill.size()), 1);
        ASSERT_TRUE(writeAll()) << filler;
        const Bytes b = out();
        ASSERT_EQ(b.size(), filler + alone.size()) << filler;
        EXPECT_EQ(hexOf(Bytes(b.begin() + static_cast<std::ptrdiff_t>(filler), b.end())),
                  hexOf(alone))
            << "after " << filler << " bytes";
    }
    // In count-only mode nothing is built in the block, every byte is counted.
    drv_set_count_only(&ctx, true);
    // The counter adds up across calls, so it is cleared before the run that is measured.
    dev->byte_count = 0;
    ASSERT_TRUE(writeAll());
    EXPECT_EQ(dev->byte_count, alone.size());
    // Writing is switched on again before the flush, so the empty result shows that the counted
    // commands left nothing waiting in the stream.
    drv_set_count_only(&ctx, false);
    EXPECT_TRUE(out().empty());
}

TEST_F(CommandTest, PathRecordThatDoesNotHoldItsCountsFails) {
    // Two lines in whole pixels: a size count of 3 + 2 * 2 = 7, with no end mark for a single
    // subpath.
    const Bytes good =
        pathRecord(DisplayList::RecordId::PolyLine, 0, {{{0, 0}, {{{16, 16}}, {{32, 32}}}}}, 7);
    // good with the 32-bit field at `at` set to v.
    auto with = [&good](size_t at, uint32_t v) {
        // Works on a copy, so every case spoils one field of an otherwise good record.
        Bytes r = good;
        std::memcpy(r.data() + at, &v, sizeof v);
        return r;
    };
    // The element count is the first field of the subpath head, which directly follows the path
    // head.
    const size_t lineCount = sizeof(DisplayList::IdlPathHead);
    const size_t ownLength = offsetof(DisplayList::IdlPathHead, length);
    struct Case {
        const char* what;
        Bytes record;
        // Length handed to PrnPathData; 0 stands for the record's full size, so only the cases
        // that test the argument itself give one.
        DWORD length;
    } cases[] = {
        {"cut inside an element", good, static_cast<DWORD>(good.size() - 4)},
        {"shorter than its head", good, 20},
        {"a curve in a line path",
         pathRecord(DisplayList::RecordId::PolyLine, 0, {{{0, 0}, {{{0, 0}, {1, 1}, {2, 2}}}}}, 7),
         0},
        {"not a path", pathRecord(DisplayList::RecordId::Rect, 0, {{{0, 0}, {{{16, 16}}}}}, 5), 0},
        {"size count beyond 16 bits",
         pathRecord(DisplayList::RecordId::PolyLine, 0, {{{0, 0}, {{{16, 16}}}}}, 0x10000), 0},
        {"more lines than the record holds", with(lineCount, 3), 0},
        {"a line count beyond 16 bits", with(lineCount, 0x10000), 0},
        {"lines past the record's own length",
         with(ownLength, static_cast<uint32_t>(good.size() - sizeof(DisplayList::IdlLineElement))),
         0},
    };
    // A path is bounded by the length passed in and also by the one in its own head: the last case
    // passes the full size but shortens the head's length by one line element, and is still
    // refused.
    for (const Case& c : cases) {
        const DWORD length = c.length != 0 ? c.length : static_cast<DWORD>(c.record.size());
        EXPECT_EQ(PrnPathData(&ctx, dev.get(), c.record.data(), length, 0), 0) << c.what;
        // The records are wrong in different places, some only in the last element, so the whole
        // path must be checked before its first byte is written.
        EXPECT_TRUE(out().empty()) << c.what << ": nothing of a refused path is written";
    }
}

TEST_F(CommandTest, GraphicsStateCommands) {
    // A reference, so the changes below act directly on the state that the writers read.
    GSTATE& p = dev->pending;
    p.line_width = 3;
    p.line_pattern = 0xFFFF0000;
    p.style_unit = 2;
    p.line_join = 1;
    p.miter_limit = 0x01234567;
    p.bk_mode = 1;
    // A writer with nothing to do still returns 1; 0 is kept for failure.
    EXPECT_EQ(PrnSetLineStyle(&ctx, dev.get()) + PrnSetLineJoin(&ctx, dev.get()) +
                  PrnSetBackgroundMode(&ctx, dev.get()),
              3);
    EXPECT_TRUE(out().empty()) << "nothing is dirty";
    p.dirty = GSTATE_DIRTY_LINESTYLE | GSTATE_DIRTY_LINEJOIN | GSTATE_DIRTY_BKMODE;
    EXPECT_EQ(PrnSetLineStyle(&ctx, dev.get()) + PrnSetLineJoin(&ctx, dev.get()) +
                  PrnSetBackgroundMode(&ctx, dev.get()),
              3);
    // The miter limit loses its top byte in 2-byte mode: 0x01234567 goes out as 23 45 67. The line
    // pattern keeps all four bytes.
    EXPECT_EQ(out(), (Bytes{0x61, 0x00, 0x03, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x02,  // line style
                            0x68, 0x01, 0x23, 0x45, 0x67,                          // low 24 bits
                            0x65, 0x01}));
    wide();
    // The dirty bits were set once above and the writers leave them set, so the same commands come
    // again. Now the line width takes four bytes and the miter limit is complete.
    EXPECT_EQ(PrnSetLineStyle(&ctx, dev.get()) + PrnSetLineJoin(&ctx, dev.get()), 2);
    EXPECT_EQ(out(), (Bytes{0x61, 0x00, 0x00, 0x00, 0x03, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x02, 0x68,
                            0x01, 0x01, 0x23, 0x45, 0x67}));
}

TEST_F(CommandTest, ColourSentWhenChangedOrForced) {
    // Byte 0 is the kind, byte 1 the number of bytes compared, byte 2 the flags and byte 4 the
    // first value; only the flags and the values are sent.
    const BYTE rgb[16] = {0x30, 8, 0x01, 0, 0x11, 0x22, 0x33};
    std::memcpy(dev->pending.color, rgb, sizeof rgb);
    ASSERT_EQ(PrnSetColor(&ctx, dev.get()), 1);
    EXPECT_EQ(out(), (Bytes{0x66, 0x01, 0x11, 0x22, 0x33}));
    // After sending, the colour becomes the sent one, and that is what makes the next identical
    // call write nothing.
    EXPECT_EQ(std::memcmp(dev->sent.color, rgb, sizeof rgb), 0);
    ASSERT_EQ(PrnSetColor(&ctx, dev.get()), 1);
    EXPECT_TRUE(out().empty()) << "unchanged colour";
    dev->force_color = 1;
    ASSERT_EQ(PrnSetColor(&ctx, dev.get()), 1);
    EXPECT_EQ(out().size(), 5u);
    // The force mark works for one command and is then cleared.
    EXPECT_EQ(dev->force_color, 0);
    ASSERT_EQ(PrnPutSetColor(&ctx, dev.get()), 1);
    EXPECT_EQ(out().size(), 5u) << "put-set-colour sends always";

    // The flags decide how many value bytes follow, from none for 0x03 to ten for 0x39. Each
    // record differs from the one before it, so each is sent without being forced.
    struct Case {
        BYTE flags;
        Bytes sent;
    } cases[] = {
        {0x00, {0x66, 0x00, 0x11}},
        {0x03, {0x66, 0x03}},
        {0x0A, {0x66, 0x0A, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}},
        {0x14, {0x66, 0x14, 0x11, 0x22, 0x33}},
        {0x39,
         {0x66, 0x39, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC}},
    };
    for (const Case& c : cases) {
        const BYTE record[16] = {0x30, 16,   c.flags, 0,    0x11, 0x22, 0x33, 0x44,
                                 0x55, 0x66, 0x77,    0x88, 0x99, 0xAA, 0xBB, 0xCC};
        std::memcpy(dev->pending.color, record, sizeof record);
        ASSERT_EQ(PrnSetColor(&ctx, dev.get()), 1) << "flags " << int(c.flags);
        EXPECT_EQ(out(), c.sent) << "flags " << int(c.flags);
    }
    // Two four-component values and a second colour of two more: 17 bytes, more than a record.
    dev->pending.color[2] = 0x3E;
    // A record has room for twelve value bytes, 4 to 15, so this colour is refused by both writers
    // and nothing of it is sent.
    EXPECT_EQ(PrnSetColor(&ctx, dev.get()), 0);
    EXPECT_EQ(PrnPutSetColor(&ctx, dev.get()), 0);
    EXPECT_TRUE(out().empty());
}

TEST_F(CommandTest, ColourComparesOnlyItsComparedLengthBytes) {
    // For every compared length n: a difference in byte n - 1 sends the colour, one in byte n
    // (past the compared bytes) does not. Bytes 0 to 2 (kind, length, flags) are left alone.
    for (BYTE n = 4; n <= 16; ++n) {
        BYTE sent[16] = {0x30, n, 0x03};  // colour type 3: no value, a two-byte command
        std::memcpy(dev->sent.color, sent, sizeof sent);
        std::memcpy(dev->pending.color, sent, sizeof sent);
        // For n = 16 there is no byte past the compared ones, and index 16 would lie outside the
        // array.
        if (n < 16) {
            dev->pending.color[n] = 0x5A;
            ASSERT_EQ(PrnSetColor(&ctx, dev.get()), 1);
            EXPECT_TRUE(out().empty()) << "difference in byte " << int(n) << " of " << int(n);
        }
        // Both sides are made equal again, so that the byte changed next is the only difference.
        std::memcpy(dev->sent.color, sent, sizeof sent);
        std::memcpy(dev->pending.color, sent, sizeof sent);
        dev->pending.color[n - 1] ^= 0x01;
        ASSERT_EQ(PrnSetColor(&ctx, dev.get()), 1);
        EXPECT_EQ(out().size(), 2u) << "difference in byte " << int(n - 1) << " of " << int(n);
    }
}

// Ties the two ways of comparing colours together: the key must neither merge colours that
// PrnSameColor tells apart nor split those it calls equal. The result of one is the expectation
// for the other.
TEST(ColourKey, EqualKeysExactlyWhenTheColoursCompareTheSame) {
    // Pairs differing in the compared length (short ones too), in a compared byte and past the
    // compared bytes.
    struct Case {
        // Shorter lists are filled up with zeros, so {0x30, 16, 1} differs from its partner only
        // in byte 15. A length of 0xFF exceeds the 16-byte record and must still give an answer.
        BYTE a[16];
        BYTE b[16];
    } cases[] = {
        {{0x30, 8, 1, 0, 0x11, 0x22, 0x33, 0x44}, {0x30, 8, 1, 0, 0x11, 0x22, 0x33, 0x44}},
        {{0x30, 8, 1, 0, 0x11, 0x22, 0x33, 0x44, 9}, {0x30, 8, 1, 0, 0x11, 0x22, 0x33, 0x44, 7}},
        {{0x30, 8, 1, 0, 0x11, 0x22, 0x33, 0x45}, {0x30, 8, 1, 0, 0x11, 0x22, 0x33, 0x44}},
        {{0x30, 8, 1, 0, 0x11}, {0x30, 7, 1, 0, 0x11}},
        {{0x30, 16, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {0x30, 16, 1}},
        {{0x30, 16, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {0x30, 15, 1}},
        {{0x30, 0xFF, 1}, {0x30, 0xFF, 1}},
        {{0, 0}, {0, 1}},
        {{0, 0}, {0, 0, 5}},
        {{7, 1}, {7, 1, 5}},
        {{7, 1}, {6, 1}},
        {{0, 1}, {0, 2}},
        {{0}, {0x30, 8, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PrnColorKey(c.a) == PrnColorKey(c.b), PrnSameColor(c.a, c.b))
            << "lengths " << int(c.a[1]) << " and " << int(c.b[1]);
    }
}

TEST_F(CommandTest, AColourCommandMadeOnceIsWhatPrnSetColorSends) {
    for (BYTE flags : {0x00, 0x03, 0x0A, 0x14, 0x39, 0x3E}) {
        const BYTE record[16] = {0x30, 16,   flags, 0,    0x11, 0x22, 0x33, 0x44,
                                 0x55, 0x66, 0x77,  0x88, 0x99, 0xAA, 0xBB, 0xCC};
        std::memcpy(dev->pending.color, record, sizeof record);
        // Forced, so the command is sent whatever colour the round before left as the sent one.
        dev->force_color = 1;
        const int sent = PrnSetColor(&ctx, dev.get());
        const PRNCOLORCOMMAND command = PrnColorCommand(record);
        // A size of 0 is how the prepared command says that the colour does not fit, as 0x3E does
        // not; PrnSetColor then returns 0 and both byte strings are empty.
        EXPECT_EQ(command.size != 0, sent == 1) << "flags " << int(flags);
        EXPECT_EQ(Bytes(command.bytes, command.bytes + command.size), out())
            << "flags " << int(flags);
    }
}

TEST_F(CommandTest, SpansAndSpanBlocks) {
    const BYTE spans[3] = {7, 8, 9};
    ASSERT_EQ(PrnScanline(&ctx, dev.get(), 0x14, 3, spans), 1);
    // The span length always takes four bytes, whatever the coordinate width in use here, and the
    // data follows without padding.
    EXPECT_EQ(out(), (Bytes{0x33, 0x14, 0, 0, 0, 3, 7, 8, 9}));
    const BYTE part[6] = {1, 2, 3, 4, 5, 6};
    // The caller announces the size of all parts beforehand: 4 bytes for the part's own length and
    // 8 for its data, 12 in all. The end mark is not counted.
    ASSERT_EQ(PrnScanManyHeader(&ctx, nullptr, 12), 1);
    ASSERT_EQ(PrnScanManyData(&ctx, part, 6), 1);
    // A part written with length 0 would look the same as the end mark, so it has to be skipped.
    ASSERT_EQ(PrnScanManyData(&ctx, part, 0), 1) << "an empty part is left out";
    ASSERT_EQ(PrnScanManyEnd(&ctx), 1);
    const Bytes block = out();
    EXPECT_EQ(block,
              (Bytes{0x33, 0x0D, 0, 0, 0, 12, 0, 0, 0, 8, 1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0}));
    const auto d = QivsStream::decodeCommands(block);
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_EQ(d.commands[0].parts.size(), 1u);
}

TEST_F(CommandTest, RefusedWriteFailsAndNamesTheWriter) {
    breakStream();
    EXPECT_EQ(PrnRect(&ctx, dev.get(), 0, 0, 1, 1, 0), 0);
    EXPECT_EQ(PrnJobStart(&ctx, dev.get()), 0);
    // Gives the page start a usable band height, so that it is not turned away for a height of 0
    // before it reaches the broken stream.
    dev->band_height = 1;
    EXPECT_EQ(PrnPageStart(&ctx, dev.get()), 0);
    EXPECT_EQ(ctx.page_start_written, 0u) << "a page start that failed is not written";
    const std::string text = log();
    EXPECT_NE(text.find("Exception was raised. Reason = FALSE EXCEPTION (PrnRect() "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("(PrnJobStart() "), std::string::npos) << text;
    // Read directly and not through out(), which expects the flush to succeed, and this stream is
    // marked as failed.
    EXPECT_TRUE(sink_.empty());
}

TEST_F(CommandTest, CountOnlyModeCountsWhatWouldBeWritten) {
    dev->page_width = 64;
    dev->page_height = 64;
    dev->band_height = 64;
    dev->resolution = 600;
    auto writeForm = [&] {
        // The chain relies on each writer returning nonzero on success; the page start returns its
        // band count, 1 for 64 lines in a band of 64.
        return PrnJobStart(&ctx, dev.get()) && PrnPageStart(&ctx, dev.get()) &&
               PrnBandStart(&ctx, dev.get(), 0) && PrnRect(&ctx, dev.get(), 0, 0, 8, 8, 1) &&
               PrnBandEnd(&ctx, dev.get(), 0) && PrnPageEnd(&ctx) && PrnJobEnd(&ctx);
    };
    drv_set_count_only(&ctx, true);
    dev->byte_count = 0;
    ASSERT_TRUE(writeForm());
    // Must be off again before the second run, which has to reach the sink.
    drv_set_count_only(&ctx, false);
    EXPECT_TRUE(out().empty());
    ASSERT_TRUE(writeForm());
    // The counter still holds the count-only total here, so the test also needs real writing to
    // leave it alone.
    EXPECT_EQ(out().size(), dev->byte_count);
}
