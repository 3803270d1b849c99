/*
 * Turns capability database records and current values into plain strings, numbers and DEVMODE
 * field bits. The helpers walk the linked lists of options and data values, checking the kind text
 * before they trust the record behind it, and data values arrive as decimal text that readDecimal
 * converts. Nothing is cached and the records passed in stay with the caller; only the stream
 * fetched in getCurrentValue is released here. The file time comparisons at the end stand apart
 * from the rest.
 */
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBUtil.h"

#include <cstddef>
#include <cstring>
#include <cwchar>
#include <tuple>

#include <boost/lexical_cast.hpp>

#include "common/foundation/StringUtil.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/DeviceDBIF.h"

namespace {

constexpr DWORD kDuplexField = 0x1000;
constexpr DWORD kCollateField = 0x8000;
// DM_ICMMETHOD, DM_ICMINTENT and DM_MEDIATYPE.
constexpr DWORD kColourFields = 0x3800000;
constexpr DWORD kScaleField = 0x10;

// A null item counts as off, which lets callers leave out a setting they do not have. The match is
// exact, so "On" is not on.
bool isOn(CapsDBIF* client, const wchar_t* item) {
    return item && CapsDBUtil::getCurrentValue(client, item) == L"on";
}

// Ordered from year down to second, because tuples compare their first differing element.
auto fieldsOf(const DateTime& time) {
    return std::make_tuple(time.year, time.month, time.day, time.hour, time.minute, time.second);
}

std::wstring limitText(const CDB_Item_S* item, bool maximum) {
    if (!item || !item->kind || !item->kindRecord)
        return std::wstring();
    if (std::wcscmp(item->kind, L"range") == 0) {
        const auto* range = static_cast<const CDB_Range_S*>(item->kindRecord);
        // A negative magnification counts as no decimals, which also keeps the cast to unsigned
        // from producing a huge digit count.
        const int32_t digits = range->magnification > 0 ? range->magnification : 0;
        return StringUtil::formatFixed(maximum ? range->max : range->min,
                                       static_cast<unsigned>(digits));
    }
    if (std::wcscmp(item->kind, L"string") == 0) {
        const auto* text = static_cast<const CDB_String_S*>(item->kindRecord);
        return StringUtil::formatFixed(maximum ? text->maxLength : text->minLength, 0);
    }
    return std::wstring();
}

// The private DEVMODE the device database answers.
constexpr size_t kDevmodeBufferSize = 4840;
// The third value takes no part in the comparison, but it is still converted, so bad text in it
// throws as well.
constexpr size_t kResolutionValuesRead = 3;

bool isPickone(const CDB_ItemInfo_S* info) {
    return info && info->kind && std::wcscmp(info->kind, L"pickone") == 0;
}

template <typename Number>
Number readDecimal(const CDB_DataValue_S& value) {
    // Throws the same exception as malformed text, so callers have one failure to handle.
    if (!value.value)
        throw boost::bad_lexical_cast();
    return boost::lexical_cast<Number>(value.value);
}

DWORD startFields(const BYTE* factoryDefault) {
    if (!factoryDefault)
        return CapsDBUtil::kBaseDevmodeFields;
    DWORD fields = 0;
    // Copied bytewise, since a BYTE buffer promises no alignment for a DWORD.
    std::memcpy(&fields, factoryDefault + offsetof(DEVMODEW, dmFields), sizeof fields);
    return fields;
}

// Whether the option's first two of up to three data values are the two resolutions.
bool matchesResolution(const CDB_PickOneEntryInfo_S& option, int16_t horizontal, int16_t vertical) {
    int16_t values[kResolutionValuesRead] = {};
    size_t count = 0;
    for (const CDB_DataValue_S* value = option.dataValues; value && count < kResolutionValuesRead;
         value = value->next) {
        values[count++] = readDecimal<int16_t>(*value);
    }
    // Values "600", "600", "1" match 600 by 600; a lone "600" does not, as count is then 1. Text
    // beyond the int16_t range, such as "40000", throws during conversion.
    return count >= 2 && values[0] == horizontal && values[1] == vertical;
}

}  // namespace

std::wstring CapsDBUtil::getCurrentValue(CapsDBIF* client, const wchar_t* itemName) {
    if (!client)
        return std::wstring();
    wchar_t* stream = client->getItemCurrentValue(itemName);
    if (!stream)
        return std::wstring();
    // Copy first: the stream belongs to the client and is gone after releaseStream.
    std::wstring value = stream;
    client->releaseStream(stream);
    return value;
}

// Appends to out without clearing it and skips unnamed entries. A null list adds nothing and still
// answers true.
bool CapsDBUtil::collectNames(const CDB_Name_S* names, std::vector<std::wstring>& out) {
    for (; names; names = names->next) {
        if (names->name)
            out.push_back(names->name);
    }
    return true;
}

