// The class library's string conversions, formatting and case rules.
#include <cwctype>

#include <afx.h>

#include "platform/text/codepage.h"

namespace platform {
std::string formatNarrow(const char* format, va_list args);
std::wstring formatWide(const wchar_t* format, va_list args);
}  // namespace platform

std::string qivsAfxToAnsi(const std::wstring& wide) {
    return platform::wideToMultiByte(wide, CP_ACP);
}

std::wstring qivsAfxFromAnsi(const std::string& narrow) {
    return platform::multiByteToWide(narrow, CP_ACP);
}

// A null format gives an empty string and leaves the arguments unread.
std::string qivsAfxFormatV(const char* format, va_list args) {
    return format ? platform::formatNarrow(format, args) : std::string();
}

std::wstring qivsAfxFormatV(const wchar_t* format, va_list args) {
    return format ? platform::formatWide(format, args) : std::wstring();
}

template <>
void CStringA::upper(std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) {
        // Lead and trail byte are skipped as a pair, since a trail byte may fall between 'a' and
        // 'z', as 0x61 does in 0x83 0x61 under code page 932. A lead byte ending the string has no
        // trail to skip.
        if (IsDBCSLeadByte(static_cast<BYTE>(s[i])) && i + 1 < s.size()) {
            ++i;
            continue;
        }
        if (s[i] >= 'a' && s[i] <= 'z')
            s[i] = static_cast<char>(s[i] - 'a' + 'A');
    }
}

template <>
void CStringW::upper(std::wstring& s) {
    // Maps one character to one, following the C locale, so the length never changes.
    for (wchar_t& c : s)
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
}
