// The sheet layout at page start: single pages scaled and aligned, N-up cells, poster tiles and
// the binding edge, read back from the cells page start leaves.
#include <gtest/gtest.h>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_dl.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_page.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/PostInstance.h"

namespace {

// Settings values.
constexpr BYTE kNup2 = 2, kNup4 = 4, kNup9 = 8, kNupDouble = 22;
constexpr BYTE kShrink = 2;
constexpr BYTE kCenter = 6;

}  // namespace

// Fixture whose baseline is a portrait page on an equal portrait sheet. A test alters geometry_,
// settings_ or global_ after SetUp has started the job and before startPage(), so the expected
// values rest on page start reading them afresh. Results are read back from ctx_, where scales are
// in ten-thousandths: 10000 is 1:1.
class SheetLayoutTest : public PostInstance {
  protected:
    // The base class builds the instance first. The values below then have to be in place before
    // enable() and startJob(); the assertion stops a test whose job didn't start.
    void SetUp() override {
        PostInstance::SetUp();
        global_.BOOKLET = 1;
        global_.NUPLAYOUT = kShrink;
        global_.PAGEPOSADJUST = 1;
        global_.firstPageLayout = 1;
        settings_.SCALETYPE = 1;
        settings_.PAPERSCALEMODE = 1;
        portraitSheet();
        portraitPage();
        enable();
        ASSERT_TRUE(startJob());
    }
    // A page left open by a test, or by a failed assertion, is ended before the base class takes
    // the context down. The null and validity checks come first because the page pointer is read
    // through ctx_.
    void TearDown() override {
        if (ctx_ && driver_is_valid(ctx_) && ctx_->page)
            ZOZEzoPageEnd(ctx_);
        PostInstance::TearDown();
    }
    // A4 at 600 dpi with 100-dot margins.
    void portraitSheet() { sheet(4960, 7016); }
    void landscapeSheet() { sheet(7016, 4960); }
    // Takes the paper size in dots; the margins come off both sides, so 4960 x 7016 leaves a
    // printable area of 4760 x 6816. Source and device resolution are equal, which keeps the
    // resolution ratio at 1 unless a test changes it.
    void sheet(LONG w, LONG l) {
        PAGEQIJL& g = geometry_;
        g.pageWidth = w, g.pageLength = l;
        g.xOffset = g.yOffset = 100;
        g.printableWidth = w - 200, g.printableLength = l - 200;
        g.deviceResolutionV = g.deviceResolutionH = 600;
        g.SRCRESOLUTIONH = g.SRCRESOLUTIONW = 600;
    }
    void portraitPage() { page(4960, 7016); }
    void landscapePage() { page(7016, 4960); }
    // Sets the source page with the same 200 dots taken off each dimension. Orientation is 2 only
    // when the page is wider than long, so a square page counts as 1. The document orientation in
    // global_.firstPageLayout is left alone.
    void page(LONG w, LONG l) {
        PAGEQIJL& g = geometry_;
        g.SRCPAPERWIDTHDOT = w, g.SRCPAPERLENGTHDOT = l;
        g.SRCPAPERPRNWIDTHDOT = w - 200, g.SRCPAPERPRNLENGTHDOT = l - 200;
        g.APLPAGELAYOUT = l < w ? 2 : 1;
    }
    // The reference points into the live context, so it shows whatever the latest page start left
    // there.
    const LAYOUTCELL& cell(int k) const { return ctx_->cells[k]; }
};

