// What a file looks like from outside: its write time (to 100 ns) and size. Caches kept for
// the process compare a file's mark with the one taken when they read it, so that a file
// written again (another time or another size) is read again.
#pragma once

#include <cstdint>
#include <string>

#include <windows.h>

struct FileMark {
    uint64_t writeTime = 0;
    uint64_t size = 0;
    bool present = false;

    // A missing or unreadable file has no mark, and no mark equals another.
    static FileMark of(const std::wstring& path) {
        FileMark mark;
        WIN32_FILE_ATTRIBUTE_DATA data = {};
        if (path.empty() || !GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
            return mark;
        mark.writeTime = (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) |
                         data.ftLastWriteTime.dwLowDateTime;
        mark.size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        mark.present = true;
        return mark;
    }

    bool sameAs(const FileMark& other) const {
        return present && other.present && writeTime == other.writeTime && size == other.size;
    }
};
