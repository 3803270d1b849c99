// Outlines of widened lines: caps, joins, dashes and closed figures, checked point by point
// where the geometry is plain, and by the winding number the fill would see.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/gdi/PathWidener.h"

using namespace platform::gdi;

namespace {

struct P {
    double x, y;
};

std::unique_ptr<EngPath> polyline(std::initializer_list<P> pts, bool closed) {
    auto path = newPath();
    auto it = pts.begin();
    path->moveTo(POINTFIX{toFix(it->x), toFix(it->y)});
    std::vector<POINTFIX> rest;
    for (++it; it != pts.end(); ++it)
        rest.push_back(POINTFIX{toFix(it->x), toFix(it->y)});
    path->lineTo(rest.data(), rest.size());
    if (closed)
        path->close();
    return path;
}

std::vector<POINTFIX> pointsOf(const PathFigure& f) {
    return f.points;
}

std::string text(const std::vector<POINTFIX>& pts) {
    std::string s;
    for (const POINTFIX& p : pts)
        s += "(" + std::to_string(p.x / 16.0) + "," + std::to_string(p.y / 16.0) + ")";
    return s;
}

// The figure is the polygon given, starting anywhere along it.
bool sameCycle(const std::vector<POINTFIX>& got, const std::vector<P>& want) {
    if (got.size() != want.size())
        return false;
    for (size_t shift = 0; shift < got.size(); ++shift) {
        bool all = true;
        for (size_t i = 0; i < got.size() && all; ++i) {
            const POINTFIX& g = got[(i + shift) % got.size()];
            all = g.x == toFix(want[i].x) && g.y == toFix(want[i].y);
        }
        if (all)
            return true;
    }
    return false;
}

// The winding number of the outline's closed figures around a point.
int winding(const EngPath& path, double x, double y) {
    int w = 0;
    for (const PathFigure& f : path.figures) {
        EXPECT_TRUE(f.closed);
        std::vector<POINTFIX> pts = pointsOf(f);
        for (size_t i = 0; i < pts.size(); ++i) {
            const double ax = pts[i].x / 16.0, ay = pts[i].y / 16.0;
            const double bx = pts[(i + 1) % pts.size()].x / 16.0,
                         by = pts[(i + 1) % pts.size()].y / 16.0;
            const double side = (bx - ax) * (y - ay) - (by - ay) * (x - ax);
            if (ay <= y && by > y && side > 0)
                ++w;
            else if (ay > y && by <= y && side < 0)
                --w;
        }
    }
    return w;
}

WidenStyle style(double width, ULONG cap, ULONG join, double miter = 10) {
    WidenStyle s;
    s.width = width;
    s.cap = cap;
    s.join = join;
    s.miterLimit = miter;
    return s;
}

// Round parts: every point not on the straight sides lies on the circle around the end or the
// vertex, on the side given.
void expectOnCircle(const std::vector<POINTFIX>& pts, P centre, double radius,
                    bool (*beyond)(double dx, double dy), size_t least, const std::string& what) {
    size_t n = 0;
    for (const POINTFIX& p : pts) {
        const double dx = p.x / 16.0 - centre.x, dy = p.y / 16.0 - centre.y;
        if (!beyond(dx, dy))
            continue;
        ++n;
        EXPECT_NEAR(std::hypot(dx, dy), radius, 0.1) << what << " " << text(pts);
    }
    EXPECT_GE(n, least) << what << " " << text(pts);
}

TEST(PathWidener, AHorizontalSegmentEndsInItsCap) {
    struct Case {
        ULONG cap;
        std::vector<P> outline;  // empty: round, checked on the circles
    };
    const Case cases[] = {
        {ENDCAP_BUTT, {{0, 2}, {10, 2}, {10, -2}, {0, -2}}},
        {ENDCAP_SQUARE, {{-2, 2}, {12, 2}, {12, -2}, {-2, -2}}},
        {ENDCAP_ROUND, {}},
    };
    for (const Case& c : cases) {
        auto out =
            PathWidener(style(4, c.cap, JOIN_MITER)).widen(*polyline({{0, 0}, {10, 0}}, false));
        ASSERT_TRUE(out) << "cap " << c.cap;
        ASSERT_EQ(out->figures.size(), 1u) << "cap " << c.cap;
        const std::vector<POINTFIX> pts = pointsOf(out->figures[0]);
        if (!c.outline.empty()) {
            EXPECT_TRUE(sameCycle(pts, c.outline)) << "cap " << c.cap << ": " << text(pts);
            continue;
        }
        expectOnCircle(
            pts, {10, 0}, 2, [](double dx, double) { return dx > 0; }, 3, "end");
        expectOnCircle(
            pts, {0, 0}, 2, [](double dx, double) { return dx < 0; }, 3, "start");
        EXPECT_EQ(winding(*out, 11.8, 0), winding(*out, 5, 0));
        EXPECT_NE(winding(*out, 5, 1.9), 0);
        EXPECT_EQ(winding(*out, 11.5, 1.5), 0);  // outside the round, inside a square end
    }
}

TEST(PathWidener, ARightAngleJoinsAsTheLineSays) {
    // Along +x, then down +y: the outer corner is at (12, -2).
    struct Case {
        ULONG join;
        double miter;
        int apex;  // winding at (11.8, -1.8): only a miter reaches it
        int cut;   // winding at (11.5, -1.0): inside the round, outside the bevel
    };
    const Case cases[] = {
        {JOIN_MITER, 10, 1, 1},
        {JOIN_MITER, 1.3, 0, 0},  // the right angle needs 1.414: bevelled
        {JOIN_BEVEL, 10, 0, 0},
        {JOIN_ROUND, 10, 0, 1},
    };
    for (const Case& c : cases) {
        auto out = PathWidener(style(4, ENDCAP_BUTT, c.join, c.miter))
                       .widen(*polyline({{0, 0}, {10, 0}, {10, 10}}, false));
        ASSERT_TRUE(out && out->figures.size() == 1) << "join " << c.join << " " << c.miter;
        const std::vector<POINTFIX> pts = pointsOf(out->figures[0]);
        const std::string what = "join " + std::to_string(c.join) + " limit " +
                                 std::to_string(c.miter) + ": " + text(pts);
        EXPECT_EQ(std::abs(winding(*out, 11.8, -1.8)), c.apex) << what;
        EXPECT_EQ(std::abs(winding(*out, 11.5, -1.0)), c.cut) << what;
        EXPECT_NE(winding(*out, 9, 1), 0) << what;        // the inner corner
        EXPECT_EQ(winding(*out, 7, 3), 0) << what;        // inside the bend, off the line
        EXPECT_NE(winding(*out, 10.5, -0.5), 0) << what;  // the bevel every join covers
        if (c.join == JOIN_MITER && c.miter == 10) {
            EXPECT_TRUE(sameCycle(
                pts, {{0, 2}, {10, 2}, {10, 0}, {8, 0}, {8, 10}, {12, 10}, {12, -2}, {0, -2}}))
                << what;
        }
        if (c.join == JOIN_BEVEL) {
            EXPECT_TRUE(sameCycle(
                pts,
                {{0, 2}, {10, 2}, {10, 0}, {8, 0}, {8, 10}, {12, 10}, {12, 0}, {10, -2}, {0, -2}}))
                << what;
        }
        if (c.join == JOIN_ROUND)
            expectOnCircle(
                pts, {10, 0}, 2, [](double dx, double dy) { return dx > 0 && dy < 0; }, 1, what);
    }
}

// A geometric line's attributes with its style entries (world units), which it points into.
struct LineOf {
    LineOf(FLONG fl, FLOATL width, ULONG join, ULONG cap, const std::vector<FLOATL>& style) {
        for (FLOATL v : style) {
            FLOAT_LONG e;
            e.e = v;
            entries.push_back(e);
        }
        la.fl = fl;
        la.iJoin = join;
        la.iEndCap = cap;
        la.elWidth.e = width;
        la.eMiterLimit = 10;
        la.cstyle = ULONG(entries.size());
        la.pstyle = entries.empty() ? nullptr : entries.data();
    }
    LineOf(const LineOf&) = delete;
    LineOf& operator=(const LineOf&) = delete;

