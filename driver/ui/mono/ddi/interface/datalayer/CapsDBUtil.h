// Readers of the capability database's answers for the data layer.
#pragma once

#include <string>

#include "driver/capsdb/capsdb/CdbRecords.h"

class CapsDBIF;

namespace CapsDBUtil {

// A copy of the item's current value; empty without a client or value.
std::wstring getCurrentValue(CapsDBIF* client, const wchar_t* item);
// A range's limit with its decimal digits (its magnification), a string's length limit, or
// empty for other kinds and null records.
std::wstring getMinText(const CDB_Item_S* item);
std::wstring getMaxText(const CDB_Item_S* item);

}  // namespace CapsDBUtil
