// Sharing modes between opens of one file, in this process and others: open-file-description
// locks on bytes far beyond any file's end.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/core/bytelock.h"
#include "platform/files/filesystem.h"

namespace platform {

namespace {

// Bytes far beyond any file's end stand for the access a handle holds and the sharing it
// refuses; a handle holds a read lock on each of its bytes, and a new open asks whether any
// other open file description holds the bytes that would conflict with it.
constexpr off_t kShareLockBase = static_cast<off_t>(1) << 62;
enum ShareByte { kHasRead, kHasWrite, kHasDelete, kDenyRead, kDenyWrite, kDenyDelete };
bool lockHeld(int fd, int byte) {
    return byteHeldElsewhere(fd, kShareLockBase + byte);
}

// Whether another open holds any of the bytes of mask (bit n: byte n). Mostly no one else has
// the file open: one look at the span of the bytes tells, and only a span with some lock in it
// is looked at byte by byte.
bool anyHeld(int fd, unsigned mask) {
    if (!mask)
        return false;
    const int first = __builtin_ctz(mask);
    const int last = 31 - __builtin_clz(mask);
    if (!bytesHeldElsewhere(fd, kShareLockBase + first, last - first + 1))
        return false;
    for (int b = first; b <= last; ++b) {
        if ((mask & (1u << b)) && lockHeld(fd, b))
            return true;
    }
    return false;
}

// Takes the bytes of mask, one call for each run of bytes that lie together.
void takeAll(int fd, unsigned mask) {
    for (int b = 0; b < 32 && (mask >> b);) {
        if (!(mask & (1u << b))) {
            ++b;
            continue;
        }
        int end = b;
        while (end < 32 && (mask & (1u << end)))
            ++end;
        holdBytes(fd, kShareLockBase + b, end - b);
        b = end;
    }
}

}  // namespace

bool claimSharing(int lockFd, unsigned want, unsigned share) {
    // Byte k stands for holding access kind k, byte 3 + k for refusing to share it.
    unsigned conflicts = 0, takes = 0;
    for (unsigned k = 0; k < 3; ++k) {
        const unsigned bit = 1u << k;
        if (want & bit) {
            conflicts |= 1u << (kDenyRead + k);
            takes |= 1u << (kHasRead + k);
        }
        if (!(share & bit)) {
            conflicts |= 1u << (kHasRead + k);
            takes |= 1u << (kDenyRead + k);
        }
    }
    ::flock(lockFd, LOCK_EX);
    const bool conflict = anyHeld(lockFd, conflicts);
    if (!conflict)
        takeAll(lockFd, takes);
    ::flock(lockFd, LOCK_UN);
    return !conflict;
}

unsigned accessKinds(DWORD access) {
    unsigned kinds = 0;
    if (access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA))
        kinds |= kRead;
    if (access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA))
        kinds |= kWrite;
    if (access & (DELETE | GENERIC_ALL))
        kinds |= kDelete;
    return kinds;
}

unsigned shareKinds(DWORD share) {
    unsigned kinds = 0;
    if (share & FILE_SHARE_READ)
        kinds |= kRead;
    if (share & FILE_SHARE_WRITE)
        kinds |= kWrite;
    if (share & FILE_SHARE_DELETE)
        kinds |= kDelete;
    return kinds;
}

bool sharingAllows(const std::string& host, unsigned want) {
    int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return true;  // nothing open can be checked against
    struct stat st;
    bool ok = true;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        ::flock(fd, LOCK_EX);
        for (unsigned k = 0; k < 3 && ok; ++k) {
            if ((want & (1u << k)) && lockHeld(fd, kDenyRead + static_cast<int>(k)))
                ok = false;
        }
        ::flock(fd, LOCK_UN);
    }
    ::close(fd);
    return ok;
}

}  // namespace platform
