// Automation texts and variants: a BSTR is a counted wide text whose length (in bytes) sits
// just before its first character, allocated and freed only through the Sys* calls; a VARIANT
// holds one value of the type its tag names.
#pragma once

#include <windef.h>

class IUnknown;

typedef WCHAR* BSTR;
typedef short VARIANT_BOOL;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

typedef unsigned short VARTYPE;
enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_BSTR = 8,
    VT_BOOL = 11,
    VT_UNKNOWN = 13,
    VT_INT = 22,
};

typedef struct tagVARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONG lVal;
        SHORT iVal;
        INT intVal;
        VARIANT_BOOL boolVal;
        BSTR bstrVal;
        IUnknown* punkVal;
    };
} VARIANT, VARIANTARG;
static_assert(sizeof(VARIANT) == 16, "VARIANT");

extern "C" {
// A copy of the NUL-terminated text; null for a null text or when memory runs out.
BSTR SysAllocString(const WCHAR* text);
// A text of length characters copied from text (or left zero when text is null).
BSTR SysAllocStringLen(const WCHAR* text, UINT length);
void SysFreeString(BSTR text);
// Characters of the text; 0 for null.
UINT SysStringLen(BSTR text);

void VariantInit(VARIANTARG* variant);
// Frees what the variant owns (its text, its interface reference) and leaves it empty.
HRESULT VariantClear(VARIANTARG* variant);
}