TEST_F(SheetLayoutTest, APageOfThePrintableAreaIsPlacedAsItIs) {
    ASSERT_TRUE(startPage());
    EXPECT_EQ(ctx_->cell_count, 1);
    EXPECT_EQ(cell(0).x, 0);
    EXPECT_EQ(cell(0).y, 0);
    EXPECT_EQ(cell(0).xscale, 10000);
    EXPECT_EQ(cell(0).yscale, 10000);
    EXPECT_EQ(cell(0).width, 4760);
    EXPECT_EQ(cell(0).length, 6816);
    EXPECT_EQ(ctx_->dev->page_width, 4760);
    EXPECT_EQ(ctx_->dev->page_height, 6816);
    EXPECT_EQ(ctx_->dev->resolution, 600);
    EXPECT_EQ(ctx_->dispatch->rotation, 0);
    EXPECT_EQ(geometry_.horizontalScale, 10000);
    EXPECT_EQ(geometry_.verticalScale, 10000);
    ASSERT_NE(ctx_->sdl_head, nullptr);
    EXPECT_EQ(ctx_->dev->sdl, ctx_->sdl_head);
}

TEST_F(SheetLayoutTest, PaperDefScaleOnAnExactFitGives10000AndNoAlignment) {
    settings_.SCALETYPE = 3;
    settings_.PAPERSCALEMODE = kCenter;
    page(4960, 7016);
    ASSERT_TRUE(startPage());
    EXPECT_EQ(cell(0).xscale, 10000);
    EXPECT_EQ(cell(0).yscale, 10000);
    EXPECT_EQ(cell(0).x, 0);
    EXPECT_EQ(cell(0).y, 0);
}

TEST_F(SheetLayoutTest, PaperDefScaleFitsByTheSmallerRatio) {
    settings_.SCALETYPE = 3;
    settings_.PAPERSCALEMODE = kCenter;
    // Both ratios are 0.5 here: 4760 / 9520 and 6816 / 13632. The scaled page fills the area
    // exactly, so centring has nothing left to share out and the offsets stay 0.
    page(9720, 13832);  // printable 9520 x 13632: twice the area's
    ASSERT_TRUE(startPage());
    EXPECT_EQ(cell(0).xscale, 5000);
    EXPECT_EQ(cell(0).yscale, 5000);
    EXPECT_EQ(cell(0).x, 0);
    EXPECT_EQ(cell(0).y, 0);
}

TEST_F(SheetLayoutTest, ALargerPageAlignedCenterGetsNegativeOffsetsOfHalfTheExcess) {
    settings_.PAPERSCALEMODE = kCenter;
    page(5160, 7216);  // printable 4960 x 7016, 200 dots more each way
    ASSERT_TRUE(startPage());
    // (4760 - 4960) / 2 = -100: the excess is cut equally on both sides instead of being clamped
    // at 0.
    EXPECT_EQ(cell(0).x, -100);
    EXPECT_EQ(cell(0).y, -100);
}

TEST_F(SheetLayoutTest, PaperScaleTakesTheResolutionRatio) {
    settings_.SCALETYPE = 2;
    settings_.PAPERSCALEW = 5000;
    settings_.PAPERSCALEH = 8000;
    geometry_.SRCRESOLUTIONW = geometry_.SRCRESOLUTIONH = 300;
    ASSERT_TRUE(startPage());
    EXPECT_EQ(cell(0).xscale, 10000);  // 600 / 300 x 5000
    // Each axis keeps its own factor, 2 x 8000 here, and the results are also written back to the
    // geometry.
    EXPECT_EQ(cell(0).yscale, 16000);
    EXPECT_EQ(geometry_.horizontalScale, 10000);
    EXPECT_EQ(geometry_.verticalScale, 16000);
}

