// Image colour preparation: which control, matching and adjustment a StretchBlt record's
// palette or pixels get, in place, and the generated gray palette.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "driver/gr/mono/qivs/post/postprocessor/cmm_entry.h"
#include "driver/gr/mono/qivs/post/postprocessor/cmm_sub_entry.h"
#include "driver/gr/mono/qivs/post/postprocessor/dl_out_imagev2.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/IccProfile.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/ImageRecords.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/MatchTables.h"

namespace {

using ImageTesting::Bytes;
using ImageTesting::Stretch;

// Results are read back from the record itself: palette entries start at byte 56 and the rows are
// its last bytes, so a single 4-byte row is found at rec.end() - 4. Without a palette the rows
// start at byte 56.
Bytes record(const Stretch& s, const Bytes& palette, const Bytes& rows) {
    return ImageTesting::stretchRecord(s, palette, rows);
}

// The pointer aliases the vector's storage, so edits made by image_color show up in r. It dangles
// as soon as r is resized or destroyed.
IDLStretchBltOBJ* obj(Bytes& r) {
    return reinterpret_cast<IDLStretchBltOBJ*>(r.data());
}

// Blue-green-red bytes of a pixel whose red was r, matched by the image table below.
Bytes matched(BYTE r) {
    return {77, 100, r};
}

class ImageColourTest : public ::testing::Test {
  protected:
    // Every adjust value starts at 50, the neutral point that red() counts from, and the pending
    // raster operation is 0xCC, a plain source copy. A test therefore sets only what it wants to
    // differ.
    void SetUp() override {
        dev = std::make_unique<DEVSTATE>();
        dev->heap = HeapCreate(0, 4096, 0);
        ASSERT_NE(dev->heap, nullptr);
        dev->pending.rop = 0xCC;
        ctx.dev = dev.get();
        for (CMMCTRL& c : dev->cmm)
            std::memset(c.adjust, 50, sizeof c.adjust);
    }
    // The heap goes first because its handle lives in the device state, which the unique_ptr frees
    // only when the fixture is destroyed.
    void TearDown() override { HeapDestroy(dev->heap); }
    // The image control matches through a table that keeps red and makes green 100 and blue
    // 77, so a matched pixel shows, and so does the adjustment before it.
    void matchImage() {
        const Bytes p = iccprofile::rgbProfile(iccprofile::Lut8([](int r, int, int, uint8_t o[3]) {
            // 16 * r reaches 256 at r = 16, which would wrap to 0 in a byte, so it is held at 255.
            o[0] = static_cast<uint8_t>(std::min(16 * r, 255));
            o[1] = 100;
            o[2] = 77;
        }));
        CMMCTRL& image = dev->cmm[CMM_IMAGE];
        image.table = image.profile = CMM_OpenProfile(
            CMM_METHOD_TRIANGLE, p.data(), static_cast<DWORD>(p.size()), nullptr, dev.get());
        // A failing ASSERT leaves only this helper, not the calling test. The mode would then stay
        // unset and the test would go on without matching.
        ASSERT_NE(image.table, nullptr);
        image.mode = CMM_MODE_PROFILE;
    }
    // The setting is stored twice: as it is, and moved by 50. A setting of 20 gives adjust 70 and
    // turns a red of 10 into 30. The sum has to fit int8_t, so settings above 77 overflow.
    void red(CMMCTRL& c, int8_t setting) {  // a red balance, adjustment on
        c.adjust_setting[3] = setting;
        c.adjust[3] = static_cast<int8_t>(50 + setting);
        c.adjust_on = 1;
    }
    DRIVERCTX ctx{};
    std::unique_ptr<DEVSTATE> dev;
};

// Flags 0x06 hold both bits that ask for matching, and the balance is on, yet a force value of 4
// wins over all of it. The control itself is changed too, so later records would find it off.
TEST_F(ImageColourTest, ForceGrayFourLeavesTheImageUnmatchedAndTheControlOff) {
    matchImage();
    CMMCTRL& image = dev->cmm[CMM_IMAGE];
    red(image, 20);
    dev->force_gray[CMM_IMAGE] = 4;
    Bytes rec = record({0x04, 0x06, 1, 1, 0, 0, 1, 1}, {}, {10, 10, 10, 0});
    EXPECT_EQ(image_color(&ctx, dev.get(), obj(rec)), 1);
    EXPECT_EQ(Bytes(rec.end() - 4, rec.end()), (Bytes{10, 10, 10, 0}));
    EXPECT_EQ(image.mode, 0);
    EXPECT_EQ(image.adjust_on, 0);
}

TEST_F(ImageColourTest, AFixedDensityImageIsLeftAlone) {
    red(dev->cmm[CMM_IMAGE], 20);
    Bytes rec = record({0x04, 0x40, 1, 1, 0, 0, 1, 1}, {}, {10, 10, 10, 0});
    EXPECT_EQ(image_color(&ctx, dev.get(), obj(rec)), 1);
    EXPECT_EQ(Bytes(rec.end() - 4, rec.end()), (Bytes{10, 10, 10, 0}));
}

TEST_F(ImageColourTest, TwentyFourBitPixelsAreMatchedOnlyWhenAskedAndOtherwiseAdjusted) {
    struct Case {
        BYTE flags, force;
        bool match;
    };
    // Either hint bit, 0x02 or 0x04, or a force value of 1 brings matching. Bit 0x80 in 0x86
    // overrules both hints and the force value. Adjustment is still off in this loop, so an
    // unmatched pixel keeps its bytes.
    const Case cases[] = {
        {0x00, 0, false}, {0x02, 0, true}, {0x04, 0, true}, {0x00, 1, true}, {0x86, 1, false}};
    matchImage();
    for (const Case& c : cases) {
        dev->force_gray[CMM_IMAGE] = c.force;
        Bytes rec = record({0x04, c.flags, 1, 1, 0, 0, 1, 1}, {}, {10, 10, 10, 0});
        EXPECT_EQ(image_color(&ctx, dev.get(), obj(rec)), 1);
        Bytes expected = c.match ? matched(10) : Bytes{10, 10, 10};
        expected.push_back(0);
        EXPECT_EQ(Bytes(rec.end() - 4, rec.end()), expected)
            << "flags " << int(c.flags) << " force " << int(c.force);
    }
    // a tone curve that the record does not hold: the matching refuses it
    dev->force_gray[CMM_IMAGE] = 0;
    Bytes rec = record({0x04, 0x10, 1, 1, 0, 0, 1, 1}, {}, {10, 10, 10, 0});
    EXPECT_EQ(image_color(&ctx, dev.get(), obj(rec)), -1);
    EXPECT_EQ(Bytes(rec.end() - 4, rec.end()), (Bytes{10, 10, 10, 0}));

    // With matching off, what remains is the red balance: 10 + 20 gives the 30 expected below.
    dev->cmm[CMM_IMAGE].mode = CMM_MODE_NONE;
    red(dev->cmm[CMM_IMAGE], 20);
    // two rows of one pixel, 4 bytes apart: black stays black under raster operation 0xEE
    Bytes two = record({0x04, 0, 1, 2, 0, 0, 1, 1}, {}, {10, 10, 10, 0, 0, 0, 0, 0});
    // Operation 0xEE ORs source and destination, so a black source pixel leaves the page as it
    // was. Lifting its red to 20 would draw where nothing belongs.
    dev->pending.rop = 0xEE;
    EXPECT_EQ(image_color(&ctx, dev.get(), obj(two)), 1);
    EXPECT_EQ(Bytes(two.end() - 8, two.end()), (Bytes{10, 10, 30, 0, 0, 0, 0, 0}));
}

TEST_F(ImageColourTest, AColourPaletteIsMatchedWithoutTheHintsButNotWhenNotMatching) {
    MatchTables::giveTables(dev.get());
    matchImage();
    // Bytes(6, 7) is six bytes of value 7, which make two palette entries of three bytes. Flags
    // and force value are both 0 here, which left 24-bit pixels unmatched.
    Bytes rec = record({0x00, 0x00, 8, 1, 0, 0, 8, 1}, Bytes(6, 7), {0, 0, 0, 0});
    EXPECT_EQ(image_color(&ctx, dev.get(), obj(rec)), 1);
    Bytes both = matched(7);
    // The copy is needed because inserting a vector's own range into itself is undefined when the
    // insertion reallocates.
    const Bytes one = both;
    both.insert(both.end(), one.begin(), one.end());
    EXPECT_EQ(Bytes(rec.begin() + 56, rec.begin() + 62), both) << "both entries matched";
    EXPECT_EQ(Bytes(rec.end() - 4, rec.end()), Bytes(4, 0)) << "and nothing beyond them";

    // Not matched, only adjusted: red + 20 by the text control, red + 40 by the image's.
    red(dev->cmm[CMM_TEXT], 20);
    red(dev->cmm[CMM_IMAGE], 40);
    // This record stays untouched, since image_color edits in place and a second run on the same
    // bytes would add a second balance.
    const Bytes text = record({0x80, 0x80, 8, 1, 0, 0, 8, 1}, Bytes(6, 7), {0, 0, 0, 0});
    Bytes asText = text;
    EXPECT_EQ(image_color(&ctx, dev.get(), obj(asText)), 1);
    EXPECT_EQ(Bytes(asText.begin() + 56, asText.begin() + 62), (Bytes{7, 7, 27, 7, 7, 27}))
        << "drawn as text";
    // The record still has the format bit 0x80 that chose the text control. With control_select at
    // 1 the image control is taken instead, so red becomes 7 + 40 = 47 and not 27.
    dev->control_select = 1;
    Bytes asImage = text;
    EXPECT_EQ(image_color(&ctx, dev.get(), obj(asImage)), 1);
    EXPECT_EQ(Bytes(asImage.begin() + 56, asImage.begin() + 62), (Bytes{7, 7, 47, 7, 7, 47}));
}

TEST_F(ImageColourTest, PalettesWithoutProfileMatchingAreAdjusted) {
    CMMCTRL& image = dev->cmm[CMM_IMAGE];
    red(image, 20);
    Bytes rec = record({0x00, 0, 8, 1, 0, 0, 8, 1}, {1, 2, 3, 4, 5, 6}, {0, 0, 0, 0});
    EXPECT_EQ(image_color(&ctx, dev.get(), obj(rec)), 1);
    EXPECT_EQ(Bytes(rec.begin() + 56, rec.begin() + 62), (Bytes{1, 2, 23, 4, 5, 26}));
    // a gray palette of ink levels (polarity of depth code 0) through the gray curve
    image.adjust_setting[0] = 50;
    // A gray entry is one byte. Ink 255 is light 0, which the curve lifts by 85, giving ink 255 -
    // 85 = 170. Ink 155 becomes 70 in the same way.
    Bytes gray = record({0x10, 0, 8, 1, 0, 0, 8, 1}, {255, 155}, {0, 0, 0, 0});
    EXPECT_EQ(image_color(&ctx, dev.get(), obj(gray)), 1);
    EXPECT_EQ(Bytes(gray.begin() + 56, gray.begin() + 58), (Bytes{170, 70}));
}

TEST_F(ImageColourTest, EightBitGrayRowsOnAMonoPageGoThroughTheGrayCurve) {
    dev->mono = 1;
    CMMCTRL& image = dev->cmm[CMM_IMAGE];
    image.adjust_on = 1;
    image.adjust_setting[0] = image.adjust[0] = 50;
    image.adjust[1] = 0;
    // Two pixels per row sit in a stride of 4, and the curve runs over the whole stride. The
    // padding zeros therefore come out as 85, like black pixels.
    Bytes rec = record({0x22, 0, 2, 2, 0, 0, 2, 2}, {}, {0, 100, 0, 0, 100, 0, 0, 0});
    EXPECT_EQ(image_color(&ctx, dev.get(), obj(rec)), 1);
    EXPECT_EQ(Bytes(rec.end() - 8, rec.end()), (Bytes{85, 185, 85, 85, 185, 85, 85, 85}));
}

TEST_F(ImageColourTest, TheGeneratedPaletteIsBuiltOnceForTheDeviceState) {
    matchImage();
    CMMCTRL& image = dev->cmm[CMM_IMAGE];
    red(image, 20);
    dev->force_gray[CMM_IMAGE] = 1;
    Bytes rec = record({0x22, 0, 4, 1, 0, 0, 4, 1}, {}, {1, 2, 3, 4});
    EXPECT_EQ(image_color(&ctx, dev.get(), obj(rec)), 1);
    EXPECT_EQ(dev->palette_present, 1u);
    EXPECT_EQ(dev->palette_adjusted, 1u);
    // Entry 1 is bytes 3 to 5. Its gray level 1 gets red 1 + 20 = 21, and matching then sets blue
    // 77 and green 100. A second adjustment would show as 41.
    EXPECT_EQ(Bytes(dev->palette + 3, dev->palette + 6), matched(21))
        << "red + 20 once, then matched";
    EXPECT_EQ(dev->palette_matched, 1u);
    EXPECT_EQ(Bytes(rec.end() - 4, rec.end()), (Bytes{1, 2, 3, 4})) << "pixels stay";
    // The palette belongs to the device state and is marked as adjusted and matched, so a changed
    // balance does not reach it. Entry 1 keeps red 21 where a rebuild would give 41.
    red(image, 40);
    EXPECT_EQ(image_color(&ctx, dev.get(), obj(rec)), 1);
    EXPECT_EQ(Bytes(dev->palette + 3, dev->palette + 6), matched(21)) << "reused, not rebuilt";
    EXPECT_EQ(image.adjust[0], 50);
}

TEST_F(ImageColourTest, TheColourOfAnImageDrawnWithItsColourIsAdjustedMatchedOrTwoColoured) {
    CMMCTRL& image = dev->cmm[CMM_IMAGE];
    red(image, 20);
    image.mode = CMM_MODE_PROFILE;
    Bytes rec = record({0x20, 0, 8, 1, 0, 0, 8, 1}, {}, {0, 0, 0, 0});
    // Red comes first in this colour, at byte 4, unlike the blue-green-red pixels of a record. The
    // call also clears the top bit of byte 2, turning 0x81 into 0x01, and sets bit 0 of the flags.
    BYTE color[8] = {0x30, 8, 0x81, 0, 10, 10, 10, 0};
    WORD flags = 0;
    image_setcolor(&ctx, dev.get(), obj(rec), color, &flags);
    EXPECT_EQ(color[2], 0x01);
    EXPECT_EQ(color[4], 30);
    EXPECT_EQ(flags & 1, 1);

    dev->mono = 1;
    dev->two_color = 1;
    dev->two_color_value = 3;
    // The red balance is still on, so a first byte of 0 and not 20 shows that the two-colour path
    // skips the adjustment.
    BYTE second[8] = {0x30, 8, 0x01, 0, 0, 0, 0, 0};
    flags = 0;
    image_setcolor(&ctx, dev.get(), obj(rec), second, &flags);
    EXPECT_EQ(Bytes(second + 4, second + 7), (Bytes{0, 1, 1})) << "two-colour only";
    image_setcolor(&ctx, dev.get(), obj(rec), second, nullptr);  // refused, no crash
}

TEST_F(ImageColourTest, ARecordThatCannotHoldItsImageOrHasNoKnownDepthFails) {
    red(dev->cmm[CMM_IMAGE], 20);
    Bytes rec = record({0x04, 0, 2, 3, 0, 0, 2, 3}, {}, Bytes(8 * 3, 1));
    // Two pixels take 6 bytes, padded to 8, so three rows need 24 bytes after byte 56. Each
    // shorter length has to fail before a single pixel changes, even at 79, one byte short. Field
    // 4, the record's length, is set to match the cut.
    for (size_t cut = 56; cut < rec.size(); ++cut) {
        Bytes shorter(rec.begin(), rec.begin() + cut);
        IMG_SetField(shorter.data(), 4, static_cast<int32_t>(cut));
        EXPECT_EQ(image_color(&ctx, dev.get(), obj(shorter)), -1) << "length " << cut;
        EXPECT_EQ(Bytes(shorter.begin() + 56, shorter.end()), Bytes(cut - 56, 1));
    }
    // Three bytes for each of 0x7FFFFFFF pixels exceed 32 bits, so a size computed in 32 bits
    // would wrap and could look small enough to fit.
    IMG_SetField(rec.data(), IMG_SRC_W, 0x7FFFFFFF);
    EXPECT_EQ(image_color(&ctx, dev.get(), obj(rec)), -1);
    Bytes odd = record({0x03, 0, 2, 3, 0, 0, 2, 3}, {}, Bytes(24, 1));
    EXPECT_EQ(image_color(&ctx, dev.get(), obj(odd)), -1);
    EXPECT_EQ(image_color(&ctx, dev.get(), nullptr), -1);
}

}  // namespace
