/*
 * Turns LINEATTRS into pen descriptions and checks the 32-bit dash pattern, width, join, cap and
 * miter limit against worked values. Cosmetic pens tend to fall back or clamp where geometric ones
 * are refused, so the same style can give a solid line in one test and a failure in another. The
 * last test runs PenMaker, which keeps its previous pen, alongside makePen through a chain of
 * changes, and demands equal results at each step.
 */
#include <gtest/gtest.h>

#include <vector>

#include "driver/gr/mono/qivs/pre/records/PenDescription.h"
#include "driver/gr/mono/qivs/pre/records/tests/RecordTestSupport.h"

namespace {

struct Pen {
    FLONG flags;
    std::vector<LONG> style;  // style steps (cosmetic) or whole pixels (geometric)
    FLOATL width = 1;
};

struct Made {
    PenResult result;
    PenDescription pen;
};

// The style steps live in a local array that the attributes point to, so makePen has to be called
// before this function returns.
Made make(const Pen& p, ULONG dpi = 600) {
    std::vector<FLOAT_LONG> style(p.style.size());
    // The same storage holds floats for a geometric pen and integers for a cosmetic one; filling
    // in the wrong member would give nonsense lengths.
    const bool geometric = p.flags & LA_GEOMETRIC;
    for (size_t i = 0; i < p.style.size(); ++i) {
        if (geometric)
            style[i].e = static_cast<FLOATL>(p.style[i]);
        else
            style[i].l = p.style[i];
    }
    LINEATTRS la{};
    la.fl = p.flags;
    la.elWidth.e = p.width;
    la.eMiterLimit = 10;
    la.cstyle = static_cast<ULONG>(style.size());
    la.pstyle = style.empty() ? nullptr : style.data();
    Made m{};
    m.result = makePen(la, 0x123456, nullptr, dpi, m.pen);
    return m;
}

// At 600 dots per inch a cosmetic style step counts 12, so (3,3) is 36 + 36 = 72 units; a
// geometric entry counts in pixels. The geometric cases leave LA_STYLED out and still get a
// pattern from their array.
TEST(PenDescription, DashPatternsOfStyleArrays) {
    struct Case {
        const char* what;
        Pen pen;
        // Dashes are set bits from the top, and short patterns are repeated to fill the 32 bits.
        // Geometric (5,5) fits three times with 2 bits over, which go to the first dash and the
        // first gap: runs of 6, 6, 5, 5, 5, 5.
        uint32_t pattern;
        // How many units one pattern bit stands for: 72 / 32 is cut to 2, and steps of 100 give
        // 2400 / 32 = 75. Steps of 2000 would need 1500, which is held at 255.
        uint8_t unit;
        // The leading gap measured in pattern bits: in the case (1,3,3) it is 12 of 72 units, and
        // 12 x 32 / 72 = 5.33 gives 5.
        uint8_t phase;
    } cases[] = {
        {"cosmetic (3,3): 36,36 squeezed to 16,16", {LA_STYLED, {3, 3}}, 0xFFFF0000, 2, 0},
        {"cosmetic (1,1): 12,12, the rest spread and the last bit repeated",
         {LA_STYLED, {1, 1}},
         0xFFF80000,
         1,
         0},
        {"no style array", {0, {}}, 0xFFFFFFFF, 1, 0},
        {"one entry", {LA_STYLED, {3}}, 0xFFFFFFFF, 1, 0},
        {"all entries 0", {LA_STYLED, {0, 0}}, 0xFFFFFFFF, 1, 0},
        {"an entry of 0 takes the next one's length", {LA_STYLED, {0, 2}}, 0xFFFF0000, 1, 0},
        {"the last entry of 0 takes the one before", {LA_STYLED, {2, 0}}, 0xFFFF0000, 1, 0},
        {"long steps keep their unit", {LA_STYLED, {100, 100}}, 0xFFFF0000, 75, 0},
        {"a cosmetic unit stops at 255", {LA_STYLED, {2000, 2000}}, 0xFFFF0000, 255, 0},
        {"too many entries for 32 bits stay solid",
         {LA_STYLED, std::vector<LONG>(40, 1)},
         0xFFFFFFFF,
         1,
         0},
        {"a start gap becomes the phase", {LA_STYLED | LA_STARTGAP, {1, 3, 3}}, 0xFFFF0000, 2, 5},
        {"a start gap leaving one entry stays solid",
         {LA_STYLED | LA_STARTGAP, {1, 3}},
         0xFFFFFFFF,
         1,
         0},
        {"geometric (4,4) repeats four times", {LA_GEOMETRIC, {4, 4}}, 0xF0F0F0F0, 1, 0},
        {"geometric (5,5) repeats and spreads the rest", {LA_GEOMETRIC, {5, 5}}, 0xFC0F83E0, 1, 0},
    };
    for (const auto& c : cases) {
        Made m = make(c.pen);
        EXPECT_TRUE(m.result.ok) << c.what;
        EXPECT_EQ(m.pen.pattern, c.pattern) << c.what << std::hex << " got 0x" << m.pen.pattern;
        EXPECT_EQ(m.pen.styleUnit, c.unit) << c.what;
        EXPECT_EQ(m.pen.stylePhase, c.phase) << c.what;
    }
}

TEST(PenDescription, WidthsEndsJoinsAndMiterLimits) {
    LINEATTRS la{};
    PenDescription pen;
    struct Case {
        const char* what;
        FLONG flags;
        // Ignored for cosmetic pens, which are 1 wide. Geometric widths are rounded to whole
        // pixels but never below 1: 3.6 gives 4, 2.4 gives 2, 0.2 gives 1.
        FLOATL width;
        ULONG join, cap;
        // Recorded in 1/256 units and held between 1 and 32767: 4 gives 1024, 0.5 is raised to
        // 256. An unstyled cosmetic pen ignores its own limit and gets 10, or 2560.
        FLOATL miter;
        uint16_t wantWidth;
        // Cosmetic pens get 0 for both. End caps are renumbered on the way: butt becomes 1 and
        // square 2, the reverse of the DDI's constants, while joins keep their numbers.
        uint8_t wantJoin, wantCap;
        uint32_t wantMiter;
    } cases[] = {
        {"cosmetic", 0, 7, JOIN_MITER, ENDCAP_SQUARE, 4, 1, 0, 0, 2560},
        {"cosmetic styled keeps its miter limit", LA_STYLED, 1, JOIN_MITER, ENDCAP_BUTT, 4, 1, 0, 0,
         1024},
        {"geometric rounded", LA_GEOMETRIC, 3.6f, JOIN_BEVEL, ENDCAP_BUTT, 4, 4, 1, 1, 1024},
        {"geometric square miter", LA_GEOMETRIC, 2.4f, JOIN_MITER, ENDCAP_SQUARE, 0.5f, 2, 2, 2,
         256},
        {"geometric round, thin", LA_GEOMETRIC, 0.2f, JOIN_ROUND, ENDCAP_ROUND, 40000, 1, 0, 0,
         32767 * 256},
    };
    for (const auto& c : cases) {
        la.fl = c.flags;
        la.elWidth.e = c.width;
        la.iJoin = c.join;
        la.iEndCap = c.cap;
        la.eMiterLimit = c.miter;
        PenResult r = makePen(la, 0xABCDEF, nullptr, 600, pen);
        EXPECT_TRUE(r.ok) << c.what;
        EXPECT_EQ(r.geometric, (c.flags & LA_GEOMETRIC) != 0) << c.what;
        EXPECT_EQ(pen.width, c.wantWidth) << c.what;
        EXPECT_EQ(pen.join, c.wantJoin) << c.what;
        EXPECT_EQ(pen.cap, c.wantCap) << c.what;
        EXPECT_EQ(pen.miterLimit, c.wantMiter) << c.what;
        EXPECT_EQ(pen.colour, 0xABCDEFu) << c.what;
    }
}

// The same excesses that a cosmetic pen survives: 18000 pixels over 32 bits would need a unit of
// 562, and 40 entries cannot each have a bit.
TEST(PenDescription, GeometricPensThatCannotBeRecordedFail) {
    struct Case {
        const char* what;
        Pen pen;
    } cases[] = {
        {"styled and wider than a pixel", {LA_GEOMETRIC | LA_STYLED, {4, 4}, 3}},
        {"a unit above 255", {LA_GEOMETRIC, {9000, 9000}}},
        {"too many entries for 32 bits", {LA_GEOMETRIC, std::vector<LONG>(40, 1)}},
    };
    for (const auto& c : cases) {
        Made m = make(c.pen);
        EXPECT_FALSE(m.result.ok) << c.what;
        // The kind of pen is reported even on failure, so a caller can tell which sort was
        // refused.
        EXPECT_TRUE(m.result.geometric) << c.what;
    }
}

bool samePen(const PenDescription& a, const PenDescription& b) {
    return a.width == b.width && a.join == b.join && a.cap == b.cap &&
           a.miterLimit == b.miterLimit && a.pattern == b.pattern && a.styleUnit == b.styleUnit &&
           a.stylePhase == b.stylePhase && a.colour == b.colour;
}

// One maker over a run of strokes, each changing one input of the last (a style entry changed
// in the same array, the transform, the dots per inch): every pen is the one makePen makes.
TEST(PenDescription, AKeptPenIsMadeAgainWhenAnyInputChanges) {
    struct Stroke {
        LINEATTRS la{};
        FLOAT_LONG style[20];
        XFORMOBJ* transform = nullptr;
        XFORMOBJ* refused = nullptr;  // the engine refuses it: a geometric pen fails
        ULONG dpi = 600, colour = 0x10;
    };
    // The changes add up, so order matters: each step starts from the attributes the previous one
    // left.
    const struct {
        const char* what;
        void (*change)(Stroke&);
    } steps[] = {
        {"the first pen", [](Stroke&) {}},
        {"the colour", [](Stroke& s) { s.colour = 0x20; }},
        {"the width", [](Stroke& s) { s.la.elWidth.e = 7; }},
        {"the join", [](Stroke& s) { s.la.iJoin = JOIN_MITER; }},
        {"the miter limit", [](Stroke& s) { s.la.eMiterLimit = 3; }},
        {"the end cap", [](Stroke& s) { s.la.iEndCap = ENDCAP_BUTT; }},
        {"a cosmetic styled pen",
         [](Stroke& s) {
             // Cosmetic widths and styles are read as integers, so the integer member is set here,
             // matching the entries filled in below.
             s.la.fl = LA_STYLED, s.la.elWidth.l = 1, s.la.cstyle = 2, s.la.pstyle = s.style;
         }},
        {"a style entry in place", [](Stroke& s) { s.style[1].l = 9; }},
        {"the dots per inch", [](Stroke& s) { s.dpi = 300; }},
        {"the style count", [](Stroke& s) { s.la.cstyle = 3; }},
        {"a gap first", [](Stroke& s) { s.la.fl |= LA_STARTGAP; }},
        {"more entries than are kept", [](Stroke& s) { s.la.cstyle = 20; }},
        {"a last entry beyond those kept", [](Stroke& s) { s.style[19].l = 1; }},
        {"no style array", [](Stroke& s) { s.la.cstyle = 2, s.la.pstyle = nullptr; }},
        {"geometric again", [](Stroke& s) { s.la.fl = LA_GEOMETRIC, s.la.elWidth.e = 4; }},
        {"a transform the engine refuses", [](Stroke& s) { s.transform = s.refused; }},
        {"no transform", [](Stroke& s) { s.transform = nullptr; }},
    };
    ForeignObject<XFORMOBJ> foreign;
    Stroke s;
    // The steps cannot capture local variables, so the refused transform is handed to them through
    // the stroke.
    s.refused = &foreign;
    for (auto& e : s.style)
        e.l = 4;
    s.la.fl = LA_GEOMETRIC;
    s.la.elWidth.e = 4;
    s.la.eMiterLimit = 10;
    PenMaker maker;
    for (const auto& step : steps) {
        step.change(s);
        // Both calls get fresh descriptions. They are compared after failures too, so a refused
        // transform must leave the same pen either way.
        PenDescription kept, made;
        const PenResult k = maker.make(s.la, s.colour, s.transform, s.dpi, kept);
        const PenResult m = makePen(s.la, s.colour, s.transform, s.dpi, made);
        EXPECT_EQ(k.ok, m.ok) << step.what;
        EXPECT_EQ(k.geometric, m.geometric) << step.what;
        EXPECT_TRUE(samePen(kept, made))
            << step.what << ": width " << kept.width << " vs " << made.width << ", pattern "
            << std::hex << kept.pattern << " vs " << made.pattern;
    }
}

}  // namespace
