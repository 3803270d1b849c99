// Photo enhancement: the image type and the tone table of backlit, dull, dark and full-range
// pictures, the stretch limit of the dynamic-range value, and images that give no table.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/editmodule/edt_accentphoto.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_optimize_state.h"
#include "driver/gr/mono/qivs/post/editmodule/tests/BareEditModule.h"

namespace {

using Bytes = std::vector<uint8_t>;

// An image in the two parts that accentphoto2 takes: a 56-byte header and a separate block of
// pixel rows. The callback fills red, green and blue, and the constructor stores them in the order
// blue, green, red.
struct Picture {
    Bytes head = Bytes(56, 0);
    Bytes pixels;
    Picture(uint32_t w, uint32_t h, const std::function<void(uint32_t, uint32_t, uint8_t*)>& rgb) {
        head[0] = 0x20;
        head[2] = 4;
        opt_put32(head.data(), 32, w);
        opt_put32(head.data(), 36, h);
        // Rows are padded to a multiple of four bytes: a width of 50 needs 150 bytes and gets 152,
        // a width of 250 needs 750 and gets 752. Indexing pixels by 3 * w instead would shear the
        // picture.
        const size_t stride = (3 * w + 3) & ~3u;
        pixels.assign(stride * h, 0);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                uint8_t c[3];
                rgb(x, y, c);  // red, green, blue
                uint8_t* p = &pixels[y * stride + 3 * x];
                p[0] = c[2], p[1] = c[1], p[2] = c[0];
            }
    }
};

// A little texture, so that neighbouring pixels differ as in a photograph.
uint8_t grain(uint32_t x, uint32_t y, int spread) {
    // The result is fixed by the position and lies in 0..spread-1, so a base plus grain has known
    // bounds. For x 1, y 2 and spread 20: (7 + 26) ^ 2 is 35, and 35 % 20 gives 15.
    return static_cast<uint8_t>(((x * 7 + y * 13) ^ (x * y)) % spread);
}

class AccentPhoto : public ::testing::Test {
  protected:
    // Clears the table and the info first, so that nothing from an earlier run in the same test
    // can satisfy a check. The return value is 1 when a table was made and 0 when the image gives
    // none.
    int run(const Picture& p, int dynamicRange = 0) {
        table.assign(256, 0);
        info = ACCENTINFO{};
        return accentphoto2(&bare.em, p.head.data(), p.pixels.data(),
                            static_cast<DWORD>(p.pixels.size()), table.data(), dynamicRange, &info);
    }
    // Text for failure messages: the figures in info and each sixteenth table entry. It needs
    // run() first, because the table has no entries until then.
    std::string describe() const {
        char text[256];
        snprintf(text, sizeof text,
                 "type %d step %d a %.4f b %.4f A %.2f K %.2f B %.2f m %.3f passes %d clip %.2f",
                 info.type, info.step, info.gain, info.offset, info.lowKnee, info.lowerKnee,
                 info.highKnee, info.highSlope, info.passes, info.clippedPercent);
        std::string t = text;
        for (int i = 0; i < 256; i += 16)
            t += " " + std::to_string(table[i]);
        return t;
    }
    // Equal neighbours pass, so flat stretches at either end of the curve are accepted. A failed
    // ASSERT leaves this helper alone; the calling test goes on.
    void expectRising() {
        for (int i = 1; i < 256; ++i)
            ASSERT_GE(table[i], table[i - 1]) << "entry " << i;
    }
    BareEditModule bare{nullptr};
    Bytes table;
    ACCENTINFO info{};
};

}  // namespace

TEST_F(AccentPhoto, BacklitSubjectIsLifted) {
    // A dim subject in the middle, against white and a bright sky.
    const Picture p(200, 200, [](uint32_t x, uint32_t y, uint8_t* c) {
        // The subject is 80 x 80, which is 6400 of the 40000 pixels or 16 percent. The two bright
        // backgrounds share the rest.
        const bool subject = x >= 60 && x < 140 && y >= 60 && y < 140;
        if (subject) {
            // The subject's red lies in 110..149, its green in 80..119 and its blue in 60..89,
            // well below the backgrounds, whose lowest value is 170.
            c[0] = static_cast<uint8_t>(110 + grain(x, y, 40));
            c[1] = static_cast<uint8_t>(80 + grain(y, x, 40));
            c[2] = static_cast<uint8_t>(60 + grain(x + 3, y, 30));
        } else if (y < 100) {
            c[0] = c[1] = c[2] = static_cast<uint8_t>(246 + grain(x, y, 6));
        } else {
            c[0] = static_cast<uint8_t>(170 + grain(x, y, 20));
            c[1] = static_cast<uint8_t>(215 + grain(y, x, 20));
            c[2] = static_cast<uint8_t>(235 + grain(x, y + 5, 20));
        }
    });
    ASSERT_EQ(run(p), 1);
    EXPECT_EQ(info.type, ACCENT_TYPE_BACKLIT) << describe();
    EXPECT_EQ(info.step, 1) << "40000 pixels: every pixel a sample";
    // The white background stays white; the subject's levels are spread out.
    EXPECT_GE(table[250], 240) << describe();
    // The two inputs are 50 levels apart, so a difference above 50 means that the curve is on
    // average steeper than 1 across the subject.
    EXPECT_GT(table[120] - table[70], 50) << describe();
}

