/*
 * Pins down the integer rounding behind the font sizes: vector lengths go up, scaled font units go
 * through tenths, and em sizes, ascent, descent and leading are built from such values. The exact
 * numbers matter because neighbouring cases differ by a single unit.
 */
#include <gtest/gtest.h>

#include <climits>

#include "driver/gr/mono/qivs/pre/records/FontSizes.h"

namespace {

TEST(FontSizes, VectorLengthIsTheIntegerSquareRootRoundedUp) {
    // The length of 20, 1 is about 20.02 and becomes 21. For two INT32_MIN the true length does
    // not fit in a LONG, so the largest LONG is given.
    struct Case {
        LONG a, b, length;
    } cases[] = {
        {0, 0, 0},
        {0, -7, 7},
        {-9, 0, 9},
        {3, 4, 5},
        {1, 1, 2},
        {20, 1, 21},
        {-20, -20, 29},
        {46340, 46340, 65535},
        {INT32_MIN, INT32_MIN, INT32_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vectorLength(c.a, c.b), c.length) << c.a << ", " << c.b;
}

TEST(FontSizes, FontUnitsScaleInTenths) {
    // The results match adding 5 to the truncated tenths and dividing by 10: 537.5 gives 5375,
    // then 538, while -20.48 gives -204, then -199 and -19. A product far out of range gives 0.
    struct Case {
        FLOATOBJ factor;
        LONG units, scaled;
    } cases[] = {
        {0.01f, 2048, 20},    {0.25f, 2150, 538}, {0.015625f, 2048, 32},
        {-0.25f, 2150, -537},  // the tenths are truncated towards zero
        {-0.01f, 2048, -19},  {0, 2048, 0},       {1e30f, 2048, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scaleFontUnits(c.factor, c.units), c.scaled) << c.factor << " x " << c.units;
}

IFIMETRICS metrics(FWORD unitsPerEm, FWORD ascender, FWORD descender) {
    IFIMETRICS m{};
    m.fwdUnitsPerEm = unitsPerEm;
    m.fwdWinAscender = ascender;
    m.fwdWinDescender = descender;
    return m;
}

TEST(FontSizes, EmSizesAscentDescentAndLeadingFromTheTransform) {
    const FLOATOBJ_XFORM scaled{0.01f, 0, 0, 0.01f, 0, 0};
    const FontSizes s = fontSizesOf(scaled, metrics(2048, 1854, 434));
    EXPECT_EQ(s.emWidth, 20);
    EXPECT_EQ(s.emHeight, 20);
    // 1854 units scale to 18.54 and give 19, 434 give 4, and the leading is what they exceed the
    // em height by: 19 + 4 - 20 = 3.
    EXPECT_EQ(s.ascent, 19);
    EXPECT_EQ(s.descent, 4);
    EXPECT_EQ(s.internalLeading, 3);

    // Turned by 90 degrees and stretched along the baseline.
    const FLOATOBJ_XFORM turned{0, -0.02f, 0.01f, 0, 0, 0};
    // The em width follows the first row of the transform and the height the second, so turning
    // the font does not swap them.
    const FontSizes t = fontSizesOf(turned, metrics(2048, 1854, 434));
    EXPECT_EQ(t.emWidth, 40);
    EXPECT_EQ(t.emHeight, 20);

    // Here ascent and descent come to 10 + 5, less than the em height of 20.
    const FontSizes tight = fontSizesOf(scaled, metrics(2048, 1000, 500));
    EXPECT_EQ(tight.internalLeading, 0) << "a negative leading is 0";
}

}  // namespace
