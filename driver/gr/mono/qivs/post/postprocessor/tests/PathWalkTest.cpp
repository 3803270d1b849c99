// The path walk: the point buffer's subpaths, curve flattening at the flatness tolerance, and
// the walk of the element store into closed polygons.
#include <cmath>

#include "driver/gr/mono/qivs/post/postprocessor/gepath.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/EngineFixture.h"

namespace {

using RegionTest::box;
using RegionTest::rows;

// Tests three stages of turning a path into an area. The pb_ calls fill the raster's point buffer,
// ge_flatten cuts a cubic into a linked list of segments, and paint or ge_fillpath walks the
// elements stored by ge_moveto, ge_lineto and ge_curveto. Buffer tests look at the entries
// directly, curve tests measure the segments that flatten() copies out, and walk tests compare
// painted pixels. The stages share the raster and stroke of ctx_, so a stroke setting made for one
// curve stays until it is set again.
class PathWalkTest : public EngineFixture {
  protected:
    GERASTER* raster() { return ctx_->raster; }
    // A subpath begins with a head entry that holds its count, and its points follow, so entry(0)
    // is not a point. The array is looked up at each call because growing the buffer replaces it.
    GEPOINT entry(int i) { return raster()->points[i].point; }
    int32_t count(int i) { return raster()->points[i].head.count; }

