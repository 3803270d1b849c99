#include "driver/ui/mono/ddi/interface/datalayer/CapsDBUtil.h"

#include <cstring>
#include <tuple>

#include "driver/ui/mono/ddi/interface/datalayer/CapsDBIF.h"

namespace {

constexpr DWORD kDuplexField = 0x1000;
constexpr DWORD kCollateField = 0x8000;
// DM_ICMMETHOD, DM_ICMINTENT and DM_MEDIATYPE.
constexpr DWORD kColourFields = 0x3800000;
constexpr DWORD kScaleField = 0x10;

bool isOn(CapsDBIF* client, const wchar_t* item) {
    return item && CapsDBUtil::getCurrentValue(client, item) == L"on";
}

auto fieldsOf(const DateTime& time) {
    return std::make_tuple(time.year, time.month, time.day, time.hour, time.minute, time.second);
}

}  // namespace

std::wstring CapsDBUtil::getCurrentValue(CapsDBIF* client, const wchar_t* itemName) {
    if (!client)
        return std::wstring();
    wchar_t* stream = client->getItemCurrentValue(itemName);
    if (!stream)
        return std::wstring();
    std::wstring value = stream;
    client->releaseStream(stream);
    return value;
}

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
    if (!item || !item->kind || std::wcscmp(item->kind, L"pickone") != 0)
        return names;
    for (auto* option = static_cast<const CDB_PickOne_S*>(item->kindRecord); option;
         option = option->next) {
        if (option->name && !(skipDisabled && option->disabled != 0))
            names.push_back(option->name);
    }
    return names;
}

DWORD CapsDBUtil::getDevmodeFields(CapsDBIF* client, const wchar_t* duplexItem,
                                   const wchar_t* collateItem, const wchar_t* zoomItem,
                                   DWORD startFields) {
    DWORD fields = startFields;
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

bool isNewerFileTime(const DateTime& first, const DateTime& second) {
    return fieldsOf(first) > fieldsOf(second);
}

bool isSameFileTime(const DateTime& first, const DateTime& second) {
    return first == second;
}

bool isDifferentFileTime(const DateTime& first, const DateTime& second) {
    return !(first == second);
}
