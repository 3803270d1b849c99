/*
 * Converts narrow text to a counted system string and back, the length travelling with the text in
 * both directions.
 */
#include "driver/ui/mono/ddi/interface/BstrText.h"

#include "common/foundation/StringUtil.h"
#include "driver/ui/mono/ddi/interface/BadAllocation.h"

BstrText::BstrText(const std::string& text) {
    std::wstring wide = StringUtil::ansiToWide(text);
    text_ = required(SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size())), "BstrText");
}

BstrText::~BstrText() {
    SysFreeString(text_);
}

VARIANT BstrText::variant() const {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = text_;
    return value;
}

std::string takeNarrow(BSTR text) {
    if (!text)
        return std::string();
    // The length comes from the system text itself, and the copy must be complete before the free
    // below.
    std::wstring wide(text, SysStringLen(text));
    SysFreeString(text);
    return StringUtil::wideToAnsi(wide);
}
