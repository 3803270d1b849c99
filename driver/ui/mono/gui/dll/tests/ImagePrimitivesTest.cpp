/*
 * Checks that the image library's interface is created only when the library named in the settings
 * is complete, and that 24-bit bitmaps are resized correctly through it. The tests build padded
 * rows, resize them through a holder and compare the target byte by byte. The holder starts
 * without an interface and the resize creates it on demand, so the settings must name a usable
 * library by then.
 */
#include "driver/ui/mono/gui/dll/picture/IPP_Interface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "driver/ui/mono/gui/dll/tests/RenderMachine.h"

namespace {

class ImagePrimitives : public guitest::RenderMachine {
  protected:
    IPP_Interface::Holder holder() const { return IPP_Interface::Holder{module, nullptr}; }
};

// Rows of width x height 24-bit pixels, each of the colour, padded to 4 bytes.
std::vector<uint8_t> filled(int32_t width, int32_t height, uint8_t blue, uint8_t green,
                            uint8_t red) {
    const int32_t stride = IPP_Interface::stride(width, 24);
    // The zero fill is what gives the padding bytes at each row's end a known value.
    std::vector<uint8_t> rows(static_cast<size_t>(stride * height), 0);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = &rows[static_cast<size_t>(y * stride + x * 3)];
            p[0] = blue;
            p[1] = green;
            p[2] = red;
        }
    return rows;
}

TEST_F(ImagePrimitives, TheInterfaceNeedsEveryFunction) {
    EXPECT_NE(IPP_Interface::create(module), nullptr);
    EXPECT_EQ(IPP_Interface::create(nullptr), nullptr);
    for (const char* name : {"qivsipp_nozero.dll", "nosuch.dll", ""}) {
        writeSettings(name);
        EXPECT_EQ(IPP_Interface::create(module), nullptr) << name;
    }
}

TEST_F(ImagePrimitives, RowsArePaddedToFourBytes) {
    auto h = holder();
    std::vector<uint8_t> target;
    const std::vector<uint8_t> source = filled(101, 50, 10, 20, 30);
    // 101 pixels take 303 bytes, rounded up to 304.
    EXPECT_EQ(IPP_Interface::stride(101, 24), 304);
    EXPECT_EQ(source.size(), 304u * 50u);
    EXPECT_EQ(IPP_Interface::resizeBitmap(h, source, 101, 50, 50, 25, 24, target), 0);
    EXPECT_EQ(IPP_Interface::stride(50, 24), 152);
    // 50 pixels take 150 bytes, padded to 152, and 25 such rows make 3800.
    ASSERT_EQ(target.size(), 3800u);
    // One colour stays that colour; the padding stays zero.
    EXPECT_EQ(target[0], 10);
    EXPECT_EQ(target[1], 20);
    EXPECT_EQ(target[2], 30);
    // Red of the last pixel, in row 24 and column 49: 3648 + 147 + 2 = 3797, just before the last
    // two padding bytes.
    EXPECT_EQ(target[24 * 152 + 49 * 3 + 2], 30);
    EXPECT_EQ(target[150], 0);
}

TEST_F(ImagePrimitives, SupersamplingAveragesTheCoveredPixels) {
    auto h = holder();
    // Two columns, black and white: halved, one grey pixel.
    std::vector<uint8_t> source = filled(2, 2, 0, 0, 0);
    // Two pixels take 6 bytes, padded to 8, so the second pixel of a row starts at row * 8 + 3.
    for (size_t row = 0; row < 2; ++row)
        for (size_t c = 0; c < 3; ++c)
            source[row * 8 + 3 + c] = 255;
    std::vector<uint8_t> target;
    IPP_Interface::resizeBitmap(h, source, 2, 2, 1, 1, 24, target);
    ASSERT_EQ(target.size(), 4u);
    // Half of 0 and half of 255 give 127.5, which is rounded up.
    EXPECT_EQ(target[0], 128);
    EXPECT_EQ(target[2], 128);
}

TEST_F(ImagePrimitives, NothingIsResizedWithoutSourceOrLibrary) {
    auto h = holder();
    // The target starts with content, so a call that cleared it would be noticed as well.
    std::vector<uint8_t> target{1, 2, 3};
    const std::vector<uint8_t> kept = target;
    IPP_Interface::resizeBitmap(h, filled(4, 4, 1, 1, 1), 0, 4, 2, 2, 24, target);
    EXPECT_EQ(target, kept);
    IPP_Interface::resizeBitmap(h, {}, 4, 4, 2, 2, 24, target);
    EXPECT_EQ(target, kept);
    // Fewer bytes than the rows need are not read.
    IPP_Interface::resizeBitmap(h, std::vector<uint8_t>(10, 0), 4, 4, 2, 2, 24, target);
    EXPECT_EQ(target, kept);
}

TEST_F(ImagePrimitives, AFailedCreationIsTriedAgainAtTheNextResize) {
    writeSettings("qivsipp_nozero.dll");
    auto h = holder();
    std::vector<uint8_t> target;
    IPP_Interface::resizeBitmap(h, filled(4, 4, 1, 1, 1), 4, 4, 2, 2, 24, target);
    EXPECT_TRUE(target.empty());
    // The empty pointer is what lets the next resize try the creation again with the same holder.
    EXPECT_EQ(h.ipp, nullptr);
    writeSettings("qivsipp.dll");
    IPP_Interface::resizeBitmap(h, filled(4, 4, 1, 1, 1), 4, 4, 2, 2, 24, target);
    EXPECT_NE(h.ipp, nullptr);
    EXPECT_EQ(target.size(), 16u);
}

}  // namespace
