// Automation texts and variants over the C heap. A text is laid out as Windows lays it out:
// its length in bytes, then the characters, then a NUL; the pointer handed out is to the
// first character.
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include <oleauto.h>
#include <unknwn.h>

#include "platform/core/faults.h"

extern "C" BSTR SysAllocStringLen(const WCHAR* text, UINT length) {
    if (platform::faults::hit("SysAllocString", L""))
        return nullptr;
    size_t bytes = static_cast<size_t>(length) * sizeof(WCHAR);
    if (bytes > 0xFFFFFFF0u)
        return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(sizeof(UINT) + bytes + sizeof(WCHAR)));
    if (!block)
        return nullptr;
    UINT prefix = static_cast<UINT>(bytes);
    std::memcpy(block, &prefix, sizeof prefix);
    auto* chars = reinterpret_cast<WCHAR*>(block + sizeof(UINT));
    if (text)
        std::memcpy(chars, text, bytes);
    else
        std::memset(chars, 0, bytes);
    chars[length] = L'\0';
    return chars;
}

extern "C" BSTR SysAllocString(const WCHAR* text) {
    if (!text)
        return nullptr;
    return SysAllocStringLen(text, static_cast<UINT>(std::wcslen(text)));
}

extern "C" void SysFreeString(BSTR text) {
    if (text)
        std::free(reinterpret_cast<unsigned char*>(text) - sizeof(UINT));
}

extern "C" UINT SysStringLen(BSTR text) {
    if (!text)
        return 0;
    UINT bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<unsigned char*>(text) - sizeof(UINT), sizeof bytes);
    return bytes / sizeof(WCHAR);
}

extern "C" void VariantInit(VARIANTARG* variant) {
    if (!variant)
        return;
    std::memset(variant, 0, sizeof *variant);
    variant->vt = VT_EMPTY;
}

extern "C" HRESULT VariantClear(VARIANTARG* variant) {
    if (!variant)
        return E_INVALIDARG;
    if (variant->vt == VT_BSTR)
        SysFreeString(variant->bstrVal);
    else if (variant->vt == VT_UNKNOWN && variant->punkVal)
        variant->punkVal->Release();
    VariantInit(variant);
    return S_OK;
}
