/*
 * Picks a whole factor for shrinking an image and works out the resulting size, capped by a
 * destination smaller both ways.
 */
#include "driver/gr/mono/qivs/pre/records/ImageReduction.h"

#include <algorithm>

namespace {

constexpr int64_t kSmallImage = 30;

}  // namespace

ImageReduction::ImageReduction(int64_t sourceWidth, int64_t sourceHeight, int64_t destWidth,
                               int64_t destHeight)
    : sourceWidth_(sourceWidth),
      sourceHeight_(sourceHeight),
      destWidth_(destWidth),
      destHeight_(destHeight) {}

uint32_t ImageReduction::firstFactor() const {
    if (sourceWidth_ <= kSmallImage || sourceHeight_ <= kSmallImage || !boundedByDestination() ||
        destWidth_ <= 0 || destHeight_ <= 0)
        return 1;
    // For 1000 x 800 onto 400 x 200 the ratios are 2.5 and 4; 2.5 + 0.5 truncates to 3.
    const double ratio = std::min(double(sourceWidth_) / double(destWidth_),
                                  double(sourceHeight_) / double(destHeight_));
    return static_cast<uint32_t>(std::clamp(ratio + 0.5, 1.0, double(kLargestFactor)));
}

// factor must not be 0. In that example factor 3 gives 333 x 266, which the destination caps at
// 333 x 200.
bool ImageReduction::sizeFor(uint32_t factor, int64_t& width, int64_t& height) const {
    width = sourceWidth_ / factor;
    height = sourceHeight_ / factor;
    if (boundedByDestination()) {
        width = std::min(width, destWidth_);
        height = std::min(height, destHeight_);
    }
    return width > 0 && height > 0;
}
