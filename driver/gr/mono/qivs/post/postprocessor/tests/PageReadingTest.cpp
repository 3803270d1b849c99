// Page reading through the post-processor's write call: logical pages in any number of writes,
// their decorations and their placement in the cells of single, N-up, poster and form sheets.
#include <gtest/gtest.h>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_dl.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_page.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/ReaderFixture.h"
#include "platform/testing/Faults.h"

using reader::Bytes;

// Feeds small logical pages, built from a gray colour record, a rectangle record and a page end,
// through ZOZEzoWrite and compares the resulting page list with expected records byte for byte.
// SetUp starts the job; a test then changes settings_, global_ or geometry_, opens a sheet with
// startPage, writes into its cells and reads the list at ctx_->sdl_head through objects(). Layout
// and decoration settings are in place before startPage, and a sheet is ended or released before
// the next one opens. placedRect computes where a cell's offset and scale should put the
// rectangle, so placement is checked by coordinates.
class PageReadingTest : public PostInstance {
  protected:
    void SetUp() override {
        PostInstance::SetUp();
        a4PageSettings();
        // The form's geometry is a copy taken here, so a later change to geometry_ does not reach
        // it. A test that wants the same caption on both has to copy it over.
        form_ = geometry_;
        form_.formPage = 1;
        enable();
        ASSERT_TRUE(startJob());
    }
    void TearDown() override {
        // A test may end with its sheet open, or a failed write may have dropped it already, so
        // the release depends on ctx_->page and comes before the base class tears down.
        if (ctx_ && driver_is_valid(ctx_) && ctx_->page)
            drv_page_release(ctx_);
        PostInstance::TearDown();
    }

    static Bytes page(uint8_t gray) {
        return reader::grayColor(gray) + reader::rect(1, 10, 20, 30, 40) + reader::kPageEnd;
    }
    // Page numbers count from 1 and cells from 0. Without g the data is an ordinary page; passing
    // &form_ sends it as a form page.
    int write(int32_t number, int32_t cell, const Bytes& data, PAGEQIJL* g = nullptr) {
        return ZOZEzoWrite(ctx_, number, cell, g ? g : geometry(), data.data(), data.size());
    }
    // The page list's objects, each as its bytes.
    std::vector<Bytes> objects() const { return reader::pageObjects(ctx_->sdl_head); }
    // The page's rectangle (10, 20, 30, 40) as a placement moves it: scaled, rounded, offset.
    static Bytes placedRect(int32_t x, int32_t y, int32_t xscale, int32_t yscale) {
        // Scales are in ten-thousandths, and adding 5000 rounds to the nearest dot for the
        // non-negative values used here: 30 at 4790 is 143700, plus 5000 and divided gives 14. The
        // product is taken in 64 bits so that it cannot overflow.
        auto s = [](int32_t v, int32_t scale) {
            return static_cast<int32_t>((int64_t{v} * scale + 5000) / 10000);
        };
        return reader::rect(1, x + s(10, xscale), y + s(20, yscale), x + s(30, xscale),
                            y + s(40, yscale));
    }
    // Takes the placement from the open sheet's own layout, so this form checks that a page went
    // into its cell, not that the cell's numbers are right.
    Bytes placedRect(int32_t cell) const {
        const LAYOUTCELL& c = ctx_->cells[cell];
        return placedRect(c.x, c.y, c.xscale, c.yscale);
    }
    PAGEQIJL form_ = {};
};