    std::vector<FLOAT_LONG> entries;
    LINEATTRS la{};
};

TEST(PathWidener, DashesFollowTheStyleFromItsPhase) {
    struct Case {
        std::vector<FLOATL> style;
        bool startGap;
        double phase;
        std::vector<P> dashes;  // x from, x to
    };
    const Case cases[] = {
        {{6, 3}, false, 0, {{0, 6}, {9, 15}, {18, 24}, {27, 30}}},
        {{6, 3}, false, 4, {{0, 2}, {5, 11}, {14, 20}, {23, 29}}},
        {{6, 3}, true, 0, {{6, 9}, {15, 18}, {24, 27}}},
        // An odd style repeats with drawn and gap swapped.
        {{4, 2, 1}, false, 0, {{0, 4}, {6, 7}, {11, 13}, {14, 18}, {20, 21}, {25, 27}, {28, 30}}},
    };
    for (const Case& c : cases) {
        const LineOf line(LA_GEOMETRIC | LA_STYLED | (c.startGap ? LA_STARTGAP : 0), 2, JOIN_MITER,
                          ENDCAP_BUTT, c.style);
        WidenStyle st = widenStyleOf(line.la, nullptr);
        if (!c.startGap)
            st.phase = c.phase;
        auto out = PathWidener(st).widen(*polyline({{0, 0}, {30, 0}}, false));
        const std::string what = std::to_string(c.style.size()) + " entries, phase " +
                                 std::to_string(c.phase) + (c.startGap ? ", gap first" : "");
        ASSERT_TRUE(out) << what;
        ASSERT_EQ(out->figures.size(), c.dashes.size()) << what;
        for (size_t i = 0; i < c.dashes.size(); ++i) {
            const P d = c.dashes[i];
            EXPECT_TRUE(
                sameCycle(pointsOf(out->figures[i]), {{d.x, 1}, {d.y, 1}, {d.y, -1}, {d.x, -1}}))
                << what << ", dash " << i << ": " << text(pointsOf(out->figures[i]));
        }
    }
}

// A flat dash whose corners meet on the 28.4 grid outlines nothing: a side of no length or no
// width bounds no area, and the two-point figure it would leave is no figure.
TEST(PathWidener, ADashThatRoundsToNothingLeavesNoFigure) {
    struct Case {
        const char* what;
        double width;
        std::vector<double> dashes;
    };
    const Case cases[] = {
        {"dashes far shorter than a grid step", 2, {1.0 / 1024, 4}},
        {"a line far thinner than a grid step", 1.0 / 64, {6, 3}},
    };
    for (const Case& c : cases) {
        WidenStyle st = style(c.width, ENDCAP_BUTT, JOIN_MITER);
        st.dashes = c.dashes;
        auto out = PathWidener(st).widen(*polyline({{0, 0}, {30, 0}}, false));
        ASSERT_TRUE(out) << c.what;
        EXPECT_TRUE(out->figures.empty()) << c.what << ": " << out->figures.size() << " figures";
    }
}

TEST(PathWidener, AClosedRectangleIsARingWithMiteredCorners) {
    auto out = PathWidener(style(2, ENDCAP_ROUND, JOIN_MITER))
                   .widen(*polyline({{0, 0}, {20, 0}, {20, 10}, {0, 10}}, true));
    ASSERT_TRUE(out);
    ASSERT_EQ(out->figures.size(), 2u);
    EXPECT_TRUE(sameCycle(pointsOf(out->figures[1]), {{-1, 11}, {21, 11}, {21, -1}, {-1, -1}}))
        << text(pointsOf(out->figures[1]));
    const P ring[] = {{10, 0.5}, {10, 10.5}, {0.5, 5}, {19.5, 5}, {-0.9, -0.9}, {20.9, 10.9}};
    const P off[] = {{10, 5}, {1.5, 1.5}, {18.5, 8.5}, {10, -1.5}, {-1.5, 5}, {21.5, 11.5}};
    for (const P& p : ring)
        EXPECT_NE(winding(*out, p.x, p.y), 0) << p.x << "," << p.y;
    for (const P& p : off)
        EXPECT_EQ(winding(*out, p.x, p.y), 0) << p.x << "," << p.y;
}

// A dashed closed figure: the dash over the start point is one piece with a corner join.
TEST(PathWidener, ADashOverTheStartOfAClosedFigureKeepsItsCorner) {
    WidenStyle st = style(2, ENDCAP_BUTT, JOIN_MITER);
    st.dashes = {8, 2};
    st.phase = 5;
    // Perimeter 60: the last dash runs from 55 over the start at (0, 0) on to 3.
    auto out = PathWidener(st).widen(*polyline({{0, 0}, {20, 0}, {20, 10}, {0, 10}}, true));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->figures.size(), 6u);
    EXPECT_NE(winding(*out, -0.9, -0.9), 0);  // the mitred corner at the start
    EXPECT_EQ(winding(*out, 4, 0), 0);        // the first gap, 3 to 5
}

