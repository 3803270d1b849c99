/*
 * Covers the two pieces that prepare image data for a record: the palette, which tells whether it
 * can be left out and otherwise stores itself as byte triples, and the rows, which are copied or
 * turned gray into zero-padded output. Output buffers are filled with 0xEE beforehand where
 * leftover bytes have to show. The gray conversion is run through each kernel the processor offers
 * and compared with the one-pixel function, which serves as the reference.
 */
#include <gtest/gtest.h>

#include <vector>

#include "driver/gr/mono/qivs/pre/records/ImagePalette.h"
#include "driver/gr/mono/qivs/pre/records/ImageRows.h"
#include "driver/gr/mono/qivs/pre/records/tests/TestPalettes.h"

namespace {

// The number of entries has to fit the depth as well: 16 grays are a ramp at 4 bits but not at 8,
// where 256 are needed. An empty palette counts as a ramp, and 24 bits never does, since such
// pixels hold no indexes.
TEST(ImagePalette, OnlyAFullGrayRampOfTheImagesDepthNeedsNoPalette) {
    std::vector<ULONG> ramp16 = grays(16);
    std::vector<ULONG> offByOne = grays(256);
    // One step in blue on a single entry is enough to lose the ramp; there is no tolerance.
    offByOne[200] += 1;
    std::vector<ULONG> highByte = grays(2);
    highByte[1] |= 0xFF000000;  // only the low three bytes are colour
    struct Case {
        const char* what;
        std::vector<ULONG> entries;
        uint32_t bits;
        bool ramp;
    } cases[] = {
        {"black, white", {0x000000, 0xFFFFFF}, 1, true},
        {"white, black", {0xFFFFFF, 0x000000}, 1, false},
        {"black, red", {0x000000, 0xFF0000}, 1, false},
        {"16 grays", ramp16, 4, true},
        {"16 grays at 8 bits", ramp16, 8, false},
        {"15 of 16 grays", std::vector<ULONG>(ramp16.begin(), ramp16.end() - 1), 4, false},
        {"256 grays", grays(256), 8, true},
        {"one gray off", offByOne, 8, false},
        {"a high byte beside the colour", highByte, 1, true},
        {"no entries", {}, 8, true},
        {"24 bits", {0x000000, 0xFFFFFF}, 24, false},
    };
    for (const Case& c : cases) {
        ImagePalette p(c.entries.data(), ULONG(c.entries.size()));
        EXPECT_EQ(p.isGrayRamp(c.bits), c.ramp) << c.what;
    }
}

TEST(ImagePalette, StoresBlueGreenRedCompletedWithZeroEntries) {
    const ULONG entries[] = {0x112233, 0xA0B0C0, 0x00FF00};
    ImagePalette p(entries, 3);
    // Room for 4 bits is 16 entries of 3 bytes, 48 in all. Three entries fill 9 bytes, and the
    // other 39 must be cleared by store itself, as the 0xEE would show.
    std::vector<uint8_t> out(ImagePalette::bytesFor(4), 0xEE);
    ASSERT_EQ(out.size(), 48u);
    p.store(4, out.data());
    const std::vector<uint8_t> head(out.begin(), out.begin() + 9);
    EXPECT_EQ(head, (std::vector<uint8_t>{0x33, 0x22, 0x11, 0xC0, 0xB0, 0xA0, 0x00, 0xFF, 0x00}));
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 9, out.end()), std::vector<uint8_t>(39, 0));

    // At 1 bit there is room for two entries, 6 bytes, so the third must be dropped rather than
    // written past the end.
    const ULONG many[3] = {1, 2, 3};
    std::vector<uint8_t> two(ImagePalette::bytesFor(1));
    ImagePalette(many, 3).store(1, two.data());
    EXPECT_EQ(two, (std::vector<uint8_t>{1, 0, 0, 2, 0, 0})) << "entries beyond the depth are cut";
    EXPECT_EQ(ImagePalette::bytesFor(8), 768u);
    EXPECT_EQ(ImagePalette::bytesFor(24), 0u);
}