TEST_F(PageReadingTest, APageInThreeWritesMatchesThePageInOne) {
    const Bytes data = page(0x40) + Bytes{};
    ASSERT_TRUE(startPage());
    ASSERT_EQ(write(1, 0, data), 1);
    const std::vector<Bytes> whole = objects();
    ASSERT_EQ(ZOZEzoPageEnd(ctx_), 1);
    // The second write splits the rectangle record.
    for (size_t cut1 = 1; cut1 + 1 < data.size(); ++cut1) {
        // The loop leaves at least two bytes after cut1, so halving the rest gives each of the
        // three writes at least one byte.
        const size_t cut2 = cut1 + (data.size() - cut1) / 2;
        ASSERT_TRUE(startPage(2));
        ASSERT_EQ(write(1, 0, Bytes(data.begin(), data.begin() + cut1)), 1) << cut1;
        ASSERT_EQ(write(1, 0, Bytes(data.begin() + cut1, data.begin() + cut2)), 1) << cut1;
        ASSERT_EQ(write(1, 0, Bytes(data.begin() + cut2, data.end())), 1) << cut1;
        EXPECT_EQ(objects(), whole) << "cut at " << cut1 << " and " << cut2;
        // Three writes with the same page number and cell continue one logical page, so they take
        // one cell between them.
        EXPECT_EQ(ctx_->cells_placed, 1) << cut1;
        ASSERT_EQ(ZOZEzoPageEnd(ctx_), 1);
    }
}

TEST_F(PageReadingTest, AnIdentityCellIsNotPlacedAndAScaledOneIs) {
    ASSERT_TRUE(startPage());
    ASSERT_EQ(write(1, 0, page(0x10)), 1);
    EXPECT_EQ(objects().back(), reader::rect(1, 10, 20, 30, 40));
    ASSERT_EQ(ZOZEzoPageEnd(ctx_), 1);
    // At 5000 the rectangle (10, 20, 30, 40) shrinks to (5, 10, 15, 20) before the cell's offset
    // is added.
    settings_.SCALETYPE = 2;
    settings_.PAPERSCALEW = settings_.PAPERSCALEH = 5000;
    ASSERT_TRUE(startPage(2));
    ASSERT_EQ(write(1, 0, page(0x10)), 1);
    const std::vector<Bytes> list = objects();
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(list[list.size() - 2], reader::grayColor(0x10));
    EXPECT_EQ(list.back(), placedRect(ctx_->cells[0].x, ctx_->cells[0].y, 5000, 5000));
}

TEST_F(PageReadingTest, TheEndOfAPageRequestsItsDecorationsInOrder) {
    settings_.CAPINFO.CAPORDER = 2;
    settings_.CAPINFO.CAPINITPAGE = 1;
    captionFonts();
    geometry_.captions[0].CAPTION = QIJL_ON;
    // The page number replaces %P, so page 1 draws p1.
    copy(geometry_.captions[0].CAPCHAR, "p%P");
    plainTextWatermark(2);
    settings_.PRINTMARKS = 2;  // CROPMARKS
    settings_.PRINTMARKSPAGE = 1;
    settings_.DUPLEX = QIJL_OFF;
    ASSERT_TRUE(startPage());
    ASSERT_EQ(write(1, 0, page(0x10)), 1);
    const std::vector<Bytes> list = objects();
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(list[0], reader::grayColor(0x10)) << "the page's own objects come first";
    // The text is joined in list order, so one comparison checks both what was drawn and which
    // decoration came first.
    EXPECT_EQ(reader::drawnText(list), "p1SAMPLE") << "its caption, then its watermark";
    EXPECT_EQ(reader::withId(list, 0x56).size(), 2u) << "each with its font";
    EXPECT_TRUE(ctx_->marks[0].used) << "the page's crop marks are requested for its cell";
    // The page end closes the read: neither an open logical page nor a first object for the cell
    // is left behind.
    EXPECT_EQ(ctx_->logical_page, nullptr);
    EXPECT_EQ(ctx_->cell_first[0], nullptr);
}

TEST_F(PageReadingTest, ASecondPageOnASingleSheetDropsTheSheet) {
    ASSERT_TRUE(startPage());
    ASSERT_EQ(write(1, 0, page(0x10)), 1);
    // Page 1 has used the one cell. The refused write also takes the sheet down, together with the
    // page already placed on it.
    EXPECT_EQ(write(2, 0, page(0x20)), 0);
    EXPECT_EQ(ctx_->page, nullptr);
    EXPECT_EQ(ctx_->sdl_head, nullptr);
    EXPECT_EQ(ctx_->logical_page, nullptr);
    // The failure is logged by the function that met it and again by its caller.
    const std::string text = log();
    EXPECT_NE(text.find("FALSE EXCEPTION (drv_page_read_normal()"), std::string::npos);
    EXPECT_NE(text.find("FALSE EXCEPTION (drv_page_read()"), std::string::npos);
}

