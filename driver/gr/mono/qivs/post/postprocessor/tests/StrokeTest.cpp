// The stroker: segment quadrilaterals, caps, joins and round dots, in direct mode (every piece
// rasterised and reported on its own) and outline mode (the pieces filled together once).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "driver/gr/mono/qivs/post/postprocessor/tests/StrokeFixture.h"

namespace {

using namespace StrokeTesting;
using RegionTest::box;
using RegionTest::rows;

Pixels unite(Pixels a, const Pixels& b) {
    a.insert(b.begin(), b.end());
    return a;
}

Pixels minus(Pixels a, const Pixels& b) {
    for (const auto& p : b)
        a.erase(p);
    return a;
}

const char* capName(uint8_t cap) {
    return cap == GE_CAP_FLAT ? "flat" : cap == GE_CAP_ROUND ? "round" : "square";
}

class StrokeTest : public StrokeFixture {};

// A horizontal segment from (20, 30) to (40, 30): flat and square caps give exact boxes. Under
// the stroke edge rule a width is the number of rows, the pieces shifted by half a pixel and
// their right and bottom edge pixels left out; without it the width is one less and the edge
// pixels are kept, which again covers width rows. The outline fill always takes the half-pixel
// shift, so without the stroke edge rule its rows lie half a pixel lower than the direct
// pieces'; a hairline's outline is its degenerate quadrilateral, filled as a one-row rectangle.
TEST_F(StrokeTest, SegmentWithFlatAndSquareCaps) {
    struct Case {
        int flags;
        float width;
        uint8_t cap;
        Pixels direct;
        Pixels outline;
    };
    const Case cases[] = {
        // a hairline: a line, no caps
        {EXCLUSIVE, 1, GE_CAP_FLAT, box(20, 30, 40, 30), box(20, 30, 39, 30)},
        {EXCLUSIVE, 1, GE_CAP_SQUARE, box(20, 30, 40, 30), box(20, 30, 39, 30)},
        {EXCLUSIVE, 2, GE_CAP_FLAT, box(20, 29, 39, 30), box(20, 29, 39, 30)},
        {EXCLUSIVE, 2, GE_CAP_SQUARE, box(19, 29, 40, 30), box(19, 29, 40, 30)},
        {EXCLUSIVE, 7, GE_CAP_FLAT, box(20, 27, 39, 33), box(20, 27, 39, 33)},
        {EXCLUSIVE, 7, GE_CAP_SQUARE, box(17, 27, 43, 33), box(17, 27, 43, 33)},
        {INCLUSIVE, 1, GE_CAP_FLAT, box(20, 30, 40, 30), box(20, 30, 40, 30)},
        {INCLUSIVE, 1, GE_CAP_SQUARE, box(20, 30, 40, 30), box(20, 30, 40, 30)},
        {INCLUSIVE, 2, GE_CAP_FLAT, box(20, 29, 40, 30), box(20, 30, 40, 31)},
        {INCLUSIVE, 2, GE_CAP_SQUARE, box(19, 29, 40, 30), box(20, 30, 41, 31)},
        {INCLUSIVE, 7, GE_CAP_FLAT, box(20, 27, 40, 33), box(20, 27, 40, 33)},
        {INCLUSIVE, 7, GE_CAP_SQUARE, box(17, 27, 43, 33), box(17, 27, 43, 33)},
    };
    for (const Case& c : cases) {
        for (int direct : {1, 0}) {
            device(c.flags);
            pen(c.width, c.cap);
            polyline({{20, 30}, {40, 30}});
            const std::string what = std::string(c.flags ? "exclusive" : "inclusive") + " width " +
                                     std::to_string(int(c.width)) + " " + capName(c.cap) +
                                     (direct ? " direct" : " outline");
            EXPECT_NE(strokeIt(direct), 0) << what;
            EXPECT_EQ(pixels(), direct ? c.direct : c.outline) << what << "\n" << rows(pixels());
            EXPECT_TRUE(ge_storeempty(&ctx_->path)) << what << ": a stroke clears the path";
        }
    }
}

TEST_F(StrokeTest, RoundCapsAreHalfDiscsAroundTheEnds) {
    for (int direct : {1, 0}) {
        device(EXCLUSIVE);
        pen(7, GE_CAP_ROUND);
        polyline({{20, 30}, {40, 30}});
        ASSERT_NE(strokeIt(direct), 0);
        const Pixels body = box(20, 27, 39, 33);
        EXPECT_EQ(minus(body, pixels()), Pixels()) << "the body is covered";
        // Radius 3.5: the caps reach 3 to 4 columns out, never a corner of the square cap.
        const Pixels extra = minus(pixels(), body);
        EXPECT_FALSE(extra.empty());
        for (const auto& [x, y] : extra) {
            EXPECT_TRUE((x >= 16 && x < 20) || (x > 39 && x <= 44)) << x << "," << y;
            EXPECT_TRUE(y >= 26 && y <= 34) << x << "," << y;
        }
        EXPECT_EQ(pixels().count({17, 27}), 0u) << rows(pixels());
        EXPECT_EQ(pixels().count({43, 33}), 0u) << rows(pixels());
        EXPECT_EQ(pixels().count({17, 30}), 1u) << rows(pixels());
        EXPECT_EQ(pixels().count({42, 30}), 1u) << rows(pixels());
    }
}

TEST_F(StrokeTest, DirectStrokeReportsEveryPieceAndEndsWithAnEmptyCall) {
    struct Case {
        const char* what;
        uint8_t cap;
        uint8_t join;
        std::initializer_list<GEPOINT> points;
        bool closed;
        int pieces;
    };
    const Case cases[] = {
        {"closed square, miter joins",
         GE_CAP_FLAT,
         GE_JOIN_MITER,
         {{10, 10}, {50, 10}, {50, 50}, {10, 50}},
         true,
         8},
        {"two collinear segments, no join",
         GE_CAP_FLAT,
         GE_JOIN_MITER,
         {{10, 10}, {30, 10}, {50, 10}},
         false,
         2},
        {"open corner, square caps",
         GE_CAP_SQUARE,
         GE_JOIN_BEVEL,
         {{10, 10}, {50, 10}, {50, 50}},
         false,
         5},
        {"open corner, round caps and join",
         GE_CAP_ROUND,
         GE_JOIN_ROUND,
         {{10, 10}, {50, 10}, {50, 50}},
         false,
         5},
    };
    for (const Case& c : cases) {
        device(EXCLUSIVE);
        pen(8, c.cap, c.join);
        polyline(c.points, c.closed);
        EXPECT_EQ(strokeIt(1), 7) << c.what << ": the callback's answer";
        EXPECT_EQ(pieces(), c.pieces) << c.what;
        EXPECT_EQ(capture_.lastResult, 1) << c.what;
    }
}

TEST_F(StrokeTest, ClosedSquareHasSquareCornersUnlessTheMiterLimitIsBelowRootTwo) {
    const Pixels ring = minus(box(6, 6, 53, 53), box(14, 14, 45, 45));
    for (int direct : {1, 0}) {
        device(EXCLUSIVE);
        pen(8, GE_CAP_FLAT, GE_JOIN_MITER);
        polyline({{10, 10}, {50, 10}, {50, 50}, {10, 50}}, true);
        ASSERT_NE(strokeIt(direct), 0);
        EXPECT_EQ(pixels(), ring) << (direct ? "direct" : "outline") << "\n" << rows(pixels());

        stroke()->miter_limit = 1.3f;
        polyline({{10, 10}, {50, 10}, {50, 50}, {10, 50}}, true);
        ASSERT_NE(strokeIt(direct), 0);
        const Pixels cut = minus(ring, pixels());
        EXPECT_EQ(minus(pixels(), ring), Pixels()) << "bevels stay inside the miter corners";
        for (const auto& corner : {RegionTest::Pixel{6, 6}, {53, 6}, {53, 53}, {6, 53}})
            EXPECT_EQ(cut.count(corner), 1u) << corner.first << "," << corner.second << "\n"
                                             << rows(pixels());
        EXPECT_LT(cut.size(), 4u * 16u) << "only the corners are cut";
    }
}

TEST_F(StrokeTest, HairlinesHaveNoJoinsOrCaps) {
    for (int flags : {EXCLUSIVE, INCLUSIVE}) {
        device(flags);
        pen(1, GE_CAP_ROUND, GE_JOIN_ROUND);
        polyline({{10, 10}, {40, 10}, {40, 30}});
        ASSERT_NE(strokeIt(1), 0);
        EXPECT_EQ(pieces(), 2) << "one line per segment";
        EXPECT_EQ(minus(pixels(), unite(box(10, 10, 40, 10), box(40, 10, 40, 30))), Pixels())
            << rows(pixels());
    }
    // Without the stroke edge rule widths up to 1 are hairlines too.
    device(INCLUSIVE);
    pen(0.5f, GE_CAP_SQUARE);
    polyline({{10, 10}, {40, 10}});
    ASSERT_NE(strokeIt(1), 0);
    EXPECT_EQ(pixels(), box(10, 10, 40, 10)) << rows(pixels());
}

TEST_F(StrokeTest, DiagonalHairlinesAreDrawnInEveryMode) {
    for (int flags : {EXCLUSIVE, INCLUSIVE}) {
        for (int direct : {1, 0}) {
            device(flags);
            pen(1, GE_CAP_FLAT);
            polyline({{10, 10}, {40, 25}, {70, 12}});
            ASSERT_NE(strokeIt(direct), 0);
            // One pixel or two per column along both segments.
            for (int x = 12; x <= 68; x += 4) {
                int n = 0;
                for (const auto& p : pixels())
                    n += p.first == x;
                EXPECT_TRUE(n >= 1 && n <= 3)
                    << "column " << x << (flags ? " exclusive" : " inclusive")
                    << (direct ? " direct\n" : " outline\n") << rows(pixels());
            }
        }
    }
}

TEST_F(StrokeTest, DegenerateSubpathsMakeAtMostADot) {
    struct Case {
        const char* what;
        uint8_t cap;
        bool closed;
        bool dot;
    };
    const Case cases[] = {
        {"moveto and closepath, round caps", GE_CAP_ROUND, true, true},
        {"moveto and closepath, flat caps", GE_CAP_FLAT, true, false},
        {"moveto and closepath, square caps", GE_CAP_SQUARE, true, false},
        {"zero-length open subpath, round caps", GE_CAP_ROUND, false, true},
        {"zero-length open subpath, square caps", GE_CAP_SQUARE, false, false},
        {"zero-length open subpath, flat caps", GE_CAP_FLAT, false, false},
    };
    for (const Case& c : cases) {
        for (int direct : {1, 0}) {
            device(EXCLUSIVE);
            pen(6, c.cap);
            move(30.25f, 40.25f);
            if (c.closed)
                close();
            else
                line(30.25f, 40.25f);
            EXPECT_NE(strokeIt(direct), 0) << c.what;
            if (!c.dot) {
                EXPECT_TRUE(pixels().empty()) << c.what << "\n" << rows(pixels());
                continue;
            }
            // A disc of radius 3 around (30.75, 40.75) after the half-pixel shift.
            EXPECT_TRUE(pixels().count({30, 40}) && pixels().count({27, 40}) &&
                        pixels().count({32, 40}) && pixels().count({30, 37}) &&
                        pixels().count({30, 42}))
                << c.what << "\n"
                << rows(pixels());
            EXPECT_EQ(minus(pixels(), box(27, 37, 34, 44)), Pixels()) << c.what;
            EXPECT_EQ(pixels().count({27, 37}), 0u) << c.what;
        }
    }
}

TEST_F(StrokeTest, ZeroLengthSegmentsAddNothing) {
    for (int direct : {1, 0}) {
        device(EXCLUSIVE);
        pen(4, GE_CAP_FLAT, GE_JOIN_MITER);
        polyline({{10, 10}, {40, 10}, {40, 30}});
        ASSERT_NE(strokeIt(direct), 0);
        const Pixels plain = pixels();
        const int plainPieces = pieces();
        polyline({{10, 10}, {10, 10}, {40, 10}, {40, 10}, {40, 30}, {40, 30}});
        ASSERT_NE(strokeIt(direct), 0);
        EXPECT_EQ(pixels(), plain) << rows(pixels());
        if (direct) {
            EXPECT_EQ(pieces(), plainPieces);
        }
    }
}

// Joins between the pieces of a flattened curve are merged into the next quadrilateral (miter
// or bevel) while their outer corners lie less than about 10 pixels apart; further apart they
// are round wedges of their own.
TEST_F(StrokeTest, CurvePiecesJoinByMergedBevelsOrRoundWedges) {
    struct Case {
        float width;
        bool wedges;
    };
    for (const Case c : {Case{12, false}, Case{1000, true}}) {
        device(EXCLUSIVE, 64, 64, 200, 200);
        pen(c.width, GE_CAP_FLAT, GE_JOIN_MITER);
        // The pieces the stroke will have.
        ASSERT_EQ(sk_begin(stroke(), 1, ctx_->stroke_rule), 1);
        const GEPOINT start = {100, 300};
        const GEPOINT d[3] = {{0, -150}, {200, 0}, {0, 150}};
        GESEGMENT* nodes = ge_flatten(stroke(), &start, d);
        ASSERT_NE(nodes, nullptr);
        int count = 0;
        for (GESEGMENT* n = nodes; n; n = n->next)
            ++count;
        ge_freesegments(ctx_, nodes);

        move(100, 300);
        ASSERT_EQ(ge_curveto(ctx_, 100, 150, 300, 150, 300, 300), 1);
        ASSERT_NE(strokeIt(1), 0);
        if (c.wedges) {
            EXPECT_GT(pieces(), count) << "wedge triangles besides the quadrilaterals";
        } else {
            EXPECT_EQ(pieces(), count) << "one quadrilateral a piece, joins merged";
        }
    }
}

// Degenerate input ends in bounded time with what can be seen: a line across the page from
// beyond the float range's far ends, dashed or not, a wide dot far away, and points that are
// not numbers.
TEST_F(StrokeTest, DegenerateCoordinatesEndInBoundedTime) {
    const float huge = 1.0e30f;
    for (int direct : {1, 0}) {
        for (uint32_t mask : {GE_DASH_SOLID, 0xF0F0F0F0u}) {
            pen(3, GE_CAP_ROUND, GE_JOIN_ROUND);
            stroke()->dash_mask = mask;
            stroke()->dash_unit = 1;
            polyline({{-huge, 40}, {huge, 40}, {huge, 60}});
            EXPECT_NE(strokeIt(direct), 0);
            EXPECT_LT(capture_.calls, 400);
            if (mask == GE_DASH_SOLID) {
                EXPECT_TRUE(pixels().count({0, 40}) && pixels().count({95, 40}))
                    << rows(pixels());
            }
        }
        stroke()->dash_mask = GE_DASH_SOLID;
        pen(9, GE_CAP_ROUND);
        polyline({{huge, -huge}, {huge, -huge}});
        EXPECT_NE(strokeIt(direct), 0);
        EXPECT_TRUE(pixels().empty());
        // A pen wider than any page: its dot is flattened anew (to the flattener's depth
        // limit, which takes a while) and covers the raster.
        if (direct) {
            pen(huge, GE_CAP_ROUND, GE_JOIN_ROUND);
            polyline({{50, 50}, {50, 50}});
            EXPECT_NE(strokeIt(direct), 0);
            EXPECT_TRUE(pixels().count({0, 0}) && pixels().count({95, 94})) << rows(pixels());
        }
        const float nan = std::nanf("");
        polyline({{10, 10}, {nan, 20}, {30, nan}});
        strokeIt(direct);  // any result, but an end
    }
}

TEST_F(StrokeTest, PathWithoutMovetoStartsAtTheOrigin) {
    pen(4, GE_CAP_FLAT, GE_JOIN_MITER);
    polyline({{10, 10}, {40, 10}});  // leaves an open subpath behind
    ASSERT_NE(strokeIt(1), 0);
    const GEPOINT p = {0, 30};
    ASSERT_EQ(ge_lineto(ctx_, &p), 1);  // stored as it is, without a current point
    ASSERT_NE(strokeIt(1), 0);
    EXPECT_EQ(pieces(), 1) << "one quadrilateral, no join with the earlier stroke";
    EXPECT_EQ(pixels(), box(0, 0, 1, 29)) << rows(pixels());
}

TEST_F(StrokeTest, InvalidCapFailsAnOpenPath) {
    for (int direct : {1, 0}) {
        device(EXCLUSIVE);
        pen(4, 3);
        polyline({{10, 10}, {40, 10}});
        EXPECT_EQ(strokeIt(direct), 0);
        if (direct) {
            EXPECT_FALSE(ge_storeempty(&ctx_->path)) << "a failed stroke keeps the path";
        }
        // A closed path needs no cap.
        ge_newpath(ctx_);
        polyline({{10, 10}, {40, 10}, {40, 40}}, true);
        EXPECT_NE(strokeIt(direct), 0);
    }
}

TEST_F(StrokeTest, EmptyPathAndEmptyMaskPaintNothing) {
    EXPECT_EQ(strokeIt(1), 1);
    EXPECT_EQ(capture_.calls, 0);
    pen(4, GE_CAP_ROUND);
    stroke()->dash_mask = 0;
    polyline({{10, 10}, {40, 10}});
    EXPECT_EQ(strokeIt(1), 1);
    EXPECT_EQ(strokeIt(0), 1);
    EXPECT_EQ(capture_.calls, 0);
}

TEST_F(StrokeTest, RoundJoinsAndCapsUseOnePenPerHalfWidth) {
    pen(9, GE_CAP_ROUND, GE_JOIN_ROUND);
    polyline({{10, 10}, {40, 10}});
    ASSERT_NE(strokeIt(1), 0);
    EXPECT_GT(sk()->pen_count, 8);
    EXPECT_LE(sk()->pen_count, SK_PEN_VERTICES);
    EXPECT_EQ(sk()->pen_half_width, 4.5f);
    // A pen too large for 149 vertices is flattened anew for every dot.
    // Seen through a raster around its left edge, at x = 250.
    device(EXCLUSIVE, 100, 100, 200, 950);
    pen(1500, GE_CAP_ROUND, GE_JOIN_ROUND);
    polyline({{1000, 1000}, {1000, 1000}});
    ASSERT_NE(strokeIt(1), 0);
    EXPECT_EQ(sk()->pen_count, 0);
    EXPECT_TRUE(pixels().count({251, 1000}) && pixels().count({299, 950}) &&
                pixels().count({299, 1048}))
        << rows(pixels());
    EXPECT_FALSE(pixels().count({248, 1000}) || pixels().count({251, 950}));
}

// Dots at the same sub-pixel position inside a rectangular clip are reported as moved
// references to the first one's record.
TEST_F(StrokeTest, RepeatedDotsBecomeTranslatedReferences) {
    pen(5, GE_CAP_ROUND);
    for (int i = 0; i < 5; ++i) {
        move(10.25f + 12.0f * float(i), 20.5f);
        close();
    }
    ASSERT_NE(strokeIt(1), 0);
    ASSERT_EQ(capture_.flags.size(), 5u);
    EXPECT_EQ(capture_.flags[0] & GE_REGION_TRANSLATED, 0);
    for (int i = 1; i < 5; ++i)
        EXPECT_NE(capture_.flags[i] & GE_REGION_TRANSLATED, 0) << i;
    // Each copy is the first dot moved by 12 columns.
    Pixels first, moved;
    for (const auto& p : pixels()) {
        if (p.first < 20)
            first.insert(p);
        else if (p.first >= 44 && p.first < 56)
            moved.insert({p.first - 36, p.second});
    }
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, moved);

