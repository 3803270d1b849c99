// Code pages and locales of the stand-in machine. Narrow text of the machine's ANSI and OEM
// code pages (and explicit ones) converts to and from wide text (one wchar_t per code point)
// through iconv.
//
// Locales: the user's locale is the machine setting "UserLocale"
// (default 1033), the system's "SystemLocale" (default 1033), the UI language "UiLanguage"
// (default 1033). The user's choices override two values of the user's locale, as the
// regional settings do on Windows: "DecimalSeparator" (LOCALE_SDECIMAL) and "Measure"
// (LOCALE_IMEASURE, "0" metric or "1" U.S.); LOCALE_NOUSEROVERRIDE ignores them.
#pragma once

#include <windef.h>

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
// Whether the byte leads a double-byte character in the ANSI code page.
BOOL IsDBCSLeadByte(BYTE testChar);
// The next character of an ANSI string: two bytes past a lead byte followed by a byte, one
// otherwise; the terminating NUL is not passed.
LPSTR CharNextA(LPCSTR current);
// Converts ANSI text into the OEM code page; source and destination may be one buffer, which
// must hold the result. FALSE for a null argument.
BOOL CharToOemA(LPCSTR source, LPSTR destination);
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

typedef DWORD LCTYPE;

extern "C" {
LCID GetUserDefaultLCID();
LANGID GetUserDefaultLangID();
LCID GetSystemDefaultLCID();
LANGID GetSystemDefaultLangID();
LANGID GetUserDefaultUILanguage();
LANGID GetSystemDefaultUILanguage();
BOOL IsValidLocale(LCID locale, DWORD flags);
// Size first: with size 0 the answer is the characters needed, the NUL included; a buffer
// too small gives 0 and ERROR_INSUFFICIENT_BUFFER. The A form counts bytes of the locale's
// ANSI code page (of the machine's with LOCALE_USE_CP_ACP).
INT GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, INT size);
INT GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, INT size);
}

#define MAKELANGID(p, s) (static_cast<WORD>((static_cast<WORD>(s) << 10) | static_cast<WORD>(p)))
#define PRIMARYLANGID(lgid) (static_cast<WORD>(lgid) & 0x3ff)
#define SUBLANGID(lgid) (static_cast<WORD>(lgid) >> 10)
#define MAKELCID(lgid, srtid)                                                  \
    (static_cast<DWORD>((static_cast<DWORD>(static_cast<WORD>(srtid)) << 16) | \
                        static_cast<WORD>(lgid)))
#define LANGIDFROMLCID(lcid) (static_cast<WORD>(lcid))

constexpr LCID LOCALE_NEUTRAL = 0x0000;
constexpr LCID LOCALE_INVARIANT = 0x007F;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCID LOCALE_CUSTOM_DEFAULT = 0x0C00;
constexpr LCID LOCALE_CUSTOM_UNSPECIFIED = 0x1000;
constexpr LCID LOCALE_CUSTOM_UI_DEFAULT = 0x1400;

constexpr DWORD LCID_INSTALLED = 0x00000001;
constexpr DWORD LCID_SUPPORTED = 0x00000002;

constexpr LCTYPE LOCALE_NOUSEROVERRIDE = 0x80000000;
constexpr LCTYPE LOCALE_USE_CP_ACP = 0x40000000;
constexpr LCTYPE LOCALE_RETURN_NUMBER = 0x20000000;

constexpr LCTYPE LOCALE_ILANGUAGE = 0x00000001;
constexpr LCTYPE LOCALE_SLANGUAGE = 0x00000002;
constexpr LCTYPE LOCALE_SENGLANGUAGE = 0x00001001;
constexpr LCTYPE LOCALE_SENGLISHLANGUAGENAME = 0x00001001;
constexpr LCTYPE LOCALE_SENGCOUNTRY = 0x00001002;
constexpr LCTYPE LOCALE_SENGLISHCOUNTRYNAME = 0x00001002;
constexpr LCTYPE LOCALE_SNATIVELANGNAME = 0x00000004;
constexpr LCTYPE LOCALE_ICOUNTRY = 0x00000005;
constexpr LCTYPE LOCALE_IDEFAULTCODEPAGE = 0x0000000B;
constexpr LCTYPE LOCALE_IDEFAULTANSICODEPAGE = 0x00001004;
constexpr LCTYPE LOCALE_SLIST = 0x0000000C;
constexpr LCTYPE LOCALE_IMEASURE = 0x0000000D;
constexpr LCTYPE LOCALE_SDECIMAL = 0x0000000E;
constexpr LCTYPE LOCALE_STHOUSAND = 0x0000000F;
constexpr LCTYPE LOCALE_IDIGITS = 0x00000011;
constexpr LCTYPE LOCALE_ILZERO = 0x00000012;
constexpr LCTYPE LOCALE_SPOSITIVESIGN = 0x00000050;
constexpr LCTYPE LOCALE_SNEGATIVESIGN = 0x00000051;
constexpr LCTYPE LOCALE_SISO639LANGNAME = 0x00000059;
constexpr LCTYPE LOCALE_SISO3166CTRYNAME = 0x0000005A;
constexpr LCTYPE LOCALE_SNAME = 0x0000005C;
constexpr LCTYPE LOCALE_IPAPERSIZE = 0x0000100A;
