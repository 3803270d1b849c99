// A lock that the customisation document attaches to one item: a fixed value and/or a list of
// allowed values. The item owns its lock.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

class CapsItem;
class CapsModel;
class ItemInfo;
class RcfDocument;
class XmlNode;

class FeatureLock {
  public:
    FeatureLock() = default;
    FeatureLock(bool hasFixedValue, const std::wstring& fixedValue,
                const std::vector<std::wstring>& allowedValues)
        : hasFixedValue(hasFixedValue), fixedValue(fixedValue), allowedValues(allowedValues) {}
    virtual ~FeatureLock() = default;

    // Reads the "featurelock" section of the customisation document and attaches a lock to
    // every item that accepts one; the first lock read for an item wins. True when the section
    // has at least one item, whatever became of the locks.
    static bool read(CapsModel* model, const std::vector<BYTE>& document,
                     const std::wstring& userName);
    // The same on an opened document; false for null.
    static bool read(CapsModel* model, const RcfDocument* document, const std::wstring& userName);
    // Reads one lock entry (the node that query selects) and attaches it to the model's item
    // of that name when the item accepts it.
    static void readItem(const RcfDocument& document, const std::wstring& name, const XmlNode& node,
                         const std::wstring& query, CapsModel* model, const std::wstring& userName);
    // The "pickone" names below every entry the query selects, in document order.
    static std::vector<std::wstring> readAllowedValues(const RcfDocument& document,
                                                       const std::wstring& query);
    // A fixed value holding "@": the user name when it holds "@loginname", else empty.
    static std::wstring substituteFixedValue(const std::wstring& fixedValue,
                                             const std::wstring& userName);

    // True when the value is the fixed value or one of the allowed values.
    bool allowsValue(const std::wstring& value) const;

    // Applies the lock to a pickone or string item: true when a pickone item took a value
    // of the lock (a string item takes the fixed value, forced, and answers false).
    bool appliesTo(CapsItem* item) const;
    // Marks the description of a locked item; false when there is none.
    bool appliesToInfo(ItemInfo* info) const;
    // Has the item take a value the way its kind takes one (pickone, string); false otherwise.
    static bool applyValue(CapsItem* item, const std::wstring& value, int mode);

    bool hasFixedValue = false;
    std::wstring fixedValue;
    std::vector<std::wstring> allowedValues;
};
