// The path-engine context over a real pool: creation and deletion, the element store and its
// blocks, the path operations, the device and clip set-up, painting and the line width, over
// the real scan converter and stroker.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/ge.h"
#include "driver/gr/mono/qivs/post/postprocessor/mm.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/RegionCapture.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/doubles/PostDoubles.h"
#include "platform/testing/Faults.h"
#include "platform/testing/TempRoot.h"

namespace {


// A copy of one stored path element, taken so that whole paths can be compared with a literal
// list. The coordinates are compared exactly, so expected values have to be floats that reach the
// store unchanged, as the small whole numbers in these tests do.
struct Element {
    int opcode, flag;
    float x, y;
    bool operator==(const Element& o) const {
        return opcode == o.opcode && flag == o.flag && x == o.x && y == o.y;
    }
};

// Google Test finds this by argument-dependent lookup and prints {opcode,flag,x,y} when two lists
// differ, in place of raw bytes.
std::ostream& operator<<(std::ostream& os, const Element& e) {
    return os << "{" << e.opcode << "," << e.flag << "," << e.x << "," << e.y << "}";
}

class GeContextTest : public ::testing::Test {
  protected:
    // The order matters: the heap backs the pool and the pool backs the context. The device is set
    // to 100 by 50 with both edge rules inclusive (flags 0) before created_ is read, so that
    // figure covers a context that is ready for use and holds no path.
    void SetUp() override {
        PostDoubles::resetDoubles();
        heap_ = HeapCreate(0, 1024, 0);
        pool_ = mmInit(heap_, MMPOOL_ENGINE_CHUNK);
        ASSERT_NE(pool_, nullptr);
        ctx_ = ge_create(mmAlloc, mmFree, pool_);
        ASSERT_NE(ctx_, nullptr);
        ASSERT_EQ(ge_setdevice(ctx_, 0, 0, 100, 50, 0), 1);
        created_ = pool_->in_use;
    }
    // Faults go first, so that a test which left HeapAlloc failing can't disturb the clean-up. The
    // context lives in the pool and must be deleted before it; the pool's own structure lies on
    // the heap, so it is freed after mmDestroy and before the heap goes. A test that deletes the
    // context itself sets ctx_ to null.
    void TearDown() override {
        platform::faults::disarmAll();
        if (ctx_)
            ge_delete(ctx_);
        mmDestroy(pool_);
        HeapFree(heap_, 0, pool_);
        HeapDestroy(heap_);
    }

    // Walks from the first block's before slot, which precedes the first real element, until it
    // reaches last. ge_nextelement takes the block by address because a step past a block's end
    // moves on to the next block. If last is still the before slot, the loop doesn't run and the
    // list is empty.
    static std::vector<Element> elements(const GEPATHSTORE& store) {
        std::vector<Element> out;
        GEPATHBLOCK* block = store.first;
        for (GEELEMENT* e = &block->before; e != store.last;) {
            e = ge_nextelement(&block, e);
            out.push_back({e->opcode, e->flag, e->x, e->y});
        }
        return out;
    }
    // Counts the chain and not the elements: a store emptied by ge_newpath still has its first
    // block and gives 1.
    static int blocks(const GEPATHSTORE& store) {
        int n = 0;
        for (const GEPATHBLOCK* b = store.first; b; b = b->next)
            ++n;
        return n;
    }
    // A failed ASSERT in a helper leaves just the helper; the test itself goes on.
    void move(float x, float y) {
        const GEPOINT p = {x, y};
        ASSERT_EQ(ge_moveto(ctx_, &p), 1);
    }
    void line(float x, float y) {
        const GEPOINT p = {x, y};
        ASSERT_EQ(ge_lineto(ctx_, &p), 1);
    }
    // A moveto and n - 1 linetos.
    void path(int n) {
        move(0, 0);
        // Element i has x = i, so path(999) leaves the current point at x = 998, which the failure
        // tests rely on. The remainder keeps y between 0 and 6.
        for (int i = 1; i < n; ++i)
            line(float(i), float(i % 7));
    }
    // Leaves no free block in the pool and makes the heap refuse new chunks.
    void exhaustPool() {
        // Each round asks for exactly the size of the first free block, until the circular free
        // list points back to its own head. The blocks stay in use, so a test can't compare in_use
        // with created_ after this call.
        while (pool_->free.next != &pool_->free)
            ASSERT_NE(mmAlloc(pool_, pool_->free.next->size), nullptr);
        // The fault has to outlast one call, since some tests expect several failures in a row. It
        // stays armed until TearDown.
        platform::faults::Fault always;
        always.count = 0;
        platform::faults::arm("HeapAlloc", always);
    }
    GEPOINT current() const { return {ctx_->head->x, ctx_->head->y}; }

