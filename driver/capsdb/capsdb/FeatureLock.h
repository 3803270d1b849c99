// A lock that the customisation document attaches to one item: a fixed value and/or a list of
// allowed values. The item owns its lock.
#pragma once

#include <string>
#include <vector>

class FeatureLock {
  public:
    FeatureLock() = default;
    FeatureLock(bool hasFixedValue, const std::wstring& fixedValue,
                const std::vector<std::wstring>& allowedValues)
        : hasFixedValue(hasFixedValue), fixedValue(fixedValue), allowedValues(allowedValues) {}
    virtual ~FeatureLock() = default;

    // True when the value is the fixed value or one of the allowed values.
    bool allowsValue(const std::wstring& value) const;

    bool hasFixedValue = false;
    std::wstring fixedValue;
    std::vector<std::wstring> allowedValues;
};
