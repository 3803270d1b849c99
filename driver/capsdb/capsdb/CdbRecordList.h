// Builds the exports' result records from the item model's descriptions, and frees them.
// Records and texts come from the module's heap; a record that cannot be allocated raises the
// text exception "allocation error\n" (a const char*), after freeing what was built.
#pragma once

#include <string>
#include <vector>

#include "common/include/CdbRecords.h"
#include "driver/capsdb/capsdb/DataItem.h"
#include "driver/capsdb/capsdb/ItemInfo.h"
#include "driver/capsdb/capsdb/ItemStaticInfo.h"

class CdbRecordList {
  public:
    // A new NUL-terminated copy, freed with freeText.
    static wchar_t* copyText(const std::wstring& text);
    static void freeText(void* text);

    // Null for an empty list.
    static CDB_Name_S* names(const std::vector<std::wstring>& names);
    // The names built before an allocation failure, instead of the exception.
    static CDB_Name_S* namesUpToFailure(const std::vector<std::wstring>& names);
    static CDB_Item_S* item(const ItemInfo& info);
    static CDB_ItemInfo_S* itemInfo(const ItemStaticInfo& info);
    static CDB_DataItem_S* dataItems(const std::vector<DataItem>& items);

    // Frees a NAME, ITEM, ITIN or DTIT record with everything hanging from it; any other tag
    // (a sub-record) is left alone.
    static void release(void* record);
};
