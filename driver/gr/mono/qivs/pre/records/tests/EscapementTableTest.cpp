/*
 * Pins down the integer angle arithmetic for turned text: a vector to whole degrees, a font
 * transform's first row to an escapement, and sines and cosines as scaled integers. The first
 * works with y upwards, the second with y down the page, so their signs differ.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "driver/gr/mono/qivs/pre/records/EscapementTable.h"

namespace {

TEST(EscapementTable, AnglesInWholeDegreesFromTheTangentTable) {
    // Angles go to the nearest degree: 1000, 8 is about 0.46 degrees and gives 0, while 1000, 9 is
    // about 0.52 and gives 1.
    struct Case {
        int64_t x, y;
        int degrees;
    } cases[] = {
        {0, 0, 0},       {100, 0, 0},       {0, 100, 90},       {-100, 0, 180},   {0, -100, -90},
        {100, 100, 45},  {-100, 100, 135},  {-100, -100, -135}, {100, -100, -45}, {1000, 577, 30},
        {577, 1000, 60}, {-1000, 577, 150}, {1000, -577, -30},  {1000, 8, 0},     {1000, 9, 1},
        {8, 1000, 90},   {1000, 999, 45},   {10000, 9657, 44},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapementTable::degreesOf(c.x, c.y), c.degrees) << c.x << ", " << c.y;
}

TEST(EscapementTable, TheEscapementRunsCounterClockwiseOnThePage) {
    // The first row of a font transform: the baseline direction, y down on the page.
    struct Case {
        // With y down, a negative m12 points up the page, so 0, -0.02 gives 90.
        float m11, m12;
        uint16_t escapement;
    } cases[] = {
        {0.02f, 0, 0},         {0, -0.02f, 90},         // upwards
        {-0.02f, 0, 180},      {0, 0.02f, 270},         // downwards
        {0.0173f, -0.01f, 30}, {0.0001f, 0.00001f, 0},  // below a 5000th: no angle
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapementTable::escapementOf(c.m11, c.m12), c.escapement)
            << c.m11 << ", " << c.m12;
    // With the first factor taken as 0, the vector 0, 1 points down the page.
    EXPECT_EQ(EscapementTable::escapementOf(NAN, 1), 270) << "a factor that is no number is 0";
}

TEST(EscapementTable, SinesAndCosinesScaledBy16384) {
    // Sine 30 is 0.5 times 16384, or 8192. Angles outside 0 to 359 wrap: -90 equals 270.
    struct Case {
        int degrees;
        int32_t sine, cosine;
    } cases[] = {
        {0, 0, 16384},       {30, 8192, 14189}, {45, 11585, 11585}, {90, 16384, 0},
        {120, 14189, -8192}, {180, 0, -16384},  {270, -16384, 0},   {300, -14189, 8192},
        {359, -286, 16382},  {360, 0, 16384},   {-90, -16384, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapementTable::sine(c.degrees), c.sine) << c.degrees;
        EXPECT_EQ(EscapementTable::cosine(c.degrees), c.cosine) << c.degrees;
    }
}

}  // namespace
