// A copy of a limit's rule, used for checks and as the kind record of a string description.
#pragma once

#include <cstdint>
#include <string>

#include "driver/capsdb/capsdb/ItemKindData.h"

class StringLimitInfo : public ItemKindData {
  public:
    StringLimitInfo() = default;
    StringLimitInfo(int32_t min, int32_t max, const std::wstring& charType, bool reservedFlag,
                    bool required)
        : min(min), max(max), charType(charType), reservedFlag(reservedFlag), required(required) {}

    int32_t min = 0;
    int32_t max = 0;
    // A class name, optionally followed by ";" and a "," separated list of "0x.." codes.
    std::wstring charType;
    bool reservedFlag = false;
    // An empty value must meet min and max too, in strict checks.
    bool required = false;
};
