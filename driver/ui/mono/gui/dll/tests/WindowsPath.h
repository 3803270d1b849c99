// The Windows form of a Linux path of the build (drive Z: is the Linux root).
#pragma once

#include <string>

inline std::wstring windowsPathOf(const std::string& linuxPath) {
    std::wstring out = L"Z:";
    for (char c : linuxPath)
        out.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(c));
    return out;
}
