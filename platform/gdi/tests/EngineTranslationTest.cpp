// The tests' colour translation: what a driver reads of it is what the engine's own
// translations give.
#include <gtest/gtest.h>

#include <winddi.h>
#include <windows.h>

#include "platform/testing/EngineTranslation.h"

namespace {

using platform::testing::EngineTranslation;

TEST(EngineTranslation, TranslatesAnIndexedPaletteToDeviceColours) {
    const EngineTranslation t({0x000000, 0x123456, 0xFFFFFF}, XO_HOST_ICM);
    XLATEOBJ* xo = t.get();
    EXPECT_EQ(xo->flXlate & (XO_TABLE | XO_HOST_ICM), XO_TABLE | XO_HOST_ICM);
    ASSERT_EQ(xo->cEntries, 3u);
    EXPECT_EQ(XLATEOBJ_piVector(xo)[1], 0x123456u);
    EXPECT_EQ(XLATEOBJ_iXlate(xo, 2), 0xFFFFFFu);
    ULONG source[3] = {};
    EXPECT_EQ(XLATEOBJ_cGetPalette(xo, XO_SRCPALETTE, 3, source), 3u);

    const EngineTranslation colours = EngineTranslation::fromColours();
    EXPECT_EQ(colours.get()->flXlate & XO_TRIVIAL, XO_TRIVIAL);
    EXPECT_EQ(colours.get()->cEntries, 0u);
}

}  // namespace
