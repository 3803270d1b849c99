/*
 * Checks when the driver holds a colour transform of its own, how its lifetime relates to the
 * handles the engine deletes, and how the state records use it. The first two tests call
 * ColourMatching directly; the last two pass it to GraphicStateRecords and read the flushed
 * records back. In those, the high bit of a record's flags tells whether its colours are matched.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "driver/gr/mono/qivs/pre/records/ColourMatching.h"
#include "driver/gr/mono/qivs/pre/records/GraphicStateRecords.h"
#include "driver/gr/mono/qivs/pre/records/tests/RecordTestSupport.h"
#include "driver/gr/mono/qivs/pre/records/tests/TestProfiles.h"

namespace {

using namespace DisplayList;

// The buffer is built from host, so host has to be declared before it. Each test gets a new set of
// members, so no transform or cached state carries over.
struct ColourMatchingTest : ::testing::Test {
    std::vector<BYTE> wide = wideRgbProfile();
    ColourMatching matching;
    TestRecordHost host;
    RecordBuffer buffer{host};
    GraphicStateCache cache;
};

TEST_F(ColourMatchingTest, MakesTheDriversTransformOnlyWhenTheDriverMatches) {
    // The last argument says whether the driver does the matching. With false the engine still
    // gets a handle, but the driver keeps no transform and translate refuses.
    HTRANSFORM t =
        matching.createTransform(srgb(), wide.data(), ULONG(wide.size()), LCS_GM_GRAPHICS, false);
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(matching.hasDriverTransform());
    // One triplet takes three bytes; the fourth shows whether a translation writes beyond them.
    uint8_t px[4] = {255, 0, 0, 0};
    EXPECT_FALSE(matching.translate(px, BM_BGRTRIPLETS, 1, 1, nullptr)) << "no driver transform";
    EXPECT_EQ(matching.deleteTransform(t, false), TRUE);

    t = matching.createTransform(srgb(), wide.data(), ULONG(wide.size()), LCS_GM_GRAPHICS, true);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(matching.hasDriverTransform());
    ASSERT_TRUE(matching.translate(px, BM_BGRTRIPLETS, 1, 1, nullptr));
    EXPECT_LT(px[0], 250) << "sRGB red lies inside the wider gamut";
    EXPECT_EQ(px[3], 0) << "padding stays";
    EXPECT_EQ(matching.deleteTransform(t, true), TRUE);
    EXPECT_FALSE(matching.hasDriverTransform());

    // Bytes that form no profile must give a null handle and leave no driver transform behind.
    std::vector<BYTE> junk(64, 1);
    EXPECT_EQ(matching.createTransform(srgb(), junk.data(), ULONG(junk.size()), 4, true), nullptr);
    EXPECT_FALSE(matching.hasDriverTransform());
}

TEST_F(ColourMatchingTest, ASecondTransformLeavesTheFirstToTheEngine) {
    HTRANSFORM first = matching.createTransform(srgb(), wide.data(), ULONG(wide.size()), 4, true);
    // Making the second transform must not free the first, because the engine still holds that
    // handle and deletes it itself.
    HTRANSFORM second = matching.createTransform(srgb(), wide.data(), ULONG(wide.size()), 4, true);
    ASSERT_TRUE(first && second);
    uint8_t px[4] = {1, 2, 3, 0};
    EXPECT_TRUE(
        TranslateBitmapBits(first, px, BM_RGBTRIPLETS, 1, 1, 0, px, BM_RGBTRIPLETS, 0, nullptr, 0))
        << "the engine's first transform still works";
    EXPECT_TRUE(matching.hasDriverTransform());
    EXPECT_EQ(matching.deleteTransform(first, true), TRUE);
    EXPECT_EQ(matching.deleteTransform(second, true), TRUE);
    // Once its handle is deleted the second transform must be gone, so using it fails.
    EXPECT_FALSE(TranslateBitmapBits(second, px, BM_RGBTRIPLETS, 1, 1, 0, px, BM_RGBTRIPLETS, 0,
                                     nullptr, 0));
}

TEST_F(ColourMatchingTest, StateRecordsAreMatchedUnlessAlreadyMatched) {
    ASSERT_NE(matching.createTransform(srgb(), wide.data(), ULONG(wide.size()), 4, true), nullptr);
    GraphicStateRecords states(buffer, cache, &matching);
    // The two requests differ in colour and in the last field, which says that the colours are
    // already matched. The record stores the high byte first, so 0xFF0000 starts with 255 and a
    // matched value falls below it.
    ASSERT_TRUE(states.writeColour({ColourKind::Fill, 1, 0xFF0000, 0xFFFFFF, false, 0, false}));
    ASSERT_TRUE(states.writeColour({ColourKind::Fill, 1, 0x00FF00, 0xFFFFFF, false, 0, true}));
    RealizedBrush deep{};
    deep.kind = BrushKind::kPattern;
    deep.bitsPerPixel = 24;
    deep.size = 32;
    // Each three-byte pixel gets 255 in its last byte and keeps zeros in the other two.
    for (size_t i = 0; i < sizeof(deep.pattern); i += 3)
        deep.pattern[i + 2] = 255;  // red, as blue, green, red
    ASSERT_TRUE(states.writeBrush({&deep, static_cast<uint8_t>(deep.kind), 0, 0, false, 0, 0}));
    auto r = flushedRecords(buffer);
    ASSERT_EQ(r.size(), 3u);
    const auto* first = r[0].as<SetColorRecord>();
    EXPECT_EQ(first->head.flags, 0x81);
    EXPECT_LT(first->colours[0][0], 250) << "matched in place";
    const auto* second = r[1].as<SetColorRecord>();
    // The flag is set here too, although nothing was translated: it tells that the colours are
    // matched, not who matched them.
    EXPECT_EQ(second->head.flags, 0x81);
    EXPECT_EQ(second->colours[0], (std::array<uint8_t, 3>{0, 0xFF, 0})) << "already matched";
    const auto* brush = r[2].as<DefineBrushRecord>();
    EXPECT_EQ(brush->head.flags, 0xC1);
    EXPECT_LT(brush->pattern[2], 250);
    // Matching must work on the record's copy, since the same realized brush can be written again
    // and would otherwise be matched twice.
    EXPECT_EQ(deep.pattern[2], 255) << "the realized brush itself is left alone";
}

TEST_F(ColourMatchingTest, AFailedTranslationLeavesColoursAndTheFlagClear) {
    // A gray destination cannot take RGB triplets.
    std::vector<BYTE> gray = grayProfile();
    ASSERT_NE(matching.createTransform(srgb(), gray.data(), ULONG(gray.size()), 4, true), nullptr);
    GraphicStateRecords states(buffer, cache, &matching);
    // A failed translation does not fail the record. The colour goes out as it came, with flags
    // 0x01 instead of 0x81.
    ASSERT_TRUE(states.writeColour({ColourKind::Stroke, 1, 0x123456, 0xFFFFFF, false, 0, false}));
    auto r = flushedRecords(buffer);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].as<SetColorRecord>()->head.flags, 0x01);
    EXPECT_EQ(r[0].as<SetColorRecord>()->colours[0], (std::array<uint8_t, 3>{0x12, 0x34, 0x56}));
}

}  // namespace
