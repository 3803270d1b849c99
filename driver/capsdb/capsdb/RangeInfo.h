// The kind record of a range description: the four limits, in this order.
#pragma once

#include <cstdint>

#include "driver/capsdb/capsdb/ItemKindData.h"

class RangeInfo : public ItemKindData {
  public:
    RangeInfo() = default;
    RangeInfo(int32_t min, int32_t max, int32_t step, int32_t magnification)
        : min(min), max(max), step(step), magnification(magnification) {}

    int32_t min = 0;
    int32_t max = 0;
    int32_t step = 0;
    int32_t magnification = 0;
};
