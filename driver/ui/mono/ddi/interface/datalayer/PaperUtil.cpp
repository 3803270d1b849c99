#include "driver/ui/mono/ddi/interface/datalayer/PaperUtil.h"

#include <cwchar>

namespace {

const wchar_t kCustom[] = L"custompapersize";

}  // namespace

namespace PaperUtil {

bool isCustomPaperSize(const wchar_t* name) {
    return name && std::wcsstr(name, kCustom) != nullptr;
}

bool isNumberedCustomPaperSize(const wchar_t* name) {
    return isCustomPaperSize(name) && std::wcscmp(name, kCustom) != 0;
}

}  // namespace PaperUtil
