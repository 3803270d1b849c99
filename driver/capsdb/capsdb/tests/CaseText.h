// Printable case descriptions for parameterised tests, so that ctest lists readable names.
#pragma once

#include <string>

// The text with every character outside printable ASCII shown as '?'.
inline std::string narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text)
        out += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    return out;
}