// Red, green and blue alone give 76, 149 and 29, which add up to 254, while white gives 255. The
// rounding must therefore follow the sum; rounding each channel first would darken white.
TEST(ImageRows, GrayIsTheWeightedSumOfRedGreenAndBlue) {
    struct Case {
        uint8_t blue, green, red, gray;
    } cases[] = {
        {255, 255, 255, 255}, {0, 0, 0, 0},    {0, 0, 255, 76},
        {0, 255, 0, 149},     {255, 0, 0, 29}, {10, 200, 100, 148},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImageRows::gray(c.blue, c.green, c.red), c.gray)
            << int(c.blue) << "," << int(c.green) << "," << int(c.red);
    // Three pixels into a row of 8 bytes: white, red and black become 255, 76 and 0, and the five
    // bytes after them are set to zero.
    const uint8_t bgr[] = {255, 255, 255, 0, 0, 255, 0, 0, 0};
    uint8_t out[8];
    ImageRows::grayRow(bgr, 3, out, sizeof(out));
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8),
              (std::vector<uint8_t>{255, 76, 0, 0, 0, 0, 0, 0}));
}

// Rows of every length up to 100 (past the widest kernel's block of 32 and its tail), the row's
// last byte the end of the buffer, and a row of every colour: each pixel as gray() gives it,
// the rest of the row zero. Each kernel the processor has is run.
TEST(ImageRows, GrayRowsOfEveryLengthAndColourMatchGray) {
    std::vector<uint8_t> colours;
    colours.reserve(3u << 24);
    // Entry c holds the colour c with blue in its low byte, so the array is one row of all 2^24
    // colours, 48 MiB in blue, green, red order.
    for (uint32_t c = 0; c < (1u << 24); ++c) {
        colours.push_back(static_cast<uint8_t>(c));
        colours.push_back(static_cast<uint8_t>(c >> 8));
        colours.push_back(static_cast<uint8_t>(c >> 16));
    }
    for (const auto kernel : {ImageRows::GrayKernel::Baseline, ImageRows::GrayKernel::Wide}) {
        // Running a kernel the processor lacks would stop the test program with an illegal
        // instruction.
        if (!ImageRows::hasGrayKernel(kernel))
            continue;
        SCOPED_TRACE(kernel == ImageRows::GrayKernel::Wide ? "wide kernel" : "baseline kernel");
        for (uint32_t width = 0; width <= 100; ++width) {
            // The row gets a vector of its own exact size, so a read past its last pixel leaves
            // the allocation and a memory checker can report it. Offset 1000 is 3 * 333 + 1, one
            // byte into a colour, which mixes the channels of neighbouring entries.
            const std::vector<uint8_t> bgr(colours.begin() + 1000,
                                           colours.begin() + 1000 + 3 * width);
            // Three bytes more than the pixels need, prefilled, show whether the kernel clears the
            // rest of the row after its tail.
            std::vector<uint8_t> out(width + 3, 0xEE);
            ImageRows::grayRow(kernel, bgr.data(), width, out.data(), out.size());
            for (uint32_t x = 0; x < width + 3; ++x) {
                const uint8_t expected =
                    x < width ? ImageRows::gray(bgr[3 * x], bgr[3 * x + 1], bgr[3 * x + 2]) : 0;
                ASSERT_EQ(out[x], expected) << "width " << width << ", pixel " << x;
            }
        }
        // Exactly as long as the row, so here the kernel has no padding to fall back on.
        std::vector<uint8_t> all(1u << 24);
        ImageRows::grayRow(kernel, colours.data(), 1u << 24, all.data(), all.size());
        for (uint32_t c = 0; c < (1u << 24); ++c)
            ASSERT_EQ(all[c],
                      ImageRows::gray(colours[3 * c], colours[3 * c + 1], colours[3 * c + 2]))
                << "colour " << std::hex << c;
    }
}

TEST(ImageRows, ABottomUpBitmapIsReadTopRowFirst) {
    // Three rows of 2 pixels at 8 bits, stored bottom row first with 4-byte rows.
    const uint8_t stored[] = {30, 31, 0xEE, 0xEE, 20, 21, 0xEE, 0xEE, 10, 11, 0xEE, 0xEE};
    // The start is the last stored row and the step is -4, so row 0 is at offset 8, row 1 at 4 and
    // row 2 at 0.
    ImageRows rows(stored + 8, -4, 2, 3, 8);
    std::vector<uint8_t> copied;
    for (uint32_t y = 0; y < rows.rows(); ++y) {
        uint8_t row[4];
        rows.copyRow(y, row, sizeof(row));
        copied.insert(copied.end(), row, row + 4);
    }
    EXPECT_EQ(copied, (std::vector<uint8_t>{10, 11, 0, 0, 20, 21, 0, 0, 30, 31, 0, 0}))
        << "the bitmap's own padding is not copied";
}

}  // namespace
