// What a file looks like from outside: its write time (to 100 ns) and size. Caches kept for
// the process compare a file's mark with the one taken when they read it, so that a file
// written again (another time or another size) is read again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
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

// Values kept for the process by key, each with the marks of the Files files it was read from,
// taken before they were read. A value answers only while every file still has its mark; a
// file without a mark (missing, unreadable) never lets one answer.
template <typename Value, size_t Files>
class MarkedShares {
  public:
    using Marks = std::array<FileMark, Files>;

    bool take(const std::wstring& key, const Marks& now, Value& value) const {
        std::lock_guard<std::mutex> guard(lock_);
        auto hit = kept_.find(key);
        if (hit == kept_.end() || !same(hit->second.marks, now))
            return false;
        value = hit->second.value;
        return true;
    }

    // Keeps nothing for a file without a mark: it could never answer.
    void keep(const std::wstring& key, const Marks& marks, Value value) {
        for (const FileMark& mark : marks)
            if (!mark.present)
                return;
        std::lock_guard<std::mutex> guard(lock_);
        kept_[key] = Kept{marks, std::move(value)};
    }

  private:
    struct Kept {
        Marks marks;
        Value value;
    };

    static bool same(const Marks& kept, const Marks& now) {
        for (size_t i = 0; i < Files; ++i)
            if (!kept[i].sameAs(now[i]))
                return false;
        return true;
    }

    mutable std::mutex lock_;
    std::map<std::wstring, Kept> kept_;
};