    // The flattened list of a cubic from p0 with absolute control points, without normals.
    std::vector<GESEGMENT> flatten(GEPOINT p0, GEPOINT p1, GEPOINT p2, GEPOINT p3,
                                   float halfWidth = 0) {
        GESTROKE* s = ctx_->stroke;
        s->half_width = halfWidth;
        s->width = halfWidth * 2;
        s->no_normals = halfWidth == 0 ? 1 : 0;
        // Has to follow the width and no_normals settings, because the tolerance is computed from
        // them.
        sk_flatness(s);
        // ge_flatten wants each control point relative to the one before it. For (0,0), (100,0),
        // (100,100), (0,100) the differences are (100,0), (0,100) and (-100,0).
        const GEPOINT d[3] = {
            {p1.x - p0.x, p1.y - p0.y}, {p2.x - p1.x, p2.y - p1.y}, {p3.x - p2.x, p3.y - p2.y}};
        GESEGMENT* first = ge_flatten(s, &p0, d);
        std::vector<GESEGMENT> out;
        for (GESEGMENT* n = first; n; n = n->next)
            out.push_back(*n);
        // The segments were copied by value, so they outlive the list, but their next pointers
        // must not be followed after this.
        ge_freesegments(ctx_, first);
        return out;
    }
};

TEST_F(PathWalkTest, PointBufferKeepsSubpathsWithTheirCounts) {
    const GEPOINT a{1, 1}, b{5, 1}, c{5, 5}, d{9, 9};
    ASSERT_EQ(pb_moveto(raster(), &a), 1);
    ASSERT_EQ(pb_moveto(raster(), &d), 1);  // a moveto after a moveto: the first is dropped
    // One head and one point: the second moveto replaced the first one's point instead of starting
    // another subpath.
    EXPECT_EQ(raster()->points_length, 2);
    EXPECT_EQ(entry(1).x, 9);
    ASSERT_EQ(pb_addpoints(raster(), &b, 1), 1);
    ASSERT_EQ(pb_addpoints(raster(), &d, 1), 1);  // back to its start exactly
    ASSERT_EQ(pb_closesub(raster()), 1);
    EXPECT_EQ(raster()->points_length, 4);  // no extra closing point
    ASSERT_EQ(pb_moveto(raster(), &a), 1);
    // The count includes the head: head, start, one point and the return to the start make 4. It
    // is checked once the next moveto has begun a new subpath, whose head sits at index 4, the
    // mark.
    EXPECT_EQ(count(0), 4);
    EXPECT_EQ(raster()->points_mark, 4);
    ASSERT_EQ(pb_addpoints(raster(), &b, 1), 1);
    ASSERT_EQ(pb_addpoints(raster(), &c, 1), 1);
    ASSERT_EQ(pb_closesub(raster()), 1);  // ends elsewhere: the start is appended
    // Four entries of the first subpath, then a head, three points and the appended start make 9,
    // so the closing point is at index 8.
    EXPECT_EQ(raster()->points_length, 9);
    EXPECT_EQ(entry(8).x, 1);
    EXPECT_EQ(entry(8).y, 1);
}

TEST_F(PathWalkTest, PointBufferGrowsByThousandsAndKeepsItsInitialArray) {
    const GEPBENTRY* initial = raster()->initial_points;
    const GEPOINT p{3, 4};
    ASSERT_EQ(pb_moveto(raster(), &p), 1);
    for (int i = 0; i < 2500; ++i)
        ASSERT_EQ(pb_addpoints(raster(), &p, 1), 1);
    // The head, the start and 2500 points need 2502 entries, so the capacity goes from 1000
    // through 2000 to 3000.
    EXPECT_EQ(raster()->points_capacity, 3000);
    EXPECT_NE(raster()->points, initial);
    EXPECT_EQ(raster()->points_length, 2502);
    // The reset returns to the initial array and its capacity, so one large path does not fix the
    // buffer's size for later ones.
    ge_resetraster(raster(), GE_RASTER_PAINT);
    EXPECT_EQ(raster()->points, initial);
    EXPECT_EQ(raster()->points_capacity, 1000);
}

TEST_F(PathWalkTest, QuarterCircleLikeCurveIsCutWithinTheTolerance) {
    const GEPOINT p0{0, 0}, p1{100, 0}, p2{100, 100}, p3{0, 100};
    const std::vector<GESEGMENT> segs = flatten(p0, p1, p2, p3);
    ASSERT_GT(segs.size(), 8u);
    EXPECT_EQ(segs.front().at.point.x, 0);
    EXPECT_EQ(segs.front().at.point.y, 0);
    const GESEGMENT& last = segs.back();
    // A segment stores its start and a vector, so the curve's end has to be computed from the last
    // one.
    EXPECT_NEAR(last.at.point.x + last.vector.x, 0, 1e-3);
    EXPECT_NEAR(last.at.point.y + last.vector.y, 100, 1e-3);
    // Each segment's parameter midpoint lies within sqrt(0.5) pixel of the segment: sample the
    // curve densely and check every sample's distance to the polyline.
    auto bez = [&](float t) {
        // The start is the origin and drops out of the sums. Halfway, at t = 0.5, x is 37.5 + 37.5
        // = 75 and y is 37.5 + 12.5 = 50.
        const float u = 1 - t;
        return GEPOINT{3 * u * u * t * 100 + 3 * u * t * t * 100,
                       3 * u * t * t * 100 + t * t * t * 100};
    };
    for (int i = 0; i <= 200; ++i) {
        const GEPOINT q = bez(i / 200.0f);
        float best = 1e9f;
        for (const GESEGMENT& s : segs) {
            // The sample is projected onto the segment and held between its ends, so the distance
            // is to the piece itself and not to its endless line. A segment of length 0 uses its
            // start and avoids a division by zero.
            const float l2 = s.vector.x * s.vector.x + s.vector.y * s.vector.y;
            float t =
                l2 > 0
                    ? ((q.x - s.at.point.x) * s.vector.x + (q.y - s.at.point.y) * s.vector.y) / l2
                    : 0;
            t = std::fmax(0, std::fmin(1, t));
            const float dx = s.at.point.x + t * s.vector.x - q.x;
            const float dy = s.at.point.y + t * s.vector.y - q.y;
            best = std::fmin(best, std::sqrt(dx * dx + dy * dy));
        }
        // The tolerance is kept squared as 0.5, so the distance allowed is its root, about 0.707
        // pixel.
        EXPECT_LE(best, std::sqrt(0.5f) + 1e-3f) << "t = " << i / 200.0f;
    }
    // The pieces chain: each starts where the one before ends, also in the accumulated start.
    for (size_t i = 1; i < segs.size(); ++i) {
        EXPECT_NEAR(segs[i].at.point.x, segs[i - 1].at.point.x + segs[i - 1].vector.x, 1e-3);
        EXPECT_NEAR(segs[i].start.x, segs[i - 1].start.x + segs[i - 1].vector.x, 1e-3);
        // Without normals the length is not worked out and stays at -1.
        EXPECT_EQ(segs[i].length, -1.0f);
    }
}

TEST_F(PathWalkTest, ShortAndClosedCurves) {
    // A chord shorter than a pixel: one segment.
    EXPECT_EQ(flatten({10, 10}, {10.2f, 10}, {10.4f, 10.2f}, {10.5f, 10.5f}).size(), 1u);
    // A loop back to its start is split although its chord is 0.
    const std::vector<GESEGMENT> loop = flatten({10, 10}, {40, 0}, {40, 40}, {10, 10});
    EXPECT_GT(loop.size(), 4u);
    // Huge coordinates end in a bounded number of pieces.
    const std::vector<GESEGMENT> huge = flatten({0, 0}, {1e8f, 0}, {1e8f, 1e8f}, {0, 1e8f});
    EXPECT_LE(huge.size(), 65536u);
    // The lower bound makes sure the limit on pieces does not come from giving up on the curve
    // early.
    EXPECT_GT(huge.size(), 1000u);
}

TEST_F(PathWalkTest, StrokingCurvesCarryNormalsOfHalfTheWidth) {
    const std::vector<GESEGMENT> segs = flatten({0, 0}, {30, 0}, {60, 0}, {90, 30}, 2.0f);
    ASSERT_GT(segs.size(), 1u);
    for (const GESEGMENT& s : segs) {
        // With a pen width the length is the real one, the normal is as long as half the width,
        // here 2, and the zero product below shows that it stands at a right angle to the segment.
        EXPECT_NEAR(s.length, std::hypot(s.vector.x, s.vector.y), 1e-3);
        EXPECT_NEAR(std::hypot(s.normal.x, s.normal.y), 2.0, 1e-3);
        EXPECT_NEAR(s.normal.x * s.vector.x + s.normal.y * s.vector.y, 0, 1e-3);
        EXPECT_EQ(s.at.normal.x, s.normal.x);
    }
    EXPECT_GT(segs.front().normal.y, 0);  // going right, the normal points down
}

TEST_F(PathWalkTest, FlatnessFollowsThePenWidth) {
    struct Case {
        float flatness, width;
        int32_t noNormals;
        float tolerance2;
    } cases[] = {
        {1, 1, 0, 0.5f}, {1, 0, 1, 0.5f}, {2, 4, 0, 0.25f}, {1, 20, 0, 0.01f}, {1, 20, 1, 0.5f}};
    // A wider pen tightens the squared tolerance, from 0.5 at width 1 to 0.01 at width 20. Without
    // normals the width has no influence, so width 20 gives 0.5 again.
    for (const Case& c : cases) {
        GESTROKE* s = ctx_->stroke;
        s->flatness = c.flatness;
        s->width = c.width;
        s->half_width = c.width / 2;
        s->no_normals = c.noNormals;
        sk_flatness(s);
        EXPECT_FLOAT_EQ(s->tolerance2, c.tolerance2) << c.flatness << " " << c.width;
    }
}

TEST_F(PathWalkTest, WalkClosesOpenSubpathsAndSkipsNullCurves) {
    // Two squares, the second left open, one with a curve whose points all equal its start.
    const GEPOINT a{10.5f, 10.5f}, b{20.5f, 10.5f}, c{20.5f, 20.5f}, d{10.5f, 20.5f};
    ASSERT_EQ(ge_moveto(ctx_, &a), 1);
    // This curve goes nowhere: it must add no area and must not disturb the square it begins.
    ASSERT_EQ(ge_curveto(ctx_, 10.5f, 10.5f, 10.5f, 10.5f, 10.5f, 10.5f), 1);
    ASSERT_EQ(ge_lineto(ctx_, &b), 1);
    ASSERT_EQ(ge_lineto(ctx_, &c), 1);
    ASSERT_EQ(ge_lineto(ctx_, &d), 1);
    ASSERT_EQ(ge_closepath(ctx_), 1);
    // No closepath follows this square, so the fill has to supply the edge from h back to e.
    const GEPOINT e{50.5f, 10.5f}, f{60.5f, 10.5f}, g{60.5f, 20.5f}, h{50.5f, 20.5f};
    ASSERT_EQ(ge_moveto(ctx_, &e), 1);
    ASSERT_EQ(ge_lineto(ctx_, &f), 1);
    ASSERT_EQ(ge_lineto(ctx_, &g), 1);
    ASSERT_EQ(ge_lineto(ctx_, &h), 1);
    RegionTest::Pixels expected = box(10, 10, 20, 20);
    const RegionTest::Pixels second = box(50, 10, 60, 20);
    expected.insert(second.begin(), second.end());
    const RegionTest::Pixels got = paint(GE_RULE_NONZERO);
    EXPECT_EQ(got, expected) << rows(got);
}

TEST_F(PathWalkTest, CurvesAbsoluteAndRelativeReachTheSameArea) {
    const GEPOINT a{20.3f, 20.3f};
    ASSERT_EQ(ge_moveto(ctx_, &a), 1);
    ASSERT_EQ(ge_curveto(ctx_, 80.3f, 20.3f, 80.3f, 80.3f, 20.3f, 80.3f), 1);
    ASSERT_EQ(ge_closepath(ctx_), 1);
    const RegionTest::Pixels absolute = paint(GE_RULE_NONZERO);
    ASSERT_EQ(ge_moveto(ctx_, &a), 1);
    // A relative curve takes three elements, each an offset from the point before: (60,0), (0,60)
    // and (-60,0) lead from (20.3,20.3) through (80.3,20.3) and (80.3,80.3) to (20.3,80.3).
    ASSERT_EQ(ge_append(ctx_, &ctx_->path, GE_RCURVETO, 0, 60, 0), 1);
    ASSERT_EQ(ge_append(ctx_, &ctx_->path, GE_RCURVETO, 0, 0, 60), 1);
    ASSERT_EQ(ge_append(ctx_, &ctx_->path, GE_RCURVETO, 0, -60, 0), 1);
    ASSERT_EQ(ge_closepath(ctx_), 1);
    const RegionTest::Pixels relative = paint(GE_RULE_NONZERO);
    // Rules out that the two areas are equal because both are empty.
    EXPECT_GT(absolute.size(), 1000u);
    EXPECT_EQ(absolute, relative);
    EXPECT_EQ(absolute.count({50, 50}), 1u);
    // The curve stays short of its control points: its largest x is 20.3 + 0.75 * 60 = 65.3, so x
    // = 70 is outside.
    EXPECT_EQ(absolute.count({70, 25}), 0u);  // outside the bulge
}

TEST_F(PathWalkTest, UnknownOpcodeFailsTheWalk) {
    const GEPOINT a{1, 1};
    ASSERT_EQ(ge_moveto(ctx_, &a), 1);
    // The store accepts opcode 9 without complaint, so the error comes up when the path is walked.
    ASSERT_EQ(ge_append(ctx_, &ctx_->path, 9, 0, 5, 5), 1);
    ctx_->raster->callback = nullptr;
    EXPECT_EQ(ge_fillpath(ctx_, ctx_->head->path_start, ctx_->path.last, GE_RULE_NONZERO), 0);
    // The failed walk must leave no points behind, or the next path would start with them.
    EXPECT_EQ(ctx_->raster->points_length, 0);
}

}  // namespace
