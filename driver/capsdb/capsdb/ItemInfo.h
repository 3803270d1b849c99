// Descriptions of an item handed to the exported interface.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/capsdb/capsdb/ConstraintInfo.h"
#include "driver/capsdb/capsdb/DataInfo.h"
#include "driver/capsdb/capsdb/ItemKindData.h"
#include "driver/capsdb/capsdb/ItemStaticInfo.h"

// What describe() reports of an item.
class ItemInfo {
  public:
    ItemInfo() = default;
    virtual ~ItemInfo() = default;
    // The kind data has a single owner, so a description is not copied; it is shared or passed by
    // reference.
    ItemInfo(const ItemInfo&) = delete;
    ItemInfo& operator=(const ItemInfo&) = delete;

    std::wstring name;
    std::wstring auxText;
    std::wstring currentValue;
    std::wstring shownDefault;
    bool disabled = false;
    bool valueFixed = false;
    std::wstring kind;
    // Which derived record this holds follows from the kind text; null when there is none.
    std::unique_ptr<ItemKindData> kindData;
    // Read from a module's record as its own field, not counted from the options in kindData.
    int32_t choiceCount = 0;
    bool locked = false;
    bool hidden = false;
    ConstraintInfoList constraintInfos;
};