std::vector<std::wstring> CapsDBUtil::pickoneOptionNames(const CDB_Item_S* item,
                                                         bool skipDisabled) {
    std::vector<std::wstring> names;
    // kindRecord has the type that kind names, so the cast below is valid only for "pickone".
    if (!item || !item->kind || std::wcscmp(item->kind, L"pickone") != 0)
        return names;
    for (auto* option = static_cast<const CDB_PickOne_S*>(item->kindRecord); option;
         option = option->next) {
        if (option->name && !(skipDisabled && option->disabled != 0))
            names.push_back(option->name);
    }
    return names;
}

std::wstring CapsDBUtil::getOptionNameByDataValue(const CDB_ItemInfo_S* info, int32_t value) {
    if (!isPickone(info))
        return std::wstring();
    for (const CDB_PickOneEntryInfo_S* option = info->options; option; option = option->next) {
        // Only the first data value counts, and it is compared as a number. The first match ends
        // the search even when it has no name. Malformed text in an option before the match
        // reaches the caller as bad_lexical_cast.
        if (option->dataValues && readDecimal<int32_t>(*option->dataValues) == value)
            return option->name ? std::wstring(option->name) : std::wstring();
    }
    return std::wstring();
}

// 0 means not found as well as a real value of 0, so callers cannot tell them apart. Only the
// matching option's text is converted; bad text elsewhere does no harm.
int32_t CapsDBUtil::getDataValueOfOption(const CDB_ItemInfo_S* info, const wchar_t* optionName) {
    if (!isPickone(info) || !optionName || !*optionName)
        return 0;
    for (const CDB_PickOneEntryInfo_S* option = info->options; option; option = option->next) {
        if (option->dataValues && option->name && std::wcscmp(option->name, optionName) == 0)
            return readDecimal<int32_t>(*option->dataValues);
    }
    return 0;
}

std::vector<std::wstring> CapsDBUtil::getResolutionOptionNames(const CDB_ItemInfo_S* info,
                                                               int16_t horizontal,
                                                               int16_t vertical) {
    std::vector<std::wstring> names;
    if (horizontal == 0 || vertical == 0 || !isPickone(info) || !info->name ||
        std::wcscmp(info->name, L"resolution") != 0) {
        return names;
    }
    try {
        for (const CDB_PickOneEntryInfo_S* option = info->options; option; option = option->next) {
            if (matchesResolution(*option, horizontal, vertical) && option->name)
                names.push_back(option->name);
        }
    } catch (const boost::bad_lexical_cast&) {
        // All or nothing: one unreadable value drops the names already collected.
        names.clear();
    }
    return names;
}

DWORD CapsDBUtil::getDevmodeFields(CapsDBIF* client, DeviceDBIF* deviceDB,
                                   const wchar_t* duplexItem, const wchar_t* collateItem,
                                   const wchar_t* zoomItem) {
    // getFactoryDefaultDevmode receives no size, so the buffer must be large enough for whatever
    // it writes.
    std::vector<BYTE> devmode(kDevmodeBufferSize, 0);
    const bool built = deviceDB && deviceDB->getFactoryDefaultDevmode(devmode.data());
    return getDevmodeFieldsFrom(built ? devmode.data() : nullptr, client, duplexItem, collateItem,
                                zoomItem);
}

DWORD CapsDBUtil::getDevmodeFieldsFrom(const BYTE* factoryDefault, CapsDBIF* client,
                                       const wchar_t* duplexItem, const wchar_t* collateItem,
                                       const wchar_t* zoomItem) {
    // Bits are only added to the starting set, so a setting that is off does not clear one already
    // there. Starting from 0x1 with duplex on, collate and zoom off and no colorspec value, the
    // result is 0x1 | 0x1000 | 0x3800000 = 0x3801001.
    DWORD fields = startFields(factoryDefault);
    if (!client)
        return fields;
    if (isOn(client, duplexItem))
        fields |= kDuplexField;
    if (isOn(client, collateItem))
        fields |= kCollateField;
    // A missing colour setting counts as colour.
    if (getCurrentValue(client, L"colorspec") != L"monochrome")
        fields |= kColourFields;
    if (isOn(client, zoomItem))
        fields |= kScaleField;
    return fields;
}

// Strictly newer: equal times answer false in either order. 2024-01-01 beats 2023-12-31 on the
// year alone.
bool isNewerFileTime(const DateTime& first, const DateTime& second) {
    return fieldsOf(first) > fieldsOf(second);
}

bool isSameFileTime(const DateTime& first, const DateTime& second) {
    return first == second;
}

bool isDifferentFileTime(const DateTime& first, const DateTime& second) {
    return !(first == second);
}

// Empty for a null item or a kind other than "range" and "string"; for a string the limit is its
// length, not a value.
std::wstring CapsDBUtil::getMinText(const CDB_Item_S* item) {
    return limitText(item, false);
}

std::wstring CapsDBUtil::getMaxText(const CDB_Item_S* item) {
    return limitText(item, true);
}
