// Folders: making and removing them, and the machine's system folders.
#include <sys/stat.h>

#include <unistd.h>

#include <cerrno>

#include "platform/core/root.h"
#include "platform/files/filesystem.h"
#include "platform/module/module.h"

using namespace platform;

namespace {

const std::wstring kWindowsDirectory = L"C:\\Windows";

}  // namespace

extern "C" BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES securityAttributes) {
    // The fault point comes before the path is checked, so a fault can decide the result even for
    // a path that would not map.
    if (fireFault("CreateDirectoryW", pathName))
        return FALSE;
    std::string host;
    if (!mapPath(pathName, host))
        return FALSE;
    struct stat st;
    // lstat makes a dangling link count as an existing name.
    if (::lstat(host.c_str(), &st) == 0) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    // mkdir would report a missing parent as ENOENT, which errorFromErrno turns into
    // ERROR_FILE_NOT_FOUND; this check gives the path error instead.
    if (!isDirectory(parentOf(host))) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (::mkdir(host.c_str(), 0777) != 0) {
        // The name may have appeared since the lstat. errorFromErrno would answer
        // ERROR_FILE_EXISTS here, so EEXIST is handled first.
        SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS : errorFromErrno(errno, true));
        return FALSE;
    }
    // Must follow the mkdir, as the access list is tied to the new folder's inode.
    keepAccessList(host, securityAttributes);
    return TRUE;
}

extern "C" BOOL RemoveDirectoryW(LPCWSTR pathName) {
    std::string host;
    if (!mapPath(pathName, host))
        return FALSE;
    struct stat lst, st;
    if (!statBoth(host, lst, st)) {
        SetLastError(missingError(host));
        return FALSE;
    }
    if (!S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    // rmdir refuses a link, so a link to a folder is unlinked and its target stays with its
    // contents.
    int rc = S_ISLNK(lst.st_mode) ? ::unlink(host.c_str()) : ::rmdir(host.c_str());
    if (rc != 0) {
        // rmdir may report a folder that is not empty as EEXIST as well as ENOTEMPTY.
        SetLastError(errno == EEXIST ? ERROR_DIR_NOT_EMPTY : errorFromErrno(errno, false));
        return FALSE;
    }
    return TRUE;
}

extern "C" UINT GetSystemDirectoryW(LPWSTR buffer, UINT size) {
    const std::wstring folder = systemDirectory();
    // The folder is made even when the caller only asks for the needed size.
    ensureFolder(folder);
    return copyOut(folder, buffer, size);
}

extern "C" UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size) {
    ensureFolder(kWindowsDirectory);
    return copyOut(kWindowsDirectory, buffer, size);
}

extern "C" DWORD GetCurrentDirectoryW(DWORD bufferLength, LPWSTR buffer) {
    char cwd[4096];
    if (!::getcwd(cwd, sizeof cwd)) {
        SetLastError(errorFromErrno(errno, false));
        return 0;
    }
    // A result of 0 means failure; a buffer too small gives the needed size with its terminator.
    return copyOut(toWindowsPath(cwd), buffer, bufferLength);
}

extern "C" BOOL SetCurrentDirectoryW(LPCWSTR pathName) {
    std::string host;
    if (!mapPath(pathName, host))
        return FALSE;
    if (!isDirectory(host)) {
        // Something that exists but is no folder gets ERROR_DIRECTORY; otherwise the error tells a
        // missing name from a missing parent.
        SetLastError(::access(host.c_str(), F_OK) == 0 ? ERROR_DIRECTORY : missingError(host));
        return FALSE;
    }
    // The working directory belongs to the process, so the change reaches all its threads.
    if (::chdir(host.c_str()) != 0) {
        SetLastError(errorFromErrno(errno, false));
        return FALSE;
    }
    return TRUE;
}

// One user per machine here: the shared Windows folder is the user's own.
extern "C" UINT GetSystemWindowsDirectoryW(LPWSTR buffer, UINT size) {
    return GetWindowsDirectoryW(buffer, size);
}
