// Paths and folders: path elements, full paths, the system and Windows folders, short paths.
#include <algorithm>
#include <cstring>
#include <vector>

#include <wincrt.h>

#include "installer/support/CommonFunction.h"
#include "installer/support/DetailLog.h"

namespace {

constexpr DWORD kFolderStep = MAX_PATH;

CString withoutFinalBackslash(const CString& folder) {
    // Drops the last character without looking at it. That suits the folder part from
    // _splitpath_s, which ends in its separator, and an empty folder is passed through.
    return folder.IsEmpty() ? folder : folder.Left(folder.GetLength() - 1);
}

}  // namespace

void CCommonFunction::kStdAfxGetPathElement(LPCSTR pszPath, int nElement, CString& pstrElement) {
    // Cleared first, so that the test at the end sees only errors raised during this call and not
    // one left over from earlier work.
    SetLastError(ERROR_SUCCESS);
    pstrElement.Empty();
    char drive[_MAX_DRIVE] = {}, dir[_MAX_DIR] = {}, fname[_MAX_FNAME] = {}, ext[_MAX_EXT] = {};
    _splitpath_s(pszPath ? pszPath : "", drive, sizeof drive, dir, sizeof dir, fname, sizeof fname,
                 ext, sizeof ext);
    const CString folder(dir);
    // For "C:\A\B.TXT" the elements are 0 "C:\A", 10 "C:\A\", 1 "B.TXT", 2 "C:", 3 "\A", 30 "\A\",
    // 4 "B", 5 ".TXT" and 6 "C:\A\B". Any other number leaves the result empty.
    switch (nElement) {
        case 0:
            // The root keeps its backslash, because "C:" alone would mean the current folder of
            // that drive and not "C:\".
            pstrElement =
                CString(drive) + (folder == "\\" ? folder : withoutFinalBackslash(folder));
            break;
        case 10:
            pstrElement = CString(drive) + folder;
            break;
        case 1:
            pstrElement = CString(fname) + ext;
            break;
        case 2:
            pstrElement = drive;
            break;
        case 3:
            pstrElement = withoutFinalBackslash(folder);
            break;
        case 30:
            pstrElement = folder;
            break;
        case 4:
            pstrElement = fname;
            break;
        case 5:
            pstrElement = ext;
            break;
        case 6:
            pstrElement = CString(drive) + folder + fname;
            break;
        default:
            break;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_SUCCESS) {
        kWriteDetailLog("CCommonFunction::kStdAfxGetPathElement() return (%d) LastError=%u\n",
                        nElement == 6 ? 1 : 2, error);
        kWriteDetailLog("  pstrElement=[%s]\n", pstrElement.GetString());
    }
}

namespace {

void writeFullPathArguments(LPCSTR pszRootPath, LPCSTR pszRelativePath) {
    kWriteDetailLog("  pszRootPath=[%s]\n", pszRootPath ? pszRootPath : "(null)");
    kWriteDetailLog("  pszRelativePath=[%s]\n", pszRelativePath ? pszRelativePath : "(null)");
}

}  // namespace

BOOL CCommonFunction::kStdAfxGetFullPath(LPCSTR pszRootPath, LPCSTR pszRelativePath,
                                         CString& pstrFullPath) {
    char saved[MAX_PATH + 1] = {};
    const DWORD savedLength = GetCurrentDirectoryA(sizeof saved, saved);
    // Zero is a failure, and a value of at least the buffer size is the room that would be needed.
    // Either way there is no folder to go back to, so nothing is changed yet.
    if (savedLength == 0 || savedLength >= sizeof saved) {
        kWriteDetailLog("CCommonFunction::kStdAfxGetFullPath() return FALSE (1) LastError=%u\n",
                        GetLastError());
        writeFullPathArguments(pszRootPath, pszRelativePath);
        return FALSE;
    }
    // The relative path is resolved by making the root the current directory for a moment. That
    // setting belongs to the whole process, so every exit after this point has to restore the
    // saved folder. A null or empty root resolves against the present one.
    if (pszRootPath && *pszRootPath && !SetCurrentDirectoryA(pszRootPath)) {
        kWriteDetailLog("CCommonFunction::kStdAfxGetFullPath() return FALSE (2) LastError=%u\n",
                        GetLastError());
        writeFullPathArguments(pszRootPath, pszRelativePath);
        return FALSE;
    }
    const char* relative = pszRelativePath ? pszRelativePath : "";
    // A drive followed by a name without "\" is relative to that drive's own current folder,
    // which the installer does not know.
    const char* colon = std::strchr(relative, ':');
    if (colon) {
        // The first ":\" must begin at the first colon. "D:\x" passes; "D:x" finds none and is
        // refused.
        const char* rooted = std::strstr(colon, ":\\");
        if (rooted != colon) {
            SetCurrentDirectoryA(saved);
            kWriteDetailLog("CCommonFunction::kStdAfxGetFullPath() return FALSE (3) LastError=%u\n",
                            GetLastError());
            kWriteDetailLog("  pszPathA=[%s]\n", colon);
            kWriteDetailLog("  pszPathB=[%s]\n", rooted ? rooted : "(null)");
            return FALSE;
        }
    }
    char full[_MAX_PATH] = {};
    // Works from the current directory set above and also folds "." and ".." parts, so it has to
    // run before the saved folder is restored.
    if (!_fullpath(full, relative, sizeof full)) {
        SetCurrentDirectoryA(saved);
        kWriteDetailLog("CCommonFunction::kStdAfxGetFullPath() return FALSE (4) LastError=%u\n",
                        GetLastError());
        kWriteDetailLog("  szCurrentPath=[%s]\n", saved);
        return FALSE;
    }
    // The caller's string is written only on success; the failing exits leave it unchanged.
    pstrFullPath = full;
    SetCurrentDirectoryA(saved);
    return TRUE;
}