TEST_F(SheetLayoutTest, ALandscapePageOnAPortraitSheetIsTurned) {
    landscapePage();
    settings_.PAPERSCALEMODE = 7;  // LEFTTOP, turned to RIGHTTOP
    settings_.SCALETYPE = 2;
    settings_.PAPERSCALEW = 10000;
    // Unequal scales make the exchange visible. After the turn the source height runs across the
    // sheet: 4760 x 0.5 = 2380 wide, and the source width runs down it: 6816 x 1.
    settings_.PAPERSCALEH = 5000;
    ASSERT_TRUE(startPage());
    EXPECT_EQ(ctx_->dispatch->rotation, 90);
    EXPECT_EQ(geometry_.rotation, 90);
    // Scales exchanged; the turned page (2380 x 6816 placed) at the right-hand edge.
    EXPECT_EQ(cell(0).xscale, 5000);
    EXPECT_EQ(cell(0).yscale, 10000);
    EXPECT_EQ(cell(0).width, 4760);
    EXPECT_EQ(cell(0).length, 6816);
    EXPECT_EQ(cell(0).x, 4760 - 2380);
    EXPECT_EQ(cell(0).y, 0);
    // The source size stays in the page's own orientation; only the placement is turned.
    EXPECT_EQ(ctx_->dev->src_width, 6816);
    EXPECT_EQ(ctx_->dev->src_height, 4760);
}

TEST_F(SheetLayoutTest, AutomaticPrinterOffsetsPlaceThePageOnTheWholePaper) {
    global_.PAGEPOSADJUST = 2;
    global_.PRNOFFSET = 1;
    global_.QIVSMODE = 3;
    ASSERT_TRUE(startPage());
    // The offset equals the sheet's 100-dot margin, since the device page is now the full paper
    // and no longer the printable area.
    EXPECT_EQ(cell(0).x, 100);
    EXPECT_EQ(cell(0).y, 100);
    EXPECT_EQ(ctx_->dev->page_width, 4960);
    EXPECT_EQ(ctx_->dev->page_height, 7016);
}

TEST_F(SheetLayoutTest, NineUpOnALandscapeSheetStartsAtTheTopOfTheRightHandColumn) {
    landscapeSheet();
    settings_.NUPPARAM.NUP = kNup9;
    ASSERT_TRUE(startPage());
    ASSERT_EQ(ctx_->cell_count, 9);
    const int32_t cw = 6816 / 3, ch = 4760 / 3;
    for (int k = 0; k < 9; ++k) {
        // k / 3 picks the column, counted from the right, and k % 3 the row. Cell 4 is in the
        // middle column and row: x = 2272, y = 1586. Integer division drops the odd dots of 4760 /
        // 3.
        EXPECT_EQ(cell(k).x, (2 - k / 3) * cw) << "cell " << k;
        EXPECT_EQ(cell(k).y, (k % 3) * ch) << "cell " << k;
        EXPECT_EQ(cell(k).xscale, 3333) << "cell " << k;
        EXPECT_EQ(cell(k).width, cw) << "cell " << k;
        // Cell width divides the printable area, paper_width the full sheet.
        EXPECT_EQ(cell(k).paper_width, 7016 / 3) << "cell " << k;
    }
}

TEST_F(SheetLayoutTest, FourUpOnAPortraitSheetRunsInRowsFromTheTop) {
    settings_.NUPPARAM.NUP = kNup4;
    ASSERT_TRUE(startPage());
    ASSERT_EQ(ctx_->cell_count, 4);
    // Half the printable area each way: 4760 / 2 = 2380 and 6816 / 2 = 3408.
    const int32_t pos[4][2] = {{0, 0}, {2380, 0}, {0, 3408}, {2380, 3408}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(cell(k).x, pos[k][0]) << "cell " << k;
        EXPECT_EQ(cell(k).y, pos[k][1]) << "cell " << k;
        EXPECT_EQ(cell(k).yscale, 5000) << "cell " << k;
    }
}

