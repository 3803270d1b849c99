// File attributes and the shell's path tests.
#include <sys/stat.h>

#include <cerrno>

#include "platform/files/filesystem.h"

using namespace platform;

// The same HostEntry goes from mapPath to statBoth and missingError, so the path has to be mapped
// before the other two run.
extern "C" DWORD GetFileAttributesW(LPCWSTR fileName) {
    std::string host;
    HostEntry seen;
    if (!mapPath(fileName, host, seen))
        return INVALID_FILE_ATTRIBUTES;
    struct stat lst, st;
    if (!statBoth(host, seen, lst, st)) {
        SetLastError(missingError(host, seen));
        return INVALID_FILE_ATTRIBUTES;
    }
    return attributesOf(lst, st);
}

extern "C" BOOL SetFileAttributesW(LPCWSTR fileName, DWORD fileAttributes) {
    std::string host;
    if (!mapPath(fileName, host))
        return FALSE;
    struct stat st;
    // lstat lets a dangling link count as existing; applyAttributes then leaves the link alone and
    // the call succeeds.
    if (::lstat(host.c_str(), &st) != 0) {
        SetLastError(missingError(host));
        return FALSE;
    }
    if (!applyAttributes(host, fileAttributes)) {
        SetLastError(errorFromErrno(errno, false));
        return FALSE;
    }
    return TRUE;
}

extern "C" BOOL GetFileAttributesExW(LPCWSTR fileName, GET_FILEEX_INFO_LEVELS infoLevel,
                                     LPVOID info) {
    // The level is checked before info is used, because the cast below fixes the buffer's layout
    // as WIN32_FILE_ATTRIBUTE_DATA.
    if (infoLevel != GetFileExInfoStandard || !info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string host;
    HostEntry seen;
    if (!mapPath(fileName, host, seen))
        return FALSE;
    struct stat lst, st;
    if (!statBoth(host, seen, lst, st)) {
        SetLastError(missingError(host, seen));
        return FALSE;
    }
    fillFileData(host, lst, st, *static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(info), &seen);
    return TRUE;
}

extern "C" BOOL PathFileExistsW(LPCWSTR path) {
    // A null path answers false before any lookup and leaves the last error as it was.
    return path && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

extern "C" BOOL PathIsDirectoryW(LPCWSTR path) {
    if (!path)
        return FALSE;
    DWORD a = GetFileAttributesW(path);
    if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY))
        return FALSE;
    // The answer for a folder is the attribute bit, 0x10, and not 1, so callers must test for
    // nonzero and not compare with TRUE.
    return static_cast<BOOL>(FILE_ATTRIBUTE_DIRECTORY);
}
