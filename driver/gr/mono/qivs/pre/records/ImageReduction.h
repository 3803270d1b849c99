// The size an image is converted to before it is recorded: the source divided by a factor of
// 1 to 5, never larger than a destination that is smaller in both directions.
#pragma once

#include <cstdint>

class ImageReduction {
  public:
    static constexpr uint32_t kLargestFactor = 5;

    ImageReduction(int64_t sourceWidth, int64_t sourceHeight, int64_t destWidth,
                   int64_t destHeight);

    // 1, or the rounded ratio of source to destination (the smaller of the two) when the
    // source is more than 30 pixels wide and high and larger than the destination both ways.
    uint32_t firstFactor() const;
    // Width and height for factor; zero when either would be.
    bool sizeFor(uint32_t factor, int64_t& width, int64_t& height) const;
    // The destination is smaller in both directions: its size bounds the conversion.
    bool boundedByDestination() const {
        return destWidth_ < sourceWidth_ && destHeight_ < sourceHeight_;
    }
    // The conversion averages pixels rather than picking them.
    bool smooths(uint32_t factor) const { return factor > 1 || boundedByDestination(); }

  private:
    int64_t sourceWidth_;
    int64_t sourceHeight_;
    int64_t destWidth_;
    int64_t destHeight_;
};
