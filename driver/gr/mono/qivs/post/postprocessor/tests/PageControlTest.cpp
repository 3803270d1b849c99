// Page start, end and release: the sheet's record, its caches and colour matching, and what is
// left of a sheet once it is closed.
#include <gtest/gtest.h>

#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_dl.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_page.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/PostInstance.h"
#include "platform/testing/Faults.h"

// Prepares an enabled instance with a started job but no open sheet. Tests then open sheets either
// with drv_page_init directly, to see its result, or through the startPage and printPage helpers.
class PageControlTest : public PostInstance {
  protected:
    void SetUp() override {
        PostInstance::SetUp();
        // Page and source paper get equal sizes and one resolution; at 600 dots per inch, 4800
        // dots are 8 inches.
        PAGEQIJL& g = geometry_;
        g.pageWidth = g.printableWidth = g.SRCPAPERWIDTHDOT = g.SRCPAPERPRNWIDTHDOT = 4800;
        g.pageLength = g.printableLength = g.SRCPAPERLENGTHDOT = g.SRCPAPERPRNLENGTHDOT = 6800;
        g.deviceResolutionV = g.deviceResolutionH = g.SRCRESOLUTIONH = g.SRCRESOLUTIONW = 600;
        // The three depth values differ from one another, so a page start that mixed up the fields
        // would be noticed in PageStartOpensTheSheet.
        g.BITSPERDOT = 2;
        g.BITSPERDOTV = 1;
        g.DEPTHPERDOTS = 4;
        settings_.SCALETYPE = 1;
        // Colour matching is off for each object by default. Tests that need other settings change
        // them before the first sheet, because later changes are not taken up within the job.
        for (ICM& o : settings_.ICMPARAM.objects)
            o.CMMOBJ = 1;  // OFF
        enable();
        // The geometry and settings above have to be filled in before this point. A failed ASSERT
        // in SetUp keeps the test body from running without a job.
        ASSERT_TRUE(startJob());
    }
};

TEST_F(PageControlTest, PageStartOpensTheSheet) {
    ASSERT_EQ(drv_page_init(ctx_, 7, geometry(), pageText_), 1);
    ASSERT_NE(ctx_->page, nullptr);
    EXPECT_EQ(ctx_->page->sheet_no, 7);
    EXPECT_EQ(ctx_->page->geometry, geometry());
    EXPECT_EQ(ctx_->page->page_text, pageText_);
    EXPECT_EQ(ctx_->dev->bits_per_dot, 2u);
    EXPECT_EQ(ctx_->dev->bits_per_dot_v, 1u);
    EXPECT_EQ(ctx_->dev->depth_per_dots, 4u);
    // The first block of the font id cache stands for all the caches of the sheet: it is set while
    // a sheet is open and null once they have ended. Later tests use the same sign.
    EXPECT_NE(ctx_->dev->charobj.fontex_ids.first_block, nullptr) << "the sheet's caches";
    EXPECT_NE(ctx_->sdl_head, nullptr);
    EXPECT_EQ(ctx_->dev->pending.rop, 0xCC);
    EXPECT_EQ(ctx_->dev->mode3, 0);
}

// The refusal has to come before anything is changed. The sheet number still being 1 shows that
// the open sheet's record was not overwritten, and the unchanged list head shows that no objects
// were lost.
TEST_F(PageControlTest, ASecondPageStartFailsAndKeepsTheFirstSheet) {
    ASSERT_EQ(drv_page_init(ctx_, 1, geometry(), pageText_), 1);
    PPPAGE* first = ctx_->page;
    SDLBLOCK* list = ctx_->sdl_head;
    EXPECT_EQ(drv_page_init(ctx_, 2, geometry(), pageText_), 0);
    EXPECT_EQ(ctx_->page, first);
    EXPECT_EQ(ctx_->page->sheet_no, 1);
    EXPECT_EQ(ctx_->sdl_head, list);
    EXPECT_NE(log().find("FALSE EXCEPTION (drv_page_init()"), std::string::npos);
}

// Geometry and page text are each tested as null on their own, so one missing argument is enough
// to fail, and no half-made sheet stays behind.
TEST_F(PageControlTest, MissingArgumentsFailPageStart) {
    EXPECT_EQ(drv_page_init(ctx_, 1, nullptr, pageText_), 0);
    EXPECT_EQ(drv_page_init(ctx_, 1, geometry(), nullptr), 0);
    EXPECT_EQ(ctx_->page, nullptr);
    EXPECT_NE(log().find("NULL EXCEPTION (drv_page_init()"), std::string::npos);
}

