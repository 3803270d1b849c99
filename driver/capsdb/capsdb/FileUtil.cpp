/*
 * Turns a file's last-write time into a text stamp suited to equality tests, not to sorting.
 */
#include "driver/capsdb/capsdb/FileUtil.h"

#include <windows.h>

#include "driver/capsdb/capsdb/StringUtil.h"

namespace FileUtil {

bool lastWriteTime(LPCWSTR path, std::wstring& out) {
    if (path == nullptr) {
        return false;
    }
    // The share flags let the open succeed while another process is reading or writing the file.
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    FILETIME written = {0, 0};
    const BOOL ok = GetFileTime(file, nullptr, nullptr, &written);
    // Closed before the result is tested, so both outcomes release the handle.
    CloseHandle(file);
    if (!ok) {
        return false;
    }
    // A high half of 30000000 and a low half of 0xFFFFFFFF give "30000000-1".
    out = capsdb::StringUtil::numberText(static_cast<int32_t>(written.dwHighDateTime)) +
          capsdb::StringUtil::numberText(static_cast<int32_t>(written.dwLowDateTime));
    return true;
}

}  // namespace FileUtil
