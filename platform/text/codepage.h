// Code pages: narrow text of the machine's ANSI and OEM code pages (and explicit ones) to and
// from wide text, converted through iconv. Wide text is one wchar_t per code point.
#pragma once

#include <string>

#include <windows.h>

namespace platform {

// Convenience forms over the calls above (whole strings, the system default character).
std::wstring multiByteToWide(const std::string& text, UINT codePage = CP_ACP);
std::string wideToMultiByte(const std::wstring& text, UINT codePage = CP_ACP);

}  // namespace platform