TEST_F(PageReadingTest, AWriteWithoutASheetFails) {
    EXPECT_EQ(write(1, 0, page(0x10)), 0);
    EXPECT_NE(log().find("NULL EXCEPTION (drv_page_read()"), std::string::npos);
}

TEST_F(PageReadingTest, AFailedWatermarkIsLoggedAndThePageGoesOn) {
    settings_.WMKINFO.WATERMARK = QIJL_ON;
    settings_.WMKINFO.WMKORDER = 2;
    settings_.WMKINFO.WMKKIND = WMKKIND_IMAGE;
    copy(settings_.WMKINFO.WMKIMAGE, "C:\\marks\\missing.bmp");
    ASSERT_TRUE(startPage());
    // A decoration that fails does not fail the page: the write still returns 1 and the sheet
    // stays open.
    EXPECT_EQ(write(1, 0, page(0x10)), 1);
    EXPECT_NE(ctx_->page, nullptr);
    const std::vector<Bytes> list = objects();
    ASSERT_EQ(list.size(), 2u) << "the page's own objects, nothing of the watermark";
    EXPECT_EQ(list[0], reader::grayColor(0x10));
    EXPECT_NE(log().find("FALSE EXCEPTION (drv_page_watermark()"), std::string::npos);
}

TEST_F(PageReadingTest, NupPagesArePlacedInTheirOwnCells) {
    settings_.NUPPARAM.NUP = 4;
    ASSERT_TRUE(startPage());
    ASSERT_EQ(ctx_->cell_count, 4);
    // The write succeeds without being counted, so the four cells are still free for the pages
    // that follow.
    ASSERT_EQ(write(0, 1, page(0x10)), 1);  // page 0 takes no cell
    EXPECT_EQ(ctx_->cells_placed, 0);
    // The cells are filled out of order so that the order of writing, which the list follows, can
    // be told from the order of the cells.
    for (int32_t cell : {2, 0, 1, 3})
        ASSERT_EQ(write(cell + 1, cell, page(0x10)), 1) << cell;
    EXPECT_EQ(ctx_->cells_placed, 4);
    // Each page moved once, into its own cell: a page moved again with a later one would
    // not be where its cell says.
    const std::vector<Bytes> list = objects();
    ASSERT_GE(list.size(), 8u);
    // Four pages of two objects each make up the last eight entries; whatever stands before them
    // is left out of the comparison.
    const size_t first = list.size() - 8;
    for (size_t i = 0; i < 4; ++i) {
        const int32_t cell = std::vector<int32_t>{2, 0, 1, 3}[i];
        EXPECT_EQ(list[first + 2 * i], reader::grayColor(0x10)) << cell;
        EXPECT_EQ(list[first + 2 * i + 1], placedRect(cell)) << cell;
    }
    // Cell 0 is a valid index, so it is the count of placed pages that refuses this write.
    EXPECT_EQ(write(5, 0, page(0x10)), 0);  // one more than the cells
    EXPECT_EQ(ctx_->page, nullptr);
}

// Centring gives the offsets (2380 - 2280) / 2 = 50 and (3408 - 3264) / 2 = 72. At 4790 the
// rectangle becomes (5, 10, 14, 19), which lands at (55, 82, 64, 91).
TEST_F(PageReadingTest, AnNupPageIsRefitIntoItsCell) {
    settings_.NUPPARAM.NUP = 4;
    ASSERT_TRUE(startPage());
    ASSERT_EQ(write(1, 0, page(0x10)), 1);
    // Half the paper each way is not the physical size: the page fits the 2380 x 3408 cell by
    // min(479, 485) thousandths, its printable 2280 x 3264 centred there.
    EXPECT_EQ(objects().back(), placedRect(50, 72, 4790, 4790));
}