    // Another sub-pixel position is rasterised anew; the cache goes with the context.
    move(80.75f, 20.5f);
    close();
    ASSERT_NE(strokeIt(1), 0);
    ASSERT_EQ(capture_.flags.size(), 1u);
    EXPECT_EQ(capture_.flags[0] & GE_REGION_TRANSLATED, 0);
    EXPECT_EQ(sk()->dot_count, 2);
    EXPECT_EQ(ge_delete(ctx_), 1);
    ctx_ = nullptr;
    EXPECT_EQ(pool_->in_use, 0u) << "cached dots are released with the context";
}

TEST_F(StrokeTest, OutlineStrokeFillsEveryPixelOnce) {
    // Overlapping pieces of a sharp turn are reported once, in one fill.
    pen(8, GE_CAP_ROUND, GE_JOIN_ROUND);
    polyline({{10, 10}, {60, 12}, {12, 20}});
    ASSERT_NE(strokeIt(0), 0);
    EXPECT_EQ(capture_.calls, 1);
    const Pixels outline = pixels();
    polyline({{10, 10}, {60, 12}, {12, 20}});
    ASSERT_NE(strokeIt(1), 0);
    EXPECT_GT(capture_.calls, 3);
    // Pieces filled apart and together cover nearly the same pixels: edge pixels of
    // overlapping pieces may differ under the exclusive rule.
    const Pixels onlyDirect = minus(pixels(), outline), onlyOutline = minus(outline, pixels());
    EXPECT_LT(onlyDirect.size() + onlyOutline.size(), outline.size() / 20)
        << rows(onlyDirect) << "\n--\n"
        << rows(onlyOutline);
}

TEST_F(StrokeTest, CreateFailsWhenThePoolIsExhausted) {
    GECONTEXT probe{};
    probe.allocate = [](MMPOOL*, size_t) -> void* { return nullptr; };
    probe.release = mmFree;
    probe.pool = pool_;
    EXPECT_EQ(sk_create(&probe), 0);
    EXPECT_EQ(probe.stroke, nullptr);
}

}  // namespace
