/*
 * Exercises colour and gray adjustment from the settings of a control down to single pixels.
 * init_color_adjust turns the settings into six working values, in which 50 is neutral; the
 * set-colour, brush and image calls then apply them to records or pixel rows. Image pixels pass
 * through a result cache that does not notice changed working values. Set-colour records carry a
 * flag word that keeps a step from being applied twice. Gray curves use the settings themselves,
 * centred on 0, and the gray and two-colour conversions need no working values.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/cmm_entry.h"
#include "driver/gr/mono/qivs/post/postprocessor/coloradjust.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"

namespace {

using Bytes = std::vector<BYTE>;

// Red lies in the low byte and blue in the third, the order adjust_color expects. Image and brush
// bytes run blue, green, red instead.
DWORD packed(int r, int g, int b) {
    return static_cast<DWORD>(b) << 16 | static_cast<DWORD>(g) << 8 | static_cast<DWORD>(r);
}

// Wraps the array so that a case can be written with nested braces. The order is brightness,
// contrast, saturation, then the red, green and blue balances.
struct Working {
    int8_t v[6];
};

TEST(ColourAdjustTest, AdjustColorFollowsTheWorkingValues) {
    struct Case {
        Working w;
        DWORD in, out;
    };
    // A balance adds its distance from 50 and the result is held to a byte: 10 - 50 gives 0, 250 +
    // 50 gives 255, and the untouched blue stays at 9.
    const Case cases[] = {
        {{{50, 50, 50, 50, 50, 50}}, packed(12, 200, 77), packed(12, 200, 77)},
        {{{60, 50, 50, 50, 50, 50}}, packed(64, 64, 64), packed(71, 71, 71)},
        {{{50, 50, 50, 70, 50, 50}}, packed(0, 0, 0), packed(20, 0, 0)},
        {{{50, 50, 50, 50, 50, 50}}, packed(255, 255, 255), packed(255, 255, 255)},
        // contrast 60: 2 * 100 * 138 / 256 - 10 = 97
        {{{50, 60, 50, 50, 50, 50}}, packed(100, 100, 100), packed(97, 97, 97)},
        // balances clip at both ends
        {{{50, 50, 50, 0, 100, 50}}, packed(10, 250, 9), packed(0, 255, 9)},
        // saturation 60 (k = 15): Y 59, dR 41 -> 45, dB -59 -> -65; G = 59 - 22 + 12
        {{{50, 50, 60, 50, 50, 50}}, packed(100, 50, 0), packed(104, 49, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(adjust_color(c.w.v, c.in), c.out) << std::hex << "input 0x" << c.in;
}

// On a mono device the first two values, brightness and contrast, stay as set, while the other
// four still get 50 added. The second call works from adjust_setting, not from the earlier result,
// so repeating it does not add 50 twice.
TEST(ColourAdjustTest, WorkingValuesAreTheSettingsPlusFiftyExceptGrayOnMono) {
    DEVSTATE dev{};
    CMMCTRL c{};
    const int8_t set[6] = {10, -5, 3, 0, 1, -2};
    std::memcpy(c.adjust_setting, set, 6);
    EXPECT_EQ(init_color_adjust(&c, &dev), 1);
    EXPECT_EQ(Bytes(c.adjust, c.adjust + 6), (Bytes{60, 45, 53, 50, 51, 48}));
    dev.mono = 1;
    init_color_adjust(&c, &dev);
    // The signed -5 becomes 251 when copied into unsigned bytes, so the expected value needs the
    // same cast.
    EXPECT_EQ(Bytes(c.adjust, c.adjust + 6), (Bytes{10, static_cast<BYTE>(-5), 53, 50, 51, 48}));
}

// Bit 0 of 0x09 says that the record has colours and bit 3 adds a second one. Without force, pure
// black and white are kept, yet the record is still marked in flags, and the mark blocks the next
// call even with force set.
TEST(ColourAdjustTest, SetColorKeepsBlackAndWhiteUnlessForcedAndMarksTheRecordOnce) {
    DEVSTATE dev{};
    CMMCTRL c{};
    const int8_t w[6] = {50, 50, 50, 70, 50, 50};  // red +20
    std::memcpy(c.adjust, w, 6);
    BYTE colors[6] = {255, 255, 255, 0, 0, 0};
    WORD flags = 0;
    adjust_setcolor(0x09, colors, &c, &dev, 0, &flags);
    EXPECT_EQ(Bytes(colors, colors + 6), (Bytes{255, 255, 255, 0, 0, 0}));
    EXPECT_EQ(flags, 1);
    adjust_setcolor(0x09, colors, &c, &dev, 1, &flags);
    EXPECT_EQ(colors[3], 0) << "an adjusted record is not adjusted again";
    flags = 0;
    adjust_setcolor(0x09, colors, &c, &dev, 1, &flags);
    // With the mark cleared and force on, black gains 20 red. White is adjusted as well, but its
    // red is already at 255.
    EXPECT_EQ(Bytes(colors, colors + 6), (Bytes{255, 255, 255, 20, 0, 0}));
    flags = 0;
    // Bit 3 without bit 0 means no colours, so the record is not marked either.
    adjust_setcolor(0x08, colors, &c, &dev, 1, &flags);
    EXPECT_EQ(flags, 0) << "a record without colours";
}

TEST(ColourAdjustTest, PairSendsBitThreeToTheFirstControlAndBitsFourAndFiveToTheSecond) {
    CMMCTRL first{}, second{};
    const int8_t wf[6] = {50, 50, 50, 60, 50, 50};
    const int8_t ws[6] = {50, 50, 50, 50, 50, 60};
    std::memcpy(first.adjust, wf, 6);
    std::memcpy(second.adjust, ws, 6);
    BYTE colors[12] = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
    WORD flags = 0;
    // 0x39 holds bits 0, 3, 4 and 5, which makes four colours. The first two take red +10 from the
    // first control, the last two blue +10 from the second.
    adjust_setcolor_pair(nullptr, 0x39, colors, &first, &second, 1, 1, &flags);
    EXPECT_EQ(Bytes(colors, colors + 12), (Bytes{11, 1, 1, 12, 2, 2, 3, 3, 13, 4, 4, 14}));
}

// The mono form holds brightness 10 where the colour formula expects 60. Each call has to convert
// for its own duration and restore afterwards, or a second call would start from shifted values.
// The 71 equals the result for working brightness 60 in the first test.
TEST(ColourAdjustTest, MonoPageSwitchesToThePlusFiftyFormOnlyWhileAdjusting) {
    DEVSTATE dev{};
    dev.mono = 1;
    CMMCTRL c{};
    c.adjust_setting[0] = 10;
    init_color_adjust(&c, &dev);
    BYTE colors[3] = {64, 64, 64};
    adjust_setcolor(0x01, colors, &c, &dev, 0, nullptr);
    EXPECT_EQ(Bytes(colors, colors + 3), (Bytes{71, 71, 71}));
    EXPECT_EQ(c.adjust[0], 10);
    EXPECT_EQ(c.adjust[1], 0);
    BYTE brush[3] = {64, 64, 64};
    adjust_brush_color(0x01, brush, &c, &dev);
    EXPECT_EQ(Bytes(brush, brush + 3), (Bytes{71, 71, 71}));
    EXPECT_EQ(c.adjust[0], 10);
}

// Black changes here without any force argument. The second call has bit 0 clear and does nothing,
// so red stays at 20 instead of reaching 40.
TEST(ColourAdjustTest, BrushColourIsBlueGreenRedWithoutTheBlackException) {
    CMMCTRL c{};
    const int8_t w[6] = {50, 50, 50, 70, 50, 50};
    std::memcpy(c.adjust, w, 6);
    BYTE brush[3] = {0, 0, 0};
    adjust_brush_color(0x01, brush, &c, nullptr);
    EXPECT_EQ(Bytes(brush, brush + 3), (Bytes{0, 0, 20}));
    adjust_brush_color(0x00, brush, &c, nullptr);
    EXPECT_EQ(brush[2], 20);
}

// Follows one control through a fresh cache, the keep-black rows and the plain byte form. The
// order matters, since later steps rely on results the earlier ones stored.
TEST(ColourAdjustTest, PixelsGoThroughTheCacheAndKeepBlackLeavesBlack) {
    std::vector<CMMCACHE> cache(CMM_CACHE_SLOTS);
    CMMCTRL c{};
    c.result_cache = cache.data();
    const int8_t w[6] = {50, 50, 50, 70, 50, 50};
    std::memcpy(c.adjust, w, 6);
    // rows of two pixels, 8 bytes apart: padding bytes stay
    Bytes rows = {0, 0, 0, 10, 20, 30, 0xEE, 0xEE, 0, 0, 0, 10, 20, 30, 0xEE, 0xEE};
    adjust_image_rows_keepblack(&c, rows.data(), 2, 2, 8);
    EXPECT_EQ(rows, (Bytes{0, 0, 0, 10, 20, 50, 0xEE, 0xEE, 0, 0, 0, 10, 20, 50, 0xEE, 0xEE}));
    EXPECT_FALSE(cache[0].used) << "black is neither looked up nor stored";
    Bytes bytes = {0, 0, 0, 1, 2, 3, 9};
    // Seven bytes are two pixels and one spare byte, which stays 9. This form has no black
    // exception, so black gets its 20 red.
    adjust_image_bytes(&c, bytes.data(), 7);
    EXPECT_EQ(bytes, (Bytes{0, 0, 20, 1, 2, 23, 9}));
    // a stored result answers a hit, whatever the working values now are
    std::memcpy(c.adjust, w, 6);
    // Red is neutral now, yet the pixel below still gains 20 from its stored result. Code that
    // changes working values must therefore also clear the cache.
    c.adjust[3] = 50;
    Bytes again = {1, 2, 3};
    adjust_image_bytes(&c, again.data(), 3);
    EXPECT_EQ(again, (Bytes{1, 2, 23}));
    c.result_cache = nullptr;
    adjust_image_bytes(&c, again.data(), 3);
    EXPECT_EQ(again, (Bytes{1, 2, 23})) << "without a cache every pixel is computed";
}

// Here 0 is neutral. The contrast cases agree with scaling around 128: at 50 the distance doubles,
// so 100 becomes 128 - 56 = 72 and 200 clips at 255; at -50 it halves, so 0 becomes 64.
TEST(ColourAdjustTest, GrayLevelsFollowTheBrightnessAndContrastCurve) {
    struct Case {
        int8_t l, c;
        BYTE in, out;
    };
    const Case cases[] = {
        {0, 0, 0, 0},      {0, 0, 1, 1},      {0, 0, 128, 128},   {0, 0, 255, 255},
        {50, 0, 0, 85},    {50, 0, 100, 185}, {-50, 0, 200, 72},  {0, 50, 100, 72},
        {0, 50, 200, 255}, {0, -50, 0, 64},   {0, -50, 255, 191},
    };
    for (const Case& c : cases) {
        const int8_t a[2] = {c.l, c.c};
        BYTE v = c.in;
        adjust_gray_levels(a, &v, 1);
        EXPECT_EQ(v, c.out) << "L " << int(c.l) << " C " << int(c.c) << " level " << int(c.in);
    }
}

// With 0 as second argument the level is inverted, sent through the curve and inverted back: 155
// becomes 100, then 185, then 70. The curve takes adjust_setting and neither reads nor changes the
// working form.
TEST(ColourAdjustTest, GrayImageOfInkPolarityIsComplementedAroundTheCurve) {
    CMMCTRL c{};
    c.adjust_setting[0] = 50;
    c.adjust[0] = 100;  // the plus-50 form stays untouched
    BYTE levels[2] = {0, 100};
    adjust_gray_image(&c, 2, levels, 2);
    EXPECT_EQ(Bytes(levels, levels + 2), (Bytes{85, 185}));
    BYTE ink[2] = {255, 155};
    adjust_gray_image(&c, 0, ink, 2);
    EXPECT_EQ(Bytes(ink, ink + 2), (Bytes{170, 70}));
    EXPECT_EQ(c.adjust[0], 100);
}

// 0x19 holds bits 0, 3 and 4, so three colours are visited. Pure red becomes 76, its luminance
// share of about 0.299 x 255.
TEST(ColourAdjustTest, GrayConversionKeepsBlackAndWhite) {
    BYTE colors[9] = {0, 0, 0, 255, 255, 255, 255, 0, 0};
    gray_setcolor(0x19, colors);
    EXPECT_EQ(Bytes(colors, colors + 9), (Bytes{0, 0, 0, 255, 255, 255, 76, 76, 76}));
    BYTE untouched[3] = {255, 0, 0};
    gray_setcolor(0x00, untouched);
    EXPECT_EQ(untouched[0], 255);
}

// The rewritten colour is no longer an RGB value, so converting it again would spoil it; flag 4
// prevents that. Gray 90 gives 255 - 90 = 165 in the first byte, white gives 1 instead of 0, and
// black has a form of its own.
TEST(ColourAdjustTest, TwoColourModeRewritesTheFirstColourOnce) {
    DEVSTATE dev{};
    dev.two_color = 1;
    dev.two_color_value = 7;
    struct Case {
        BYTE in[3], out[3];
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 1, 1}},
        {{200, 100, 50}, {155, 0, 0}},
        {{255, 255, 255}, {1, 0, 0}},
        {{90, 90, 90}, {165, 0, 0}},
    };
    for (const Case& c : cases) {
        BYTE color[3] = {c.in[0], c.in[1], c.in[2]};
        WORD flags = 0;
        twin_color_setcolor(&dev, 0x01, color, &flags);
        EXPECT_EQ(Bytes(color, color + 3), Bytes(c.out, c.out + 3))
            << int(c.in[0]) << "," << int(c.in[1]) << "," << int(c.in[2]);
        EXPECT_EQ(flags, 4);
        twin_color_setcolor(&dev, 0x01, color, &flags);
        EXPECT_EQ(Bytes(color, color + 3), Bytes(c.out, c.out + 3)) << "converted once";
    }
    WORD flags = 0;
    BYTE none[3] = {5, 5, 5};
    twin_color_setcolor(&dev, 0x00, none, &flags);
    EXPECT_EQ(flags, 4) << "marked also without colours";
    EXPECT_EQ(none[0], 5);
}

// With two_color off nothing happens. With it on but two_color_value at 0, the colour turns gray
// and the flag word stays 0, unlike after a real two-colour rewrite.
TEST(ColourAdjustTest, TwoColourFallsBackToGrayAndIsOffOutsideTwoColourMode) {
    DEVSTATE dev{};
    BYTE color[3] = {255, 0, 0};
    WORD flags = 0;
    twin_color_setcolor(&dev, 0x01, color, &flags);
    EXPECT_EQ(color[0], 255);
    dev.two_color = 1;
    twin_color_setcolor(&dev, 0x01, color, &flags);
    EXPECT_EQ(Bytes(color, color + 3), (Bytes{76, 76, 76}));
    EXPECT_EQ(flags, 0);
}

// The pixels are red, blue, red and white, giving 76, 29, 76 and 255. The cache is indexed by the
// packed colour with red in the low byte, so pure red has the key 0xFF, and the stored value
// repeats the gray in all three bytes.
TEST(ColourAdjustTest, BrushPatternBecomesGrayThroughTheCache) {
    std::vector<CMMCACHE> cache(CMM_CACHE_SLOTS);
    CMMCTRL c{};
    c.result_cache = cache.data();
    Bytes pattern = {0, 0, 255, 255, 0, 0, 0, 0, 255, 255, 255, 255};  // 2 x 2, blue-green-red
    gray_brush_pattern(0x01, pattern.data(), 2, &c);
    EXPECT_EQ(pattern, (Bytes{76, 76, 76, 29, 29, 29, 76, 76, 76, 255, 255, 255}));
    EXPECT_EQ(cache[0xFF % CMM_CACHE_SLOTS].value, 76u * 0x010101u);
}

}  // namespace
