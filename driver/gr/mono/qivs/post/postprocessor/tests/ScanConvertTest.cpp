// Scan conversion: rectangles and lines without edge processing, polygons through chains under
// both fill rules and both edge modes, the raster's bounds, the three chain representations and
// the clip mode's special cases.
#include <cmath>

#include "driver/gr/mono/qivs/post/postprocessor/gepath.h"
#include "driver/gr/mono/qivs/post/postprocessor/geraster.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/EngineFixture.h"
#include "platform/testing/Faults.h"

namespace {

using RegionTest::box;
using RegionTest::Pixels;
using RegionTest::rows;

constexpr int NONZERO = GE_RULE_NONZERO;
constexpr int EVENODD = 0;
constexpr int EXCLUSIVE = GE_RULE_EXCLUSIVE;

Pixels unite(Pixels a, const Pixels& b) {
    a.insert(b.begin(), b.end());
    return a;
}
Pixels minus(Pixels a, const Pixels& b) {
    for (const auto& p : b)
        a.erase(p);
    return a;
}

class ScanConvertTest : public EngineFixture {};

TEST_F(ScanConvertTest, PixelIndexRoundsNegativesOneFurther) {
    struct Case {
        float v;
        int32_t px;
    } cases[] = {{0, 0},
                 {0.9f, 0},
                 {3, 3},
                 {-0.5f, -1},
                 {-2, -3},
                 {-2.5f, -3},
                 {1e20f, 1073741824},
                 {-1e20f, -1073741824}};
    for (const Case& c : cases)
        EXPECT_EQ(ge_px(c.v), c.px) << c.v;
}

TEST_F(ScanConvertTest, RectangleIsOneRecordInBothEdgeModes) {
    struct Case {
        int rule;
        Pixels expected;
    } cases[] = {{NONZERO, box(0, 0, 10, 5)},
                 {NONZERO | EXCLUSIVE, box(0, 0, 9, 4)},
                 {EVENODD | EXCLUSIVE, box(0, 0, 9, 4)}};
    for (const Case& c : cases) {
        polygon({{0.2f, 0.2f}, {10.8f, 0.2f}, {10.8f, 5.9f}, {0.2f, 5.9f}});
        const Pixels got = paint(c.rule);
        EXPECT_EQ(got, c.expected) << c.rule << "\n" << rows(got);
        EXPECT_EQ(capture_.records, 1u) << c.rule;
        ASSERT_EQ(capture_.flags.size(), 1u);
        EXPECT_EQ(capture_.flags[0] & GE_REGION_RECT, GE_REGION_RECT) << c.rule;
    }
    // Turned so slightly that every corner stays in its pixel: still a rectangle.
    polygon({{20.1f, 10.2f}, {40.9f, 10.6f}, {40.5f, 30.9f}, {20.3f, 30.4f}});
    EXPECT_EQ(paint(NONZERO), box(20, 10, 40, 30));
    EXPECT_EQ(capture_.flags.at(0) & GE_REGION_RECT, GE_REGION_RECT);
    // Touching the raster with its last column only is kept in the inclusive mode.
    polygon({{-5.5f, 2.5f}, {0.5f, 2.5f}, {0.5f, 4.5f}, {-5.5f, 4.5f}});
    EXPECT_EQ(paint(NONZERO), box(0, 2, 0, 4));
}

TEST_F(ScanConvertTest, LinesCoverTheirPixelsByTheEdgeMode) {
    struct Case {
        GEPOINT a, b;
        int rule;
        Pixels expected;
    } cases[] = {
        {{2.5f, 3}, {5.5f, 3}, NONZERO, box(2, 3, 6, 3)},
        {{2.5f, 3}, {5.5f, 3}, NONZERO | EXCLUSIVE, box(2, 3, 5, 3)},
        {{2.5f, 3}, {5, 3}, NONZERO, box(2, 3, 5, 3)},
        {{2.5f, 3}, {5, 3}, NONZERO | EXCLUSIVE, box(2, 3, 4, 3)},
        {{2.5f, 3.5f}, {5.5f, 3.5f}, NONZERO, box(2, 3, 6, 4)},
        {{2.5f, 3.5f}, {5.5f, 3.5f}, NONZERO | EXCLUSIVE, box(2, 3, 5, 3)},
        {{7.5f, 1.5f}, {7.5f, 4.5f}, NONZERO, box(7, 1, 8, 5)},
    };
    for (const Case& c : cases) {
        // The two points alone, as the stroker hands a hairline over.
        ASSERT_EQ(pb_moveto(ctx_->raster, &c.a), 1);
        ASSERT_EQ(pb_addpoints(ctx_->raster, &c.b, 1), 1);
        capture_.clear();
        capture_.install(ctx_->raster);
        ASSERT_EQ(ge_rasterize(ctx_->raster, c.rule), 7);
        const Pixels got = capture_.pixels;
        EXPECT_EQ(got, c.expected)
            << c.a.x << "," << c.a.y << " - " << c.b.x << "," << c.b.y << " rule " << c.rule << "\n"
            << rows(got);
    }
    // A slanted line: one span per row, each row joined to the next.
    const GEPOINT a{10.5f, 10.5f}, b{30.5f, 20.5f};
    ASSERT_EQ(ge_moveto(ctx_, &a), 1);
    ASSERT_EQ(ge_lineto(ctx_, &b), 1);
    const Pixels got = paint(NONZERO);
    EXPECT_EQ(got.count({10, 10}), 1u);
    EXPECT_EQ(got.count({30, 20}), 1u);
    for (int y = 10; y <= 20; ++y) {
        int n = 0;
        for (int x = 0; x < 200; ++x)
            n += int(got.count({x, y}));
        EXPECT_GE(n, 1) << y;
        EXPECT_LE(n, 3) << y;
    }
}

TEST_F(ScanConvertTest, TriangleTopRowIsTheUnionOfBothChains) {
    polygon({{50.5f, 10.2f}, {80.5f, 40.5f}, {20.5f, 40.5f}});
    const Pixels got = paint(NONZERO);
    // Row 10 holds the apex and the two chains' first extents.
    int first = 1000, last = -1;
    for (const auto& p : got)
        if (p.second == 10)
            first = std::min(first, p.first), last = std::max(last, p.first);
    EXPECT_LE(first, 50);
    EXPECT_GE(last, 50);
    EXPECT_LE(last - first, 2) << rows(got);
    EXPECT_EQ(got.count({50, 30}), 1u);
    EXPECT_EQ(got.count({20, 40}), 1u);
    EXPECT_EQ(got.count({80, 40}), 1u);
    EXPECT_EQ(got.count({50, 41}), 0u);
}

TEST_F(ScanConvertTest, SelfCrossingStarByRule) {
    // A five-pointed star drawn in one stroke: its centre pentagon has winding 2.
    const float cx = 100.3f, cy = 50.3f, r = 45;
    std::vector<GEPOINT> pts;
    for (int i = 0; i < 5; ++i) {
        const double a = -M_PI / 2 + i * 4 * M_PI / 5;
        pts.push_back({float(cx + r * std::cos(a)), float(cy + r * std::sin(a))});
    }
    const auto star = [&] {
        for (size_t i = 0; i < pts.size(); ++i)
            ASSERT_EQ(i == 0 ? ge_moveto(ctx_, &pts[i]) : ge_lineto(ctx_, &pts[i]), 1);
        ASSERT_EQ(ge_closepath(ctx_), 1);
    };
    star();
    const Pixels winding = paint(NONZERO);
    star();
    const Pixels alternate = paint(EVENODD);
    EXPECT_EQ(winding.count({100, 50}), 1u);
    EXPECT_EQ(alternate.count({100, 50}), 0u);
    EXPECT_EQ(alternate.count({100, 10}), 1u);  // a point of the star
    EXPECT_EQ(winding.count({100, 10}), 1u);
    EXPECT_TRUE(std::includes(winding.begin(), winding.end(), alternate.begin(), alternate.end()));
    star();
    const Pixels exclusive = paint(NONZERO | EXCLUSIVE);
    EXPECT_TRUE(std::includes(winding.begin(), winding.end(), exclusive.begin(), exclusive.end()));
    EXPECT_LT(exclusive.size(), winding.size());
}

TEST_F(ScanConvertTest, OverlappingSquaresByOrientationAndRule) {
    const auto square = [&](float x, float y, bool clockwise) {
        const GEPOINT a{x, y}, b{x + 40, y}, c{x + 40, y + 40}, d{x, y + 40};
        ASSERT_EQ(ge_moveto(ctx_, &a), 1);
        for (const GEPOINT& p :
             clockwise ? std::vector<GEPOINT>{b, c, d} : std::vector<GEPOINT>{d, c, b})
            ASSERT_EQ(ge_lineto(ctx_, &p), 1);
        ASSERT_EQ(ge_closepath(ctx_), 1);
    };
    const Pixels first = box(10, 10, 50, 50), second = box(30, 30, 70, 70);
    const Pixels overlapInterior = box(31, 31, 49, 49);
    struct Case {
        bool sameOrientation;
        int rule;
        bool overlapFilled;
    } cases[] = {{true, NONZERO, true},
                 {true, EVENODD, false},
                 {false, NONZERO, false},
                 {false, EVENODD, false}};
    for (const Case& c : cases) {
        square(10.5f, 10.5f, true);
        square(30.5f, 30.5f, c.sameOrientation);
        const Pixels got = paint(c.rule);
        const Pixels expected =
            c.overlapFilled ? unite(first, second) : minus(unite(first, second), overlapInterior);
        for (const auto& p : overlapInterior)
            ASSERT_EQ(got.count(p), c.overlapFilled ? 1u : 0u)
                << c.sameOrientation << " " << c.rule << " " << p.first << "," << p.second;
        EXPECT_EQ(minus(got, overlapInterior), minus(expected, overlapInterior))
            << c.sameOrientation << " " << c.rule << "\n"
            << rows(got);
    }
}

TEST_F(ScanConvertTest, DegenerateAndFarAwayPaths) {
    // Zero area: the pixels of its line in the inclusive mode, nothing in the exclusive one.
    polygon({{10.5f, 10.5f}, {20.5f, 20.5f}, {30.5f, 30.5f}});
    const Pixels line = paint(NONZERO);
    EXPECT_EQ(line.count({20, 20}), 1u);
    EXPECT_LE(line.size(), 70u);
    polygon({{10.5f, 10.5f}, {20.5f, 20.5f}, {30.5f, 30.5f}});
    EXPECT_LE(paint(NONZERO | EXCLUSIVE).size(), 21u);
    // All points equal: at most the one pixel.
    polygon({{5.5f, 5.5f}, {5.5f, 5.5f}, {5.5f, 5.5f}, {5.5f, 5.5f}, {5.5f, 5.5f}});
    EXPECT_LE(paint(NONZERO).size(), 1u);
    // Far outside the raster on any side: nothing.
    polygon({{5000.5f, 10}, {5100, 20}, {5050, 90}});
    EXPECT_TRUE(paint(NONZERO).empty());
    polygon({{10, -5000.5f}, {100, -4000}, {50, -3000}});
    EXPECT_TRUE(paint(NONZERO).empty());
    // Wholly left of the raster but winding round rows of it: those rows fill from column 0.
    polygon({{-300.5f, 20.5f},
             {-100.5f, 20.5f},
             {-100.5f, 40.5f},
             {-300.5f, 40.5f},
             {-300.5f, 30.5f},
             {50.5f, 30.5f},
             {50.5f, 35.5f},
             {-300.5f, 35.5f}});
    const Pixels left = paint(NONZERO);
    EXPECT_EQ(left, box(0, 30, 50, 35)) << rows(left);
}

TEST_F(ScanConvertTest, CoordinatesAtTheLimitsOfTwentyEightFour) {
    const float big = 134217727.0f;  // 2^27 - 1: the largest 28.4 value in pixels
    polygon({{-big, -big}, {big, -big}, {big, big}, {-big, big * 0.999f}});
    EXPECT_EQ(paint(NONZERO), box(0, 0, 199, 99));
    polygon({{-big, 50.5f}, {150.5f, 20.5f}, {150.5f, 80.5f}});
    const Pixels wedge = paint(NONZERO);
    EXPECT_EQ(wedge.count({0, 50}), 1u);
    EXPECT_EQ(wedge.count({150, 50}), 1u);
    EXPECT_EQ(wedge.count({151, 50}), 0u);
    EXPECT_EQ(wedge.count({0, 19}), 0u);
    EXPECT_EQ(wedge.count({0, 81}), 0u);
    const GEPOINT a{-big, -big}, b{big, big};
    ASSERT_EQ(ge_moveto(ctx_, &a), 1);
    ASSERT_EQ(ge_lineto(ctx_, &b), 1);
    const Pixels diagonal = paint(NONZERO);
    EXPECT_EQ(diagonal.count({50, 50}), 1u);
    EXPECT_LE(diagonal.size(), 300u);
}

TEST_F(ScanConvertTest, RepresentationsGiveTheSamePixels) {
    // A disc of n points: up to 1000 entries deltas, more float edges.
    const auto disc = [&](int n) {
        std::vector<GEPOINT> pts;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * M_PI * i / n;
            pts.push_back({float(100.25 + 40 * std::cos(a)), float(50.25 + 40 * std::sin(a))});
        }
        for (size_t i = 0; i < pts.size(); ++i)
            ASSERT_EQ(i == 0 ? ge_moveto(ctx_, &pts[i]) : ge_lineto(ctx_, &pts[i]), 1);
        ASSERT_EQ(ge_closepath(ctx_), 1);
    };
    disc(600);
    const Pixels deltas = paint(NONZERO);
    EXPECT_EQ(ctx_->raster->representation, 0);
    disc(1200);
    const Pixels edges = paint(NONZERO);
    EXPECT_EQ(ctx_->raster->representation, 2);
    // The two polygons differ by far less than a pixel: only edge pixels may differ.
    EXPECT_LE(minus(deltas, edges).size() + minus(edges, deltas).size(), 20u);
    EXPECT_EQ(edges.count({100, 50}), 1u);
    // A zigzag whose plain deltas overflow the delta area takes run-length deltas.
    std::vector<GEPOINT> zig;
    for (int i = 0; i < 60; ++i)
        zig.push_back({float(3 * i) + 0.5f, i % 2 ? 99.5f : 0.5f});
    zig.push_back({180.5f, 99.5f});
    zig.push_back({0.5f, 99.5f});
    for (size_t i = 0; i < zig.size(); ++i)
        ASSERT_EQ(i == 0 ? ge_moveto(ctx_, &zig[i]) : ge_lineto(ctx_, &zig[i]), 1);
    ASSERT_EQ(ge_closepath(ctx_), 1);
    const Pixels zigzag = paint(NONZERO);
    EXPECT_EQ(ctx_->raster->representation, 1);
    EXPECT_EQ(zigzag.count({1, 98}), 1u);
}

