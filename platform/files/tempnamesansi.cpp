// The ANSI form of the temporary file name call; the wide one does the work.
#include <string>

#include <windows.h>

namespace {

bool wideOf(LPCSTR text, std::wstring& wide) {
    const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length <= 0)
        return false;
    wide.assign(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], length);
    wide.resize(static_cast<size_t>(length) - 1);
    return true;
}

}  // namespace

// The caller's buffer holds MAX_PATH characters, as Windows requires.
extern "C" UINT GetTempFileNameA(LPCSTR pathName, LPCSTR prefixString, UINT unique,
                                 LPSTR tempFileName) {
    std::wstring path, prefix;
    if (!pathName || !tempFileName || !wideOf(pathName, path) ||
        (prefixString && !wideOf(prefixString, prefix))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WCHAR wide[MAX_PATH];
    const UINT number =
        GetTempFileNameW(path.c_str(), prefixString ? prefix.c_str() : nullptr, unique, wide);
    if (number == 0)
        return 0;
    const int length =
        WideCharToMultiByte(CP_ACP, 0, wide, -1, tempFileName, MAX_PATH, nullptr, nullptr);
    if (length <= 0) {
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return 0;
    }
    return number;
}