TEST_F(PageReadingTest, AWriteForACellOutsideTheSheetFails) {
    settings_.NUPPARAM.NUP = 2;
    ASSERT_TRUE(startPage());
    // Two cells have the indexes 0 and 1, so 2 is the first one past the end.
    EXPECT_EQ(write(1, 2, page(0x10)), 0);
    EXPECT_EQ(ctx_->page, nullptr);
}

TEST_F(PageReadingTest, APosterPageIsPlacedOncePerTileSheet) {
    settings_.POSTERPRNTPARAM.POSTERPRINT = 4;
    settings_.POSTERPRNTPARAM.POSTERSTICKTAB = 100;
    for (int32_t tile = 0; tile < 4; ++tile) {
        // Each tile is a sheet of its own that receives logical page 1 again; the cell index
        // selects which part of the poster it shows.
        ASSERT_TRUE(startPage(tile + 1));
        ASSERT_EQ(write(1, tile, page(0x10)), 1) << tile;
        EXPECT_EQ(ctx_->cells_placed, 0);
        EXPECT_EQ(objects().back(), placedRect(tile)) << tile;
        ASSERT_EQ(ZOZEzoPageEnd(ctx_), 1);
    }
}

TEST_F(PageReadingTest, AFormOutsideItsPageRangeLeavesThePageListAsItWas) {
    global_.FORMPAGE = 2;   // VALUE
    global_.FORMORDER = 2;  // PAGE
    global_.FORMPAGESTART = 2;
    global_.FORMPAGEEND = 3;
    ASSERT_TRUE(startPage());
    const std::vector<Bytes> before = objects();
    // Page 1 lies before the range 2 to 3. Skipping the form counts as success, so the caller can
    // go on with the sheet.
    EXPECT_EQ(write(1, 0, page(0x55), &form_), 1);
    EXPECT_EQ(objects(), before);
    EXPECT_EQ(ctx_->logical_page, nullptr);
    // Page number 2 is accepted on the same single sheet because a form uses up no cell.
    EXPECT_EQ(write(2, 0, page(0x55), &form_), 1);
    EXPECT_GT(objects().size(), before.size());
}

TEST_F(PageReadingTest, AFormBehindThePageComesFirstAndTakesNoCell) {
    global_.FORMALG = 2;  // BACK
    settings_.CAPINFO.CAPORDER = 2;
    settings_.CAPINFO.CAPINITPAGE = 1;
    captionFonts();
    geometry_.captions[0].CAPTION = QIJL_ON;
    copy(geometry_.captions[0].CAPCHAR, "p%P");
    // The form is given the page's caption so that a missing second p1 shows that forms are not
    // captioned.
    form_.captions[0] = geometry_.captions[0];
    ASSERT_TRUE(startPage());
    ASSERT_EQ(write(1, 0, page(0x10)), 1);
    // The form is written after the page, yet its objects have to end up at the head of the list.
    ASSERT_EQ(write(1, 0, page(0x77), &form_), 1);
    EXPECT_EQ(ctx_->cells_placed, 1);
    const std::vector<Bytes> list = objects();
    ASSERT_GE(list.size(), 4u);
    EXPECT_EQ(list[0], reader::grayColor(0x77));
    EXPECT_EQ(list[1][0], 0x10);
    EXPECT_EQ(list[2], reader::grayColor(0x10));
    EXPECT_EQ(list[3][0], 0x10);
    EXPECT_EQ(reader::drawnText(list), "p1") << "the page's caption; none for the form";
}

TEST_F(PageReadingTest, AFormWithoutRecordsBehindThePageAddsNothing) {
    global_.FORMALG = 2;
    ASSERT_TRUE(startPage());
    ASSERT_EQ(write(1, 0, page(0x10)), 1);
    const std::vector<Bytes> before = objects();
    // With no records to move in front of the page, the list must keep both its objects and their
    // order.
    ASSERT_EQ(write(1, 0, reader::kPageEnd, &form_), 1);
    EXPECT_EQ(objects(), before);
}

