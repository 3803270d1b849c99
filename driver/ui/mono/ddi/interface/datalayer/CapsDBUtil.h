// Readers that turn capability database answers into names, values and the DEVMODE field mask
// the driver supports. None keeps state or takes ownership; names and kinds compare exactly.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

#include "common/foundation/DateTime.h"
#include "common/include/CdbRecords.h"

class CapsDBIF;
class DeviceDBIF;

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
    // A range's limit with its decimal digits (its magnification) or a string's length limit;
    // empty for other kinds and null records.
    static std::wstring getMinText(const CDB_Item_S* item);
    static std::wstring getMaxText(const CDB_Item_S* item);
    // Pickone options by their data values, read as decimal integers. A value that is no decimal
    // integer throws boost::bad_lexical_cast to the caller.
    // The name of the first option whose first data value is the number; empty if none.
    static std::wstring getOptionNameByDataValue(const CDB_ItemInfo_S* info, int32_t value);
    // The first data value of the first option of that name that has one; 0 if none.
    static int32_t getDataValueOfOption(const CDB_ItemInfo_S* info, const wchar_t* optionName);
    // The "resolution" options whose data values are the two resolutions, in chain order;
    // empty for a zero resolution or when a data value cannot be read.
    static std::vector<std::wstring> getResolutionOptionNames(const CDB_ItemInfo_S* info,
                                                              int16_t horizontal, int16_t vertical);
    // The DEVMODE fields supported with the items' current values, starting from the device
    // database's factory-default DEVMODE when it has one, from kBaseDevmodeFields otherwise.
    static DWORD getDevmodeFields(CapsDBIF* client, DeviceDBIF* deviceDB, const wchar_t* duplexItem,
                                  const wchar_t* collateItem, const wchar_t* zoomItem);
    // The same, for a caller that already holds the factory default's 4840 bytes (null when it
    // could not be built).
    static DWORD getDevmodeFieldsFrom(const BYTE* factoryDefault, CapsDBIF* client,
                                      const wchar_t* duplexItem, const wchar_t* collateItem,
                                      const wchar_t* zoomItem);
};

// File times compared field by field, year first.
bool isNewerFileTime(const DateTime& first, const DateTime& second);
bool isSameFileTime(const DateTime& first, const DateTime& second);
bool isDifferentFileTime(const DateTime& first, const DateTime& second);