// A dashed closed figure that ends in a gap: its first dash, held in case it joined the last,
// still comes first, and every dash is where it lies along the figure.
TEST(PathWidener, TheDashesOfAClosedFigureEndingInAGapComeInTheirOrder) {
    WidenStyle st = style(2, ENDCAP_BUTT, JOIN_MITER);
    st.dashes = {8, 2};
    // Perimeter 60: dashes from 0, 10, ..., 50, the last ending at 58 in the gap before the start.
    auto out = PathWidener(st).widen(*polyline({{0, 0}, {20, 0}, {20, 10}, {0, 10}}, true));
    ASSERT_TRUE(out);
    ASSERT_EQ(out->figures.size(), 6u);
    const std::vector<P> along[] = {{{0, 1}, {8, 1}, {8, -1}, {0, -1}},
                                    {{10, 1}, {18, 1}, {18, -1}, {10, -1}}};
    for (size_t i = 0; i < 2; ++i)
        EXPECT_TRUE(sameCycle(pointsOf(out->figures[i]), along[i]))
            << "dash " << i << ": " << text(pointsOf(out->figures[i]));
    EXPECT_TRUE(sameCycle(pointsOf(out->figures[5]), {{1, 10}, {1, 2}, {-1, 2}, {-1, 10}}))
        << "the last dash: " << text(pointsOf(out->figures[5]));
    EXPECT_EQ(winding(*out, -0.5, 1.5), 0);  // the last gap, 58 to 60
}

