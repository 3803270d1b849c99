// What staticInfo() reports of an item: name, kind, data infos (offsets -1) and, for a
// pickone item, its options.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/capsdb/capsdb/DataInfo.h"
#include "driver/capsdb/capsdb/OptionStaticInfo.h"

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
