// The benchmark page's image: every pixel as the page's formula gives it, row y from the top,
// stored blue, green, red in rows padded to four bytes.
#include <gtest/gtest.h>

#include <cmath>

#include "tools/qivsprint/BenchPages.h"

namespace qivsprint {
namespace {

TEST(BenchImage, EveryPixelFollowsTheFormula) {
    const std::vector<uint8_t>& pixels = BenchPages::imagePixels();
    const int width = BenchPages::kImageWidth, height = BenchPages::kImageHeight;
    const size_t stride = (width * 3 + 3) / 4 * 4;
    ASSERT_EQ(pixels.size(), stride * height);
    int wrong = 0;
    for (int y = 0; y < height && wrong < 5; ++y)
        for (int x = 0; x < width && wrong < 5; ++x) {
            const uint8_t* p = &pixels[stride * y + 3 * x];
            const int r = static_cast<int>(127 + 127 * std::sin(x / 37.0) * std::cos(y / 53.0));
            const int g = static_cast<int>(127 + 127 * std::sin((x + y) / 71.0));
            const int b = (x * y) % 256;
            if (p[0] != b || p[1] != g || p[2] != r) {
                ++wrong;
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << int{p[2]} << " "
                              << int{p[1]} << " " << int{p[0]} << " instead of " << r << " " << g
                              << " " << b;
            }
        }
}

}  // namespace
}  // namespace qivsprint
