// The band driver: the two walks of a page, band ranges, state replay, the device-object ids and
// budget, failures, and the colour routing of the current colour record.
#include "driver/gr/mono/qivs/post/postprocessor/scanconv.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/BandingFixture.h"

#include "driver/gr/mono/qivs/post/postprocessor/cmm_sub_entry.h"
#include "driver/gr/mono/qivs/post/postprocessor/dl_out_graph.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/MatchTables.h"

using namespace BandingTesting;

namespace {

// Paint kinds, passed as the flags byte (byte 2) of a record. Fill and stroke rectangles carry a
// second box after their bounds, while a clip kind ends after the bounds, so the kind also decides
// the record's length.
constexpr uint8_t kFill = 1;
constexpr uint8_t kStroke = 0;
constexpr uint8_t kClip = 5;

// Drops the arguments so that a test can compare the order of a band's commands in one step. Ids,
// widths and colours have to be checked separately through args.
std::vector<uint8_t> opcodes(const std::vector<Command>& commands) {
    std::vector<uint8_t> ops;
    for (const Command& c : commands)
        ops.push_back(c.opcode);
    return ops;
}

// Works for a define as well as a draw, since both carry the object id as their first argument.
// The result means nothing for other opcodes.
int64_t objectOf(const Command& c) {
    return c.args.at(0);
}

// ---- the walk ----

TEST_F(BandingTest, NoBandsWritesOnlyTheBandOutputStart) {
    // With no band the page's records are still walked once for their ranges and state, but no
    // band start, drawing or band end follows. The rectangle therefore leaves no trace in the
    // output.
    dev->band_count = 0;
    add(rectRecord(kFill, 10, 10, 20, 20));
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
    EXPECT_EQ(hexOf(out()), "41 02 ") << "no glyph to register";
}

TEST_F(BandingTest, GlyphsUsedMoreThanOnceAreRegisteredBeforeTheFirstBand) {
    dev->band_count = 1;
    BYTE twice[8] = {0x18, 0x3C, 0x66, 0x66, 0x7E, 0x66, 0x66, 0x00};
    BYTE once[8] = {0xFF};
    CACHEDBITMAPOBJ* used = cacheGlyph('A', 2, twice, 8, 8);
    CACHEDBITMAPOBJ* single = cacheGlyph('B', 1, once, 8, 8);
    cacheReorder(&dev->charobj.bitmap_table, &used->link);
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
    // The bytes are compared as a prefix, because the glyph's coded data and the band itself
    // follow them.
    const std::string bytes = hexOf(out());
    // Band output start, define font 1, register one coded glyph 'A' (8 x 8, width field 32).
    EXPECT_EQ(bytes.rfind("41 02 40 00 00 01 42 08 00 01 00 01 41 00 00 20 00 08 ", 0), 0u)
        << bytes;
    // The use count decides: 'A' is used twice and becomes a device glyph, while 'B', used once,
    // stays unmarked and keeps its bitmap pointer for the later draw.
    EXPECT_EQ(used->marked, 1);
    EXPECT_EQ(used->coded_regist, 1);
    EXPECT_EQ(used->bitmap, nullptr) << "released once registered";
    EXPECT_EQ(single->marked, 0);
    EXPECT_EQ(single->bitmap, once);
    // 'A' has 11 black runs: 48 + 12 x 11 bytes, and the font's definition.
    EXPECT_EQ(dev->char_bytes_used, 48u + 12u * 11u + 2076u);
    EXPECT_EQ(dev->selected_font, 1);
}

TEST_F(BandingTest, RecordOverBandsTwoToFourIsDrawnOnlyThereAndStateIsReplayedInEveryBand) {
    // The first line style is the one in force for the stroke of band 4 only when the state
    // records are replayed band by band in page order.
    add(lineStyle(5));
    // Width 5 adds a margin to the stroke's rows 30 to 39, which still leaves them within rows 0
    // to 99, so one band draws it.
    add(rectRecord(kStroke, 10, 30, 20, 40));    // band 0
    // The bottom is exclusive: the last row is 448, and 448 / 100 gives band 4. With row 250 in
    // band 2 the range is three bands.
    add(rectRecord(kFill, 10, 250, 30, 449));    // bands 2 to 4
    add(rectRecord(kStroke, 10, 430, 20, 440));  // band 4
    // No record draws after this one, so width 9 is never sent. It does become the pending width
    // at the end of a band, and the next band gets back to 5 only by replaying the first style
    // record.
    add(lineStyle(9));
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
    const Banded b = band();
    ASSERT_EQ(b.bands.size(), 5u);
    // The fixture files commands found between a band end and the next band start under `before`
    // too. A single opcode here thus also shows that nothing is written between the bands or after
    // the last one.
    EXPECT_EQ(opcodes(b.before), (std::vector<uint8_t>{Op::kFontControl}));

    // An object of one band is drawn by its own command; only one a later band draws again
    // becomes a device object.
    EXPECT_EQ(opcodes(b.bands[0]), (std::vector<uint8_t>{Op::kLineStyle, Op::kRect}))
        << names(b.bands[0]);
    EXPECT_EQ(b.bands[0][0].args.at(0), 5);
    // The line styles are replayed here as well, but a state record only changes the pending
    // state. A command is written when a drawing needs a value that differs from the one last
    // sent.
    EXPECT_TRUE(b.bands[1].empty()) << names(b.bands[1]);
    EXPECT_EQ(opcodes(b.bands[2]), (std::vector<uint8_t>{Op::kDefineObject, Op::kDrawObject}))
        << names(b.bands[2]);
    const int64_t fill = objectOf(b.bands[2][1]);
    EXPECT_EQ(opcodes(b.bands[3]), (std::vector<uint8_t>{Op::kDrawObject}));
    EXPECT_EQ(objectOf(b.bands[3][0]), fill);
    // Band 4: the fill again by its id, then the second stroke; the sent width is 5 already.
    ASSERT_EQ(opcodes(b.bands[4]), (std::vector<uint8_t>{Op::kDrawObject, Op::kRect}))
        << names(b.bands[4]);
    EXPECT_EQ(objectOf(b.bands[4][0]), fill);
    // The last replayed record wins: the pending width is 9 although the device was last sent 5.
    EXPECT_EQ(dev->pending.line_width, 9);
}

TEST_F(BandingTest, PageWidthAndHeightAreRestoredAndTheLastBandEndsAtThePageHeight) {
    // Five bands of 100 rows would reach row 500, so the last band is cut to rows 400 to 449. A
    // page height that is not a multiple of the band height must end there and not at the full
    // band.
    dev->page_height = 450;
    add(rectRecord(kFill, 10, 10, 20, 20));
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
    EXPECT_EQ(dev->band_top, 400);
    EXPECT_EQ(dev->band_bottom, 450);
    EXPECT_EQ(dev->page_height, 450);
    EXPECT_EQ(dev->page_width, 1000);
    // The band infos belong to one banding run. The pointer is cleared at its end even though the
    // memory behind it is kept for the next page.
    EXPECT_EQ(dev->band_infos, nullptr);
}

TEST_F(BandingTest, StateRecordsReachEveryBandOfAPageOfOneRowBands) {
    dev->page_height = 6;
    dev->band_height = 1;
    dev->band_count = 6;
    // The value has to differ from the 0xCC the fixture sets as both pending and sent, or no
    // raster operation command would be written.
    add(state(SDL_SETROP, 0x88));
    add(rectRecord(kFill, 0, 5, 10, 6));  // the last row only
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
    const Banded b = band();
    ASSERT_EQ(b.bands.size(), 6u);
    ASSERT_EQ(opcodes(b.bands[5]), (std::vector<uint8_t>{Op::kRop, Op::kRect}))
        << names(b.bands[5]);
    EXPECT_EQ(b.bands[5][0].args.at(0), 0x88);
    // The count is that of the last band alone: the replayed state record and the rectangle in row
    // 5.
    EXPECT_EQ(dev->band_records_page, 2u);
}

// Colours are replayed in every band: each object finds the last colour before it in page
// order, and one before every colour finds the page's last colour from the band before.
// `replayed` more state records that change nothing make every band walk most records.
class BandColourTest : public BandingTest {
  protected:
    // Bands one page of four colours and four rectangles and checks the colour commands of its
    // bands. The argument changes how many records a band walks, and the expected commands must
    // not depend on it.
    void expectColoursOfPageOrder(int replayed);
};

void BandColourTest::expectColoursOfPageOrder(int replayed) {
    BandColourTest& t = *this;
    SCOPED_TRACE(testing::Message() << replayed << " more replayed records");
    // 0xCC is already the pending and the sent value, so these records are replayed without
    // writing a command and raise only the record count.
    for (int i = 0; i < replayed; ++i)
        t.add(state(SDL_SETROP, 0xCC));
    t.add(rectRecord(kFill, 10, 150, 20, 160));  // A: band 1, before any colour
    t.add(setColor(1, 10, 10, 10));
    t.add(rectRecord(kFill, 30, 50, 40, 150));  // B: bands 0 and 1
    // This colour is replaced before any rectangle uses it, so 20 must not show up in the output
    // of any band.
    t.add(setColor(1, 20, 20, 20));
    t.add(setColor(1, 30, 30, 30));
    t.add(rectRecord(kFill, 50, 120, 60, 130));  // C: band 1
    t.add(setColor(1, 40, 40, 40));
    t.add(rectRecord(kFill, 70, 420, 80, 430));  // D: band 4
    ASSERT_EQ(dobanding(&t.ctx, t.dev.get()), 1);
    const Banded b = t.band();
    ASSERT_EQ(b.bands.size(), 5u);
    // Collects the first colour byte of the band's colour commands in output order. One byte is
    // enough, as the page's colours are grays.
    auto colours = [](const std::vector<Command>& band) {
        std::vector<int64_t> grays;
        for (const Command& c : band)
            if (c.opcode == Op::kColor)
                grays.push_back(c.args.at(1));
        return grays;
    };
    // A lies outside band 0, so B is the first object drawn, with colour 10. B is needed again in
    // band 1 and is therefore defined as a device object.
    EXPECT_EQ(opcodes(b.bands[0]),
              (std::vector<uint8_t>{Op::kColor, Op::kDefineObject, Op::kDrawObject}))
        << names(b.bands[0]);
    EXPECT_EQ(colours(b.bands[0]), (std::vector<int64_t>{10}));
    // Band 0 leaves the page's last colour, 40, pending, and A comes before the first colour
    // record, so it is drawn with 40. Replay then gives B its 10 and C its 30. The device has 10,
    // 40, 10 and 30 in turn, so each change needs a command.
    EXPECT_EQ(opcodes(b.bands[1]), (std::vector<uint8_t>{Op::kColor, Op::kRect, Op::kColor,
                                                         Op::kDrawObject, Op::kColor, Op::kRect}))
        << names(b.bands[1]);
    EXPECT_EQ(colours(b.bands[1]), (std::vector<int64_t>{40, 10, 30})) << names(b.bands[1]);
    EXPECT_TRUE(b.bands[2].empty()) << names(b.bands[2]);
    EXPECT_TRUE(b.bands[3].empty()) << names(b.bands[3]);
    // The device still holds 30 from C in band 1, since the empty bands sent nothing. D needs 40
    // and so causes one more colour command.
    EXPECT_EQ(colours(b.bands[4]), (std::vector<int64_t>{40})) << names(b.bands[4]);
    // The last band's count: the four colours, the replayed records and D.
    EXPECT_EQ(t.dev->band_records_page, 4u + replayed + 1u);
    // Byte 4 is the first colour byte of the copied record, behind its four header bytes.
    EXPECT_EQ(t.dev->pending.color[4], 40);
}

TEST_F(BandColourTest, EachObjectFindsTheLastColourBeforeItInEveryBand) {
    expectColoursOfPageOrder(0);
}

TEST_F(BandColourTest, EachObjectFindsTheLastColourBeforeItAmongManyReplayedRecords) {
    // Eight more state records bring the page to sixteen, of which twelve are replayed in every
    // band.
    expectColoursOfPageOrder(8);
}

TEST_F(BandingTest, TheNextPageStartsFromZeroedBandInfosInTheMemoryTheLastOneUsed) {
    add(setColor(1, 10, 10, 10));
    add(rectRecord(kFill, 10, 50, 20, 150));  // bands 0 and 1: a device object
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
    // Two pointers describe this memory: `band_infos` is set while a page is being banded, and
    // `band_info_store` keeps the allocation between pages.
    BANDINFO* store = dev->band_info_store;
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(dev->band_infos, nullptr);
    const Bytes first = out();
    // The same page again: nothing of the last banding (object ids, countdowns, kept paths),
    // nor anything else the memory holds, is left over.
    std::memset(store, 0xA5, sizeof(BANDINFO) * dev->band_info_capacity);
    // The device state outlives a page, so it is put back by hand. Otherwise the second run would
    // take the next object id and would find colour 10 already sent, and its bytes would differ
    // for reasons unrelated to the band infos.
    dev->last_object_id = 0;
    dev->object_memory_used = 0;
    dev->sent.color[4] = 0;
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
    EXPECT_EQ(dev->band_info_store, store);
    EXPECT_EQ(hexOf(out()), hexOf(first));
    // A longer page takes new memory.
    for (int i = 0; i < 10; ++i)
        add(rectRecord(kFill, 10, 10, 20, 20));
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
    // The page now holds 2 + 10 = 12 records, and the array needs one entry for each of them.
    EXPECT_GE(dev->band_info_capacity, 12u);
    release_band_infos(dev.get());
    EXPECT_EQ(dev->band_info_store, nullptr);
}

TEST_F(BandingTest, FormPagesWalkTheFormListAndLeaveTheGlyphCachesAlone) {
    SDLBLOCK* form = dl_page_init(dev.get());
    const Bytes rect = rectRecord(kFill, 10, 10, 20, 20);
    std::memcpy(form->free, rect.data(), rect.size());
    form->free += rect.size();
    // The form has its own list and count; `form_render` selects them. The page's own list stays
    // empty here, so a rectangle in the output can come only from the form.
    dev->form_sdl = form;
    dev->form_sdl_count = 1;
    dev->form_render = 1;
    BYTE glyph[1] = {0x80};
    // Two uses would make this glyph a candidate for registration on an ordinary page, so an
    // unmarked entry shows that the form skipped that step.
    const CACHEDBITMAPOBJ* e = cacheGlyph('A', 2, glyph, 1, 1);
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
    EXPECT_EQ(e->marked, 0) << "a form registers no glyph";
    const Banded b = band();
    EXPECT_EQ(opcodes(b.bands[0]), (std::vector<uint8_t>{Op::kRect}));
    EXPECT_EQ(dev->band_records_form, 0u);  // band 4 holds no record
    // TearDown frees only the fixture's own block, so the form's block has to be released here.
    dl_page_free(dev.get(), form);
}

// ---- failures ----

struct FailingPage {
    // One malformed record with a label for messages and the text that must appear in the log when
    // banding rejects it.
    const char* what;
    Bytes record;
    const char* logged;
};

TEST_F(BandingTest, APageFailsOnARecordItCannotBand) {
    // The four cases break the walk in different ways: an id without a handler, a length of 0 that
    // would not move past the record, a length that runs out of the block, and a colour of 20
    // bytes where a header and four colours take 4 + 4 x 3 = 16.
    const FailingPage cases[] = {
        {"unknown record id", Bytes{0x7F, 0, 0, 0}, "NULL EXCEPTION"},
        {"comment of length 0", Bytes{SDL_COMMENT, 0, 0, 0}, "TRUE EXCEPTION"},
        {"length beyond the block", Record().u8(SDL_RECT).u8(0).u8(kClip).u8(0).u32(0).done(),
         "TRUE EXCEPTION"},
        {"set colour longer than a colour record",
         Bytes{SDL_SETCOLOR, 20, 1, 0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         "FALSE EXCEPTION"},
    };
    for (const FailingPage& c : cases) {
        // Both values must be reset together: the count says how many records to walk, and the
        // free pointer, set back to just behind the block header, says where the next one is
        // stored.
        dev->sdl_count = 0;
        block_->free = reinterpret_cast<BYTE*>(block_ + 1);
        Bytes record = c.record;
        // `done()` writes the true length, so the false one is patched in afterwards. Only the
        // record's real bytes are copied into the block.
        if (std::string(c.what) == "length beyond the block") {
            const uint32_t huge = 1u << 20;
            std::memcpy(&record[4], &huge, 4);
        }
        add(record);
        // The log keeps growing over the cases. Remembering its size limits the search to lines of
        // this run, so an earlier case cannot satisfy the check.
        const size_t logged = log().size();
        EXPECT_EQ(dobanding(&ctx, dev.get()), 0) << c.what;
        const std::string lines = log().substr(logged);
        EXPECT_NE(lines.find(c.logged), std::string::npos) << c.what << ": " << lines;
        EXPECT_NE(lines.find("dobanding"), std::string::npos) << c.what;
        EXPECT_EQ(dev->band_infos, nullptr) << c.what;
        // Takes the failed page's output out of the stream before the next case starts.
        out();
    }
}

TEST_F(BandingTest, AGlyphFlushErrorFailsThePageBeforeAnyBand) {
    // Two uses force the glyph to be registered, which needs the bitmap that is null here. A glyph
    // used once would not be registered and would not reach this error.
    cacheGlyph('A', 2, nullptr, 8, 8);  // nothing to render it from
    add(rectRecord(kFill, 10, 10, 20, 20));
    EXPECT_EQ(dobanding(&ctx, dev.get()), 0);
    EXPECT_EQ(hexOf(out()), "41 02 ");
    EXPECT_NE(log().find("ERROR. Error code = 1"), std::string::npos) << log();
}

TEST_F(BandingTest, AFailedWriteFailsThePage) {
    add(rectRecord(kFill, 10, 10, 20, 20));
    breakStream();
    EXPECT_EQ(dobanding(&ctx, dev.get()), 0);
    EXPECT_NE(log().find("FALSE EXCEPTION"), std::string::npos);
}

TEST_F(BandingTest, SavedClipsOfClipPathsAreFreedWhenTheBandingEnds) {
    Bytes clipRecord = polylineRecord(kClip, 0, 0, 100, 100, SDL_SCAN_CONVERT);
    BANDINFO infos[1] = {};
    infos[0].record = clipRecord.data();
    // Keeping a clip stores its spans in the band info that the pending clip points to, so the
    // clip and its kind must be set before the call.
    dev->pending.clip = &infos[0];
    dev->pending.clip_kind = CLIP_PATH;
    ASSERT_EQ(sc_keep_clip(dev.get()), 0);
    ASSERT_NE(infos[0].spans, nullptr);
    dev->band_infos = infos;
    dev->band_info_count = 1;
    end_dobanding(dev.get());
    EXPECT_EQ(infos[0].spans, nullptr);
    // `infos` lives on the stack. The pointer is cleared because TearDown still passes the device
    // to `release_band_infos`.
    dev->band_infos = nullptr;
}

// ---- band ranges ----

struct RangeCase {
    const char* what;
    int32_t x, y, w, h;
    int32_t countdown, first, count;
};

TEST(BandRange, FromABox) {
    DEVSTATE dev{};
    dev.page_width = 1000;
    dev.page_height = 450;
    dev.band_height = 100;
    dev.band_count = 5;
    // The count runs from the band of the top row to the band of row y + h - 1: 250 + 199 - 1 =
    // 448 gives bands 2 to 4. Height 0 at 200 ends in row 199, band 1, one before its first band,
    // so the count is 0. At row 0 the last row is -1, which still falls in band 0 and gives 1.
    const RangeCase cases[] = {
        {"inside band 1", 0, 110, 10, 20, 0, 1, 1},
        {"bands 2 to 4", 0, 250, 10, 199, 0, 2, 3},
        {"negative top", 0, -50, 10, 120, 0, 0, 1},
        {"reaching below the last band", 0, 420, 10, 500, 0, 4, 1},
        {"below the page", 0, 451, 10, 10, -1, -1, 0},
        {"right of the page", 1001, 0, 10, 10, -1, -1, 0},
        {"left of the page", -30, 0, 10, 10, -1, -1, 0},
        {"above the page", 0, -30, 10, 10, -1, -1, 0},
        {"negative width", 0, 0, -1, 10, -1, -1, 0},
        {"height 0 on a band boundary", 0, 200, 10, 0, 0, 2, 0},
        {"height 0 at row 0", 0, 0, 10, 0, 0, 0, 1},
    };
    for (const RangeCase& c : cases) {
        BANDINFO info{};
        set_band_range(c.x, c.y, c.w, c.h, &info, &dev);
        EXPECT_EQ(info.countdown, c.countdown) << c.what;
        EXPECT_EQ(info.first_band, c.first) << c.what;
        EXPECT_EQ(info.band_count, c.count) << c.what;
    }
}

TEST_F(BandingTest, AStrokedRectIsBandedWithHalfTheLineWidthAsMargin) {
    dev->pending.line_width = 5;
    // Without the margin, rows 100 to 196 would lie in band 1 alone. Width 5 adds 3 rows on either
    // side, so the range becomes 97 to 199 and takes in band 0.
    Bytes rect = rectRecord(kStroke, 10, 100, 20, 197);
    BANDINFO info{};
    info.record = rect.data();
    // The return value is the record's length, which moves the walk to the next record: 8 header
    // bytes and two boxes of 16.
    EXPECT_EQ(mkbandinfo_rect(&ctx, dev.get(), &info), 40u);
    EXPECT_EQ(info.first_band, 0);  // top 97
    EXPECT_EQ(info.band_count, 2);  // bottom 200 exclusive
}

// ---- device objects ----

TEST_F(BandingTest, OverEightyPercentOfTheBudgetDeletesAllObjectsAndRestartsAtIdOne) {
    dev->object_memory_budget = 300;          // 240 may be used; a rectangle takes 128
    add(rectRecord(kFill, 10, 10, 20, 150));  // bands 0 and 1
    add(rectRecord(kFill, 30, 10, 40, 150));  // bands 0 and 1
    // The first object brings the use to 128. The second would make it 256, which is over 240, so
    // the objects are flushed before it is defined.
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
    const Banded b = band();
    ASSERT_EQ(opcodes(b.bands[0]),
              (std::vector<uint8_t>{Op::kDefineObject, Op::kDrawObject, Op::kFlushObjects,
                                    Op::kDefineObject, Op::kDrawObject}))
        << names(b.bands[0]);
    // Both definitions use id 1, because a flush restarts the numbering. An id kept from before
    // the flush would name the wrong rectangle, so the flush must also make the first record
    // forget its object.
    EXPECT_EQ(objectOf(b.bands[0][0]), 1);
    EXPECT_EQ(b.bands[0][2].args, (std::vector<int64_t>{2, 0, 0}));
    EXPECT_EQ(objectOf(b.bands[0][3]), 1);
    // The first rectangle lost its object: in band 1, its last, it is drawn by its own command
    // (no second flush); the second is drawn by its id.
    ASSERT_EQ(opcodes(b.bands[1]), (std::vector<uint8_t>{Op::kRect, Op::kDrawObject}))
        << names(b.bands[1]);
    EXPECT_EQ(b.bands[1][0].args, (std::vector<int64_t>{1, 10, 10, 20, 150}));
    EXPECT_EQ(objectOf(b.bands[1][1]), 1);
}

TEST_F(BandingTest, TheIdSpaceRunningOutDeletesAllObjects) {
    // One id is left: the first rectangle takes 0xFFFF, and the second needs a flush although the
    // memory budget is far from used up.
    dev->last_object_id = 0xFFFE;
    add(rectRecord(kFill, 10, 10, 20, 150));  // bands 0 and 1
    add(rectRecord(kFill, 30, 10, 40, 150));
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
    const Banded b = band();
    ASSERT_EQ(opcodes(b.bands[0]),
              (std::vector<uint8_t>{Op::kDefineObject, Op::kDrawObject, Op::kFlushObjects,
                                    Op::kDefineObject, Op::kDrawObject}))
        << names(b.bands[0]);
    EXPECT_EQ(objectOf(b.bands[0][0]), 0xFFFF);
    EXPECT_EQ(objectOf(b.bands[0][3]), 1);
    // The flush also returns the memory charged so far, so only the second rectangle's 128 bytes
    // remain.
    EXPECT_EQ(dev->object_memory_used, 128u);
}

// The share is 80 % of the budget rounded down to whole bytes, up to the largest budget.
TEST(ObjectBudget, FourFifthsOfTheBudgetInWholeBytesMayBeUsed) {
    struct Case {
        DWORD budget, used, size;
        bool room;
    };
    // With budget 304 the share is 243.2, cut to 243: 100 + 143 just fits and 144 does not. For
    // the largest budget the share is 3435973836. Multiplying by 4 in 32 bits would wrap and give
    // only 858993458, so that case needs wide arithmetic too.
    const Case cases[] = {
        {300, 0, 240, true},
        {300, 0, 241, false},
        {301, 0, 240, true},  // 240.8
        {301, 0, 241, false},
        {304, 100, 143, true},  // 243.2
        {304, 100, 144, false},
        {0, 0, 0, true},
        {0, 0, 1, false},
        {0xFFFFFFFF, 0, 3435973836u, true},
        {0xFFFFFFFF, 0, 3435973837u, false},
        {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, false},  // the sum is taken wide
    };
    for (const Case& c : cases) {
        DEVSTATE dev{};
        dev.object_memory_budget = c.budget;
        dev.object_memory_used = c.used;
        EXPECT_EQ(object_room(&dev, c.size), c.room)
            << "budget " << c.budget << ", used " << c.used << ", size " << c.size;
        // Size 0 fits every budget, so a refusal here can come only from the ids being used up.
        dev.last_object_id = LAST_OBJECT_ID;
        EXPECT_FALSE(object_room(&dev, 0)) << "no id left, budget " << c.budget;
    }
}

TEST_F(BandingTest, GetObjectIdChargesTheSizeAndAFailedFlushFails) {
    ASSERT_EQ(getobjectid(&ctx, dev.get(), 100, nullptr), 1);
    EXPECT_EQ(dev->last_object_id, 1);
    EXPECT_EQ(dev->object_memory_used, 100u);
    // The share drops to 80 bytes while 100 are in use, so the next request has to flush first.
    // That write fails on the broken stream, and the error must be passed up, not answered with an
    // id.
    dev->object_memory_budget = 100;
    breakStream();
    EXPECT_EQ(getobjectid(&ctx, dev.get(), 100, nullptr), 0);
    EXPECT_NE(log().find("getobjectid"), std::string::npos) << log();
    EXPECT_NE(log().find("flushobject"), std::string::npos) << log();
}

// ---- state records ----

TEST_F(BandingTest, ControlRecordsSetAndClearTheTwoColourValue) {
    struct Case {
        BYTE op, flags;
        DWORD before, after;
    };
    // Operation 1 with flag 1 sets the value, operation 2 clears it whatever it was, and operation
    // 3 leaves it as it is.
    const Case cases[] = {{1, 1, 0, 1}, {1, 0, 0, 0}, {2, 0, 1, 0}, {2, 0, 0, 0}, {3, 1, 1, 1}};
    for (const Case& c : cases) {
        dev->two_color_value = c.before;
        Bytes rec{SDL_CONTROL, c.op, c.flags, 0};
        BANDINFO info{};
        info.record = rec.data();
        EXPECT_EQ(mkbandinfo_control(&ctx, dev.get(), &info), 4u);
        EXPECT_EQ(dev->two_color_value, c.after) << int(c.op) << " from " << c.before;
        // A state record belongs to no band range, which the countdown of -1 marks. It takes
        // effect by being replayed.
        EXPECT_EQ(info.countdown, -1);
    }
}

TEST_F(BandingTest, StateRecordsSetThePendingStateAndItsDirtyBits) {
    const Bytes records[] = {
        lineStyle(7, 0xF0F0F0F0, 3), state(SDL_LINESTYLESHIFT, 4),
        state(SDL_SETLINECAP, 2),    Record().u8(SDL_SETLINEJOIN).u8(1).u16(0).u32(0x0480).bytes(),
        state(SDL_SETBKMODE, 1),
    };
    for (const Bytes& r : records)
        add(r);
    // With no band nothing is sent to the device, so the dirty bits set by the first walk can
    // still be seen afterwards.
    dev->band_count = 0;
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
    const GSTATE& g = dev->pending;
    EXPECT_EQ(g.line_width, 7);
    EXPECT_EQ(g.line_pattern, 0xF0F0F0F0u);
    EXPECT_EQ(g.style_unit, 3);
    EXPECT_EQ(g.style_shift, 4);
    EXPECT_EQ(g.line_cap, 2);
    EXPECT_EQ(g.line_join, 1);
    EXPECT_EQ(g.miter_limit, 0x0480u);
    EXPECT_EQ(g.bk_mode, 2);  // pass 1 leaves the background mode
    // Compared as a whole, so a bit for the background mode or any other state would fail the
    // test.
    EXPECT_EQ(g.dirty, GSTATE_DIRTY_LINESTYLE | GSTATE_DIRTY_STYLESHIFT | GSTATE_DIRTY_LINECAP |
                           GSTATE_DIRTY_LINEJOIN);
}

TEST_F(BandingTest, SetColorBecomesThePendingColourAndBrushTheCurrentBrush) {
    add(setColor(1, 0x10, 0x20, 0x30));
    add(Bytes{SDL_DEFINEBRUSH, 0, 0, 1, 3, 0, 1, 2, 3, 0, 0, 0});
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
    // The colour record is 8 bytes long; the other 8 bytes must still be the zeros the fixture
    // left there.
    const BYTE expected[16] = {0x30, 8, 1, 0, 0x10, 0x20, 0x30, 0};
    EXPECT_EQ(std::memcmp(dev->pending.color, expected, 16), 0);
    // The colour is copied into the pending state, but the brush is a pointer into the page's
    // block, 8 bytes in, just behind the colour record. It is valid only while that block is.
    EXPECT_EQ(dev->current_brush, reinterpret_cast<BYTE*>(block_ + 1) + 8);
}

// ---- colour routing ----

using MatchTables::giveTables;
using MatchTables::matchedBy;

// Inputs of `graphic_color`: the paint kind, the object class, and the colour bytes expected from
// them.
struct RouteCase {
    BYTE kind, cls;
    Bytes colours;  // the four colours of the record after matching
};

TEST_F(BandingTest, GraphicColourPicksTheControlsByClassAndPaintKind) {
    giveTables(dev.get());
    // Class 0x20 selects text and 0x40 image whatever the paint kind. Otherwise the kind decides:
    // 0 is line and 2 is fill, while 3 and 4 split the record, the first two colours going to fill
    // and the last two to line.
    const RouteCase cases[] = {
        {1, 0x20, matchedBy({CMM_TEXT, CMM_TEXT, CMM_TEXT, CMM_TEXT})},
        {0, 0x40, matchedBy({CMM_IMAGE, CMM_IMAGE, CMM_IMAGE, CMM_IMAGE})},
        {0, 0x00, matchedBy({CMM_LINE, CMM_LINE, CMM_LINE, CMM_LINE})},
        {2, 0x80, matchedBy({CMM_FILL, CMM_FILL, CMM_FILL, CMM_FILL})},
        {3, 0x00, matchedBy({CMM_FILL, CMM_FILL, CMM_LINE, CMM_LINE})},
        {4, 0x00, matchedBy({CMM_FILL, CMM_FILL, CMM_LINE, CMM_LINE})},
    };
    dev->force_gray[CMM_LINE] = 3;
    // Four colours (flag bits 3, 4 and 5), none of them gray.
    const Bytes record = {0x30, 16, 0xB9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    for (const RouteCase& c : cases) {
        // A fresh copy for each case, as matching overwrites the colours in place.
        Bytes color = record;
        WORD flags = 0;
        graphic_color(&ctx, dev.get(), color.data(), c.kind, c.cls, &flags);
        EXPECT_EQ(Bytes(color.begin() + 4, color.end()), c.colours)
            << int(c.kind) << "/" << int(c.cls);
        EXPECT_EQ(color[2], 0xB9) << "bit 7 stays";
        EXPECT_EQ(flags, 0x02) << "matched";
    }
    // Kind 5 is a clip and must leave the colours alone. In the second call bit 0 is clear, so the
    // record counts as colourless even though bit 3 is set. The comparison starts at byte 3
    // because the test itself changed byte 2.
    Bytes color = record;
    graphic_color(&ctx, dev.get(), color.data(), 5, 0, nullptr);
    color[2] = 0x08;
    graphic_color(&ctx, dev.get(), color.data(), 1, 0, nullptr);
    EXPECT_EQ(Bytes(color.begin() + 3, color.end()), Bytes(record.begin() + 3, record.end()))
        << "clip kinds and colourless records";
}

TEST_F(BandingTest, TextColourClearsBitSevenAndOnAMonoPageConvertsOnlyToTwoColours) {
    CMMCTRL& text = dev->cmm[CMM_TEXT];
    text.adjust_on = 1;
    const int8_t working[6] = {60, 50, 50, 50, 50, 50};
    std::memcpy(text.adjust, working, sizeof working);
    BYTE color[8] = {0x30, 8, 0x81, 0, 64, 64, 64, 0};
    // No table has been given yet, so this call shows the adjustment by itself: 64 becomes 71 in
    // the three components.
    text_color(&ctx, dev.get(), color, nullptr);
    EXPECT_EQ(color[2], 0x01);
    EXPECT_EQ(Bytes(color + 4, color + 7), (Bytes{71, 71, 71})) << "adjusted; no table yet";

    giveTables(dev.get());
    // not a gray: a gray of a set-colour record is never matched
    const BYTE again[8] = {0x30, 8, 0x81, 0, 64, 64, 65, 0};
    std::memcpy(color, again, sizeof color);
    text_color(&ctx, dev.get(), color, nullptr);
    EXPECT_EQ(Bytes(color + 4, color + 7), matchedBy({CMM_TEXT})) << "adjusted, then matched";

    // Adjustment and tables are both still in place, yet the result is derived from the plain
    // input: 255 - 71 = 184 in the first byte and 0 in the others.
    dev->mono = 1;
    dev->two_color = 1;
    dev->two_color_value = 1;
    const BYTE gray[8] = {0x30, 8, 0x81, 0, 71, 71, 71, 0};
    std::memcpy(color, gray, sizeof color);
    text_color(&ctx, dev.get(), color, nullptr);
    EXPECT_EQ(Bytes(color + 4, color + 7), (Bytes{184, 0, 0})) << "two-colour form only";
}

TEST_F(BandingTest, DrawingRecordsColourMatchTheCurrentColourOnce) {
    giveTables(dev.get());
    add(setColor(1, 9, 8, 7));
    add(rectRecord(kFill, 0, 0, 10, 10));
    add(rectRecord(kStroke, 0, 0, 10, 10));
    // The first walk alone does the matching, so no band is needed to see it.
    dev->band_count = 0;
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
    const BYTE* color = reinterpret_cast<BYTE*>(block_ + 1);
    // Matching rewrites the colour record in the page's block. A second match by the stroke would
    // run already matched bytes through the line control, so the first drawing record after a
    // colour decides which control is used.
    EXPECT_EQ(Bytes(color + 4, color + 7), matchedBy({CMM_FILL}))
        << "the fill matched it; the stroke found it matched";
}

}  // namespace

namespace {

TEST_F(BandingTest, TheCurrentColourOfOnePageIsNotUsedOnTheNext) {
    giveTables(dev.get());
    add(setColor(1, 9, 8, 7));
    add(rectRecord(1, 0, 0, 10, 10));
    dev->band_count = 0;
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
    // The pointer leads into the page's records, so it must not outlive the banding of that page.
    EXPECT_EQ(dev->current_color, nullptr);
    const BYTE* first = reinterpret_cast<BYTE*>(block_ + 1);
    EXPECT_EQ(Bytes(first + 4, first + 7), matchedBy({CMM_FILL})) << "page 1 matched its colour";

    // The next page's records reuse the memory of the last; a colour kept from page 1 would be
    // matched into the rectangle now lying where it was.
    dev->sdl_count = 0;
    // Puts the next record at the address where the colour record of the first page was.
    block_->free = reinterpret_cast<BYTE*>(block_ + 1);
    const Bytes rect = rectRecord(1, 0, 0, 10, 10);
    add(rect);
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
    // Compares all 40 bytes of the rectangle, so a match written through an old colour pointer
    // would be noticed.
    EXPECT_EQ(Bytes(first, first + rect.size()), rect);
}

TEST_F(BandingTest, ExtremeBoundsOfACorruptRecordAreBandedWithoutOverflow) {
    // A line width gives the stroke a margin, and subtracting one from INT32_MIN does not fit in
    // 32 bits. The box's width and height, INT32_MAX - INT32_MIN, do not fit either.
    dev->pending.line_width = 9;
    add(rectRecord(0, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX));
    add(Record()
            .u8(SDL_SCANLINE)
            .u8(0)
            .u8(0)
            .u8(0)
            .u32(0)
            .box(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX)
            .u32(0)
            .u32(0)
            .done());
    // Success and five complete bands are what is checked here; the commands drawn for such bounds
    // are left open.
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
    const Banded b = band();
    EXPECT_EQ(b.bands.size(), 5u);
}

}  // namespace
