// ANSI forms of folder, search and shell path calls: text of the machine's ANSI code page,
// converted at the call, the wide call doing the work.
#include <cstring>
#include <string>

#include <windows.h>

#include "platform/core/text.h"

namespace {

// Null fails, while empty text succeeds as an empty string. Callers that can't use an empty name
// must test for it themselves.
bool toWide(LPCSTR text, std::wstring& wide) {
    wide.clear();
    if (!text) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (!*text)
        return true;
    // With -1 as input length the count includes the terminator: "abc" gives 4, and the last
    // resize brings the string back to 3.
    const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    wide.resize(static_cast<size_t>(length));
    MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], length);
    wide.resize(static_cast<size_t>(length) - 1);
    return true;
}

// The reverse of toWide, with the same handling of the terminator. A failed conversion gives an
// empty string, which callers can't tell from empty input.
std::string toAnsi(const std::wstring& wide) {
    if (wide.empty())
        return std::string();
    const int length =
        WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return std::string();
    std::string out(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, &out[0], length, nullptr, nullptr);
    out.resize(static_cast<size_t>(length) - 1);
    return out;
}

// Copies text with its NUL when it fits: the length without the NUL; else the size needed.
UINT copyOut(const std::string& text, LPSTR buffer, UINT size) {
    // The test is <= because the terminator needs a place too: "C:\Windows" has 10 characters, so
    // a size of 10 returns 11 and copies nothing, while 11 returns 10.
    if (!buffer || size <= text.size())
        return static_cast<UINT>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<UINT>(text.size());
}

void toAnsiFindData(const WIN32_FIND_DATAW& in, WIN32_FIND_DATAA& out) {
    // strncpy adds no terminator when it cuts a name. The zeros set here provide it, as each copy
    // below stops one byte short of its field.
    std::memset(&out, 0, sizeof(out));
    out.dwFileAttributes = in.dwFileAttributes;
    out.ftCreationTime = in.ftCreationTime;
    out.ftLastAccessTime = in.ftLastAccessTime;
    out.ftLastWriteTime = in.ftLastWriteTime;
    out.nFileSizeHigh = in.nFileSizeHigh;
    out.nFileSizeLow = in.nFileSizeLow;
    const std::string name = toAnsi(platform::fromUtf16z(in.cFileName, MAX_PATH));
    std::strncpy(out.cFileName, name.c_str(), MAX_PATH - 1);
    const std::string alt = toAnsi(platform::fromUtf16z(in.cAlternateFileName, 14));
    std::strncpy(out.cAlternateFileName, alt.c_str(), 13);
}

}  // namespace

extern "C" {

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) {
    WCHAR wide[MAX_PATH];
    if (GetWindowsDirectoryW(wide, MAX_PATH) == 0)
        return 0;
    // Returns the length when the text fitted, else the size needed; a result below size therefore
    // means success.
    return copyOut(toAnsi(wide), buffer, size);
}

BOOL CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES securityAttributes) {
    std::wstring wide;
    // A name that doesn't convert never reaches the wide call, so the last error is then the one
    // toWide set.
    return toWide(pathName, wide) && CreateDirectoryW(wide.c_str(), securityAttributes);
}