TEST(PathWidener, RefusesWhatCannotBeOutlined) {
    auto line = polyline({{0, 0}, {1000, 0}}, false);
    WidenStyle fine = style(2, ENDCAP_BUTT, JOIN_MITER);
    fine.dashes = {1e-4, 1e-4};
    EXPECT_EQ(PathWidener(fine).widen(*line), nullptr) << "a pattern far finer than the line";
    EXPECT_EQ(PathWidener(style(0, ENDCAP_BUTT, JOIN_MITER)).widen(*line), nullptr) << "width 0";
    WidenStyle empty = style(2, ENDCAP_BUTT, JOIN_MITER);
    empty.dashes = {0, 0};
    auto solid = PathWidener(empty).widen(*line);
    ASSERT_TRUE(solid) << "an all-zero pattern draws solid";
    EXPECT_EQ(solid->figures.size(), 1u);
    auto dot =
        PathWidener(style(2, ENDCAP_ROUND, JOIN_ROUND)).widen(*polyline({{5, 5}, {5, 5}}, false));
    ASSERT_TRUE(dot);
    EXPECT_TRUE(dot->figures.empty()) << "a line without length has no outline";
}

// One widener and outline kept for many lines, as the engine keeps them: each outline is the
// one a fresh widener makes, whatever came before, also after a line that could not be outlined.
TEST(PathWidener, AKeptWidenerAndOutlineGiveWhatFreshOnesGive) {
    WidenStyle dashed = style(4, ENDCAP_BUTT, JOIN_ROUND);
    dashed.dashes = {6, 3};
    WidenStyle tooFine = style(2, ENDCAP_BUTT, JOIN_MITER);
    tooFine.dashes = {1e-4, 1e-4};
    struct Line {
        const char* what;
        WidenStyle style;
        std::unique_ptr<EngPath> path;
    };
    Line lines[] = {
        {"dashed rectangle", dashed, polyline({{0, 0}, {90, 0}, {90, 40}, {0, 40}}, true)},
        {"round line", style(6, ENDCAP_ROUND, JOIN_ROUND), polyline({{0, 0}, {30, 20}}, false)},
        // The same caps at another width: arcs kept from the line before must not serve.
        {"thinner round line", style(3, ENDCAP_ROUND, JOIN_ROUND),
         polyline({{0, 0}, {30, 20}}, false)},
        {"too fine", tooFine, polyline({{0, 0}, {1000, 0}}, false)},
        {"square dashes",
         [&] {
             WidenStyle s = dashed;
             s.cap = ENDCAP_SQUARE;
             return s;
         }(),
         polyline({{5, 5}, {60, 5}, {60, 50}}, false)},
        {"dashed rectangle again", dashed, polyline({{3, 3}, {50, 3}, {50, 20}, {3, 20}}, true)},
    };
    PathWidener kept;
    // The outline's path held a figure of its own first: a run of lines and one of curves.
    EngPath outline;
    const POINTFIX line[] = {{160, 0}}, curve[] = {{160, 160}, {0, 160}, {0, 16}};
    outline.moveTo(POINTFIX{0, 0});
    outline.lineTo(line, 1);
    outline.bezierTo(curve, 3);
    for (const Line& l : lines) {
        kept.setStyle(l.style);
        const bool widened = kept.widen(*l.path, outline);
        auto fresh = PathWidener(l.style).widen(*l.path);
        ASSERT_EQ(widened, fresh != nullptr) << l.what;
        if (!fresh) {
            EXPECT_TRUE(outline.figures.empty()) << l.what;
            continue;
        }
        ASSERT_EQ(outline.figures.size(), fresh->figures.size()) << l.what;
        for (size_t i = 0; i < outline.figures.size(); ++i)
            EXPECT_EQ(text(pointsOf(outline.figures[i])), text(pointsOf(fresh->figures[i])))
                << l.what << ", figure " << i;
        EXPECT_EQ(outline.po.cCurves, fresh->po.cCurves) << l.what;
        EXPECT_EQ(outline.po.fl, fresh->po.fl) << l.what;
        const RECTFX a = outline.bounds(), b = fresh->bounds();
        EXPECT_EQ(std::vector<FIX>({a.xLeft, a.yTop, a.xRight, a.yBottom}),
                  std::vector<FIX>({b.xLeft, b.yTop, b.xRight, b.yBottom}))
            << l.what;
        for (const PathFigure& f : outline.figures) {
            ASSERT_EQ(f.runs.size(), 1u) << l.what;
            EXPECT_FALSE(f.runs[0].bezier) << l.what;
            EXPECT_TRUE(f.closed) << l.what;
        }
    }
}

