// Graphics band output: rectangles and paths as device objects, the clip protocol, line
// attributes, Scanline records, scan-converted records and overdraw trimming.
#include "driver/gr/mono/qivs/post/postprocessor/dl_out_graph.h"

#include "driver/gr/mono/qivs/post/postprocessor/drv_brush.h"
#include "driver/gr/mono/qivs/post/postprocessor/scanconv.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/BandingFixture.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsSpanBlock.h"

using namespace BandingTesting;

namespace {

// Paint kinds as they stand in the low three bits of a record's third byte; pathAlone takes them
// out with & 0x07 and the class with & 0xE0. The same numbers come back as the first argument of a
// rectangle command, so a clip rectangle decodes with 5 in front of its corners.
constexpr uint8_t kStroke = 0;
constexpr uint8_t kFill = 1;
constexpr uint8_t kFillStroke = 3;
constexpr uint8_t kClip = 5;

// Takes top-level commands only. A rectangle or path inside a define-object command stays in that
// command's nested list, so a defined object shows up here as kDefineObject and not as its own
// opcode.
std::vector<uint8_t> opcodes(const std::vector<Command>& commands) {
    std::vector<uint8_t> ops;
    for (const Command& c : commands)
        ops.push_back(c.opcode);
    return ops;
}

// ---- codes and sizes ----

TEST(GraphCodes, RectCodeByPaintKindAndClass) {
    DEVSTATE dev{};
    struct Case {
        BYTE modifiers, kind, cls, code;
    };
    // With modifier_mode 0 the kind is the code whatever the class. With 1, kinds 0 to 2 gain bits
    // from the class: 0x20 adds 0x28, 0x40 adds 0x08 (kind 1 gives 0x09) and 0x80 adds 0x20 (kind
    // 2 gives 0x22). Class 0x60 matches none of these and adds nothing, kinds 3 and 6 keep their
    // number under any class tried, and kind 7 falls back to 0.
    const Case cases[] = {
        {0, 0, 0x20, 0},    {0, 2, 0x40, 2},    {1, 0, 0x00, 0}, {1, 0, 0x20, 0x28},
        {1, 1, 0x40, 0x09}, {1, 2, 0x80, 0x22}, {1, 1, 0x60, 1}, {1, 3, 0x20, 3},
        {1, 6, 0x80, 6},    {1, 7, 0x20, 0},    {0, 7, 0x00, 0},
    };
    for (const Case& c : cases) {
        dev.modifier_mode = c.modifiers;
        EXPECT_EQ(rect_code(&dev, c.kind, c.cls), c.code)
            << "class bits " << int(c.modifiers) << " kind " << int(c.kind) << " class "
            << int(c.cls);
    }
}

TEST(GraphCodes, PathCodeByPaintKindAndClass) {
    struct Case {
        BYTE kind, cls, code;
    };
    // Class 0x20 adds 0x40 to kinds 0 and 2, so kind 2 becomes 0x42, while kind 4 stays 4 under
    // the same class. Class 0x40 adds nothing here, unlike for rectangles, and kind 7 again
    // becomes 0.
    const Case cases[] = {{0, 0, 0},    {0, 0x20, 0x40}, {2, 0x20, 0x42}, {1, 0x40, 1},
                          {4, 0x20, 4}, {6, 0, 6},       {7, 0x20, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(path_code(c.kind, c.cls), c.code) << int(c.kind) << "/" << int(c.cls);
}

TEST(GraphCodes, ObjectSizeByRecordAndCoordinateWidth) {
    struct Case {
        const char* what;
        Bytes record;
        DWORD narrow, wide;
    };
    // Bit 0x10 beside the kind makes the polyline a compound one, which takes more room for the
    // same points.
    Bytes compound = polylineRecord(kFill | 0x10, 0, 0, 1, 1);
    Bytes bezier = polylineRecord(kFill, 0, 0, 1, 1);
    // Only the record type in byte 0 changes, so the differing size comes from the type and not
    // from other contents.
    bezier[0] = SDL_POLYBEZIER;
    // Worked out for five points: a plain polyline takes 139 rounded down to a multiple of four,
    // so 136 bytes, or 156 with wide coordinates. The compound one takes 148 or 164 and the Bezier
    // 152 or 160. A rectangle has no point list, so its sizes are fixed.
    const Case cases[] = {
        {"rect", rectRecord(kFill, 0, 0, 1, 1), 128, 136},
        {"polyline n=5", polylineRecord(kFill, 0, 0, 1, 1), (2 * 5 + 129) & ~3u, 4 * 5 + 136},
        {"compound polyline n=5", compound, (2 * 5 + 139) & ~3u, 4 * 5 + 144},
        {"polybezier n=5", bezier, 4 * 5 + 132, 4 * 5 + 140},
    };
    DEVSTATE dev{};
    for (const Case& c : cases) {
        dev.coord_width = CDCCOORD_2BYTE;
        EXPECT_EQ(object_size(&dev, c.record.data()), c.narrow) << c.what;
        dev.coord_width = CDCCOORD_4BYTE;
        EXPECT_EQ(object_size(&dev, c.record.data()), c.wide) << c.what;
    }
}

// ---- rectangles ----

TEST_F(BandingTest, ARectReachingPastThe16BitRangeIsClampedOnlyWith16BitCoordinates) {
    add(rectRecord(kFill, 30000, 10, 40000, 20));
    // The page must be wider than the rectangle's right edge of 40000, so that the coordinate
    // width alone decides whether the edge is cut.
    dev->page_width = 50000;
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
    Banded b = band();
    ASSERT_EQ(opcodes(b.bands[0]), (std::vector<uint8_t>{Op::kRect}));
    // The arguments are the paint kind, then left, top, right and bottom. Only 40000 is over the
    // signed 16-bit limit, so it alone becomes 32767.
    EXPECT_EQ(b.bands[0][0].args, (std::vector<int64_t>{1, 30000, 10, 32767, 20}));

    wide();
    // Banding leaves the records in the page list, so the same rectangle goes through a second
    // time; the object ids start over for that run.
    dev->last_object_id = 0;
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
    b = band();
    EXPECT_EQ(b.bands[0][0].args, (std::vector<int64_t>{1, 30000, 10, 40000, 20}));
}

TEST_F(BandingTest, AnEmptyRectWritesNothing) {
    // Left and right are both 10, so the rectangle has no width. It is left out without making the
    // banding fail.
    add(rectRecord(kFill, 10, 10, 10, 20));
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
    EXPECT_TRUE(band().bands[0].empty());
}

TEST_F(BandingTest, RopAndBackgroundModeGoOutBeforeTheObjectWhenTheyChange) {
    dev->pending.dirty |= GSTATE_DIRTY_BKMODE;
    // The raster operation is recorded first but must come out second: the order on the wire is
    // fixed by the output code and not by the order of the records.
    add(state(SDL_SETROP, 0x88));
    add(state(SDL_SETBKMODE, 1));
    add(rectRecord(kFill, 10, 10, 20, 20));
    // Nothing has changed since the rectangle before it, so this one must add its own command and
    // no state.
    add(rectRecord(kFill, 30, 10, 40, 20));
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
    const Banded b = band();
    ASSERT_EQ(opcodes(b.bands[0]),
              (std::vector<uint8_t>{Op::kBackgroundMode, Op::kRop, Op::kRect, Op::kRect}))
        << names(b.bands[0]);
    EXPECT_EQ(b.bands[0][0].args.at(0), 1);
    EXPECT_EQ(b.bands[0][1].args.at(0), 0x88);
}

// ---- line attributes ----

TEST_F(BandingTest, DashShiftAndLineCapGoOutOnlyWhenThePageHoldsSuchRecords) {
    // The values are put straight into the pending state, with no line-style-shift or line-cap
    // record on the page. That is the case in which the banding may skip both commands.
    dev->pending.style_shift = 3;
    dev->pending.line_cap = 2;
    add(rectRecord(kStroke, 10, 10, 20, 20));
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
    EXPECT_EQ(opcodes(band().bands[0]), (std::vector<uint8_t>{Op::kRect}));
    EXPECT_EQ(dev->sent.style_shift, 3) << "taken as sent all the same";

    const GSTATE sent = dev->sent;
    // Forgets the line attributes the first run marked as sent, but keeps raster operation,
    // background mode and colour. Without those three the second run could send them again and the
    // exact opcode list below would not hold.
    dev->sent = GSTATE{};
    dev->sent.rop = sent.rop;
    dev->sent.bk_mode = sent.bk_mode;
    std::memcpy(dev->sent.color, sent.color, sizeof sent.color);
    // Empties the page list by hand: the count goes to zero and the free pointer back to just
    // behind the block header. Otherwise the first run's rectangle would be banded again with the
    // new records.
    dev->sdl_count = 0;
    block_->free = reinterpret_cast<BYTE*>(block_ + 1);
    add(state(SDL_LINESTYLESHIFT, 3));
    add(state(SDL_SETLINECAP, 2));
    add(rectRecord(kFillStroke, 10, 10, 20, 20));
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
    const Banded b = band();
    ASSERT_EQ(opcodes(b.bands[0]),
              (std::vector<uint8_t>{Op::kLineStyleShift, Op::kLineCap, Op::kRect}))
        << names(b.bands[0]);
    EXPECT_EQ(b.bands[0][0].args.at(0), 3);
    EXPECT_EQ(b.bands[0][1].args.at(0), 2);
}

TEST_F(BandingTest, APathObjectSendsItsLineAttributesAfterColourAndThenItsPath) {
    // The line style is recorded before the colour, yet the colour is expected first in the
    // output.
    add(lineStyle(3));
    add(setColor(1, 1, 2, 3));
    add(polylineRecord(kStroke, 10, 10, 60, 30));
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
    const Banded b = band();
    ASSERT_EQ(opcodes(b.bands[0]),
              (std::vector<uint8_t>{Op::kColor, Op::kLineStyle, Op::kLinePath}))
        << names(b.bands[0]);
    const Command& path = b.bands[0][2];
    EXPECT_EQ(path.opcode, Op::kLinePath);
    ASSERT_EQ(path.subpaths.size(), 1u);
    // Line paths carry whole pixels here, so the start equals the record's corner without scaling.
    EXPECT_EQ(path.subpaths[0].start, (QivsStream::Point{10, 10}));
}

// An object drawn again by its id in a later band gets its own colour, raster operation and
// line width there too, not those the printer was left with by the band before.
TEST_F(BandingTest, AnObjectUsedAgainInALaterBandIsDrawnWithItsOwnState) {
    add(setColor(1, 10, 10, 10));
    add(rectRecord(kFill, 10, 50, 20, 150));  // bands 0 and 1
    add(lineStyle(3));
    add(setColor(1, 200, 200, 200));
    add(state(SDL_SETROP, 0x88));
    add(polylineRecord(kStroke, 30, 50, 60, 150));  // bands 0 and 1
    add(lineStyle(7));
    add(state(SDL_SETROP, 0xCC));
    add(setColor(1, 90, 90, 90));
    // Ends above row 100 and so stays in band 0. It is there to leave the printer with a colour
    // neither spanning object has, and with a width and raster operation that are not the earlier
    // stroke's.
    add(polylineRecord(kStroke, 70, 80, 80, 90));  // band 0
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
    const Banded b = band();
    ASSERT_GE(b.bands.size(), 2u);
    // The printer holds raster operation 0xCC, width 7 and colour 90 from band 0.
    ASSERT_EQ(opcodes(b.bands[1]),
              (std::vector<uint8_t>{Op::kColor, Op::kDrawObject, Op::kColor, Op::kRop,
                                    Op::kLineStyle, Op::kDrawObject}))
        << names(b.bands[1]);
    // The gray value is read at index 1, since the colour command has another argument in front of
    // its components.
    EXPECT_EQ(b.bands[1][0].args.at(1), 10) << "the first fill's own colour";
    EXPECT_EQ(b.bands[1][2].args.at(1), 200);
    EXPECT_EQ(b.bands[1][3].args.at(0), 0x88);
    EXPECT_EQ(b.bands[1][4].args.at(0), 3) << "the stroke's own width";
}

// The printer keeps its colour from one band to the next: an object drawn again by its id gets a
// colour command only when the colour the printer holds at that point of the band is not its own.
TEST_F(BandingTest, AnObjectUsedAgainInTheColourThePrinterHoldsGetsNoColourCommand) {
    add(setColor(1, 10, 10, 10));
    add(rectRecord(kFill, 10, 50, 20, 150));  // bands 0 and 1
    add(rectRecord(kFill, 30, 50, 40, 150));  // bands 0 and 1, the same gray
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
    const Banded b = band();
    ASSERT_GE(b.bands.size(), 2u);
    EXPECT_EQ(opcodes(b.bands[0]).front(), Op::kColor) << names(b.bands[0]);
    // Band 0 ends with gray 10 still in the printer, so band 1 needs nothing but the two draw
    // commands.
    EXPECT_EQ(opcodes(b.bands[1]), (std::vector<uint8_t>{Op::kDrawObject, Op::kDrawObject}))
        << names(b.bands[1]);
}

TEST_F(BandingTest, AnObjectUsedAgainAfterAnotherColourGetsItsOwnColourOnce) {
    add(setColor(1, 10, 10, 10));
    add(rectRecord(kFill, 10, 50, 20, 150));  // bands 0 and 1
    add(rectRecord(kFill, 30, 50, 40, 150));  // bands 0 and 1, the same gray
    add(setColor(1, 90, 90, 90));
    add(rectRecord(kFill, 50, 10, 60, 20));  // band 0 only: the printer ends band 0 in gray 90
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
    const Banded b = band();
    ASSERT_GE(b.bands.size(), 2u);
    // Band 1 opens with gray 90 in the printer. The first redraw therefore needs gray 10, and the
    // second finds it already set.
    ASSERT_EQ(opcodes(b.bands[1]),
              (std::vector<uint8_t>{Op::kColor, Op::kDrawObject, Op::kDrawObject}))
        << names(b.bands[1]);
    EXPECT_EQ(b.bands[1][0].args.at(1), 10) << names(b.bands[1]);
}

// ---- clips ----

TEST_F(BandingTest, AClipIsDefinedOnceAndUsedAgainInEveryBandBeforeTheObject) {
    add(rectRecord(kClip, 0, 0, 500, 300));
    // Rows 50 to 150 cross the band edge at row 100, so the rectangle is defined and drawn by id.
    // One that fits in a single band goes out directly as kRect.
    add(rectRecord(kFill, 10, 50, 20, 150));  // bands 0 and 1
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
    const Banded b = band();
    ASSERT_EQ(opcodes(b.bands[0]), (std::vector<uint8_t>{Op::kDefineObject, Op::kDrawObject,
                                                         Op::kDefineObject, Op::kDrawObject}))
        << names(b.bands[0]);
    EXPECT_EQ(b.bands[0][0].nested.at(0).args, (std::vector<int64_t>{5, 0, 0, 500, 300}));
    ASSERT_EQ(opcodes(b.bands[1]), (std::vector<uint8_t>{Op::kDrawObject, Op::kDrawObject}))
        << names(b.bands[1]);
    // Ids follow the order of definition: the clip has 1 and the rectangle 2. The clip has to be
    // drawn first, or the rectangle would not be held to it.
    EXPECT_EQ(b.bands[1][0].args.at(0), 1);
    EXPECT_EQ(b.bands[1][1].args.at(0), 2);
}

TEST_F(BandingTest, AnObjectBelowTheClipIsNotWrittenAndTheClipNotSent) {
    add(rectRecord(kClip, 0, 0, 500, 50));
    // The clip ends at row 50 and the rectangle starts at row 60, so nothing of it is left to
    // print. The clip waits for an object that needs it, and none comes.
    add(rectRecord(kFill, 10, 60, 20, 80));
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
    EXPECT_TRUE(band().bands[0].empty());
}

TEST_F(BandingTest, ResetClipWritesTheClipResetOnlyWhenThePrinterMayHoldAClip) {
    // At the start the printer's clip is unknown, so this reset is written. The second finds it
    // already reset and writes nothing; the third follows a clip that was sent and is written
    // again.
    add(state(SDL_RESETCLIP, 0));
    add(rectRecord(kFill, 10, 10, 20, 20));
    add(state(SDL_RESETCLIP, 0));
    add(rectRecord(kFill, 10, 10, 20, 20));
    add(rectRecord(kClip, 0, 0, 500, 50));
    add(rectRecord(kFill, 30, 10, 40, 20));
    add(state(SDL_RESETCLIP, 0));
    add(rectRecord(kFill, 50, 10, 60, 20));
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
    // The engine's clip is the page again.
    const GEREGION* engineClip = dev->ge->raster->clip_region.head;
    ASSERT_NE(engineClip, nullptr);
    EXPECT_EQ(engineClip->flags & GE_REGION_RECT, GE_REGION_RECT);
    EXPECT_EQ(engineClip->w, 999);
    EXPECT_EQ(engineClip->h, 499);
    const Banded b = band();
    // The clip goes out as a definition and a draw although it lies within band 0, while the
    // rectangles there are sent directly.
    ASSERT_EQ(opcodes(b.bands[0]),
              (std::vector<uint8_t>{Op::kClipReset, Op::kRect,
                                    Op::kRect,                           // already reset
                                    Op::kDefineObject, Op::kDrawObject,  // the clip
                                    Op::kRect, Op::kClipReset, Op::kRect}))
        << names(b.bands[0]);
}

TEST_F(BandingTest, AClipThatCannotBeSentFailsThePageInsteadOfDroppingTheObject) {
    // A path clip whose points run past its record: its path command cannot be written.
    Bytes clip = polylineRecord(kClip, 0, 0, 500, 300);
    const uint32_t count = 50;
    // Byte 28 holds a count inside the path data; 50 is far more than the record has room for.
    std::memcpy(&clip[28], &count, 4);
    add(clip);
    add(rectRecord(kFill, 10, 10, 20, 20));
    EXPECT_EQ(dobanding(&ctx, dev.get()), 0);
    // The clip's define-object command went out before its path failed; no rectangle follows.
    EXPECT_EQ(hexOf(out()), "41 02 24 00 00 70 00 01 ");
}

TEST_F(BandingTest, ASavedClipThePrinterRefusesAnswersFailureAndIsNotTakenAsSent) {
    // A saved clip of one rectangle, which a broken stream refuses.
    Bytes clipRecord = polylineRecord(kClip, 0, 100, 500, 300, SDL_SCAN_CONVERT);
    BANDINFO clip{};
    clip.record = clipRecord.data();
    dev->pending.clip = &clip;
    dev->pending.clip_kind = CLIP_PATH;
    ASSERT_EQ(sc_save_clip(dev.get()), 1);
    // The band limits are set by hand because dl_out_clip is called directly here, without
    // dobanding to walk the bands.
    dev->band_top = 0;
    dev->band_bottom = 100;
    breakStream();
    Bytes rect = rectRecord(kFill, 10, 50, 20, 150);
    BANDINFO info{};
    info.record = rect.data();
    // Made pending once more after sc_save_clip, so that dl_out_clip finds this clip waiting
    // whatever the saving left behind.
    dev->pending.clip = &clip;
    dev->pending.clip_kind = CLIP_PATH;
    EXPECT_EQ(dl_out_clip(&ctx, &info, dev.get()), CLIP_FAILED);
    // Sent state may change only after the write succeeds. If the clip were noted as sent here,
    // the call after Fresume would take it as up to date and the printer would never get it.
    EXPECT_EQ(dev->sent.clip, nullptr);
    ASSERT_EQ(Fresume(&ctx), 1);
    EXPECT_EQ(dl_out_clip(&ctx, &info, dev.get()), CLIP_UP_TO_DATE);
    EXPECT_EQ(dev->sent.clip, &clip);
    EXPECT_EQ(dev->sent.clip_kind, CLIP_PATH);
    // The spans came from sc_save_clip and no page end runs in this test, so they are released by
    // hand.
    free_saved_clip(dev.get(), clip.spans);
}

TEST_F(BandingTest, ScanlineClipsAreRecordedButNeverSent) {
    // Flag 0x01 makes the record a clip. It covers rows 0 and 1 only, yet the rectangle at rows 10
    // to 20 still goes out, so this clip takes no part in deciding what is drawn.
    add(scanlineRecord(0x01, {{0, 0, 100}, {1, 0, 100}}));
    add(rectRecord(kFill, 10, 10, 20, 20));
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
    EXPECT_EQ(opcodes(band().bands[0]), (std::vector<uint8_t>{Op::kRect}));
}

// ---- Scanline records ----

TEST_F(BandingTest, AScanlineRecordSendsTheSpansOfEachBand) {
    // Each entry is a row, a left and a right edge. Rows 98 and 99 belong to band 0 and rows 100
    // and 101 to band 1, so one record is split into two span commands.
    add(scanlineRecord(0, {{98, 5, 10}, {99, 6, 11}, {100, 7, 12}, {101, 8, 13}}));
    add(scanlineRecord(0x20, {{10, 5, 10}}));  // never output
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
    const Banded b = band();
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(opcodes(b.bands[i]), (std::vector<uint8_t>{Op::kSpans})) << names(b.bands[i]);
        const QivsStream::DecodedSpanBlock block =
            QivsStream::decodeSpanBlock(b.bands[i][0].data, 2);
        ASSERT_TRUE(block.ok()) << block.error;
        const int64_t y = i == 0 ? 98 : 100;
        // Rows and edges are those of the page and not of the band. For the second band y is 100,
        // which gives {100, 7, 12} and {101, 8, 13}, the record's last two entries.
        EXPECT_EQ(block.spans,
                  (std::vector<QivsStream::BlockSpan>{{y, 5 + y - 98, 10 + y - 98},
                                                      {y + 1, 6 + y - 98, 11 + y - 98}}));
    }
    EXPECT_TRUE(b.bands[2].empty());
}

// ---- scan conversion ----

TEST_F(BandingTest, WithScanConversionFillsUnderNoClipAreSimpleAndPathsGoOutAsSpans) {
    dev->scan_convert = 1;
    add(state(SDL_RESETCLIP, 0));
    add(rectRecord(kFill, 10, 10, 20, 20));
    // Same box as the fill above, but a stroke is not a simple fill and has to take the way
    // through the engine.
    add(rectRecord(kStroke, 10, 10, 20, 20));
    add(polylineRecord(kStroke, 10, 10, 60, 30));
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
    const Banded b = band();
    // The printer's clip state is unknown at the band start: it is reset first. The simple fill
    // goes out as a rectangle command; the stroked Rect and the path as the spans the engine
    // made of them.
    const std::vector<uint8_t> ops = opcodes(b.bands[0]);
    ASSERT_GE(ops.size(), 3u) << names(b.bands[0]);
    EXPECT_EQ(ops[0], Op::kClipReset) << names(b.bands[0]);
    EXPECT_EQ(ops[1], Op::kRect) << names(b.bands[0]);
    // Only the presence of a span command is required. How many the engine's output is divided
    // into is left open.
    EXPECT_NE(std::find(ops.begin() + 1, ops.end(), Op::kSpans), ops.end()) << names(b.bands[0]);
    EXPECT_TRUE(b.bands[1].empty()) << names(b.bands[1]);
}

TEST_F(BandingTest, AFailingScanConversionFailsTheRecord) {
    // A path whose entries run past its record cannot be built.
    Bytes path = polylineRecord(kFill, 10, 10, 60, 30, SDL_SCAN_CONVERT);
    const uint32_t entries = 50;
    std::memcpy(&path[28], &entries, 4);
    add(path);
    EXPECT_EQ(dobanding(&ctx, dev.get()), 0);
    // The return value 0 does not tell which step gave up, so the log is searched for the routine
    // that builds the path.
    EXPECT_NE(log().find("mkbandinfo_polybezier"), std::string::npos) << log();
}

// ---- overdraw ----

TEST(Overdraw, TrimRect) {
    // p is the rectangle drawn first and n the one drawn over it; both are left, top, right,
    // bottom.
    struct Case {
        const char* what;
        int32_t p[4], n[4], trimmed[4];
    };
    // An edge moves only where n covers p across its whole width or height, so that the rest is
    // still one rectangle. In "right half covered" n starts at 20 and spans all rows of p, so p's
    // right edge goes from 30 to 20. In the last case n covers rows 15 to 25 of 10 to 30, which
    // would leave an L or U shape, so p stays whole. Full cover moves p to -100 on all sides, off
    // the page.
    const Case cases[] = {
        {"covered", {10, 10, 20, 20}, {0, 0, 30, 30}, {-100, -100, -100, -100}},
        {"right half covered", {10, 10, 30, 20}, {20, 0, 40, 30}, {10, 10, 20, 20}},
        {"left part covered", {10, 10, 30, 20}, {0, 0, 20, 30}, {20, 10, 30, 20}},
        {"top part covered", {10, 10, 30, 30}, {0, 0, 40, 20}, {10, 20, 30, 30}},
        {"bottom part covered", {10, 10, 30, 30}, {0, 20, 40, 40}, {10, 10, 30, 20}},
        {"only partly in height", {10, 10, 30, 30}, {20, 15, 40, 25}, {10, 10, 30, 30}},
    };
    for (const Case& c : cases) {
        // trim_rect changes its first argument in place, and the table is const.
        int32_t p[4] = {c.p[0], c.p[1], c.p[2], c.p[3]};
        trim_rect(p, c.n);
        EXPECT_EQ(std::vector<int32_t>(p, p + 4), std::vector<int32_t>(c.trimmed, c.trimmed + 4))
            << c.what;
    }
}

TEST_F(BandingTest, AnOpaqueRectCoveredByTheNextIsDrawnAsNothing) {
    dev->scan_convert = 1;
    add(state(SDL_RESETCLIP, 0));
    add(rectRecord(kFill, 10, 10, 20, 20));
    add(rectRecord(kFill, 0, 0, 30, 30));
    add(rectRecord(kFill, 100, 100, 200, 200));
    // The overlap is 50 by 50 of 100 by 100, which is 25 %, so the rectangle before it must keep
    // its corners.
    add(rectRecord(kFill, 100, 100, 150, 150));  // covers less than 80 %
    dev->band_count = 0;
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
    int32_t first[4], third[4];
    // Trimming writes back into the page list, so the records are read there. The 4 steps over the
    // ResetClip record. Each rectangle takes 40 bytes with its corners at offset 24, which puts
    // the first at 0 and the third at 80.
    const BYTE* records = reinterpret_cast<BYTE*>(block_ + 1) + 4;
    std::memcpy(first, records + 24, sizeof first);
    std::memcpy(third, records + 80 + 24, sizeof third);
    EXPECT_EQ(std::vector<int32_t>(first, first + 4),
              (std::vector<int32_t>{-100, -100, -100, -100}));
    EXPECT_EQ(std::vector<int32_t>(third, third + 4), (std::vector<int32_t>{100, 100, 200, 200}));
}

}  // namespace

namespace {

TEST_F(BandingTest, AClosedBezierFillIsDefinedWithItsCurveAndTheClosingCode) {
    Record rec;
    // The third byte joins kind 2 with the closing bit 0x08. The box runs from row 10 to row 140
    // and so crosses into band 1, which is why the path is defined. The final 10 counts the dwords
    // that follow: three for the start point entry and seven for the curve.
    rec.u8(SDL_POLYBEZIER).u8(0).u8(0x02 | 0x08).u8(0).u32(0).box(10, 10, 40, 140).u32(10);
    // Points in the record are in sixteenths of a pixel, so pixel 10 is stored as 160.
    rec.u32(1).i32(10 * 16).i32(10 * 16);
    rec.u32(1).i32(40 * 16).i32(10 * 16).i32(40 * 16).i32(140 * 16).i32(10 * 16).i32(40 * 16);
    add(rec.done());
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
    const Banded b = band();
    ASSERT_EQ(opcodes(b.bands[0]), (std::vector<uint8_t>{Op::kDefineObject, Op::kDrawObject}))
        << names(b.bands[0]);
    EXPECT_EQ(opcodes(b.bands[1]), (std::vector<uint8_t>{Op::kDrawObject})) << names(b.bands[1]);
    const Command& path = b.bands[0][0].nested.at(0);
    EXPECT_EQ(path.opcode, Op::kBezierPath);
    EXPECT_EQ(path.args.at(0), 0x02 + 8);
    ASSERT_EQ(path.subpaths.size(), 1u);
    ASSERT_EQ(path.subpaths[0].elements.size(), 1u);
    EXPECT_TRUE(path.subpaths[0].elements[0].curve);
    // Index 2 is the curve's end point, after its two control points. The command counts in 256ths
    // of a pixel, so the record's 160 and 640 become 2560 and 10240.
    EXPECT_EQ(path.subpaths[0].elements[0].points.at(2), (QivsStream::Point{10 * 256, 40 * 256}));
}

}  // namespace

namespace {

// ---- pattern brushes ----

TEST_F(BandingTest, APatternBrushIsDownloadedBeforeItsFirstFillAndThenOnlyKept) {
    dev->brush_used = 556;
    dev->brush_next_id = 1;
    // Six head bytes and 32 pattern bytes make 38; the last two stay zero and fill the record up
    // to a multiple of four.
    Bytes brush(40);
    const uint8_t head[] = {SDL_DEFINEBRUSH, 0x80, 16, 1, 32, 0};
    std::copy(std::begin(head), std::end(head), brush.begin());
    for (size_t i = 0; i < 32; ++i)
        brush[6 + i] = uint8_t(0x11 << (i % 3));
    add(brush);
    add(rectRecord(kFill, 10, 10, 20, 20));
    add(rectRecord(kFill, 30, 10, 40, 20));
    // Lies in band 2, to show that the brush stays selected in the printer across a band change.
    add(rectRecord(kFill, 30, 210, 40, 220));
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
    const Banded b = band();
    ASSERT_EQ(opcodes(b.bands[0]),
              (std::vector<uint8_t>{Op::kDefineBrush, Op::kBrushControl, Op::kRect, Op::kRect}))
        << names(b.bands[0]);
    // The second argument is the id the brush was given, the value brush_next_id was set to above.
    EXPECT_EQ(b.bands[0][1].args, (std::vector<int64_t>{0x00, 1}));
    EXPECT_EQ(opcodes(b.bands[2]), (std::vector<uint8_t>{Op::kRect})) << names(b.bands[2]);
    // The banding filled a brush cache in the device state, which has to be released before the
    // fixture goes.
    drv_brush_cache_free(dev.get());
}

}  // namespace

namespace {

// ---- paths sent again ----

// The raw bytes of every path command of the stream, top-level or inside a define.
std::vector<Bytes> pathCommandsOf(const Bytes& stream) {
    const QivsStream::DecodedCommands d = QivsStream::decodeCommands(stream, {2});
    EXPECT_TRUE(d.ok()) << d.error;
    std::vector<Bytes> paths;
    // A work list of pointers into d.commands, which does not change while they are in use.
    std::vector<const Command*> todo;
    for (const Command& c : d.commands)
        todo.push_back(&c);
    // Walks by index because the list grows inside the loop, which would invalidate iterators.
    // Nested commands are added at the end, so the paths do not come back in stream order; callers
    // may count and compare them but not rely on their sequence.
    for (size_t i = 0; i < todo.size(); ++i) {
        const Command& c = *todo[i];
        if (c.opcode == Op::kLinePath || c.opcode == Op::kBezierPath) {
            paths.emplace_back(stream.begin() + c.offset, stream.begin() + c.offset + c.length);
        }
        for (const Command& n : c.nested)
            todo.push_back(&n);
    }
    return paths;
}

// Compares the path bytes a banding sent with those PrnPathData writes for the same record alone,
// which serve as the reference.
class PathsSentAgain : public BandingTest {
  protected:
    // The command PrnPathData writes for the record on its own.
    Bytes pathAlone(const Bytes& record) {
        // Drops whatever output is still waiting, so that the bytes returned belong to this path
        // only.
        out();
        EXPECT_EQ(PrnPathData(&ctx, dev.get(), record.data(), static_cast<DWORD>(record.size()),
                              path_code(record[2] & 0x07, record[2] & 0xE0)),
                  1);
        return out();
    }
    void newPage() {
        // Rewinds the page list without touching anything the device state kept, so the next
        // record lands at the same address as the last page's first one.
        block_->free = reinterpret_cast<BYTE*>(block_ + 1);
        dev->sdl_count = 0;
    }
};

// Two strokes over bands 0-2 and a budget that holds one of them: they are defined again after
// the flushes and drawn by their own commands in band 2, each time as the bytes of their first
// command, never as the other's.
TEST_F(PathsSentAgain, APathDefinedAgainAfterAFlushGoesOutAsTheSameBytes) {
    // Two strokes would need 272 bytes, over the 240 allowed, so they cannot both stay defined and
    // one has to make way for the other.
    dev->object_memory_budget = 300;  // 240 may be used; each stroke takes 136
    const Bytes first = polylineRecord(kStroke, 10, 10, 60, 250);
    const Bytes second = polylineRecord(kStroke, 70, 20, 95, 240);
    add(first);
    add(second);
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
    // The stream has to be taken before pathAlone runs, since that call discards waiting output.
    const std::vector<Bytes> sent = pathCommandsOf(out());
    const Bytes a = pathAlone(first), b = pathAlone(second);
    // If both records gave the same bytes, the counts below could not tell one path from the
    // other.
    ASSERT_NE(a, b);
    size_t as = 0, bs = 0;
    for (const Bytes& p : sent) {
        EXPECT_TRUE(p == a || p == b) << hexOf(p);
        as += p == a;
        bs += p == b;
    }
    // Each is sent in band 0 and again in band 2 at least; the flushes send them more often.
    EXPECT_GE(as, 2u);
    EXPECT_GE(bs, 2u);
    EXPECT_GE(as + bs, 5u);
}

// What a banding kept belongs to its page: the next page's record in the same place of the
// page list goes out as its own path.
TEST_F(PathsSentAgain, TheNextPageSendsItsOwnPathFromTheSamePlaceOfThePageList) {
    const Bytes before = polylineRecord(kStroke, 10, 10, 60, 250);
    const Bytes after = polylineRecord(kStroke, 15, 30, 80, 210);
    add(before);
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
    // Throws away the first page's bytes, or its path would be found among those of the second.
    out();
    newPage();
    add(after);
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
    const std::vector<Bytes> sent = pathCommandsOf(out());
    const Bytes expected = pathAlone(after);
    // Without this check a page that sent no path at all would pass the loop below.
    ASSERT_FALSE(sent.empty());
    for (const Bytes& p : sent)
        EXPECT_EQ(p, expected) << hexOf(p);
}

}  // namespace