TEST_F(SheetLayoutTest, TwoUpSideBySideFollowsTheDocumentOrientation) {
    struct Case {
        BYTE doc;
        int32_t first, second;
    };
    // The page itself stays portrait in both cases; only the document orientation differs, and it
    // alone swaps the two cells. Orientation 2 puts the first page on the right.
    for (const Case& c : {Case{2, 3408, 0}, Case{1, 0, 3408}}) {
        global_.firstPageLayout = c.doc;
        landscapeSheet();
        settings_.NUPPARAM.NUP = kNup2;
        ASSERT_TRUE(startPage()) << "doc_orientation " << int(c.doc);
        EXPECT_EQ(cell(0).x, c.first) << "doc_orientation " << int(c.doc);
        EXPECT_EQ(cell(1).x, c.second) << "doc_orientation " << int(c.doc);
        EXPECT_EQ(cell(0).width, 3408);
        EXPECT_EQ(cell(0).length, 4760);
        EXPECT_EQ(cell(0).xscale, 7070);
        EXPECT_EQ(cell(0).paper_width, 3508);
        // The page has to be ended before the loop starts the next one.
        ASSERT_EQ(ZOZEzoPageEnd(ctx_), 1);
    }
}

TEST_F(SheetLayoutTest, TwoUpOnAPortraitSheetIsStacked) {
    settings_.NUPPARAM.NUP = kNup2;
    ASSERT_TRUE(startPage());
    EXPECT_EQ(cell(0).y, 0);
    EXPECT_EQ(cell(1).y, 6816 / 2);
    EXPECT_EQ(cell(1).x, 0);
    EXPECT_EQ(cell(1).length, 6816 / 2);
    EXPECT_EQ(cell(1).paper_length, 7016 / 2);
}

TEST_F(SheetLayoutTest, DoubleTakesTheWholePaper) {
    landscapeSheet();
    settings_.NUPPARAM.NUP = kNupDouble;
    ASSERT_TRUE(startPage());
    // Half of the full 7016, where ordinary 2-up on this sheet gives half of the printable 6816,
    // 3408.
    EXPECT_EQ(cell(0).width, 3508);
    EXPECT_EQ(cell(1).x, 3508);
    EXPECT_EQ(ctx_->dev->page_width, 7016);
    EXPECT_EQ(ctx_->dev->page_height, 4960);
}

TEST_F(SheetLayoutTest, TheNewPageLayoutOrdersByThePagesOwnOrientation) {
    landscapeSheet();
    global_.NUPLAYOUT = 1;  // NEWPAGE
    settings_.NUPPARAM.NUP = kNup2;
    ASSERT_TRUE(startPage());
    EXPECT_EQ(cell(0).x, 0);  // portrait page: first on the left
    EXPECT_EQ(cell(1).x, 3408);
    ASSERT_EQ(ZOZEzoPageEnd(ctx_), 1);
    settings_.NUPPARAM.NUP = kNup4;
    ASSERT_TRUE(startPage(2));
    // Sheet landscape, page portrait: columns from the right.
    EXPECT_EQ(cell(0).x, 3408);
    EXPECT_EQ(cell(1).x, 3408);
    // Cells 0 and 1 share the right-hand column, so the second differs only in y, by half of 4760.
    EXPECT_EQ(cell(1).y, 2380);
}

TEST_F(SheetLayoutTest, UnknownCellAndTileCountsFailPageStart) {
    struct Case {
        BYTE nup;
        LONG poster;
    };
    // The last case pairs a valid N-up value with a bad tile count, so a good cell count doesn't
    // rescue the page.
    for (const Case& c : {Case{25, 0}, Case{0, 3}, Case{kNup4, 5}}) {
        settings_.NUPPARAM.NUP = c.nup;
        settings_.POSTERPRNTPARAM.POSTERPRINT = c.poster;
        EXPECT_FALSE(startPage()) << "NUP " << int(c.nup) << ", POSTERPRINT " << c.poster;
        // A failed start leaves no page and no list behind, which is why this loop needs no page
        // end.
        EXPECT_EQ(ctx_->page, nullptr);
        EXPECT_EQ(ctx_->sdl_head, nullptr);
    }
    EXPECT_NE(log().find("FALSE EXCEPTION (drv_page_init()"), std::string::npos);
}

