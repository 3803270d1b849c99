// The table description: row count range, the column names as one row of table value text,
// and a flag carried unchanged. Shared with the plug-in table kind.
#pragma once

#include <cstdint>
#include <string>

#include "driver/capsdb/capsdb/ItemKindData.h"

class TableInfo : public ItemKindData {
  public:
    TableInfo() = default;
    TableInfo(int32_t minRows, int32_t maxRows, const std::wstring& columnText, bool flag)
        : minRows(minRows), maxRows(maxRows), columnText(columnText), flag(flag) {}

    int32_t minRows = 0;
    int32_t maxRows = 0;
    std::wstring columnText;
    bool flag = false;
};
