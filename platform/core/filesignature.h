// What a reader saw of a file, to tell later whether it is still the file it read: the same
// inode of the same device, with the same size and the same modification and change times.
#pragma once

#include <sys/stat.h>

namespace platform {

struct FileSignature {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified = {0, 0};
    struct timespec changed = {0, 0};
};

inline FileSignature signatureOf(const struct stat& st) {
    return FileSignature{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

inline bool operator==(const FileSignature& a, const FileSignature& b) {
    auto same = [](const struct timespec& x, const struct timespec& y) {
        return x.tv_sec == y.tv_sec && x.tv_nsec == y.tv_nsec;
    };
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           same(a.modified, b.modified) && same(a.changed, b.changed);
}

inline bool operator!=(const FileSignature& a, const FileSignature& b) {
    return !(a == b);
}

}  // namespace platform
