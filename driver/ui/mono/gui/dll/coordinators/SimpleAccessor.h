// A numeric control as a coordinator drives it: a range with decimals and a value.
#pragma once

#include <cstdint>

class SimpleAccessor {
  public:
    virtual ~SimpleAccessor() = default;
    virtual void setRange(int32_t min, int32_t max, int32_t decimals) = 0;
    virtual int32_t getValue() = 0;
    virtual void setValue(int32_t value) = 0;
};
