#include "driver/capsdb/capsdb/FeatureLock.h"

#include <algorithm>

bool FeatureLock::allowsValue(const std::wstring& value) const {
    if (value == fixedValue) {
        return true;
    }
    return std::find(allowedValues.begin(), allowedValues.end(), value) != allowedValues.end();
}