// A form page that fails to read, wherever it fails, goes alone: the sheet and the page read
// into it stay as they were, in front of the page or behind it.
TEST_F(PageReadingTest, AFormThatFailsToReadLeavesThePage) {
    for (BYTE alg : {BYTE(1), BYTE(2)}) {
        global_.FORMALG = alg;
        // skip is the number of allocations let through before one fails, so each pass moves the
        // failure further into the form's read.
        for (unsigned skip = 0; skip < 4; ++skip) {
            SCOPED_TRACE(testing::Message() << "FORMALG " << int(alg) << ", allocation " << skip);
            ASSERT_TRUE(startPage());
            ASSERT_EQ(write(1, 0, page(0x10)), 1);
            const std::vector<Bytes> before = objects();
            platform::faults::Fault fault;
            fault.skip = skip;
            platform::faults::arm("HeapAlloc", fault);
            const int written = write(1, 0, page(0x77), &form_);
            const bool fired = platform::faults::firedCount("HeapAlloc") != 0;
            platform::faults::disarmAll();
            ASSERT_NE(ctx_->page, nullptr);
            // No failure means the form needed no more than skip allocations, so larger values
            // would test nothing new. The break jumps over the release at the end of the loop,
            // hence the one here.
            if (!fired) {
                EXPECT_EQ(written, 1);
                drv_page_release(ctx_);
                break;
            }
            const std::vector<Bytes> after = objects();
            // In front of the page the form's objects follow the page's, so the page's list must
            // survive as a prefix even when the write succeeds. A form behind the page shifts
            // them, so this comparison does not apply.
            if (alg == 1) {
                ASSERT_GE(after.size(), before.size());
                EXPECT_EQ(std::vector<Bytes>(after.begin(), after.begin() + before.size()), before);
            }
            // The write may return 1 although an allocation failed, so the full rollback is
            // demanded just for a return of 0.
            if (written == 0) {
                EXPECT_EQ(after, before);
                EXPECT_EQ(ctx_->saved_head, nullptr);
                EXPECT_EQ(ctx_->cell_first[0], nullptr);
                EXPECT_EQ(ctx_->logical_page, nullptr);
                EXPECT_EQ(ctx_->dev->idl_color, nullptr);
                // The same sheet must still take a form, which adds its colour and its rectangle.
                ASSERT_EQ(write(1, 0, page(0x77), &form_), 1) << "a later form reads";
                EXPECT_EQ(objects().size(), before.size() + 2);
            }
            drv_page_release(ctx_);
        }
    }
}

TEST_F(PageReadingTest, AFittedFormFillsTheCell) {
    global_.FORMFITNESS = QIJL_ON;
    // Doubling to fill the cell gives scale 20000. The rectangle becomes (20, 40, 60, 80), and the
    // form's offset of 100 and 50 moves it to (120, 90, 160, 130).
    form_.SRCPAPERPRNWIDTHDOT = 2380;  // half the area each way
    form_.SRCPAPERPRNLENGTHDOT = 3408;
    form_.xOffset = 100;
    form_.yOffset = 50;
    ASSERT_TRUE(startPage());
    ASSERT_EQ(write(1, 0, page(0x77), &form_), 1);
    EXPECT_EQ(objects().back(), placedRect(100, 50, 20000, 20000));
}

TEST_F(PageReadingTest, ASinglePageKeepsTheLayoutsTurnAtItsPageStartRecord) {
    geometry_.SRCPAPERWIDTHDOT = 7016;  // a landscape page on the portrait sheet
    geometry_.SRCPAPERLENGTHDOT = 4960;
    settings_.NUPPARAM.NUP = 1;  // OFF
    ASSERT_TRUE(startPage());
    ASSERT_EQ(ctx_->dispatch->rotation, 90);
    // A 16-byte record of zeros after its id 0x60. It is sent without a page end, so the logical
    // page is still open when the rotation is checked and TearDown releases the sheet.
    Bytes start(16, 0);
    start[0] = 0x60;
    ASSERT_EQ(write(1, 0, start), 1);
    EXPECT_EQ(ctx_->dispatch->rotation, 90);
}
