// Strokes against cairo's rendering of the same paths with the same width, caps, joins, miter
// limit and dashes. cairo draws with 8-bit coverage. Edge pixels may go either way: those
// whose 3 x 3 neighbourhood in cairo's rendering is neither wholly covered nor wholly empty.
// Both edge modes decide a row's ends by the columns the outline reaches within the row rather
// than by area: the inclusive mode paints every pixel the outline touches, one beyond cairo's
// partial pixels, or next to a boundary the outline runs along; the exclusive mode, after its
// half-pixel shift, ends a row before the least column its right edge reaches in that row, one
// inside cairo's partial pixels where the edge slopes. Every other pixel must agree (covered
// fully: painted; empty: not painted). A pixel left unpainted between two pieces of a stroke
// with at most one of its four neighbours unpainted too (a pinhole) is counted on its own, so
// that a failure tells a crack between pieces from a wrong outline; there must be none.
//
// Under the stroke edge rule the pen width is the geometric width; without it the engine
// strokes one pixel narrower and paints every pixel the outline touches, which is compared
// with cairo at the width asked for. The outline fill always takes the half-pixel shift, so
// without the stroke edge rule it is compared with cairo's rendering moved by half a pixel.
#include <cairo.h>

#include <cmath>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/tests/CairoTrace.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/StrokeFixture.h"

namespace {

using namespace StrokeTesting;

constexpr int W = 200, H = 110;

struct Shape {
    struct Op {
        char kind;  // 'M', 'L', 'C', 'Z'
        float v[6];
    };
    std::vector<Op> ops;
    Shape& m(float x, float y) { return ops.push_back({'M', {x, y}}), *this; }
    Shape& l(float x, float y) { return ops.push_back({'L', {x, y}}), *this; }
    Shape& c(float a, float b, float c2, float d, float e, float f) {
        return ops.push_back({'C', {a, b, c2, d, e, f}}), *this;
    }
    Shape& z() { return ops.push_back({'Z', {}}), *this; }
};

struct Pen {
    float width;
    uint8_t cap, join;
    float miterLimit = 10;
    uint32_t dashMask = GE_DASH_SOLID;  // unit 1, phase 0
};

cairo_line_cap_t cairoCap(uint8_t cap) {
    return cap == GE_CAP_ROUND    ? CAIRO_LINE_CAP_ROUND
           : cap == GE_CAP_SQUARE ? CAIRO_LINE_CAP_SQUARE
                                  : CAIRO_LINE_CAP_BUTT;
}

cairo_line_join_t cairoJoin(uint8_t join) {
    return join == GE_JOIN_ROUND   ? CAIRO_LINE_JOIN_ROUND
           : join == GE_JOIN_BEVEL ? CAIRO_LINE_JOIN_BEVEL
                                   : CAIRO_LINE_JOIN_MITER;
}

// The mask's runs from the most significant bit, an on run first.
std::vector<double> dashes(uint32_t mask) {
    std::vector<double> runs;
    if (!(mask & 0x80000000u))
        runs.push_back(0);
    for (int bit = 31; bit >= 0;) {
        const uint32_t value = (mask >> bit) & 1u;
        int n = 0;
        for (; bit >= 0 && ((mask >> bit) & 1u) == value; --bit)
            ++n;
        runs.push_back(n);
    }
    if (runs.size() % 2)
        runs.push_back(0);
    return runs;
}

std::vector<uint8_t> cairoCoverage(const Shape& s, const Pen& pen, float width, double shift,
                                   int w = W, int h = H) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_translate(cr, shift, shift);
    cairo_set_tolerance(cr, 0.05);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, cairoCap(pen.cap));
    cairo_set_line_join(cr, cairoJoin(pen.join));
    cairo_set_miter_limit(cr, pen.miterLimit);
    if (pen.dashMask != GE_DASH_SOLID) {
        const std::vector<double> d = dashes(pen.dashMask);
        cairo_set_dash(cr, d.data(), int(d.size()), 0);
    }
    CairoTrace::trace(cr, s.ops);
    cairo_stroke(cr);
    return CairoTrace::coverage(cr, surface, w, h);
}