TEST_F(ScanConvertTest, ManySpansMakeSeveralBlocks) {
    device(0, 0, 200, 1500, 0);
    polygon({{10.5f, 0.5f}, {100.5f, 0.5f}, {100.5f, 1400.5f}, {10.5f, 1200.5f}});
    const Pixels got = paint(NONZERO);
    EXPECT_EQ(capture_.records, 2u);
    EXPECT_EQ(got.count({80, 1300}), 1u);
    EXPECT_EQ(got.count({50, 1300}), 0u);
    EXPECT_EQ(got.count({100, 1399}), 1u);
}

TEST_F(ScanConvertTest, ShortOfMemoryTheSpansAreHandedOnBlockByBlock) {
    device(0, 0, 200, 1500, 0);
    const auto shape = [&] {
        polygon({{10.5f, 0.5f}, {100.5f, 0.5f}, {100.5f, 1400.5f}, {10.5f, 1200.5f}});
    };
    shape();
    const Pixels whole = paint(NONZERO);
    ASSERT_EQ(capture_.calls, 1);
    // Room for one block more and no further chunk: the first pass cannot keep two blocks and
    // their clipped copies, the second hands each block on as it is finished.
    ge_resetraster(ctx_->raster, GE_RASTER_PAINT);  // the first paint's records go
    void* reserve = mmAlloc(pool_, 14000);
    ASSERT_NE(reserve, nullptr);
    while (pool_->free.next != &pool_->free)
        ASSERT_NE(mmAlloc(pool_, pool_->free.next->size), nullptr);
    platform::faults::Fault always;
    always.count = 0;
    platform::faults::arm("HeapAlloc", always);
    mmFree(pool_, reserve);
    shape();
    const Pixels streamed = paint(NONZERO);
    platform::faults::disarmAll();
    EXPECT_EQ(capture_.calls, 3);  // two blocks, then the closing empty call
    EXPECT_EQ(capture_.lastResult, 1);
    EXPECT_EQ(streamed, whole);
}