TEST_F(AccentPhoto, DullPictureIsStretchedWithinTheDynamicRange) {
    // Mid tones only, no white and no black.
    const Picture p(300, 300, [](uint32_t x, uint32_t y, uint8_t* c) {
        // All three channels stay within 100..149. Filling 0..255 from there would take a slope of
        // about 255 / 49 = 5.2, far above the limit, so the limit decides the gain.
        c[0] = static_cast<uint8_t>(100 + grain(x, y, 50));
        c[1] = static_cast<uint8_t>(100 + grain(y, x, 50));
        c[2] = static_cast<uint8_t>(100 + grain(x + 1, y + 2, 50));
    });
    ASSERT_EQ(run(p), 1);
    EXPECT_EQ(info.type, ACCENT_TYPE_PLAIN);
    EXPECT_DOUBLE_EQ(info.gain, 1.7) << "the stretch is held at 0.2 x 0 + 1.7";
    expectRising();
    EXPECT_LT(table[100], 100) << "the darkest level goes down; " << describe();
    EXPECT_GT(table[149], 149) << "the brightest goes up";

    // The limit moves by 0.2 for each unit of the dynamic-range value: 0.2 x -5 + 1.7 = 0.7 and
    // 0.2 x 5 + 1.7 = 2.7. The comparison has a tolerance because 0.2 has no exact binary form.
    ASSERT_EQ(run(p, -5), 1);
    EXPECT_NEAR(info.gain, 0.7, 1e-9);
    ASSERT_EQ(run(p, 5), 1);
    EXPECT_NEAR(info.gain, 2.7, 1e-9);
}

TEST_F(AccentPhoto, DarkPictureIsTypeSix) {
    // Every channel lies in 2..21, so entry 10 below is a level inside the picture and has to be
    // raised.
    const Picture p(100, 100, [](uint32_t x, uint32_t y, uint8_t* c) {
        c[0] = static_cast<uint8_t>(2 + grain(x, y, 20));
        c[1] = static_cast<uint8_t>(2 + grain(y, x, 20));
        c[2] = static_cast<uint8_t>(2 + grain(x, y + 1, 20));
    });
    ASSERT_EQ(run(p), 1);
    EXPECT_EQ(info.type, ACCENT_TYPE_DARK);
    expectRising();
    EXPECT_GT(table[10], 10);
}

TEST_F(AccentPhoto, BrightPictureWithoutLiftGetsTheStretchedIdentity) {
    // Levels 130..254 (blue 30 lower, so nothing is near white): the subject's median is
    // bright, so there is no lift, and the curve is the identity behind the stretch.
    const Picture p(250, 250, [](uint32_t x, uint32_t y, uint8_t* c) {
        const uint8_t v = static_cast<uint8_t>(130 + (x + y) % 125);
        c[0] = c[1] = v;
        c[2] = static_cast<uint8_t>(v - 30);
    });
    ASSERT_EQ(run(p), 1);
    EXPECT_EQ(info.type, ACCENT_TYPE_PLAIN);
    // The lowest level is 100, from blue, and the highest is 254. The gain is 255 / 154, about
    // 1.656, which stays under the 1.7 limit. The offset works out at about -165.58, so level 100
    // maps to about 0 and level 254 to about 255.
    const double a = 255.0 / (254 - 100), b = (1 - a) * 100 * 255 / (100 - 254 + 255);
    ASSERT_DOUBLE_EQ(info.gain, a) << describe();
    for (int i : {0, 99, 100, 101, 150, 200, 253, 254, 255}) {
        // The cast drops the fraction before the clamp: entry 101 gives 1.66 and becomes 1, entry
        // 99 gives -1.66 and ends at 0, entry 255 gives 256.66 and ends at 255. Entry 254 lands
        // next to a whole number, where the last bits decide, so rewriting the formula for b can
        // change the expected value.
        const int j = std::min(255, std::max(0, static_cast<int>(a * i + b)));
        EXPECT_EQ(table[i], j) << "entry " << i << "; " << describe();
    }
}

TEST_F(AccentPhoto, ImagesThatGiveNoTable) {
    const Picture flat(50, 50,
                       [](uint32_t, uint32_t, uint8_t* c) { c[0] = 90, c[1] = 120, c[2] = 30; });
    EXPECT_EQ(run(flat), 0) << "one green level";
    Picture empty(0, 10, [](uint32_t, uint32_t, uint8_t*) {});
    // A width of 0 leaves the pixel block empty. Four bytes give the call a real pointer and a
    // nonzero size, so the width itself is what yields 0.
    empty.pixels.assign(4, 0);
    EXPECT_EQ(run(empty), 0) << "width 0";
}

TEST_F(AccentPhoto, LargeImagesAreSampledAtTheLargestStepThatGivesEnoughSamples) {
    const Picture p(1000, 700, [](uint32_t x, uint32_t y, uint8_t* c) {
        c[0] = static_cast<uint8_t>(x), c[1] = static_cast<uint8_t>(y),
        c[2] = static_cast<uint8_t>(x ^ y);
    });
    ASSERT_EQ(run(p), 1);
    // Step 2 gives 175000 samples and step 3 would give 77589, so the number that counts as enough
    // lies between them.
    EXPECT_EQ(info.step, 2) << "500 x 350 samples; at step 3 only 333 x 233";
}