// The pixels that break the rule of the file's head, the first ten described; pinholes are
// counted in *pinholes when they are allowed.
std::string mismatches(const Pixels& ours, const std::vector<uint8_t>& cov, int* pinholes,
                       int w = W, int h = H) {
    auto at = [&](int x, int y) { return x < 0 || y < 0 || x >= w || y >= h ? 0 : cov[y * w + x]; };
    auto painted = [&](int x, int y) { return ours.count({x, y}) != 0; };
    std::string out;
    int n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int c = at(x, y);
            bool full = true, empty = true;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    full &= at(x + dx, y + dy) == 255;
                    empty &= at(x + dx, y + dy) == 0;
                }
            const bool bad = (full && !painted(x, y)) || (empty && painted(x, y));
            const int openSides =
                !painted(x - 1, y) + !painted(x + 1, y) + !painted(x, y - 1) + !painted(x, y + 1);
            if (bad && pinholes && full && openSides <= 1) {
                ++*pinholes;
                continue;
            }
            if (bad && n++ < 10)
                out += " (" + std::to_string(x) + "," + std::to_string(y) + ") cov " +
                       std::to_string(c) + (painted(x, y) ? " painted" : " not painted");
        }
    return n ? std::to_string(n) + " pixels:" + out : "";
}

class StrokeCairoTest : public StrokeFixture {
  protected:
    Pixels ours(const Shape& s, const Pen& p, int flags, int direct, int w = W, int h = H) {
        device(flags, w, h);
        pen(p.width, p.cap, p.join);
        stroke()->miter_limit = p.miterLimit;
        stroke()->dash_mask = p.dashMask;
        stroke()->dash_unit = 1;
        for (const Shape::Op& op : s.ops) {
            if (op.kind == 'M')
                move(op.v[0], op.v[1]);
            else if (op.kind == 'L')
                line(op.v[0], op.v[1]);
            else if (op.kind == 'C')
                EXPECT_EQ(ge_curveto(ctx_, op.v[0], op.v[1], op.v[2], op.v[3], op.v[4], op.v[5]),
                          1);
            else
                close();
        }
        EXPECT_NE(strokeIt(direct), 0);
        return pixels();
    }
};

Shape segment() {
    return Shape().m(20.3f, 30.7f).l(150.2f, 75.1f);
}
Shape acute() {  // about 20 degrees between the arms
    return Shape().m(30, 30).l(160, 55).l(30, 75);
}
Shape obtuse() {  // 135 degrees
    return Shape().m(20, 30).l(90, 30).l(150, 90);
}
Shape square() {
    return Shape().m(40.5f, 20.5f).l(150.5f, 20.5f).l(150.5f, 90.5f).l(40.5f, 90.5f).z();
}
Shape curve() {
    return Shape().m(20, 90).c(60, 0, 120, 120, 180, 25);
}
Shape zigzag() {
    return Shape().m(20, 20).l(70, 80).l(120, 20).l(170, 80);
}

