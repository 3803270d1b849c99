// The ANSI forms of the file calls: the name is converted from the machine's ANSI code page
// and the wide call does the work.
#include <string>

#include <windows.h>

namespace {

// False (ERROR_INVALID_PARAMETER) for a null name or one that does not convert.
bool toWide(LPCSTR name, std::wstring& wide) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    wide.clear();
    if (!*name)
        return true;
    const int length = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
    if (length <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    wide.resize(static_cast<size_t>(length));
    MultiByteToWideChar(CP_ACP, 0, name, -1, &wide[0], length);
    wide.resize(static_cast<size_t>(length) - 1);
    return true;
}

}  // namespace

extern "C" HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode,
                              LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition,
                              DWORD flagsAndAttributes, HANDLE templateFile) {
    std::wstring wide;
    if (!toWide(fileName, wide))
        return INVALID_HANDLE_VALUE;
    return CreateFileW(wide.c_str(), desiredAccess, shareMode, securityAttributes,
                       creationDisposition, flagsAndAttributes, templateFile);
}

extern "C" BOOL DeleteFileA(LPCSTR fileName) {
    std::wstring wide;
    return toWide(fileName, wide) && DeleteFileW(wide.c_str());
}

extern "C" DWORD GetFileAttributesA(LPCSTR fileName) {
    std::wstring wide;
    if (!toWide(fileName, wide))
        return INVALID_FILE_ATTRIBUTES;
    return GetFileAttributesW(wide.c_str());
}