TEST_F(SheetLayoutTest, TheNupLayoutRefusesOffAndValuesBeyondItsTable) {
    // The layout functions are called directly, without page start, so the page they expect in the
    // context is supplied from this stack frame.
    PPPAGE page = {1, geometry(), pageText_};
    ctx_->page = &page;
    for (BYTE nup : {BYTE(0), BYTE(1), BYTE(25)}) {
        settings_.NUPPARAM.NUP = nup;
        EXPECT_EQ(drv_page_layout_nup(ctx_), 0) << "NUP " << int(nup);
    }
    // The value that page start accepts for the double layout is refused by the alternative
    // layout.
    settings_.NUPPARAM.NUP = 22;
    EXPECT_EQ(drv_page_layout_nup_alt(ctx_), 0);
    EXPECT_EQ(ctx_->sdl_head, nullptr);
    // Must be cleared before returning: TearDown ends any page still set in the context, and this
    // one is a local that will be gone by then.
    ctx_->page = nullptr;
}

// Every tile's cell has the size of the whole poster, with its origin moved left and up so that a
// different part falls on the sheet. Neighbours advance by paper size less the tab, 4960 - 100 =
// 4860, and so share a 100-dot strip. Two tiles across span 2 x 4960 - 100 = 9820.
TEST_F(SheetLayoutTest, PosterTilesOverlapByTheStickTabEverywhere) {
    const LONG t = 100, C = 4960, D = 7016;
    for (LONG tiles : {4L, 9L, 16L}) {
        settings_.POSTERPRNTPARAM.POSTERPRINT = tiles;
        settings_.POSTERPRNTPARAM.POSTERSTICKTAB = t;
        ASSERT_TRUE(startPage()) << tiles;
        const int k = tiles == 4 ? 2 : tiles == 9 ? 3 : 4;
        ASSERT_EQ(ctx_->cell_count, tiles);
        EXPECT_EQ(ctx_->dev->page_width, C);
        EXPECT_EQ(ctx_->dev->page_height, D);
        for (int n = 0; n < k * k; ++n) {
            const int i = n % k, j = n / k;  // rows from the top: portrait page and sheet
            EXPECT_EQ(cell(n).x, cell(0).x - i * (C - t)) << tiles << " tiles, tile " << n;
            EXPECT_EQ(cell(n).y, cell(0).y - j * (D - t)) << tiles << " tiles, tile " << n;
            EXPECT_EQ(cell(n).width, k * C - (k - 1) * t) << tiles << " tiles, tile " << n;
            EXPECT_EQ(cell(n).xscale, cell(0).xscale) << tiles << " tiles, tile " << n;
        }
        ASSERT_EQ(ZOZEzoPageEnd(ctx_), 1);
    }
}

TEST_F(SheetLayoutTest, AFourTilePosterEnlargesAndCentresThePage) {
    settings_.POSTERPRNTPARAM.POSTERPRINT = 4;
    settings_.POSTERPRNTPARAM.POSTERSTICKTAB = 100;
    ASSERT_TRUE(startPage());
    // Area 9820 x 13932; page 4760 x 6816: min(2063, 2044) thousandths.
    EXPECT_EQ(cell(0).xscale, 20440);
    // 4760 x 2.044 gives 9729 after truncation, leaving 91 dots and an offset of 45. Lengthwise
    // only 1 dot is left, so y is 0.
    EXPECT_EQ(cell(0).x, (9820 - 4760 * 20440 / 10000) / 2);
    EXPECT_EQ(cell(0).y, (13932 - 6816 * 20440 / 10000) / 2);
    EXPECT_EQ(cell(1).x, cell(0).x - 4860);
}

TEST_F(SheetLayoutTest, ATwoTilePosterOnAPortraitSheetStartsWithTheRightPartOfAPortraitPage) {
    settings_.POSTERPRNTPARAM.POSTERPRINT = 2;
    settings_.POSTERPRNTPARAM.POSTERSTICKTAB = 100;
    ASSERT_TRUE(startPage());
    ASSERT_EQ(ctx_->cell_count, 2);
    EXPECT_EQ(cell(0).width, 2 * 4960 - 100);
    EXPECT_EQ(cell(0).length, 7016);
    // The positive difference shows the order: the first tile's origin lies 4860 dots further
    // left, which brings the right part of the poster onto its sheet.
    EXPECT_EQ(cell(1).x - cell(0).x, 4960 - 100);
}

