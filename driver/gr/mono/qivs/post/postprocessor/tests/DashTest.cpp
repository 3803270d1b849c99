// Dashed strokes: the runs of the mask, the unit chosen from the pen, the phase, dashes across
// vertices, subpaths and closed figures, and long lines of tiny dashes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "driver/gr/mono/qivs/post/postprocessor/tests/StrokeFixture.h"

namespace {

using namespace StrokeTesting;
using RegionTest::box;
using RegionTest::rows;

class DashTest : public StrokeFixture {
  protected:
    void dash(uint32_t mask, int16_t unit, int16_t phase = 0) {
        stroke()->dash_mask = mask;
        stroke()->dash_unit = unit;
        stroke()->dash_phase = phase;
    }
    // The painted columns of one row as runs, "0-3 8-11".
    std::string row(int32_t y) const {
        std::string s;
        int32_t first = 0, last = -2;
        auto flush = [&] {
            if (last >= first)
                s += (s.empty() ? "" : " ") + std::to_string(first) + "-" + std::to_string(last);
        };
        for (const auto& [x, py] : pixels()) {
            if (py != y)
                continue;
            if (x != last + 1) {
                flush();
                first = x;
            }
            last = x;
        }
        flush();
        return s;
    }
    Pixels near(const Pixels& p, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
        Pixels out;
        for (const auto& q : p)
            if (q.first >= x1 && q.first <= x2 && q.second >= y1 && q.second <= y2)
                out.insert(q);
        return out;
    }
};

// One horizontal line from x = 0 along row 30, width 2 with flat caps under the stroke edge
// rule: every dash of n pixels covers n columns.
TEST_F(DashTest, RunsUnitsAndPhase) {
    struct Case {
        const char* what;
        uint32_t mask;
        int16_t unit, phase;
        float width, length;
        int flags;
        std::string expected;
    };
    const Case cases[] = {
        {"11110000, unit 1", 0xF0F0F0F0, 1, 0, 2, 64, EXCLUSIVE,
         "0-3 8-11 16-19 24-27 32-35 40-43 48-51 56-59"},
        {"00001111 begins with a gap", 0x0F0F0F0F, 1, 0, 2, 64, EXCLUSIVE,
         "4-7 12-15 20-23 28-31 36-39 44-47 52-55 60-63"},
        {"unit 3", 0xF0F0F0F0, 3, 0, 2, 64, EXCLUSIVE, "0-11 24-35 48-59"},
        {"unit 0, pen 10, gap 4: times 10", 0xF0F0F0F0, 0, 0, 10, 200, EXCLUSIVE,
         "0-39 80-119 160-199"},
        {"unit 0, pen 100, gap 4: times 256 / 4", 0xF0F0F0F0, 0, 0, 100, 1000, EXCLUSIVE,
         "0-255 512-767"},
        {"unit 0, pen 1, gap 2: times 4", 0xCCCCCCCC, 0, 0, 2, 40, INCLUSIVE, "0-8 16-24 32-40"},
        {"unit 0, gap 8 or more: pixels", 0xFF00FF00, 0, 0, 2, 40, EXCLUSIVE, "0-7 16-23 32-39"},
        {"phase 5 of two runs is phase 1", 0xFFFF0000, 1, 5, 2, 64, EXCLUSIVE, "0-14 31-46 63-63"},
        {"phase 2 of four runs", 0xFF00FF00, 1, 2, 2, 40, EXCLUSIVE, "0-5 14-21 30-37"},
    };
    for (const Case& c : cases) {
        for (int direct : {1, 0}) {
            device(c.flags, int(c.length) + 40, 96);
            pen(c.width, GE_CAP_FLAT);
            dash(c.mask, c.unit, c.phase);
            polyline({{0, 30}, {c.length, 30}});
            EXPECT_NE(strokeIt(direct), 0) << c.what;
            EXPECT_EQ(row(30), c.expected) << c.what << (direct ? " direct" : " outline");
        }
    }
}

TEST_F(DashTest, PatternLongerThanThePathIsASolidLine) {
    for (uint8_t cap : {GE_CAP_FLAT, GE_CAP_SQUARE, GE_CAP_ROUND}) {
        for (int direct : {1, 0}) {
            pen(6, cap);
            polyline({{20, 30}, {50, 30}});
            ASSERT_NE(strokeIt(direct), 0);
            const Pixels solid = pixels();
            dash(0xFFFF0000, 4);  // 64 on
            polyline({{20, 30}, {50, 30}});
            ASSERT_NE(strokeIt(direct), 0);
            EXPECT_EQ(pixels(), solid)
                << int(cap) << (direct ? " direct\n" : " outline\n") << rows(pixels());
            dash(GE_DASH_SOLID, 1);
        }
    }
}

TEST_F(DashTest, ZeroLengthDashIsOnlyItsCaps) {
    // 00001111 with unit 4: a zero-length dash at the start, then a 16-pixel gap.
    for (int direct : {1, 0}) {
        pen(4, GE_CAP_ROUND);
        dash(0x0F0F0F0F, 4);
        polyline({{10, 30}, {60, 30}});
        ASSERT_NE(strokeIt(direct), 0);
        EXPECT_EQ(row(30).substr(0, 9), "8-11 24-4") << row(30);  // the dot, then a dash
        pen(4, GE_CAP_FLAT);
        polyline({{10, 30}, {60, 30}});
        ASSERT_NE(strokeIt(direct), 0);
        EXPECT_EQ(row(30), "26-41 58-59") << "no area of its own with flat caps";
    }
}

TEST_F(DashTest, WalkGoesOnAcrossVerticesAndRestartsInEverySubpath) {
    for (int direct : {1, 0}) {
        pen(2, GE_CAP_FLAT);
        dash(0xF0F0F0F0, 1);
        // 10 pixels right, then down: the third dash (8 .. 12) turns the corner.
        polyline({{0, 30}, {10, 30}, {10, 60}});
        move(0, 70);
        line(20, 70);
        ASSERT_NE(strokeIt(direct), 0);
        EXPECT_EQ(row(30), "0-3 8-10") << rows(pixels());
        EXPECT_EQ(row(70), "0-3 8-11 16-19") << "the second subpath starts the pattern anew";
        // Down the vertical side: on again from 10 + 6 = 16 to 20 along the path.
        EXPECT_TRUE(pixels().count({10, 31}) && pixels().count({10, 36}) &&
                    !pixels().count({10, 34}) && !pixels().count({10, 40}))
            << rows(pixels());
    }
}

// A closed square whose pattern ends in an on run: the last dash meets the first with the join
// at the start corner, as an undashed square has it, instead of two caps.
TEST_F(DashTest, ClosedFigureJoinsTheLastDashToTheFirst) {
    struct Case {
        const char* what;
        uint8_t cap, join;
    };
    const Case cases[] = {
        {"flat caps, miter: the corner is filled", GE_CAP_FLAT, GE_JOIN_MITER},
        {"square caps, round join: the corner stays round", GE_CAP_SQUARE, GE_JOIN_ROUND},
        {"square caps, bevel", GE_CAP_SQUARE, GE_JOIN_BEVEL},
    };
    for (const Case& c : cases) {
        for (int direct : {1, 0}) {
            device(EXCLUSIVE);
            pen(6, c.cap, c.join);
            polyline({{10, 10}, {50, 10}, {50, 50}, {10, 50}}, true);
            ASSERT_NE(strokeIt(direct), 0);
            const Pixels solid = near(pixels(), 0, 0, 16, 16);
            // 48 on, 16 off over a perimeter of 160: on again from 128 to the end.
            dash(0xFFFFFF00, 2);
            polyline({{10, 10}, {50, 10}, {50, 50}, {10, 50}}, true);
            ASSERT_NE(strokeIt(direct), 0);
            EXPECT_EQ(near(pixels(), 0, 0, 16, 16), solid)
                << c.what << (direct ? " direct\n" : " outline\n") << rows(pixels());
        }
    }
}

// A closed figure of 400 sides: its outline runs over several element blocks before the first
// dash's start cap is taken out of it, and it still fills as the direct pieces paint.
TEST_F(DashTest, FirstCapLeavesALongOutlineWhole) {
    auto figure = [this] {
        for (int i = 0; i <= 400; ++i) {
            const double a = 2 * M_PI * i / 400;
            const float x = float(48 + 38 * std::cos(a)), y = float(48 + 38 * std::sin(a));
            if (i == 0)
                move(x, y);
            else if (i < 400)
                line(x, y);
        }
        close();
    };
    pen(4, GE_CAP_SQUARE, GE_JOIN_BEVEL);
    dash(0xFFFFFF00, 1);  // 24 on, 8 off: the perimeter of 238.8 ends 14.8 into a dash
    figure();
    ASSERT_EQ(strokeIt(1), 7);
    const Pixels direct = pixels();
    figure();
    ASSERT_EQ(strokeIt(0), 7) << "the outline fills";
    size_t differ = 0;
    for (const auto& p : direct)
        differ += pixels().count(p) == 0;
    for (const auto& p : pixels())
        differ += direct.count(p) == 0;
    EXPECT_LT(differ, direct.size() / 20) << rows(pixels());
    EXPECT_GT(pixels().size(), 600u);
}

TEST_F(DashTest, ClosedFigureEndingInAGapCapsBothEnds) {
    for (int direct : {1, 0}) {
        pen(4, GE_CAP_SQUARE);
        // 120 on, 40 off: the perimeter of 160 ends in the gap.
        dash(0xFFFFFF00, 5);
        polyline({{10, 10}, {50, 10}, {50, 50}, {10, 50}}, true);
        ASSERT_NE(strokeIt(direct), 0);
        // The first dash's square start cap reaches left of the start corner.
        EXPECT_TRUE(pixels().count({8, 10})) << rows(pixels());
        // The left side (120 .. 160 along the path) is a gap.
        EXPECT_FALSE(pixels().count({10, 30})) << rows(pixels());
    }
}

TEST_F(DashTest, LongLineOfTinyDashesCostsOnlyWhatCanBeSeen) {
    for (int direct : {1, 0}) {
        pen(2, GE_CAP_FLAT);
        dash(0xAAAAAAAA, 1);
        polyline({{-1.0e7f, 30}, {1.0e7f, 30}});
        ASSERT_NE(strokeIt(direct), 0);
        const std::string r = row(30);
        EXPECT_EQ(r.substr(0, 11), "0-0 2-2 4-4") << r.substr(0, 40);
        if (direct) {
            EXPECT_LT(pieces(), 200);
        }
    }
}

}  // namespace