BOOL CCommonFunction::kStdAfxGetSystemDirectory(CString& pstrSystemDir) {
    pstrSystemDir.Empty();
    std::vector<char> buffer;
    UINT length = 0;
    for (UINT size = kFolderStep;; size += kFolderStep) {
        buffer.assign(size, '\0');
        length = GetSystemDirectoryA(buffer.data(), size);
        // When the path fits, the length excludes the null and is below the size; when it does
        // not, the needed size comes back and the loop tries a larger buffer. A failure returns 0,
        // which also ends the loop and is sorted out below.
        if (length < size)
            break;
    }
    if (length == 0) {
        kWriteDetailLog(
            "CCommonFunction::kStdAfxGetSystemDirectory() return FALSE (2) LastError=%u\n",
            GetLastError());
        return FALSE;
    }
    pstrSystemDir = buffer.data();
    return TRUE;
}

void CCommonFunction::kStdAfxGetWindowsDir(char* lpBuffer, UINT uSize) {
    CString system;
    // The Windows folder is derived as the parent of the system folder. If that cannot be read, or
    // is too long, the caller's buffer is left untouched.
    if (!kStdAfxGetSystemDirectory(system)) {
        kWriteDetailLog("CCommonFunction::kStdAfxGetWindowsDir\n");
        kWriteDetailLog("  CCommonFunction::kStdAfxGetSystemDirectory return FALSE.\n");
        return;
    }
    if (system.GetLength() >= MAX_PATH) {
        kWriteDetailLog("CCommonFunction::kStdAfxGetWindowsDir\n");
        kWriteDetailLog("  Buffer size be lack. need[%d] expect[%d]\n", system.GetLength() + 1,
                        MAX_PATH);
        return;
    }
    if (!lpBuffer || uSize == 0)
        return;
    // Zeroing the whole buffer supplies the terminator, since the copy below brings none.
    std::memset(lpBuffer, 0, uSize);
    // Cuts at the last backslash: "C:\WINDOWS\system32" gives "C:\WINDOWS".
    const int cut = system.ReverseFind('\\');
    const CString windows = cut < 0 ? system : system.Left(cut);
    // One byte stays free for the null, so a longer path is cut off: a buffer of 8 receives
    // "C:\WIND".
    const size_t length = std::min<size_t>(static_cast<size_t>(windows.GetLength()), uSize - 1);
    std::memcpy(lpBuffer, windows.GetString(), length);
    kWriteDetailLog("CCommonFunction::kStdAfxGetWindowsDir() return (1) LastError=%u\n",
                    GetLastError());
    kWriteDetailLog("  lpBuffer=[%s]\n", lpBuffer);
}

BOOL CCommonFunction::kGetShortPathName(LPCSTR pszFileName, CString& pstrShortPath) {
    pstrShortPath.Empty();
    const char* path = pszFileName ? pszFileName : "";
    // The path and its null must fit in MAX_PATH, so 259 characters is the longest accepted.
    if (std::strlen(path) >= MAX_PATH) {
        kWriteDetailLog("CCommonFunction::kGetShortPathName() return FALSE (1) LastError=%u\n",
                        GetLastError());
        kWriteDetailLog("  pszFileName=[%s]\n", path);
        return FALSE;
    }
    char buffer[MAX_PATH] = {};
    const DWORD length = GetShortPathNameA(path, buffer, sizeof buffer);
    // Zero is a failure, and a value of the buffer size or more means the short path did not fit.
    // Both fall through to the error handling.
    if (length > 0 && length < sizeof buffer) {
        pstrShortPath = buffer;
        return TRUE;
    }
    const DWORD error = GetLastError();
    // Only an existing file has a short name to look up, so for a missing file or folder the path
    // is handed back as given and counts as success. Other errors return FALSE with an empty
    // result.
    if (length == 0 && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)) {
        pstrShortPath = path;
        kWriteDetailLog("CCommonFunction::kGetShortPathName() return TRUE (2) LastError=%u\n",
                        error);
        kWriteDetailLog("  pszFileName=[%s]\n", path);
        return TRUE;
    }
    kWriteDetailLog("CCommonFunction::kGetShortPathName() return FALSE (3) LastError=%u\n", error);
    kWriteDetailLog("  pszFileName=[%s]\n", path);
    return FALSE;
}
