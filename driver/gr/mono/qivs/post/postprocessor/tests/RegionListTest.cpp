// Region lists and their intersection with the clip: rectangles kept whole, span blocks cut row
// by row and span by span, the output's order and its failure.
#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/geregion.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/EngineFixture.h"
#include "platform/testing/Faults.h"

namespace {

using RegionTest::box;
using RegionTest::Pixels;
using RegionTest::pixelsOf;
using RegionTest::rows;

// Tests fill path_ and clip_ through rect and spans, and intersect writes the result to out_. The
// lists are freed through the raster, so TearDown does that before the base class's own.
class RegionListTest : public EngineFixture {
  protected:
    void TearDown() override {
        for (GEREGIONLIST* l : {&path_, &clip_, &out_})
            rg_free(ctx_->raster, l);
        platform::faults::disarmAll();
        EngineFixture::TearDown();
    }
    // Width and height are last minus first, so rect(list, 10, 10, 20, 5) covers columns 10-30 and
    // rows 10-15.
    GEREGION* rect(GEREGIONLIST& list, int32_t x, int32_t y, int32_t w, int32_t h) {
        auto* r = static_cast<GEREGION*>(mmAlloc(pool_, sizeof(GEREGION)));
        *r = GEREGION{};
        r->flags = GE_REGION_RECT;
        r->x = x, r->y = y, r->w = w, r->h = h;
        rg_append(&list, r);
        return r;
    }
    // Needs at least one span, with the rows in ascending order, because y and h are taken from
    // the first and last span. Pass sparse when a row has several spans.
    GEREGION* spans(GEREGIONLIST& list, std::initializer_list<GESPAN> s, bool sparse = false) {
        GEREGION* r = rg_newspans(ctx_->raster, &list, int(s.size()));
        int32_t minX = INT32_MAX, maxX = INT32_MIN;
        for (const GESPAN& sp : s) {
            ge_regionspans(r)[r->count++] = sp;
            minX = std::min(minX, sp.x1), maxX = std::max(maxX, sp.x2);
        }
        // A span of row -1 ends the block. It is written behind the counted spans and is not part
        // of count.
        ge_regionspans(r)[r->count] = GESPAN{-1, 0, 0};
        r->flags = sparse ? GE_REGION_SPARSE : 0;
        r->x = minX, r->w = maxX - minX;
        r->y = s.begin()->y, r->h = (s.end() - 1)->y - r->y;
        return r;
    }
    int intersect(int rule = 0) { return rg_intersect(ctx_->raster, &path_, &clip_, &out_, rule); }
    int outCount() const {
        int n = 0;
        for (const GEREGION* r = out_.head; r; r = r->next)
            ++n;
        return n;
    }
    GEREGIONLIST path_{}, clip_{}, out_{};
};

TEST_F(RegionListTest, SpanBlockInsideARectangleIsCopiedUnchanged) {
    GEREGION* n = spans(path_, {{5, 10, 20}, {6, 11, 19}, {7, 12, 18}});
    rect(clip_, 0, 0, 100, 50);
    ASSERT_EQ(intersect(), 1);
    ASSERT_EQ(outCount(), 1);
    const GEREGION* o = out_.head;
    EXPECT_NE(o, n);
    EXPECT_EQ(o->flags, n->flags);
    EXPECT_EQ(o->count, 3);
    // Four spans are compared, the three counted ones and the closing one, so the copy has to be
    // terminated too.
    EXPECT_EQ(std::memcmp(ge_regionspans(const_cast<GEREGION*>(o)), ge_regionspans(n),
                          4 * sizeof(GESPAN)),
              0);
    // Compares the bounds x, y, w and h in one go.
    EXPECT_EQ(std::memcmp(&o->x, &n->x, 4 * sizeof(int32_t)), 0);
}

// Columns 10-30 meet 25-75 in 25-30, and rows 10-15 meet 12-62 in 12-15; the second clip rectangle
// starts at column 40 and adds no empty record.
TEST_F(RegionListTest, RectanglesGiveRectanglesOrNothing) {
    rect(path_, 10, 10, 20, 5);
    rect(clip_, 25, 12, 50, 50);
    rect(clip_, 40, 0, 5, 100);  // disjoint from the path
    ASSERT_EQ(intersect(), 1);
    ASSERT_EQ(outCount(), 1);
    EXPECT_EQ(out_.head->flags, GE_REGION_RECT);
    EXPECT_EQ(pixelsOf(out_.head), box(25, 12, 30, 15));
}

// The path has rows 0-3 and the clip rows 1-4, so rows 1-3 remain, and h is 2 as the last row
// minus the first.
TEST_F(RegionListTest, TriangleClipCutsARectangleRowByRow) {
    rect(path_, 0, 0, 50, 3);
    spans(clip_, {{1, 10, 10}, {2, 9, 11}, {3, 8, 12}, {4, 7, 13}});
    ASSERT_EQ(intersect(), 1);
    ASSERT_EQ(outCount(), 1);
    EXPECT_EQ(out_.head->flags & GE_REGION_RECT, 0);
    EXPECT_EQ(out_.head->y, 1);
    EXPECT_EQ(out_.head->h, 2);
    const Pixels got = pixelsOf(out_.head);
    EXPECT_EQ(rows(got), "1: 10-10\n2: 9-11\n3: 8-12");
}

// Row 2 has columns 0-5 against 7-9 and drops out. The rows that remain are no longer consecutive,
// which the sparse flag has to say.
TEST_F(RegionListTest, RowsWithoutOverlapAreLeftOutAndMarkTheRecord) {
    spans(path_, {{1, 0, 5}, {2, 0, 5}, {3, 0, 5}});
    spans(clip_, {{1, 3, 9}, {2, 7, 9}, {3, 1, 2}});
    ASSERT_EQ(intersect(), 1);
    ASSERT_EQ(outCount(), 1);
    EXPECT_EQ(out_.head->flags & GE_REGION_SPARSE, GE_REGION_SPARSE);
    EXPECT_EQ(rows(pixelsOf(out_.head)), "1: 3-5\n3: 1-2");
}

// Each path span is cut with every clip span it meets: in row 4, 6-9 meets both 2-7 and 9-13 and
// gives 6-7 and 9-9.
TEST_F(RegionListTest, SeveralSpansPerRowAreMerged) {
    spans(path_, {{4, 0, 3}, {4, 6, 9}, {4, 12, 20}, {5, 0, 20}}, true);
    spans(clip_, {{4, 2, 7}, {4, 9, 13}, {5, 5, 5}, {5, 7, 8}}, true);
    ASSERT_EQ(intersect(), 1);
    ASSERT_EQ(outCount(), 1);
    EXPECT_EQ(rows(pixelsOf(out_.head)), "4: 2-3 6-7 9-9 12-13\n5: 5-5 7-8");
}

TEST_F(RegionListTest, ExclusiveModeDropsEmptyInputSpans) {
    // The span of row 1 ends before it starts, so under this rule it must leave no row behind.
    spans(path_, {{1, 5, 4}, {2, 0, 9}});
    rect(clip_, 0, 0, 3, 10);
    ASSERT_EQ(intersect(GE_RULE_EXCLUSIVE), 1);
    ASSERT_EQ(outCount(), 1);
    EXPECT_EQ(rows(pixelsOf(out_.head)), "2: 0-3");
}

// The region made last becomes the head, so the second path rectangle leads and the first one is
// the tail.
TEST_F(RegionListTest, OutputRunsInReverseOrder) {
    rect(path_, 0, 0, 5, 5);
    rect(path_, 10, 10, 5, 5);
    rect(clip_, 0, 0, 100, 100);
    ASSERT_EQ(intersect(), 1);
    ASSERT_EQ(outCount(), 2);
    EXPECT_EQ(out_.head->x, 10);
    EXPECT_EQ(out_.head->next->x, 0);
    EXPECT_EQ(out_.tail, out_.head->next);
}

TEST_F(RegionListTest, PoolFailureEmptiesTheOutput) {
    rect(path_, 0, 0, 5, 5);
    rect(path_, 10, 10, 5, 5);
    rect(clip_, 0, 0, 100, 100);
    // Takes every free block at its full size until the pool's circular free list points back to
    // itself; from then on an allocation needs new memory from the heap.
    while (pool_->free.next != &pool_->free)
        ASSERT_NE(mmAlloc(pool_, pool_->free.next->size), nullptr);
    platform::faults::Fault always;
    always.count = 0;
    platform::faults::arm("HeapAlloc", always);
    // A failure part of the way must not leave a partial list: head and tail are both null
    // afterwards.
    EXPECT_EQ(intersect(), 0);
    EXPECT_EQ(out_.head, nullptr);
    EXPECT_EQ(out_.tail, nullptr);
}

TEST_F(RegionListTest, NewSpansTakeTheSpareOnlyWhileTheListIsEmpty) {
    GERASTER* r = ctx_->raster;
    // Uses the raster's own path list because it comes with a spare block, and empties it first
    // because the spare is handed out only to an empty list.
    GEREGIONLIST& list = r->path_region;
    rg_free(r, &list);
    GEREGION* first = rg_newspans(r, &list, 10);
    EXPECT_EQ(first, list.spare);
    GEREGION* second = rg_newspans(r, &list, 10);
    EXPECT_NE(second, list.spare);
    EXPECT_EQ(list.tail, second);
    rg_free(r, &list);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_NE(rg_newspans(r, &list, 2000), list.spare);  // larger than the spare
    rg_free(r, &list);
}

}  // namespace
