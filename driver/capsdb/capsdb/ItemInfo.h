// Descriptions of an item handed to the exported interface.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/capsdb/capsdb/DataInfo.h"

class ConstraintInfo;
class OptionStaticInfo;

// The record that a kind adds to its description (the option list of a pickone item, the
// four values of a range, a string limit, a table record). Each kind derives its own record,
// which is freed through this base.
class ItemKindData {
  public:
    virtual ~ItemKindData() = default;
};

using ConstraintInfoList = std::vector<std::shared_ptr<ConstraintInfo>>;
using OptionStaticInfoList = std::vector<std::shared_ptr<OptionStaticInfo>>;

// What describe() reports of an item.
class ItemInfo {
  public:
    ItemInfo() = default;
    virtual ~ItemInfo() = default;
    ItemInfo(const ItemInfo&) = delete;
    ItemInfo& operator=(const ItemInfo&) = delete;

    std::wstring name;
    std::wstring auxText;
    std::wstring currentValue;
    std::wstring shownDefault;
    bool disabled = false;
    bool valueFixed = false;
    std::wstring kind;
    std::unique_ptr<ItemKindData> kindData;
    int32_t choiceCount = 0;
    bool locked = false;
    bool hidden = false;
    ConstraintInfoList constraintInfos;
};

// What staticInfo() reports of an item: name, kind, data infos (offsets -1) and, for a
// pickone item, its options.
class ItemStaticInfo {
  public:
    ItemStaticInfo() = default;
    virtual ~ItemStaticInfo() = default;
    // Copies get their own option list.
    ItemStaticInfo(const ItemStaticInfo& other);
    ItemStaticInfo& operator=(const ItemStaticInfo& other);
    ItemStaticInfo(ItemStaticInfo&&) = default;
    ItemStaticInfo& operator=(ItemStaticInfo&&) = default;

    std::wstring name;
    std::wstring auxText;
    DataInfoList dataInfos;
    std::wstring kind;
    std::shared_ptr<OptionStaticInfoList> optionStaticInfos;
};
