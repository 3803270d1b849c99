// Readers that turn capability database answers into names, values and the DEVMODE field mask
// the driver supports. None keeps state or takes ownership; names and kinds compare exactly.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

#include "common/foundation/DateTime.h"
#include "driver/capsdb/capsdb/CdbRecords.h"

class CapsDBIF;

class CapsDBUtil {
  public:
    CapsDBUtil() = delete;

    // The fields every DEVMODE of the driver supports.
    static constexpr DWORD kBaseDevmodeFields = 0x2F0F;

    // A copy of the item's current value; empty without a client or a value.
    static std::wstring getCurrentValue(CapsDBIF* client, const wchar_t* itemName);
    // Appends the chain's names in order; always true.
    static bool collectNames(const CDB_Name_S* names, std::vector<std::wstring>& out);
    // The option names of a pickone item, without unnamed options and, when asked, without
    // disabled ones; empty for other kinds.
    static std::vector<std::wstring> pickoneOptionNames(const CDB_Item_S* item, bool skipDisabled);
    // The DEVMODE fields supported with the items' current values, from the given start.
    static DWORD getDevmodeFields(CapsDBIF* client, const wchar_t* duplexItem,
                                  const wchar_t* collateItem, const wchar_t* zoomItem,
                                  DWORD startFields = kBaseDevmodeFields);
};

// File times compared field by field, year first.
bool isNewerFileTime(const DateTime& first, const DateTime& second);
bool isSameFileTime(const DateTime& first, const DateTime& second);
bool isDifferentFileTime(const DateTime& first, const DateTime& second);
