/*
 * Tests whether a file can be read by really opening it, so a missing file, denied access or
 * another handle open for writing all answer false.
 */
#include "driver/ui/mono/ddi/interface/datalayer/FileUtil.h"

#include <windows.h>

namespace FileUtil {

bool isReadable(const std::wstring& path) {
    try {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        CloseHandle(file);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace FileUtil
