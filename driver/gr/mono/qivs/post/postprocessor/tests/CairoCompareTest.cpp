// The rasteriser's fills against cairo's rendering of the same paths. cairo draws with 8-bit
// coverage; the inclusive mode paints every pixel the outline touches, so a pixel that cairo
// covers fully must be painted and one it leaves empty must not be, except next to a pixel of
// partial coverage or where a vertex lies (the outline touching a pixel by a sliver that 8-bit
// coverage rounds to 0). The exclusive mode leaves out the pixels its right and bottom edges
// cross; one of those may read as full coverage when the edge only clips its corner, so there a
// full pixel next to a partial one may be left out. Pixels of partial coverage go either way.
#include <cairo.h>

#include <cmath>
#include <functional>
#include <string>

#include "driver/gr/mono/qivs/post/postprocessor/tests/CairoTrace.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/EngineFixture.h"

namespace {

constexpr int W = 200, H = 100;

// One shape: a list of closed subpaths of lines and cubic curves, drawn into both engines.
struct Figure {
    struct Op {
        char kind;  // 'M', 'L', 'C', 'Z'
        float v[6];
    };
    std::vector<Op> ops;
    Figure& m(float x, float y) { return ops.push_back({'M', {x, y}}), *this; }
    Figure& l(float x, float y) { return ops.push_back({'L', {x, y}}), *this; }
    Figure& c(float a, float b, float c2, float d, float e, float f) {
        return ops.push_back({'C', {a, b, c2, d, e, f}}), *this;
    }
    Figure& z() { return ops.push_back({'Z', {}}), *this; }
    // A circle of four curves, clockwise on the page or not.
    Figure& circle(float cx, float cy, float r, bool clockwise) {
        const float k = 0.5523f * r;
        const float s = clockwise ? 1.0f : -1.0f;
        m(cx + r, cy);
        c(cx + r, cy + s * k, cx + k, cy + s * r, cx, cy + s * r);
        c(cx - k, cy + s * r, cx - r, cy + s * k, cx - r, cy);
        c(cx - r, cy - s * k, cx - k, cy - s * r, cx, cy - s * r);
        c(cx + k, cy - s * r, cx + r, cy - s * k, cx + r, cy);
        return z();
    }
};

Figure star() {
    Figure f;
    for (int i = 0; i < 5; ++i) {
        const double a = -M_PI / 2 + i * 4 * M_PI / 5;
        const float x = float(100.3 + 46 * std::cos(a)), y = float(50.3 + 46 * std::sin(a));
        i == 0 ? f.m(x, y) : f.l(x, y);
    }
    return f.z();
}

class CairoCompareTest : public EngineFixture {
  protected:
    RegionTest::Pixels ours(const Figure& f, int rule) {
        for (const Figure::Op& op : f.ops) {
            const GEPOINT p{op.v[0], op.v[1]};
            switch (op.kind) {
                case 'M':
                    EXPECT_EQ(ge_moveto(ctx_, &p), 1);
                    break;
                case 'L':
                    EXPECT_EQ(ge_lineto(ctx_, &p), 1);
                    break;
                case 'C':
                    EXPECT_EQ(
                        ge_curveto(ctx_, op.v[0], op.v[1], op.v[2], op.v[3], op.v[4], op.v[5]), 1);
                    break;
                default:
                    EXPECT_EQ(ge_closepath(ctx_), 1);
            }
        }
        return paint(rule);
    }
    // cairo's coverage, 0 to 255, row by row.
    static std::vector<uint8_t> theirs(const Figure& f, bool nonzero) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, W, H);
        cairo_t* cr = cairo_create(s);
        cairo_set_fill_rule(cr, nonzero ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        cairo_set_tolerance(cr, 0.05);
        CairoTrace::trace(cr, f.ops);
        cairo_fill(cr);
        return CairoTrace::coverage(cr, s, W, H);
    }
    // Pixels that break the rule above, described.
    static std::string mismatches(const Figure& f, const RegionTest::Pixels& ours,
                                  const std::vector<uint8_t>& cov, bool exclusive) {
        RegionTest::Pixels vertices;
        for (const Figure::Op& op : f.ops)
            if (op.kind != 'Z')
                vertices.insert({int(std::floor(op.v[op.kind == 'C' ? 4 : 0])),
                                 int(std::floor(op.v[op.kind == 'C' ? 5 : 1]))});
        auto at = [&](int x, int y) {
            return x < 0 || y < 0 || x >= W || y >= H ? 0 : cov[y * W + x];
        };
        std::string out;
        int n = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const bool painted = ours.count({x, y}) != 0;
                const int c = at(x, y);
                bool edge = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        edge |= at(x + dx, y + dy) > 0 && at(x + dx, y + dy) < 255;
                edge |= vertices.count({x, y}) != 0;
                const bool bad =
                    (c == 255 && !painted && !(exclusive && edge)) || (c == 0 && painted && !edge);
                if (bad && n++ < 10)
                    out += " (" + std::to_string(x) + "," + std::to_string(y) + ") cov " +
                           std::to_string(c) + (painted ? " painted" : " not painted");
            }
        return n ? std::to_string(n) + " pixels:" + out : "";
    }
};

TEST_F(CairoCompareTest, FillsAgreeButForEdgePixels) {
    struct Case {
        const char* name;
        Figure figure;
    } cases[] = {
        {"star", star()},
        {"ring", Figure().circle(100.2f, 50.4f, 45, true).circle(100.2f, 50.4f, 25, false)},
        {"square with a hole of the same turn", Figure()
                                                    .m(20.3f, 10.3f)
                                                    .l(180.6f, 10.3f)
                                                    .l(180.6f, 90.7f)
                                                    .l(20.3f, 90.7f)
                                                    .z()
                                                    .m(60.4f, 30.2f)
                                                    .l(140.8f, 30.2f)
                                                    .l(140.8f, 70.1f)
                                                    .l(60.4f, 70.1f)
                                                    .z()},
        {"turned square",
         Figure().m(100.1f, 2.3f).l(147.9f, 50.2f).l(100.1f, 97.6f).l(52.4f, 50.2f).z()},
        {"curved blob", Figure()
                            .m(10.2f, 80.3f)
                            .c(30.5f, -40.1f, 170.2f, 140.3f, 190.4f, 20.2f)
                            .l(150.3f, 95.1f)
                            .z()},
        {"thin sliver", Figure().m(5.5f, 5.2f).l(195.3f, 7.9f).l(195.3f, 9.1f).z()},
    };
    // Both edge modes: the exclusive one leaves out only pixels that the right or bottom edge
    // crosses, which cairo covers partly.
    for (const Case& c : cases) {
        for (const int rule :
             {GE_RULE_NONZERO, 0, GE_RULE_NONZERO | GE_RULE_EXCLUSIVE, GE_RULE_EXCLUSIVE}) {
            const bool nonzero = (rule & GE_RULE_NONZERO) != 0;
            const RegionTest::Pixels got = ours(c.figure, rule);
            const std::vector<uint8_t> cov = theirs(c.figure, nonzero);
            EXPECT_EQ(mismatches(c.figure, got, cov, (rule & GE_RULE_EXCLUSIVE) != 0), "")
                << c.name << (nonzero ? " nonzero" : " even-odd")
                << ((rule & GE_RULE_EXCLUSIVE) ? " exclusive" : " inclusive") << "\n"
                << RegionTest::rows(got);
        }
    }
}

}  // namespace