HANDLE FindFirstFileA(LPCSTR fileName, LPWIN32_FIND_DATAA findData) {
    std::wstring wide;
    if (!toWide(fileName, wide))
        return INVALID_HANDLE_VALUE;
    // Tested before the search is opened, as a handle opened without a place for its result would
    // have to be closed again.
    if (!findData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(wide.c_str(), &data);
    if (search != INVALID_HANDLE_VALUE)
        toAnsiFindData(data, *findData);
    // This is the wide call's own handle, which is why FindNextFileA can pass it straight on.
    return search;
}

BOOL FindNextFileA(HANDLE findFile, LPWIN32_FIND_DATAA findData) {
    if (!findData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    WIN32_FIND_DATAW data;
    // At the end of the search the caller's data stays as it was, and the last error is the one
    // the wide call left.
    if (!FindNextFileW(findFile, &data))
        return FALSE;
    toAnsiFindData(data, *findData);
    return TRUE;
}

HRESULT SHGetFolderPathA(HWND owner, int folder, HANDLE token, DWORD flags, LPSTR path) {
    if (!path)
        return E_INVALIDARG;
    // Emptied at once, so every later failure leaves an empty string and not old text.
    path[0] = 0;
    WCHAR wide[MAX_PATH];
    const HRESULT hr = SHGetFolderPathW(owner, folder, token, flags, wide);
    if (FAILED(hr))
        return hr;
    const std::string text = toAnsi(wide);
    // Tested again after the conversion, since in a double-byte code page the text can take more
    // bytes than it had wide characters.
    if (text.size() >= MAX_PATH)
        return E_FAIL;
    std::memcpy(path, text.c_str(), text.size() + 1);
    // Passes on the wide call's own success code instead of a fixed S_OK.
    return hr;
}

// Makes the folder with every missing level: ERROR_SUCCESS, ERROR_ALREADY_EXISTS when it was
// there, else the error of the level that could not be made.
int SHCreateDirectoryExA(HWND, LPCSTR path, const SECURITY_ATTRIBUTES* securityAttributes) {
    std::wstring wide;
    // toWide accepts empty text, so it is ruled out here along with names that don't convert.
    if (!toWide(path, wide) || wide.empty())
        return ERROR_BAD_PATHNAME;
    if (wide.size() > 2 && wide[1] == L':' && (wide[2] == L'\\' || wide[2] == L'/')) {
        // A full path: levels are made from the drive down.
    } else if (!(wide.size() > 2 && wide[0] == L'\\' && wide[1] == L'\\')) {
        return ERROR_BAD_PATHNAME;
    }
    // "C:\a\b\" becomes "C:\a\b"; otherwise the last separator would count as a further level.
    while (!wide.empty() && (wide.back() == L'\\' || wide.back() == L'/'))
        wide.pop_back();
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS;
    }
    auto* attrs = const_cast<LPSECURITY_ATTRIBUTES>(securityAttributes);
    // The search starts at 3, past "C:\". For "C:\a\b" the levels are "C:\a", from the backslash
    // at 4, and then the whole path, when no separator is left.
    for (size_t at = wide.find_first_of(L"\\/", 3);; at = wide.find_first_of(L"\\/", at + 1)) {
        const std::wstring level = wide.substr(0, at);
        if (GetFileAttributesW(level.c_str()) == INVALID_FILE_ATTRIBUTES &&
            !CreateDirectoryW(level.c_str(), attrs)) {
            const DWORD error = GetLastError();
            // Another process may make the level between the look-up and the creation; that is as
            // good as having made it here.
            if (error != ERROR_ALREADY_EXISTS)
                return static_cast<int>(error);
        }
        // Leaving here also keeps at + 1 from wrapping to 0 and starting the walk again.
        if (at == std::wstring::npos)
            break;
    }
    return ERROR_SUCCESS;
}

// "C:\a\b" becomes "C:\", "\\server\share\a" becomes "\\server\share"; FALSE when the path
// has no root.
BOOL PathStripToRootA(LPSTR path) {
    if (!path)
        return FALSE;
    const size_t length = std::strlen(path);
    if (length >= 2 && path[1] == ':') {
        // "C:\a" is cut at 3 and keeps its backslash; "C:a" is cut at 2 and becomes "C:".
        path[length > 2 && path[2] == '\\' ? 3 : 2] = 0;
        return TRUE;
    }
    if (length >= 2 && path[0] == '\\' && path[1] == '\\') {
        char* share = std::strchr(path + 2, '\\');
        // Looks for the backslash after the share name. Without one, as in "\\server\share", the
        // path is already its root and stays unchanged.
        char* rest = share ? std::strchr(share + 1, '\\') : nullptr;
        if (rest)
            *rest = 0;
        return TRUE;
    }
    if (length >= 1 && path[0] == '\\') {
        path[1] = 0;
        return TRUE;
    }
    // A relative path is emptied even though the result is FALSE, so the caller can't go on using
    // the old text.
    path[0] = 0;
    return FALSE;
}

// Joins path and more with one backslash; FALSE when the result would not fit in MAX_PATH.
BOOL PathAppendA(LPSTR path, LPCSTR more) {
    if (!path || !more)
        return FALSE;
    // Leading backslashes are dropped, so "C:\a" and "\b" give "C:\a\b".
    while (*more == '\\')
        ++more;
    // Joined in a separate string, so a result that is too long leaves path untouched.
    std::string joined(path);
    // With nothing to append no backslash is added, and path stays as it is.
    if (!joined.empty() && joined.back() != '\\' && *more)
        joined.push_back('\\');
    joined += more;
    // At most 259 characters pass, which leaves the last of the 260 places for the terminator.
    if (joined.size() >= MAX_PATH)
        return FALSE;
    std::memcpy(path, joined.c_str(), joined.size() + 1);
    return TRUE;
}

UINT GetSystemDirectoryA(LPSTR buffer, UINT size) {
    WCHAR wide[MAX_PATH];
    if (GetSystemDirectoryW(wide, MAX_PATH) == 0)
        return 0;
    return copyOut(toAnsi(wide), buffer, size);
}

DWORD GetTempPathA(DWORD bufferLength, LPSTR buffer) {
    WCHAR wide[MAX_PATH];
    if (GetTempPathW(MAX_PATH, wide) == 0)
        return 0;
    return copyOut(toAnsi(wide), buffer, bufferLength);
}

// The caller's buffer holds MAX_PATH characters, as Windows requires.
UINT GetTempFileNameA(LPCSTR pathName, LPCSTR prefixString, UINT unique, LPSTR tempFileName) {
    std::wstring path, prefix;
    if (!pathName || !tempFileName || !toWide(pathName, path) ||
        (prefixString && !toWide(prefixString, prefix))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WCHAR wide[MAX_PATH];
    const UINT number =
        GetTempFileNameW(path.c_str(), prefixString ? prefix.c_str() : nullptr, unique, wide);
    if (number == 0)
        return 0;
    // copyOut returns at most 259 when the name fits and at least 261 when it doesn't, so this
    // test separates the two cases.
    if (copyOut(toAnsi(wide), tempFileName, MAX_PATH) >= MAX_PATH) {
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return 0;
    }
    return number;
}

BOOL SetFileAttributesA(LPCSTR fileName, DWORD fileAttributes) {
    std::wstring wide;
    return toWide(fileName, wide) && SetFileAttributesW(wide.c_str(), fileAttributes);
}

DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer) {
    WCHAR wide[MAX_PATH];
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, wide);
    // 0 is a failure, and MAX_PATH or more means the directory didn't fit into wide; in neither
    // case is there text to convert.
    if (length == 0 || length >= MAX_PATH)
        return length;
    return copyOut(toAnsi(wide), buffer, bufferLength);
}