TEST(SheetLayout, BindingEdges) {
    struct Case {
        BYTE duplex, binding, staple, punch, fold, doc;
        int edge;
    };
    // With duplex 1 the binding value decides alone: 4 gives 0 even with staple 7. With duplex 2
    // binding is ignored and staple 7, 8 or 9 gives edge 1, 2 or 3. Otherwise punch is tried: 2 or
    // 5, 3 and 4 give 1, 2 and 3, while 6 gives 0 despite a fold. Punch 0 or 1 leaves it to fold
    // 2, 3 or 4, and fold 0 or 1 to staples 3 to 6, where staple 3 gives 1 or 2 by document
    // orientation.
    const Case cases[] = {
        {1, 1, 0, 0, 0, 1, 1}, {1, 2, 0, 0, 0, 1, 2}, {1, 3, 0, 0, 0, 1, 3}, {1, 4, 7, 0, 0, 1, 0},
        {2, 1, 7, 0, 0, 1, 1}, {2, 1, 8, 0, 0, 1, 2}, {2, 1, 9, 0, 0, 1, 3}, {2, 0, 1, 2, 0, 1, 1},
        {2, 0, 1, 5, 0, 1, 1}, {2, 0, 1, 3, 0, 1, 2}, {2, 0, 1, 4, 0, 1, 3}, {2, 0, 1, 6, 2, 1, 0},
        {2, 0, 1, 1, 2, 1, 1}, {2, 0, 1, 0, 3, 1, 2}, {2, 0, 1, 1, 4, 1, 3}, {2, 0, 3, 1, 1, 1, 1},
        {2, 0, 3, 1, 1, 2, 2}, {2, 0, 5, 1, 0, 1, 1}, {2, 0, 4, 1, 1, 1, 2}, {2, 0, 6, 1, 1, 2, 2},
        {2, 0, 3, 1, 5, 1, 0}, {2, 0, 1, 1, 1, 1, 0},
    };
    for (const Case& c : cases) {
        // Zeroed structures, so only the six fields set below can influence the edge.
        GLOBALQIJL job = {};
        QIJLDATA page = {};
        page.DUPLEX = c.duplex;
        job.BINDING = c.binding;
        job.STAPLE = c.staple;
        job.PUNCH = c.punch;
        job.FOLD = c.fold;
        job.firstPageLayout = c.doc;
        EXPECT_EQ(drv_page_binding_edge(&job, &page), c.edge)
            << "duplex " << int(c.duplex) << " binding " << int(c.binding) << " staple "
            << int(c.staple) << " punch " << int(c.punch) << " fold " << int(c.fold) << " doc "
            << int(c.doc);
    }
}

TEST_F(SheetLayoutTest, TheBackOfASamePositionDuplexSheetIsMirrored) {
    global_.PAGEPOSADJUST = 3;  // SAMEPOS
    global_.QIVSMODE = 3;
    global_.BINDING = 1;
    settings_.DUPLEX = 1;
    settings_.PAPERSCALEMODE = 7;  // LEFTTOP
    page(4560, 6616);              // 200 dots smaller than the area each way
    ASSERT_TRUE(startPage(1));
    EXPECT_EQ(cell(0).x, 0);
    EXPECT_EQ(cell(0).y, 0);
    ASSERT_EQ(ZOZEzoPageEnd(ctx_), 1);
    ASSERT_TRUE(startPage(2));
    // Left binding, portrait: mirrored across, LEFTTOP becomes RIGHTTOP.
    EXPECT_EQ(cell(0).x, 400);
    EXPECT_EQ(cell(0).y, 0);
}
