// Crop marks: the sizes by resolution, the records of one slot with their exact bytes, and
// the eight lines around the page's corners.
#include <gtest/gtest.h>

#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/tests/WatermarkFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

class CropMarks : public WatermarkFixture {};

// Lengths are given in hundredths of a millimetre and come out as whole pixels with the fraction
// dropped: 1000 at 600 dpi is 1000 * 600 / 2540 = 236.2, so 236. The gap matches a fixed 200
// hundredths, 47.2 at 600 dpi and 23.6 at 300, which gives 23 and not 24. It does not depend on
// the length, so a length of 0 keeps the gap of 47. The line width stays at 1 even at 300 dpi.
TEST_F(CropMarks, SizesFollowTheResolution) {
    struct Case {
        int32_t resolution, lengthMm100, width, length, gap;
    };
    const Case cases[] = {
        {600, 1000, 1, 236, 47},
        {1200, 1000, 2, 472, 94},
        {300, 1000, 1, 118, 23},
        {600, 0, 1, 0, 47},
    };
    for (const Case& c : cases) {
        MARKBOX box = {};
        MARKBOX_SetSizes(&box, c.resolution, c.lengthMm100);
        EXPECT_EQ(box.line_width, c.width) << c.resolution << " dpi, " << c.lengthMm100;
        EXPECT_EQ(box.length, c.length) << c.resolution << " dpi, " << c.lengthMm100;
        EXPECT_EQ(box.gap, c.gap) << c.resolution << " dpi, " << c.lengthMm100;
    }
}

// Lays each word out low byte first whatever the host's order. The cast to unsigned keeps the
// two's complement bits of negative coordinates such as 100 - 47 - 236 = -183.
Bytes le(std::initializer_list<int32_t> words) {
    Bytes out;
    for (int32_t w : words)
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * i)));
    return out;
}

TEST_F(CropMarks, OneSlotGivesStateRecordsAndEightLines) {
    // The last field marks the slot as used; the three zeros before it are filled in by
    // MARKBOX_SetSizes.
    MARKBOX box = {100, 200, 1100, 1600, 0, 0, 0, 1};
    MARKBOX_SetSizes(&box, 600, 1000);
    ASSERT_EQ(AddMark(ctx_, dev_, &box), 1);
    const std::vector<Bytes> all = records();
    ASSERT_EQ(all.size(), 12u);
    EXPECT_EQ(dev_->sdl_count, 12u);
    EXPECT_EQ(hex(all[0]), hex(Bytes{0x31, 0xCC, 0, 0}));
    // Gap and length on both sides plus 2: 94 + 472 + 2 = 568, so the extent expected below is
    // 1668 by 2168.
    const int32_t reach = 2 * 47 + 2 * 236 + 2;
    EXPECT_EQ(hex(all[1]), hex(Bytes{0x10, 0, 5, 0} + le({40, 0, 0, 1100 + reach, 1600 + reach, 0,
                                                          0, 1100 + reach, 1600 + reach})));
    EXPECT_EQ(hex(all[2]), hex(Bytes{0x33, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(hex(all[3]), hex(Bytes{0x30, 8, 1, 0, 0, 0, 0, 0}));
    // Line 1: left of the top-left corner.
    EXPECT_EQ(hex(all[4]),
              hex(Bytes{0x12, 0, 0, 0} +
                  le({52, 100 - 47 - 236, 200, 100 - 47 + 1, 201, 5, 1, (100 - 47 - 236) * 16,
                      200 * 16, 0, (100 - 47) * 16, 200 * 16})));
    const int32_t G = 47, L = 236;
    // End points in whole pixels; the records hold them times 16. The bounding box at offset 8
    // stays in whole pixels, with its right and bottom one past the line.
    const int32_t lines[8][4] = {
        {100 - G - L, 200, 100 - G, 200},   {100 - G - L, 1600, 100 - G, 1600},
        {1100 + G, 200, 1100 + G + L, 200}, {1100 + G, 1600, 1100 + G + L, 1600},
        {100, 200 - G - L, 100, 200 - G},   {100, 1600 + G, 100, 1600 + G + L},
        {1100, 200 - G - L, 1100, 200 - G}, {1100, 1600 + G, 1100, 1600 + G + L},
    };
    for (int i = 0; i < 8; ++i) {
        const Bytes& r = all[4 + i];
        EXPECT_EQ(at32(r, 32), lines[i][0] * 16) << "line " << i + 1;
        EXPECT_EQ(at32(r, 36), lines[i][1] * 16) << "line " << i + 1;
        EXPECT_EQ(at32(r, 44), lines[i][2] * 16) << "line " << i + 1;
        EXPECT_EQ(at32(r, 48), lines[i][3] * 16) << "line " << i + 1;
    }
}

TEST_F(CropMarks, AnUnusedSlotAddsNothingAndAPageAtTheCornerStillGetsItsLines) {
    MARKBOX unused = {100, 200, 1100, 1600, 1, 236, 47, 0};
    ASSERT_EQ(AddMark(ctx_, dev_, &unused), 1);
    EXPECT_TRUE(records().empty());
    MARKBOX corner = {0, 0, 1000, 1000, 1, 236, 47, 1};
    ASSERT_EQ(AddMark(ctx_, dev_, &corner), 1);
    const std::vector<Bytes> all = records();
    ASSERT_EQ(all.size(), 12u);
    EXPECT_LT(at32(all[4], 8), 0);    // line 1
    EXPECT_LT(at32(all[5], 8), 0);    // line 2
    EXPECT_LT(at32(all[8], 12), 0);   // line 5
    EXPECT_LT(at32(all[10], 12), 0);  // line 7
}

}  // namespace