BOOL SetCurrentDirectoryA(LPCSTR pathName) {
    std::wstring wide;
    return toWide(pathName, wide) && SetCurrentDirectoryW(wide.c_str());
}

// The machine keeps no 8.3 names, so the short form of an existing path is the path itself.
DWORD GetShortPathNameA(LPCSTR longPath, LPSTR shortPath, DWORD bufferLength) {
    std::wstring wide;
    if (!toWide(longPath, wide))
        return 0;
    // An empty name gets through toWide without an error, so one is set here.
    if (wide.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES)
        return 0;  // ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND, as the look-up found
    // The caller's own bytes are copied, not the text converted there and back, so the name comes
    // out exactly as it was given.
    return copyOut(std::string(longPath), shortPath, bufferLength);
}

// Relative unless it starts with a backslash or a drive ("C:").
BOOL PathIsRelativeA(LPCSTR path) {
    // Null and empty text count as relative. Past this test path[0] is not the terminator, so
    // path[1] can be read.
    if (!path || !*path)
        return TRUE;
    if (path[0] == '\\' || path[0] == '/')
        return FALSE;
    // In a double-byte code page a lead byte is half of a character and not a drive letter, so a
    // colon after it doesn't make the path absolute.
    return !(path[1] == ':' && !IsDBCSLeadByte(static_cast<BYTE>(path[0])));
}

}  // extern "C"