TEST_F(StrokeCairoTest, StrokesAgreeButForEdgePixels) {
    struct Case {
        const char* name;
        Shape shape;
        Pen pen;
    };
    const Case cases[] = {
        {"segment, width 2, flat", segment(), {2, GE_CAP_FLAT, GE_JOIN_MITER}},
        {"segment, width 7, flat", segment(), {7, GE_CAP_FLAT, GE_JOIN_MITER}},
        {"segment, width 7, square", segment(), {7, GE_CAP_SQUARE, GE_JOIN_MITER}},
        {"segment, width 7, round", segment(), {7, GE_CAP_ROUND, GE_JOIN_MITER}},
        {"segment, width 2, round", segment(), {2, GE_CAP_ROUND, GE_JOIN_MITER}},
        {"acute, miter within the limit", acute(), {9, GE_CAP_FLAT, GE_JOIN_MITER, 10}},
        {"acute, miter past the limit", acute(), {9, GE_CAP_FLAT, GE_JOIN_MITER, 3}},
        {"acute, bevel", acute(), {9, GE_CAP_FLAT, GE_JOIN_BEVEL}},
        {"acute, round", acute(), {9, GE_CAP_ROUND, GE_JOIN_ROUND}},
        {"obtuse, miter", obtuse(), {12, GE_CAP_SQUARE, GE_JOIN_MITER}},
        {"obtuse, miter past the limit", obtuse(), {12, GE_CAP_FLAT, GE_JOIN_MITER, 1.05f}},
        {"obtuse, bevel", obtuse(), {12, GE_CAP_FLAT, GE_JOIN_BEVEL}},
        {"obtuse, round", obtuse(), {12, GE_CAP_ROUND, GE_JOIN_ROUND}},
        {"closed square, miter", square(), {10, GE_CAP_FLAT, GE_JOIN_MITER}},
        {"closed square, round", square(), {10, GE_CAP_FLAT, GE_JOIN_ROUND}},
        {"closed square, miter limit 1.3", square(), {10, GE_CAP_FLAT, GE_JOIN_MITER, 1.3f}},
        {"curve, width 6, round", curve(), {6, GE_CAP_ROUND, GE_JOIN_ROUND}},
        {"curve, width 9, miter", curve(), {9, GE_CAP_FLAT, GE_JOIN_MITER}},
        {"zigzag dashed 11110000, square caps",
         zigzag(),
         {4, GE_CAP_SQUARE, GE_JOIN_MITER, 10, 0xFF00FF00}},
        {"zigzag dashed, round caps", zigzag(), {5, GE_CAP_ROUND, GE_JOIN_ROUND, 10, 0xFFFFF000}},
        {"square dashed, flat caps", square(), {6, GE_CAP_FLAT, GE_JOIN_MITER, 10, 0xFFFFFF00}},
    };
    int pinholes = 0;
    for (const Case& c : cases) {
        for (int flags : {EXCLUSIVE, INCLUSIVE}) {
            for (int direct : {1, 0}) {
                const double shift = (flags == INCLUSIVE && !direct) ? 0.5 : 0.0;
                const std::vector<uint8_t> cov = cairoCoverage(c.shape, c.pen, c.pen.width, shift);
                const Pixels p = ours(c.shape, c.pen, flags, direct);
                EXPECT_EQ(mismatches(p, cov, flags == EXCLUSIVE ? &pinholes : nullptr), "")
                    << c.name << (flags ? ", exclusive" : ", inclusive")
                    << (direct ? ", direct" : ", outline");
            }
        }
    }
    EXPECT_EQ(pinholes, 0) << "pinholes in the exclusive mode";
}

// Pens of a 10-point line and wider at 600 dpi along curves that turn both ways: the pieces of
// each curve meet without a white pixel between them, whatever the join between the pieces.
TEST_F(StrokeCairoTest, WideCurvedStrokesLeaveNoCrackBetweenTheirPieces) {
    constexpr int w = 720, h = 520;
    const Shape wave = Shape().m(80, 420).c(250, 0, 450, 520, 640, 100);
    const Shape arch =
        Shape().m(100, 260).c(100, 100, 300, 60, 400, 60).c(560, 60, 620, 200, 620, 300);
    const Pen pens[] = {
        {83, GE_CAP_ROUND, GE_JOIN_ROUND},   {83, GE_CAP_FLAT, GE_JOIN_MITER},
        {83, GE_CAP_FLAT, GE_JOIN_BEVEL},    {100, GE_CAP_ROUND, GE_JOIN_MITER},
        {100, GE_CAP_FLAT, GE_JOIN_BEVEL},   {40, GE_CAP_FLAT, GE_JOIN_MITER},
        {83, GE_CAP_SQUARE, GE_JOIN_MITER},  {100, GE_CAP_SQUARE, GE_JOIN_BEVEL},
        {83, GE_CAP_FLAT, GE_JOIN_ROUND},    {100, GE_CAP_FLAT, GE_JOIN_ROUND},
        {100, GE_CAP_SQUARE, GE_JOIN_ROUND}, {60, GE_CAP_SQUARE, GE_JOIN_MITER},
    };
    for (const Shape* shape : {&wave, &arch}) {
        for (const Pen& pen : pens) {
            for (int flags : {EXCLUSIVE, INCLUSIVE}) {
                for (int direct : {1, 0}) {
                    const double shift = (flags == INCLUSIVE && !direct) ? 0.5 : 0.0;
                    const std::vector<uint8_t> cov =
                        cairoCoverage(*shape, pen, pen.width, shift, w, h);
                    const Pixels p = ours(*shape, pen, flags, direct, w, h);
                    int pinholes = 0;
                    const std::string name = std::string(shape == &wave ? "wave" : "arch") +
                                             ", width " + std::to_string(int(pen.width)) +
                                             ", cap " + std::to_string(pen.cap) + ", join " +
                                             std::to_string(pen.join) +
                                             (flags ? ", exclusive" : ", inclusive") +
                                             (direct ? ", direct" : ", outline");
                    EXPECT_EQ(mismatches(p, cov, &pinholes, w, h), "") << name;
                    EXPECT_EQ(pinholes, 0) << name;
                }
            }
        }
    }
}

}  // namespace