    platform::testing::TempRoot root_;
    HANDLE heap_ = nullptr;
    MMPOOL* pool_ = nullptr;
    GECONTEXT* ctx_ = nullptr;
    // Pool use of a fresh context with its device set. A return to this figure shows that added
    // path blocks and clip records were given back.
    uint64_t created_ = 0;
};

// Both stores start with one block and an empty list, and the graphics state's start pointers
// refer to the before slots, which exist even while there is no element.
TEST_F(GeContextTest, CreateMakesEveryPartFromThePool) {
    EXPECT_EQ(ctx_->pool, pool_);
    ASSERT_NE(ctx_->raster, nullptr);
    ASSERT_NE(ctx_->stroke, nullptr);
    EXPECT_EQ(ctx_->stroke->context, ctx_);
    ASSERT_NE(ctx_->head, nullptr);
    for (const GEPATHSTORE* s : {&ctx_->path, &ctx_->clip}) {
        ASSERT_NE(s->first, nullptr);
        EXPECT_EQ(s->first->end - s->first->area, GE_FIRST_BLOCK_ELEMENTS);
        EXPECT_EQ(s->first->next, nullptr);
        EXPECT_TRUE(ge_storeempty(s));
    }
    EXPECT_EQ(ctx_->head->path_start, &ctx_->path.first->before);
    EXPECT_EQ(ctx_->head->clip_start, &ctx_->clip.first->before);
    // The two first blocks alone account for the right-hand side; their headers and the other
    // parts make the real figure larger.
    EXPECT_GT(created_, 2u * GE_FIRST_BLOCK_ELEMENTS * sizeof(GEELEMENT));
}

// The fixture's context was made before the pool ran dry, so it is unaffected and TearDown can
// delete it as usual.
TEST_F(GeContextTest, CreateFailsWithoutPoolOrAPart) {
    EXPECT_EQ(ge_create(mmAlloc, mmFree, nullptr), nullptr);
    exhaustPool();
    EXPECT_EQ(ge_create(mmAlloc, mmFree, pool_), nullptr);
}

TEST_F(GeContextTest, DeleteReturnsEveryBlockToThePool) {
    // 1600 elements take 1000 + 500 + 100, hence three blocks, and the clip holds a copy of the
    // same length. The later moveto is element 1601 and still fits in the third block.
    path(1600);
    ASSERT_EQ(ge_clip(ctx_, 1), 1);
    move(3, 3);
    EXPECT_EQ(blocks(ctx_->path), 3);
    EXPECT_EQ(blocks(ctx_->clip), 3);
    EXPECT_EQ(ge_delete(ctx_), 1);
    ctx_ = nullptr;
    // Zero, and not created_: the raster, the stroke, both stores and the clip region must all be
    // gone.
    EXPECT_EQ(pool_->in_use, 0u);
    EXPECT_EQ(ge_delete(nullptr), 0);
}

// A moveto directly after another overwrites it, so a path has no empty subpaths from repeated
// moves. After the lineto, 7,8 is a new element and 9,10 overwrites it: the count is 3 and not 4.
TEST_F(GeContextTest, MovetoAfterMovetoReplacesIt) {
    move(1, 2);
    move(3, 4);
    EXPECT_EQ(elements(ctx_->path), (std::vector<Element>{{GE_MOVETO, 0, 3, 4}}));
    line(5, 6);
    move(7, 8);
    move(9, 10);
    EXPECT_EQ(elements(ctx_->path).size(), 3u);
    EXPECT_EQ(current().x, 9);
    EXPECT_EQ(ctx_->head->flags, GE_PATH_CURRENTPOINT);
}

TEST_F(GeContextTest, ClosepathMarksTheMovetoAndReturnsToIt) {
    move(1, 2);
    line(5, 2);
    line(5, 6);
    ASSERT_EQ(ge_closepath(ctx_), 1);
    // A second close in a row succeeds and stores nothing, as the single GE_CLOSEPATH below shows.
    ASSERT_EQ(ge_closepath(ctx_), 1);
    // Closing sets the flag on the subpath's moveto as well as adding an element; the added
    // element carries no coordinates, so the point to return to comes from the moveto.
    EXPECT_EQ(elements(ctx_->path), (std::vector<Element>{{GE_MOVETO, 1, 1, 2},
                                                          {GE_LINETO, 0, 5, 2},
                                                          {GE_LINETO, 0, 5, 6},
                                                          {GE_CLOSEPATH, 0, 0, 0}}));
    EXPECT_EQ(current().x, 1);
    EXPECT_EQ(current().y, 2);
    EXPECT_EQ(ctx_->head->flags, GE_PATH_CLOSED | GE_PATH_CURRENTPOINT);
    EXPECT_EQ(ge_newpath(ctx_), 1);
    EXPECT_EQ(ge_closepath(ctx_), 1);  // empty path: nothing to close
    EXPECT_TRUE(ge_storeempty(&ctx_->path));
}

// After a close the current point is the subpath's start, here 1,2. The next drawing call first
// stores a moveto to it, so each subpath in the list begins with its own moveto. The second close
// returns to 1,2 again, which is why the curve starts there too. Its moveto has flag 0 because
// that subpath stays open.
TEST_F(GeContextTest, DrawingAfterClosepathStartsWithAMoveto) {
    move(1, 2);
    line(5, 2);
    ASSERT_EQ(ge_closepath(ctx_), 1);
    line(8, 8);
    ASSERT_EQ(ge_closepath(ctx_), 1);
    ASSERT_EQ(ge_curveto(ctx_, 2, 3, 4, 5, 6, 7), 1);
    EXPECT_EQ(elements(ctx_->path), (std::vector<Element>{{GE_MOVETO, 1, 1, 2},
                                                          {GE_LINETO, 0, 5, 2},
                                                          {GE_CLOSEPATH, 0, 0, 0},
                                                          {GE_MOVETO, 1, 1, 2},
                                                          {GE_LINETO, 0, 8, 8},
                                                          {GE_CLOSEPATH, 0, 0, 0},
                                                          {GE_MOVETO, 0, 1, 2},
                                                          {GE_CURVETO, 0, 2, 3},
                                                          {GE_CURVETO, 0, 4, 5},
                                                          {GE_CURVETO, 0, 6, 7}}));
    // Drawing clears the closed flag. The current point is the curve's end, 6,7, the last of the
    // three elements a curve takes.
    EXPECT_EQ(ctx_->head->flags, GE_PATH_CURRENTPOINT);
    EXPECT_EQ(current().x, 6);
}

// The refusal must store nothing. The plain lineto sets a current point, after which ge_linetoxy
// is accepted; ge_newpath takes the current point away again.
TEST_F(GeContextTest, LinetoxyNeedsACurrentPoint) {
    EXPECT_EQ(ge_linetoxy(ctx_, 1, 1), 0);
    EXPECT_TRUE(ge_storeempty(&ctx_->path));
    line(2, 2);  // a plain lineto needs none and is stored as it is
    EXPECT_EQ(ge_linetoxy(ctx_, 3, 3), 1);
    EXPECT_EQ(elements(ctx_->path),
              (std::vector<Element>{{GE_LINETO, 0, 2, 2}, {GE_LINETO, 0, 3, 3}}));
    ge_newpath(ctx_);
    EXPECT_EQ(ge_linetoxy(ctx_, 4, 4), 0);
}

TEST_F(GeContextTest, ElementsBeyondABlockGoToNewFiveHundredElementBlocks) {
    // Exactly fills the first block; a new one is taken for element 1001 and not in advance.
    path(1000);
    EXPECT_EQ(blocks(ctx_->path), 1);
    line(1000, 0);
    ASSERT_EQ(blocks(ctx_->path), 2);
    const GEPATHBLOCK* second = ctx_->path.first->next;
    EXPECT_EQ(second->end - second->area, GE_BLOCK_ELEMENTS);
    EXPECT_EQ(ctx_->path.last, second->area);
    EXPECT_EQ(second->area[0].x, 1000);
    // The last element was a lineto, so this moveto is added and not merged: 1001 + 499 = 1500.
    path(499);  // 1500 in all: both blocks full
    EXPECT_EQ(blocks(ctx_->path), 2);
    line(1, 1);
    EXPECT_EQ(blocks(ctx_->path), 3);
    EXPECT_EQ(elements(ctx_->path).size(), 1501u);
    // ge_newpath keeps the first block and returns the two others to the pool.
    ge_newpath(ctx_);
    EXPECT_EQ(blocks(ctx_->path), 1);
    EXPECT_EQ(pool_->in_use, created_);
}

TEST_F(GeContextTest, CurveAcrossTwoBlocksIsReadBackWhole) {
    // Elements 0 to 998 leave one slot, 999, in the first block. The curve's first point goes
    // there and the other two go to slots 0 and 1 of the second block, so the reader has to cross
    // blocks in the middle of a curve.
    path(999);
    ASSERT_EQ(ge_curveto(ctx_, 1, 2, 3, 4, 5, 6), 1);
    EXPECT_EQ(ctx_->path.first->area[999].opcode, GE_CURVETO);
    EXPECT_EQ(ctx_->path.first->next->area[1].x, 5);
    ASSERT_EQ(elements(ctx_->path).size(), 1002u);
    RegionTest::Capture straddling;
    straddling.install(ctx_->raster);
    // Without this the clip would be empty after ge_setdevice, and both captures would hold
    // nothing.
    ASSERT_EQ(ge_initclip(ctx_), 1);
    ASSERT_EQ(ge_fill(ctx_), 7);

    // The same path with the curve wholly in the second block: a zero-area subpath at the
    // path's own first point shifts it by three elements.
    move(0, 0);
    line(0, 0);
    ASSERT_EQ(ge_closepath(ctx_), 1);
    // This path starts at element 3, so its 999 elements end at 1001 and the curve takes 1002 to
    // 1004, which are slots 2 to 4 of the second block.
    path(999);
    ASSERT_EQ(ge_curveto(ctx_, 1, 2, 3, 4, 5, 6), 1);
    EXPECT_EQ(ctx_->path.first->next->area[2].opcode, GE_CURVETO);
    RegionTest::Capture whole;
    whole.install(ctx_->raster);
    ASSERT_EQ(ge_fill(ctx_), 7);
    // Two empty captures would also compare equal, so the picture must have pixels for the next
    // check to mean anything.
    EXPECT_FALSE(whole.pixels.empty());
    EXPECT_EQ(straddling.pixels, whole.pixels);
}

TEST_F(GeContextTest, PoolFailureLeavesThePathAsItWas) {
    path(999);
    exhaustPool();
    // One slot is free but a curve needs three elements. It must fail as a whole: no first point
    // left in slot 999 and the current point unmoved.
    EXPECT_EQ(ge_curveto(ctx_, 1, 2, 3, 4, 5, 6), 0);
    EXPECT_EQ(elements(ctx_->path).size(), 999u);
    EXPECT_EQ(current().x, 998);
    line(7, 7);  // the last slot of the first block
    const GEPOINT p = {8, 8};
    // The first block is now full, so each of these three calls needs a new block for its single
    // element. The moveto can't overwrite anything either, since the last element is a lineto.
    EXPECT_EQ(ge_lineto(ctx_, &p), 0);
    EXPECT_EQ(ge_moveto(ctx_, &p), 0);
    EXPECT_EQ(ge_closepath(ctx_), 0);
    EXPECT_EQ(elements(ctx_->path).size(), 1000u);
    EXPECT_EQ(ctx_->path.last->x, 7);
    EXPECT_EQ(current().x, 7);
}

// The moveto sits at index 998 and the 300 linetos run on into the second block, where the close
// is stored. The search must go back across the block boundary and stop at the nearest moveto, so
// the one at index 0 stays unmarked.
TEST_F(GeContextTest, ClosepathFindsItsMovetoInAnEarlierBlock) {
    path(998);
    move(50, 60);  // element 999
    for (int i = 0; i < 300; ++i)
        line(float(i), 1);
    ASSERT_EQ(ge_closepath(ctx_), 1);
    EXPECT_EQ(ctx_->path.first->area[998].flag, GE_ELEMENT_CLOSED);
    EXPECT_EQ(ctx_->path.first->area[0].flag, 0);
    EXPECT_EQ(current().x, 50);
    EXPECT_EQ(current().y, 60);
}

TEST_F(GeContextTest, SetdeviceStoresTheEdgeRulesEvenWhenItFails) {
    // The width of 0 is refused, but the rules from the flags are already stored. 0xB turns on
    // three things at once: the exclusive fill, the exclusive stroke and the raster's exclusive
    // ends.
    EXPECT_EQ(ge_setdevice(ctx_, 5, 5, 0, 10, 0xB), 0);
    EXPECT_EQ(ctx_->fill_rule, GE_RULE_EXCLUSIVE);
    EXPECT_EQ(ctx_->stroke_rule, GE_RULE_EXCLUSIVE);
    EXPECT_EQ(ctx_->raster->flags & GE_RASTER_EXCLUSIVE_ENDS, GE_RASTER_EXCLUSIVE_ENDS);
    EXPECT_EQ(ctx_->raster->right, 100);  // the rectangle stays
    // A negative height is refused as well, and the zero flags still clear all three rules.
    EXPECT_EQ(ge_setdevice(ctx_, 5, 5, 10, -1, 0), 0);
    EXPECT_EQ(ctx_->fill_rule, 0);
    EXPECT_EQ(ctx_->raster->flags & GE_RASTER_EXCLUSIVE_ENDS, 0u);
}

TEST_F(GeContextTest, SetdeviceResetsPathClipAndStroke) {
    // 1200 elements need a second block in both stores, so the checks for one block below prove
    // that the extra ones were returned. Each stroke value set next differs from its default, so
    // that a reset is visible.
    path(1200);
    ASSERT_EQ(ge_clip(ctx_, 0), 1);
    GESTROKE* stroke = ctx_->stroke;
    ge_setlinewidth(ctx_, 5);
    stroke->cap_join = GE_CAP_ROUND | GE_JOIN_BEVEL;
    stroke->dash_mask = 0xF0F0F0F0;
    stroke->dash_phase = 3;
    stroke->dash_unit = 7;
    stroke->miter_limit = 2;
    stroke->flatness = 3;

    ASSERT_EQ(ge_setdevice(ctx_, 10, 20, 300, 200, 1), 1);
    const GERASTER* r = ctx_->raster;
    EXPECT_EQ(r->left, 10);
    EXPECT_EQ(r->top, 20);
    // The raster keeps edges, not sizes: 10 + 300 = 310 and 20 + 200 = 220, with float copies
    // alongside.
    EXPECT_EQ(r->right, 310);
    EXPECT_EQ(r->bottom, 220);
    EXPECT_EQ(r->fright, 310.0f);
    EXPECT_EQ(r->fbottom, 220.0f);
    // Setting the device drops the clip without making a new one. Until ge_initclip or ge_clip
    // runs, paints come out empty.
    EXPECT_EQ(r->clip_valid, 0);
    EXPECT_EQ(r->clip_region.head, nullptr);
    EXPECT_EQ(r->mode, GE_RASTER_PAINT);
    EXPECT_EQ(r->points_length, 0);
    EXPECT_EQ(ctx_->fill_rule, GE_RULE_EXCLUSIVE);
    EXPECT_EQ(ctx_->stroke_rule, 0);
    EXPECT_TRUE(ge_storeempty(&ctx_->path));
    EXPECT_TRUE(ge_storeempty(&ctx_->clip));
    EXPECT_EQ(blocks(ctx_->path), 1);
    EXPECT_EQ(blocks(ctx_->clip), 1);
    EXPECT_EQ(ctx_->head->flags, 0u);
    // The reset differs from calling ge_setlinewidth with 1, which under the inclusive stroke rule
    // stores 0.
    EXPECT_EQ(stroke->width, 1.0f);
    EXPECT_EQ(stroke->half_width, 0.5f);
    EXPECT_EQ(stroke->miter_limit, 10.0f);
    EXPECT_EQ(stroke->flatness, 1.0f);
    EXPECT_EQ(stroke->cap_join, 0);
    EXPECT_EQ(stroke->dash_mask, GE_DASH_SOLID);
    EXPECT_EQ(stroke->dash_phase, 0);
    // The reset leaves dash_unit alone, so the value set above survives.
    EXPECT_EQ(stroke->dash_unit, 7);
    EXPECT_EQ(pool_->in_use, created_);
}

TEST_F(GeContextTest, InitclipMakesTheRasterRectangleTheClip) {
    ASSERT_EQ(ge_setdevice(ctx_, 10, 20, 300, 200, 0), 1);
    path(3);
    ASSERT_EQ(ge_clip(ctx_, 1), 1);
    ASSERT_EQ(ge_initclip(ctx_), 1);
    const GERASTER* r = ctx_->raster;
    // The clip is a single record inside the raster itself, both head and tail of the list and
    // marked static, so it takes no memory from the pool.
    ASSERT_EQ(r->clip_region.head, &r->clip_rect);
    EXPECT_EQ(r->clip_region.tail, &r->clip_rect);
    EXPECT_EQ(r->clip_rect.next, nullptr);
    EXPECT_EQ(r->clip_rect.flags, GE_REGION_RECT | GE_REGION_STATIC);
    EXPECT_EQ(r->clip_rect.x, 10);
    EXPECT_EQ(r->clip_rect.y, 20);
    EXPECT_EQ(r->clip_rect.w, 300);
    EXPECT_EQ(r->clip_rect.h, 200);
    EXPECT_EQ(r->clip_valid, 1);
    // The old clip path is dropped, while the path under construction keeps its three elements.
    EXPECT_TRUE(ge_storeempty(&ctx_->clip));
    EXPECT_EQ(elements(ctx_->path).size(), 3u);
}

TEST_F(GeContextTest, ClipRasterisesACopyOfThePathAndKeepsThePath) {
    move(1, 1);
    line(9, 1);
    line(9, 9);
    ge_closepath(ctx_);
    // Taken after the close, so the comparisons also cover the closed flag on the moveto.
    const std::vector<Element> stored = elements(ctx_->path);
    // The diagonal is x = y. Pixel 8,1 lies right of it and is in; 2,7 lies left of it and is out;
    // column 9 and row 9 lie on the excluded right and bottom edges.
    ASSERT_EQ(ge_clip(ctx_, 0xFF), 1);
    // The triangle with exclusive edges: rows 1 to 8, from the diagonal to column 8.
    const RegionTest::Pixels clip = RegionTest::pixelsOf(ctx_->raster->clip_region.head);
    EXPECT_EQ(ctx_->raster->clip_valid, 1);
    EXPECT_EQ(clip.count({8, 1}), 1u);
    EXPECT_EQ(clip.count({9, 1}), 0u) << RegionTest::rows(clip);
    EXPECT_EQ(clip.count({8, 8}), 1u) << RegionTest::rows(clip);
    EXPECT_EQ(clip.count({8, 9}), 0u) << RegionTest::rows(clip);
    EXPECT_EQ(clip.count({2, 7}), 0u) << RegionTest::rows(clip);
    EXPECT_EQ(elements(ctx_->clip), stored);
    EXPECT_EQ(elements(ctx_->path), stored);
    // Clips and paints share one raster, so it has to be in paint mode when ge_clip returns.
    EXPECT_EQ(ctx_->raster->mode, GE_RASTER_PAINT);

    // A longer path takes more clip blocks; a shorter one gives them back.
    ge_newpath(ctx_);
    path(1700);
    ASSERT_EQ(ge_clip(ctx_, 0), 1);
    EXPECT_EQ(blocks(ctx_->clip), 3);
    EXPECT_EQ(elements(ctx_->clip), elements(ctx_->path));
    ge_newpath(ctx_);
    path(2);
    ASSERT_EQ(ge_clip(ctx_, 0), 1);
    EXPECT_EQ(blocks(ctx_->clip), 1);
    EXPECT_EQ(elements(ctx_->clip).size(), 2u);
    ge_newpath(ctx_);
    ASSERT_EQ(ge_initclip(ctx_), 1);  // the clip's own records go with it
    EXPECT_EQ(pool_->in_use, created_);
}

TEST_F(GeContextTest, ClipOfAnEmptyPathRasterisesNothing) {
    // An empty path is not an error: the call succeeds and leaves a clip that lets nothing
    // through, which is different from having no restriction.
    ASSERT_EQ(ge_clip(ctx_, 1), 1);
    EXPECT_EQ(ctx_->raster->clip_valid, 0);
    EXPECT_EQ(ctx_->raster->clip_region.head, nullptr);
    EXPECT_TRUE(ge_storeempty(&ctx_->clip));
    // Every later paint is empty.
    RegionTest::Capture capture;
    capture.install(ctx_->raster);
    path(4);
    EXPECT_EQ(ge_fill(ctx_), 7);
    EXPECT_EQ(capture.records, 0u);
}

TEST_F(GeContextTest, ClipThatCannotCopyKeepsTheOldClipPath) {
    path(3);
    ASSERT_EQ(ge_clip(ctx_, 1), 1);
    const std::vector<Element> old = elements(ctx_->clip);
    const GEREGION* oldRegion = ctx_->raster->clip_region.head;
    ge_newpath(ctx_);
    // The copy needs a second clip block, which the empty pool can't give. The old clip path must
    // survive unchanged, and the region is compared by address to show it was not rebuilt.
    path(1200);
    exhaustPool();
    EXPECT_EQ(ge_clip(ctx_, 1), 0);
    EXPECT_EQ(elements(ctx_->clip), old);
    EXPECT_EQ(ctx_->raster->clip_region.head, oldRegion);
    EXPECT_EQ(elements(ctx_->path).size(), 1200u);
}

TEST_F(GeContextTest, FillsHandTheirRuleAndClearThePathOnSuccess) {
    EXPECT_EQ(ge_fill(ctx_), 1);  // empty: nothing is rasterised
    RegionTest::Capture capture;
    capture.install(ctx_->raster);
    EXPECT_EQ(capture.calls, 0);
    // The corners lie inside pixels, so the shape touches columns 0 to 10 and rows 0 to 5. The
    // exclusive rule drops the last of each and gives 0 to 9 by 0 to 4; the inclusive rule keeps
    // them.
    const auto rect = [&] {
        move(0.2f, 0.2f);
        line(10.8f, 0.2f);
        line(10.8f, 5.9f);
        line(0.2f, 5.9f);
        ASSERT_EQ(ge_closepath(ctx_), 1);
    };

    // No clip since the device was set: the callback gets an empty list.
    ASSERT_EQ(ge_setdevice(ctx_, 0, 0, 100, 50, GE_DEVICE_EXCLUSIVE_FILL), 1);
    rect();
    // The 7 is the capture callback's answer. ge_setdevice left the callback installed, and it is
    // called once even though there is nothing to paint.
    EXPECT_EQ(ge_fill(ctx_), 7);
    EXPECT_EQ(capture.calls, 1);
    EXPECT_EQ(capture.records, 0u);
    EXPECT_TRUE(ge_storeempty(&ctx_->path));
    EXPECT_EQ(ctx_->head->flags & GE_PATH_CURRENTPOINT, 0u);

    // The fill edge rule reaches the rasteriser: exclusive leaves out the right and bottom.
    ASSERT_EQ(ge_initclip(ctx_), 1);
    rect();
    capture.clear();
    EXPECT_EQ(ge_fill(ctx_), 7);
    EXPECT_EQ(capture.pixels, RegionTest::box(0, 0, 9, 4)) << RegionTest::rows(capture.pixels);
    ASSERT_EQ(ge_setdevice(ctx_, 0, 0, 100, 50, 0), 1);
    ASSERT_EQ(ge_initclip(ctx_), 1);
    rect();
    capture.clear();
    EXPECT_EQ(ge_eofill(ctx_), 7);
    EXPECT_EQ(capture.pixels, RegionTest::box(0, 0, 10, 5)) << RegionTest::rows(capture.pixels);

    // A failed paint keeps the path; the callback's answer is the paint's result.
    path(40);
    // The path is stored before the pool is emptied, so the failure comes from what the fill
    // itself needs.
    exhaustPool();
    capture.clear();
    EXPECT_EQ(ge_fill(ctx_), 0);
    EXPECT_EQ(capture.lastResult, 0);
    EXPECT_EQ(elements(ctx_->path).size(), 40u);
}

TEST_F(GeContextTest, LineWidthFollowsTheStrokeEdgeRule) {
    // With the inclusive rule, the edges already add a pixel, so the stored width is the width
    // less 1 and not below 0: 2 gives 1 and a half of 0.5. With the exclusive rule, 3 is stored as
    // 3, but widths up to 1 become 0, a hairline. For 1.00005 the tiny remainder is kept as the
    // width while the half is 0.
    struct Case {
        int deviceFlags;
        float width, stored, half;
    } cases[] = {
        {0, 1, 0, 0},
        {0, 0.5f, 0, 0},
        {0, 2, 1, 0.5f},
        {0, 1.00005f, 0.00005f, 0},
        {GE_DEVICE_EXCLUSIVE_STROKE, 1, 0, 0},
        {GE_DEVICE_EXCLUSIVE_STROKE, 0.5f, 0, 0},
        {GE_DEVICE_EXCLUSIVE_STROKE, 1.5f, 1.5f, 0.75f},
        {GE_DEVICE_EXCLUSIVE_STROKE, 3, 3, 1.5f},
        {0, -4, 0, 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(ge_setdevice(ctx_, 0, 0, 10, 10, c.deviceFlags), 1);
        ge_setlinewidth(ctx_, c.width);
        // 1.00005f less 1 is not exactly 0.00005f, so the values are compared with a tolerance
        // that still tells a half of 0 from 0.000025.
        EXPECT_NEAR(ctx_->stroke->width, c.stored, 1e-6) << c.width << " flags " << c.deviceFlags;
        EXPECT_NEAR(ctx_->stroke->width_copy, c.stored, 1e-6) << c.width;
        EXPECT_NEAR(ctx_->stroke->half_width, c.half, 1e-6)
            << c.width << " flags " << c.deviceFlags;
    }
}

}  // namespace
