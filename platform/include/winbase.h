// Local memory, and the profile API over INI files of the stand-in machine.
//
// The profile API follows Windows' rules:
// - sections and keys compare without case; the first occurrence of each wins;
// - a null key lists the section's key names, a null section the section names, each name
//   followed by a NUL and the list by one more;
// - a value that does not fit is cut and NUL-terminated, the answer is size - 1; a list that
//   does not fit ends with two NULs after its cut last name, the answer is size - 2;
// - one pair of matching quotes (" or ') around a value is taken off; lines whose first
//   character is ';' are comments; blanks around names and values are ignored;
// - a file name without a folder lies in C:\Windows;
// - files are read as UTF-16 when they begin with a UTF-16 byte-order mark, as UTF-8 after a
//   UTF-8 one, and in the ANSI code page otherwise; a new file is written in the ANSI code
//   page, an existing one keeps its encoding.
#pragma once

#include <windef.h>

extern "C" {
DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR returned,
                               DWORD size, LPCWSTR fileName);
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR returned,
                               DWORD size, LPCSTR fileName);
UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName);
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);
DWORD GetPrivateProfileSectionNamesW(LPWSTR returned, DWORD size, LPCWSTR fileName);
DWORD GetPrivateProfileSectionNamesA(LPSTR returned, DWORD size, LPCSTR fileName);
// The "key=value" lines of a section, each NUL-terminated, the list by one more NUL.
DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR returned, DWORD size, LPCWSTR fileName);
DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR returned, DWORD size, LPCSTR fileName);
// A null key removes the section, a null value the key.
BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName);
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
// The same in WIN.INI of the Windows folder.
BOOL WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value);
}

// Local memory: the blocks some system calls hand out and the caller frees with LocalFree.
constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_ZEROINIT = 0x0040;
constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;

extern "C" {
// Only fixed blocks: the handle is the block's address.
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
// Null on success; the block itself when it was not one of LocalAlloc's.
HLOCAL LocalFree(HLOCAL block);
}

// The process environment. Names compare without case. GetEnvironmentVariableA answers the
// length without the NUL, or the size needed (with the NUL) when the buffer is short, 0 with
// ERROR_ENVVAR_NOT_FOUND for an unknown name. ExpandEnvironmentStringsA replaces "%NAME%" by
// the value (an unknown name stays as written) and always answers the size needed with the NUL;
// the text is written only when it fits.
extern "C" {
DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);
BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value);
DWORD ExpandEnvironmentStringsA(LPCSTR source, LPSTR destination, DWORD size);
}

// Copies at most size - 1 characters and always ends the copy with a NUL (size > 0); null
// when either pointer is null.
extern "C" {
LPWSTR lstrcpynW(LPWSTR destination, LPCWSTR source, int size);
}

extern "C" {
// number * numerator / denominator through a 64-bit product, rounded half away from zero;
// -1 when the denominator is 0 or the result does not fit.
int MulDiv(int number, int numerator, int denominator);
}

// Activation contexts, made from a module's manifest resource (or a manifest file) and
// activated on a per-thread stack. The active context decides which common-controls version
// "comctl32.dll" reports.
struct ACTCTXW {
    ULONG cbSize;
    DWORD dwFlags;
    LPCWSTR lpSource;
    USHORT wProcessorArchitecture;
    LANGID wLangId;
    LPCWSTR lpAssemblyDirectory;
    LPCWSTR lpResourceName;
    LPCWSTR lpApplicationName;
    HMODULE hModule;
};
typedef ACTCTXW* PACTCTXW;
typedef const ACTCTXW* PCACTCTXW;
static_assert(sizeof(ACTCTXW) == 56, "ACTCTXW is 56 bytes on 64-bit Windows");

constexpr DWORD ACTCTX_FLAG_PROCESSOR_ARCHITECTURE_VALID = 0x001;
constexpr DWORD ACTCTX_FLAG_LANGID_VALID = 0x002;
constexpr DWORD ACTCTX_FLAG_ASSEMBLY_DIRECTORY_VALID = 0x004;
constexpr DWORD ACTCTX_FLAG_RESOURCE_NAME_VALID = 0x008;
constexpr DWORD ACTCTX_FLAG_SET_PROCESS_DEFAULT = 0x010;
constexpr DWORD ACTCTX_FLAG_APPLICATION_NAME_VALID = 0x020;
constexpr DWORD ACTCTX_FLAG_HMODULE_VALID = 0x080;
constexpr DWORD DEACTIVATE_ACTCTX_FLAG_FORCE_EARLY_DEACTIVATION = 0x001;

extern "C" {
// INVALID_HANDLE_VALUE when the source has no manifest or the manifest is not well formed.
HANDLE CreateActCtxW(PCACTCTXW actCtx);
void AddRefActCtx(HANDLE actCtx);
void ReleaseActCtx(HANDLE actCtx);
// A null handle activates the process default (no manifest).
BOOL ActivateActCtx(HANDLE actCtx, ULONG_PTR* cookie);
// The cookie must be the innermost activation of the thread, unless the flag forces the
// deactivation of every activation above it too.
BOOL DeactivateActCtx(DWORD flags, ULONG_PTR cookie);
}