// A kept widener taking each line's style from its attributes in place gives the outline a
// fresh widener of widenStyleOf gives: a dash list, an odd one doubled, a width's arc step and
// the gap-first phase do not carry over to the next line.
TEST(PathWidener, AStyleTakenInPlaceIsTheStyleOfItsAttributes) {
    struct Case {
        const char* what;
        FLONG fl;
        float width;
        ULONG join, cap;
        std::vector<FLOATL> style;
    };
    const Case cases[] = {
        {"dashed, flat ends", LA_GEOMETRIC | LA_STYLED, 4, JOIN_ROUND, ENDCAP_BUTT, {24, 12}},
        {"solid, round ends", LA_GEOMETRIC, 6, JOIN_ROUND, ENDCAP_ROUND, {}},
        {"odd pattern", LA_GEOMETRIC | LA_STYLED, 4, JOIN_MITER, ENDCAP_SQUARE, {9, 5, 3}},
        {"gap first", LA_GEOMETRIC | LA_STYLED | LA_STARTGAP, 3, JOIN_BEVEL, ENDCAP_BUTT, {7, 4}},
        {"alternate", LA_GEOMETRIC | LA_ALTERNATE, 2, JOIN_ROUND, ENDCAP_ROUND, {}},
        {"dashed again, thinner", LA_GEOMETRIC | LA_STYLED, 2, JOIN_ROUND, ENDCAP_BUTT, {24, 12}},
    };
    PathWidener kept;
    EngPath outline;
    for (const Case& c : cases) {
        const LineOf line(c.fl, c.width, c.join, c.cap, c.style);
        auto path = polyline({{0, 0}, {80, 0}, {80, 50}, {10, 60}}, false);
        kept.setStyleOf(line.la, nullptr);
        ASSERT_TRUE(kept.widen(*path, outline)) << c.what;
        auto fresh = PathWidener(widenStyleOf(line.la, nullptr)).widen(*path);
        ASSERT_TRUE(fresh) << c.what;
        ASSERT_EQ(outline.figures.size(), fresh->figures.size()) << c.what;
        for (size_t i = 0; i < outline.figures.size(); ++i)
            EXPECT_EQ(text(pointsOf(outline.figures[i])), text(pointsOf(fresh->figures[i])))
                << c.what << ", figure " << i;
    }
}

}  // namespace
