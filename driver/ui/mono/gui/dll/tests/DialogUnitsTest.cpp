/*
 * Checks the scaling from layout units to pixels, first on separate Factors objects and last on
 * the module's shared ones. A test hands measure a mapping function in place of the system's,
 * which turns a 100 x 100 rectangle into chosen pixels, and then reads the scaled results. The
 * first measure settles the factors, even when it has no window or the mapping fails.
 */
#include "driver/ui/mono/gui/dll/DialogUnits.h"

#include <gtest/gtest.h>

namespace {

// A made-up handle is enough, since the mapping given with it never uses its window.
HWND aWindow() {
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234));
}

// A window whose 100 x 100 dialog units map to the given pixels.
DialogUnits::MapRect mapsTo(LONG right, LONG bottom, int* calls = nullptr) {
    return [=](HWND, LPRECT rect) {
        if (calls != nullptr)
            ++*calls;
        EXPECT_EQ(rect->right, 100);
        EXPECT_EQ(rect->bottom, 100);
        rect->right = right;
        rect->bottom = bottom;
        return TRUE;
    };
}

TEST(DialogUnitsTest, UnitsArePixelsUntilAWindowIsMeasured) {
    DialogUnits::Factors units;
    EXPECT_EQ(units.scaleX(30), 30);
    EXPECT_EQ(units.scaleY(30), 30);
    // The reference dialog's own font changes nothing.
    units.measure(aWindow(), mapsTo(150, 163));
    EXPECT_TRUE(units.isMeasured());
    EXPECT_EQ(units.scaleX(30), 30);
    EXPECT_EQ(units.scaleY(30), 30);
}

TEST(DialogUnitsTest, ALargerFontScalesByItsMappingRoundedToNearest) {
    DialogUnits::Factors units;
    // 200 pixels for 100 units are 8 per 4, and 325 are 26 per 8. So 30 becomes 30 * 8 / 6 = 40
    // across and 30 * 26 / 13 = 60 down.
    units.measure(aWindow(), mapsTo(200, 325));
    // Numerators 8 over 6 and 26 over 13.
    EXPECT_EQ(units.scaleX(30), 40);
    EXPECT_EQ(units.scaleY(30), 60);
    EXPECT_EQ(units.scaleX(1), 1);    // 1.33
    EXPECT_EQ(units.scaleX(2), 3);    // 2.67
    EXPECT_EQ(units.scaleX(-2), -3);  // half away from zero, both ways
    EXPECT_EQ(units.scaleY(-7), -14);
}

TEST(DialogUnitsTest, OnlyTheFirstMeasureCounts) {
    int calls = 0;
    DialogUnits::Factors units;
    units.measure(aWindow(), mapsTo(200, 325, &calls));
    // Had this one counted, 30 would scale to 30 * 52 / 13 = 120.
    units.measure(aWindow(), mapsTo(300, 650, &calls));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(units.scaleY(30), 60);

    // Without a window, or when the mapping fails, the factors stay and the measuring is done.
    DialogUnits::Factors noWindow;
    noWindow.measure(nullptr, mapsTo(200, 325, &calls));
    noWindow.measure(aWindow(), mapsTo(200, 325, &calls));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(noWindow.scaleY(30), 30);
    DialogUnits::Factors failing;
    failing.measure(aWindow(), [](HWND, LPRECT rect) {
        // The large rectangle would show in the factors if the FALSE below were ignored.
        rect->right = rect->bottom = 1000;
        return FALSE;
    });
    failing.measure(aWindow(), mapsTo(200, 325, &calls));
    EXPECT_TRUE(failing.isMeasured());
    EXPECT_EQ(failing.scaleX(30), 30);
    EXPECT_EQ(calls, 1);
}

// Works on state shared by the whole process, so it expects that nothing has measured the module
// with a larger font before.
TEST(DialogUnitsTest, TheModuleIsMeasuredOnceWithTheReferenceFactors) {
    EXPECT_EQ(DialogUnits::scaleX(30), 30);
    DialogUnits::measure(nullptr);
    EXPECT_TRUE(DialogUnits::isMeasured());
    EXPECT_EQ(DialogUnits::scaleX(30), 30);
    EXPECT_EQ(DialogUnits::scaleY(26), 26);
}

}  // namespace