// An allocation that fails anywhere in page start (the sheet, its list, its caches) leaves no
// sheet behind; once every allocation is let through the sheet opens.
TEST_F(PageControlTest, AFailedAllocationFailsPageStartWhole) {
    int result = 0;
    unsigned skip = 0;
    // Each round lets skip allocations through and fails the next. If page start makes n
    // allocations, rounds 0 to n − 1 fail and round n succeeds, leaving skip at n + 1. The bound
    // of 200 ends the loop should page start never succeed.
    for (; skip < 200 && result == 0; ++skip) {
        platform::faults::Fault once;
        once.skip = skip;
        platform::faults::arm("HeapAlloc", once);
        result = drv_page_init(ctx_, 1, geometry(), pageText_);
        // Read while the fault is still armed. It separates a failure caused by the fault from one
        // with another cause, which would otherwise pass as expected.
        const bool fired = platform::faults::firedCount("HeapAlloc") > 0;
        platform::faults::disarmAll();
        if (result == 0) {
            ASSERT_TRUE(fired) << "page start failed without a failed allocation, skip " << skip;
            // The next round depends on this: drv_page_init refuses to start while a sheet is
            // open, so a leftover sheet would make each later round fail too.
            EXPECT_EQ(ctx_->page, nullptr) << "skip " << skip;
            EXPECT_EQ(ctx_->sdl_head, nullptr) << "skip " << skip;
        }
    }
    EXPECT_EQ(result, 1);
    // A value above 1 means at least one round failed first, so the loop did exercise a failing
    // allocation.
    EXPECT_GT(skip, 1u) << "page start allocates";
}

TEST_F(PageControlTest, AnUnknownDriverRenderingIntentFailsPageStart) {
    settings_.ICMPARAM.ICM20 = 3;  // DRIVER
    for (ICM& o : settings_.ICMPARAM.objects)
        o.ICMMETHOD = 1;
    // The other objects keep a valid method, so a single bad object must be enough to fail the
    // whole page start and to release the sheet and list already made.
    settings_.ICMPARAM.objects[1].ICMMETHOD = 5;
    EXPECT_EQ(drv_page_init(ctx_, 1, geometry(), pageText_), 0);
    EXPECT_EQ(ctx_->page, nullptr);
    EXPECT_EQ(ctx_->sdl_head, nullptr);
    const std::string text = log();
    EXPECT_NE(text.find("error icmmethod."), std::string::npos);
    EXPECT_NE(text.find("FALSE EXCEPTION (drv_page_init()"), std::string::npos);
}

// The second sheet runs with SMOOTHING changed to 5 but still prints with 3. Settings belong to
// the job, so a change between its sheets has no effect.
TEST_F(PageControlTest, SettingsAreCopiedOnlyAtTheJobsFirstSheet) {
    settings_.SMOOTHING = 3;
    ASSERT_TRUE(printPage(1));
    EXPECT_EQ(ctx_->dev->smoothing, 3);
    settings_.SMOOTHING = 5;
    ASSERT_TRUE(printPage(2));
    EXPECT_EQ(ctx_->dev->smoothing, 3);
}

TEST_F(PageControlTest, MonochromeAdjustmentsMarkOnlyLuminosityAndContrast) {
    settings_.COLORSELECT = 2;  // MONO
    settings_.COLORMODE.objects[0].LUMIOBJ = 10;
    settings_.COLORMODE.objects[1].SATUOBJ = 10;
    settings_.COLORMODE.objects[3].CONTOBJ = 5;
    ASSERT_TRUE(startPage());
    // Object 0 has a luminosity and object 3 a contrast, so both are marked. Object 1 has only a
    // saturation, which means nothing in monochrome, and object 2 has no adjustment at all.
    const BYTE on[CMM_OBJECTS] = {1, 0, 0, 1};
    for (int i = 0; i < CMM_OBJECTS; ++i)
        EXPECT_EQ(ctx_->dev->cmm[i].adjust_on, on[i]) << "object " << i;
}

// Object 0 names no profile, so the search has to pass over it and stop at object 1; the name
// given for object 2 must not replace the one found.
TEST_F(PageControlTest, AMergedProfileNamesTheFirstProfileGiven) {
    settings_.ICMPARAM.ICM20 = 1;  // OFF: profiles by choice
    settings_.CMMEMULATE = 2;      // PRINTER
    settings_.MEDIATYPE = 7;
    std::strcpy(settings_.ICMPARAM.objects[1].COLORPROFILE, "C:\\colour\\QIVSCOLOR.DAT");
    std::strcpy(settings_.ICMPARAM.objects[2].COLORPROFILE, "C:\\colour\\other.icc");
    ASSERT_TRUE(startPage());
    EXPECT_STREQ(ctx_->dev->merged_profile, "C:\\colour\\QIVSCOLOR.DAT");
    EXPECT_EQ(ctx_->dev->media_type, 7);
}