TEST_F(ScanConvertTest, ClipModeSpecialCases) {
    GERASTER* r = ctx_->raster;
    // One point: a zero-length line becomes the clip, reaching to the next pixel as any line's
    // far end does.
    const GEPOINT p{20.5f, 30.5f};
    ASSERT_EQ(ge_moveto(ctx_, &p), 1);
    ASSERT_EQ(ge_clip(ctx_, NONZERO), 1);
    EXPECT_EQ(RegionTest::pixelsOf(r->clip_region.head), box(20, 30, 21, 31));
    // A paint under it keeps only that pixel.
    ge_newpath(ctx_);
    polygon({{0.5f, 0.5f}, {100.5f, 0.5f}, {100.5f, 90.5f}, {0.5f, 90.5f}});
    EXPECT_EQ(paint(NONZERO), box(20, 30, 21, 31));
    // A triangle clip cuts a rectangle row by row.
    polygon({{10.5f, 10.5f}, {60.5f, 10.5f}, {10.5f, 60.5f}});
    ASSERT_EQ(ge_clip(ctx_, NONZERO), 1);
    ge_newpath(ctx_);
    polygon({{0.5f, 30.5f}, {150.5f, 30.5f}, {150.5f, 35.5f}, {0.5f, 35.5f}});
    const Pixels cut = paint(NONZERO);
    EXPECT_EQ(cut.count({10, 30}), 1u);
    EXPECT_EQ(cut.count({40, 30}), 1u);
    EXPECT_EQ(cut.count({45, 35}), 0u);
    EXPECT_EQ(cut.count({9, 32}), 0u);
}

}  // namespace
