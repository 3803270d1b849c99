// A lock that the customisation document attaches to one item: a fixed value and/or a list of
// allowed values. The item owns its lock.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

class CapsItem;
class CapsModel;
class ItemInfo;

class FeatureLock {
  public:
    FeatureLock() = default;
    FeatureLock(bool hasFixedValue, const std::wstring& fixedValue,
                const std::vector<std::wstring>& allowedValues)
        : hasFixedValue(hasFixedValue), fixedValue(fixedValue), allowedValues(allowedValues) {}
    virtual ~FeatureLock() = default;

    // True when the value is the fixed value or one of the allowed values.
    bool allowsValue(const std::wstring& value) const;

    // Applies the lock to a pickone or string item: true when a pickone item took a value
    // of the lock (a string item takes the fixed value, forced, and answers false).
    bool appliesTo(CapsItem* item) const;
    // Marks the description of a locked item; false when there is none.
    bool appliesToInfo(ItemInfo* info) const;
    // Has the item take a value the way its kind takes one (pickone, string); false otherwise.
    static bool applyValue(CapsItem* item, const std::wstring& value, int mode);
    // Attaches the customisation document's locks for the user to the items they cover; true
    // when the document locks any item. Not built yet: attaches nothing and answers false.
    static bool read(CapsModel* model, const std::vector<BYTE>& document,
                     const std::wstring& userName);

    bool hasFixedValue = false;
    std::wstring fixedValue;
    std::vector<std::wstring> allowedValues;
};
