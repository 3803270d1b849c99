/*
 * Answers the fixed all-users profile folder; a missing or short buffer fails, but *size still
 * receives the needed length in characters with the terminating null, 15 for this path.
 */
#include <userenv.h>
#include <windows.h>

#include <algorithm>
#include <string>

extern "C" BOOL GetAllUsersProfileDirectoryW(LPWSTR profileDir, LPDWORD size) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::wstring path = L"C:\\ProgramData";
    const DWORD needed = static_cast<DWORD>(path.size() + 1);
    if (!profileDir || *size < needed) {
        *size = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::copy(path.begin(), path.end(), profileDir);
    profileDir[path.size()] = 0;
    *size = needed;
    return TRUE;
}
