// File tests of the installer: read-only state, deletion, use by another program, existence.
#include "installer/support/CommonFunction.h"
#include "installer/support/DetailLog.h"

BOOL CCommonFunction::kResetReadOnly(LPCSTR strFileName) {
    // A file whose attributes cannot be read, such as a missing one, gives TRUE as well. FALSE
    // means only that clearing the attribute failed.
    const DWORD attributes = GetFileAttributesA(strFileName);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY))
        return TRUE;
    // The hidden attribute goes together with read-only, while a file that is only hidden has
    // already returned above. For example 0x23 becomes 0x20.
    const DWORD cleared = attributes & ~(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    if (SetFileAttributesA(strFileName, cleared))
        return TRUE;
    kWriteDetailLog(
        "CCommonFunction::kResetReadOnly() return FALSE (1) LastError=%u SetFileAttributes "
        "returned FALSE.\n",
        GetLastError());
    kWriteDetailLog("  strFileName=[%s]\n", strFileName);
    return FALSE;
}

BOOL CCommonFunction::kStdAfxDeleteFile(LPCSTR pstrFilePath) {
    // DeleteFile refuses a read-only file, so the attribute is cleared first. The result is not
    // needed: if clearing fails, the deletion below reports the failure.
    kResetReadOnly(pstrFilePath);
    const BOOL deleted = DeleteFileA(pstrFilePath);
    if (!deleted) {
        kWriteDetailLog("CCommonFunction::kStdAfxDeleteFile() return [%d] (1) LastError=%u\n", 0,
                        GetLastError());
        kWriteDetailLog("  pstrFilePath=[%s]\n", pstrFilePath ? pstrFilePath : "(null)");
    }
    return deleted;
}

BOOL CCommonFunction::kStdAfxFileIsUsed(LPCSTR pstrFilePath) {
    // Sharing nothing makes the open fail while another handle to the file is open. OPEN_EXISTING
    // neither creates nor truncates the file.
    HANDLE file = CreateFileA(pstrFilePath, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    BOOL used;
    int exitPoint;
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // Access denied counts as used too, so a read-only file is reported as in use. Other
        // errors, such as a missing file, count as not used.
        used = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED;
        exitPoint = used ? 1 : 2;
    } else {
        CloseHandle(file);
        used = FALSE;
        exitPoint = 3;
    }
    kWriteDetailLog("CCommonFunction::kStdAfxFileIsUsed() return %s (%d) LastError=%u\n",
                    used ? "TRUE" : "FALSE", exitPoint, GetLastError());
    kWriteDetailLog("  pstrFilePath=[%s]\n", pstrFilePath ? pstrFilePath : "(null)");
    return used;
}

BOOL CCommonFunction::kStdAfxFileIsExisted(LPCSTR pstrFilePath) {
    WIN32_FIND_DATAA data;
    // A search also matches folders and accepts wildcards, so TRUE does not prove a plain file.
    HANDLE search = FindFirstFileA(pstrFilePath, &data);
    const BOOL found = search != INVALID_HANDLE_VALUE;
    // Saved before FindClose and the log can change it.
    const DWORD error = GetLastError();
    if (found)
        FindClose(search);
    kWriteDetailLog("CCommonFunction::kStdAfxFileIsExisted() return %s (%d) LastError=%u\n",
                    found ? "TRUE" : "FALSE", found ? 2 : 1, error);
    kWriteDetailLog("  pstrFilePath=[%s]\n", pstrFilePath ? pstrFilePath : "(null)");
    return found;
}
