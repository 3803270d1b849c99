/*
 * Cuts a module's folder, file name and base name out of the one path that getModuleFileName
 * fetches. An empty path passes through each cut as empty, so callers need to test only the final
 * answer.
 */
#include "common/foundation/SystemUtil.h"

#include <windows.h>

std::wstring SystemUtil::getModuleFileName(HMODULE module) {
    try {
        wchar_t buffer[MAX_PATH] = {};
        // A null module means the program file of the process. n leaves out the closing zero,
        // except that a cut name gives MAX_PATH itself.
        const DWORD n = GetModuleFileNameW(module, buffer, MAX_PATH);
        // A name that filled the buffer was cut: it names no file.
        if (n == 0 || n >= MAX_PATH)
            return std::wstring();
        return std::wstring(buffer, n);
    } catch (...) {
        return std::wstring();
    }
}

std::wstring SystemUtil::getModuleDirectory(HMODULE module) {
    try {
        const std::wstring name = getModuleFileName(module);
        const size_t slash = name.rfind(L'\\');
        if (slash == std::wstring::npos)
            return std::wstring();
        return name.substr(0, slash + 1);
    } catch (...) {
        return std::wstring();
    }
}

std::wstring SystemUtil::getModuleFileNameOnly(HMODULE module) {
    try {
        const std::wstring name = getModuleFileName(module);
        const size_t slash = name.rfind(L'\\');
        return slash == std::wstring::npos ? name : name.substr(slash + 1);
    } catch (...) {
        return std::wstring();
    }
}

std::wstring SystemUtil::getModuleBaseName(HMODULE module) {
    try {
        const std::wstring name = getModuleFileNameOnly(module);
        // Searching the bare file name keeps a dot in a folder name out of play; "a.b.dll" gives
        // "a.b".
        const size_t dot = name.rfind(L'.');
        return dot == std::wstring::npos ? name : name.substr(0, dot);
    } catch (...) {
        return std::wstring();
    }
}
