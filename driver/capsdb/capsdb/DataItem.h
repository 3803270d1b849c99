// One entry of an item's data item list.
#pragma once

#include <cstdint>
#include <string>

// One entry of an item's data item list: the data info's type and size with the item's text
// for it. The id is always -1.
class DataItem {
  public:
    DataItem() = default;
    DataItem(const std::wstring& type, int32_t size, const std::wstring& dataText)
        : type(type), size(size), dataText(dataText) {}
    virtual ~DataItem() = default;
    DataItem(const DataItem&) = default;
    DataItem& operator=(const DataItem&) = default;

    int32_t id = -1;
    std::wstring type;
    int32_t size = 0;
    std::wstring dataText;
};
