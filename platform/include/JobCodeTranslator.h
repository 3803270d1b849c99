// The maker's job-code translator library as its callers see it: JCGetInterface hands out a
// table of four functions (interface version 642), JCDisposeInterface takes it back. Every
// function answers 0 on success.
#pragma once

#include <cstdint>

#include <windows.h>

typedef void* JCTranslator;

struct JCFunctionTable {
    // JCCreateTranslator: a translator of one kind.
    INT (*createTranslator)(DWORD kind, JCTranslator* translator);
    void (*releaseTranslator)(JCTranslator translator);
    // JCSetTranslationInfo: information the kind needs, by id.
    INT (*setTranslationInfo)(JCTranslator translator, DWORD infoId, const void* info, DWORD size);
    // JCTranslateData: with a null output only the size needed is reported in *outputLength;
    // otherwise the translation is written when it fits the capacity.
    INT(*translateData)
    (JCTranslator translator, const void* input, DWORD inputLength, void* output,
     DWORD outputCapacity, DWORD* outputLength);
};

typedef INT (*JCGetInterfaceProc)(DWORD version, JCFunctionTable** table);
typedef INT (*JCDisposeInterfaceProc)(JCFunctionTable* table);

constexpr DWORD JC_INTERFACE_VERSION = 642;

// Translator kinds.
constexpr DWORD JC_KIND_DATA = 1;
constexpr DWORD JC_KIND_ACCOUNT = 2;
constexpr DWORD JC_KIND_ENCODE = 3;
constexpr DWORD JC_KIND_TEXT = 4;
constexpr DWORD JC_KIND_DECODE = 259;

// Translation information: the account record (kind 2) and the translation parameter
// (kinds 3 and 259).
constexpr DWORD JC_INFO_ACCOUNT = 256;
constexpr DWORD JC_INFO_PARAMETER = 257;
constexpr DWORD JC_PARAMETER_SIZE = 15;

struct JCAccountInfo {
    const wchar_t* first;
    const wchar_t* second;
};
static_assert(sizeof(JCAccountInfo) == 16, "JCAccountInfo");
static_assert(sizeof(JCFunctionTable) == 32, "JCFunctionTable");
