// Temporary folder and file names.
#include <cwchar>

#include "platform/core/root.h"
#include "platform/files/filesystem.h"

using namespace platform;

// The folder is made before its name is handed out, so a caller can create files there at once.
extern "C" DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer) {
    const std::wstring temp = L"C:\\Windows\\Temp\\";
    ensureFolder(temp);
    return copyOut(temp, buffer, bufferLength);
}

// With a nonzero unique the name is just built from its low 16 bits, and no file is created or
// looked for; with zero the function searches for a free number and leaves an empty file behind to
// hold the name.
extern "C" UINT GetTempFileNameW(LPCWSTR pathName, LPCWSTR prefixString, UINT unique,
                                 LPWSTR tempFileName) {
    if (!pathName || !tempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::wstring folder = pathName;
    if (!folder.empty() && !isPathSeparator(folder.back()))
        folder += L'\\';
    std::string host;
    if (!toHostPath(folder, host) || !isDirectory(host)) {
        SetLastError(ERROR_DIRECTORY);
        return 0;
    }
    std::wstring prefix = prefixString ? std::wstring(prefixString).substr(0, 3) : L"";
    auto nameFor = [&](UINT n) {
        wchar_t hex[8];
        std::swprintf(hex, 8, L"%X", n & 0xFFFF);
        return folder + prefix + hex + L".TMP";
    };
    UINT number = unique & 0xFFFF;
    std::wstring name;
    if (unique != 0) {
        name = nameFor(number);
    } else {
        UINT start = static_cast<UINT>(GetTickCount() & 0xFFFF);
        for (UINT i = 0; i < 0x10000; ++i) {
            // A return of 0 means failure, so 0 is replaced by 1: from a start of 0xFFFE the tries
            // run FFFE, FFFF, 1, 1, 2.
            number = ((start + i) & 0xFFFF) ? (start + i) & 0xFFFF : 1;
            name = nameFor(number);
            // CREATE_NEW tests and claims the name in one step, so two callers cannot both take
            // it.
            HANDLE h = openFile(name.c_str(), GENERIC_WRITE, 0, CREATE_NEW, 0);
            if (h != INVALID_HANDLE_VALUE) {
                CloseHandle(h);
                break;
            }
            // A taken name moves on to the next number; another error would repeat, so it ends the
            // search.
            if (GetLastError() != ERROR_FILE_EXISTS)
                return 0;
            name.clear();
        }
        if (name.empty()) {
            SetLastError(ERROR_FILE_EXISTS);
            return 0;
        }
    }
    if (name.size() >= MAX_PATH) {
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return 0;
    }
    std::copy(name.begin(), name.end(), tempFileName);
    tempFileName[name.size()] = 0;
    return number;
}