TEST_F(PageControlTest, PageEndPrintsAndClearsTheSheet) {
    ASSERT_TRUE(startPage());
    DEVSTATE* dev = ctx_->dev;
    // These fields are pointed into the page list on purpose. Page end frees that list, so any of
    // them left set would point at released memory when the next sheet reads it.
    dev->idl_color = dev->idl_rop = dev->idl_brush = dev->idl_font = ctx_->sdl_head->free;
    dev->current_brush = ctx_->sdl_head->free;
    dev->pending.rop = 0x66;
    dev->sdl_count = 9;
    ASSERT_EQ(drv_page_end(ctx_), 1);
    EXPECT_EQ(ctx_->printed_pages, 1);
    EXPECT_EQ(dev->charobj.fontex_ids.first_block, nullptr) << "the caches ended";
    EXPECT_EQ(ctx_->page, nullptr);
    EXPECT_EQ(ctx_->sdl_head, nullptr);
    EXPECT_EQ(dev->sdl, nullptr);
    EXPECT_EQ(dev->sdl_count, 0u);
    for (BYTE* p : {dev->idl_color, dev->idl_rop, dev->idl_brush, dev->idl_font})
        EXPECT_EQ(p, nullptr);
    EXPECT_EQ(dev->current_brush, nullptr);
    EXPECT_EQ(dev->pending.rop, 0xCC);
    // Ending without an open sheet succeeds and does nothing: the count of printed pages stays at
    // 1. drv_page_release differs here and answers 0.
    EXPECT_EQ(drv_page_end(ctx_), 1);  // no sheet open
    EXPECT_EQ(ctx_->printed_pages, 1);
}

// The second sheet is accepted and its page end succeeds, but it is not counted as printed. Its
// caches still have to be ended, or they would stay behind after the job.
TEST_F(PageControlTest, AFormJobPrintsOnlyItsFirstSheet) {
    global_.FORMJOB = QIJL_ON;
    ASSERT_TRUE(printPage(1));
    ASSERT_TRUE(printPage(2));
    EXPECT_EQ(ctx_->printed_pages, 1);
    EXPECT_EQ(ctx_->dev->charobj.fontex_ids.first_block, nullptr) << "both sheets' caches ended";
}

// Each page has the printer's whole character memory: what the last page defined and
// registered there is gone, and its last character no longer places the next one.
TEST_F(PageControlTest, EveryPageStartsWithTheCharacterMemoryEmpty) {
    ASSERT_TRUE(startPage());
    DEVSTATE* dev = ctx_->dev;
    EXPECT_EQ(dev->char_budget, 512000u);
    // Marks as used what a page would have used. Carried over, 300000 bytes would leave the next
    // page only 212000 of its 512000.
    dev->char_bytes_used = 300000;
    dev->font_id_counter = 7;
    dev->device_font_count = 2;
    dev->other_font_count = 3;
    dev->last_char_x = 1200;
    dev->last_char_y = 3400;
    ASSERT_EQ(drv_page_end(ctx_), 1);
    // The last character position is already cleared by page end, while the memory counters are
    // checked only after the next page start, by which time they must be zero.
    EXPECT_EQ(dev->last_char_x, 0);
    EXPECT_EQ(dev->last_char_y, 0);
    EXPECT_EQ(dev->page_end_mark, 1u);
    ASSERT_TRUE(startPage());
    EXPECT_EQ(dev->char_budget, 512000u);
    EXPECT_EQ(dev->char_bytes_used, 0u);
    EXPECT_EQ(dev->font_id_counter, 0);
    EXPECT_EQ(dev->device_font_count, 0);
    EXPECT_EQ(dev->other_font_count, 0);
}

// Stored objects last one page in the printer: the next page numbers them from 1 and has the
// whole object memory, so it does not flush for the last page's objects.
TEST_F(PageControlTest, EveryPageStartsWithTheObjectMemoryEmpty) {
    ASSERT_TRUE(startPage());
    DEVSTATE* dev = ctx_->dev;
    // Both values are cleared by page end itself, so no new sheet is opened before the checks.
    dev->last_object_id = 900;
    dev->object_memory_used = 150000;
    ASSERT_EQ(drv_page_end(ctx_), 1);
    EXPECT_EQ(dev->last_object_id, 0);
    EXPECT_EQ(dev->object_memory_used, 0u);
}

TEST_F(PageControlTest, ReleaseDropsTheSheetWithoutPrinting) {
    // Without a sheet there is nothing to release, and the answer is 0.
    EXPECT_EQ(drv_page_release(ctx_), 0);
    ASSERT_TRUE(startPage());
    // The form list is a second list beside the page list. Opening one shows that release frees
    // both and does not leave formlist_head pointing at freed blocks.
    ASSERT_EQ(drv_dl_form_start(ctx_), 1);
    ASSERT_EQ(drv_page_release(ctx_), 1);
    EXPECT_EQ(ctx_->printed_pages, 0);
    EXPECT_EQ(ctx_->page, nullptr);
    EXPECT_EQ(ctx_->sdl_head, nullptr);
    EXPECT_EQ(ctx_->formlist_head, nullptr);
    ASSERT_TRUE(startPage(2));  // a new sheet opens again
}
