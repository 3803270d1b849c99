// Code pages: narrow text of the machine's ANSI and OEM code pages (and explicit ones) to and
// from wide text, converted through iconv. Wide text is one wchar_t per code point.
#pragma once

#include <string>

#include "platform/core/types.h"

typedef const CHAR* LPCCH;
typedef const WCHAR* LPCWCH;

extern "C" {
INT MultiByteToWideChar(UINT codePage, DWORD flags, LPCCH multiByte, INT multiByteLength,
                        LPWSTR wide, INT wideLength);
INT WideCharToMultiByte(UINT codePage, DWORD flags, LPCWCH wide, INT wideLength, LPSTR multiByte,
                        INT multiByteLength, LPCCH defaultChar, LPBOOL usedDefaultChar);
// The machine's ANSI code page (machine setting "AnsiCodePage", default 1252) and its OEM code
// page (setting "OemCodePage", default derived from the ANSI one: 437 for 1252, 932 for 932).
UINT GetACP();
UINT GetOEMCP();
BOOL IsValidCodePage(UINT codePage);
}

constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_MACCP = 2;
constexpr UINT CP_THREAD_ACP = 3;
constexpr UINT CP_UTF7 = 65000;
constexpr UINT CP_UTF8 = 65001;

constexpr DWORD MB_PRECOMPOSED = 0x00000001;
constexpr DWORD MB_COMPOSITE = 0x00000002;
constexpr DWORD MB_USEGLYPHCHARS = 0x00000004;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;

constexpr DWORD WC_COMPOSITECHECK = 0x00000200;
constexpr DWORD WC_DISCARDNS = 0x00000010;
constexpr DWORD WC_SEPCHARS = 0x00000020;
constexpr DWORD WC_DEFAULTCHAR = 0x00000040;
constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080;
constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x00000400;

namespace platform {

// Convenience forms over the calls above (whole strings, the system default character).
std::wstring multiByteToWide(const std::string& text, UINT codePage = CP_ACP);
std::string wideToMultiByte(const std::wstring& text, UINT codePage = CP_ACP);

}  // namespace platform
