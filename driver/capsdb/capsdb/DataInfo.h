// How an item's value is carried in the driver's data, and the entries made from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/capsdb/capsdb/DataItem.h"

// One "datainfo" element of the model document.
class DataInfo {
  public:
    DataInfo() = default;
    DataInfo(int32_t id, int32_t offset, const std::wstring& type, int32_t size)
        : id(id), offset(offset), type(type), size(size) {}
    virtual ~DataInfo() = default;
    DataInfo(const DataInfo&) = default;
    DataInfo& operator=(const DataInfo&) = default;

    int32_t id = 0;
    int32_t offset = 0;
    std::wstring type;
    int32_t size = 0;
};

using DataInfoList = std::vector<DataInfo>;
