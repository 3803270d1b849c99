#include "driver/ui/mono/ddi/interface/datalayer/CapsDBUtil.h"

#include <cwchar>

#include "common/foundation/StringUtil.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBIF.h"

namespace {

std::wstring limitText(const CDB_Item_S* item, bool maximum) {
    if (!item || !item->kind || !item->kindRecord)
        return std::wstring();
    if (std::wcscmp(item->kind, L"range") == 0) {
        const auto* range = static_cast<const CDB_Range_S*>(item->kindRecord);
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

}  // namespace

namespace CapsDBUtil {

std::wstring getCurrentValue(CapsDBIF* client, const wchar_t* item) {
    if (!client || !item)
        return std::wstring();
    wchar_t* value = client->getItemCurrentValue(item);
    if (!value)
        return std::wstring();
    std::wstring copy(value);
    client->releaseStream(value);
    return copy;
}

std::wstring getMinText(const CDB_Item_S* item) {
    return limitText(item, false);
}

std::wstring getMaxText(const CDB_Item_S* item) {
    return limitText(item, true);
}

}  // namespace CapsDBUtil
