/*
 * Turns Linux open file description locks into yes-or-no calls. The functions differ in the lock
 * type and command they hand to one helper, which makes the fcntl call. No state is kept here,
 * since the kernel holds the locks.
 */
#include "platform/core/bytelock.h"

#include <fcntl.h>

#include <cerrno>

#include <cstring>

namespace platform {

namespace {

// The OFD commands require l_pid to be 0, which the memset ensures. The caller owns fl because
// F_OFD_GETLK writes its answer there.
bool byteLock(int fd, off_t offset, short type, int command, struct flock& fl, off_t count = 1) {
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = count;
    return ::fcntl(fd, command, &fl) == 0;
}

}  // namespace

bool holdByte(int fd, off_t offset) {
    struct flock fl;
    return byteLock(fd, offset, F_RDLCK, F_OFD_SETLK, fl);
}

bool takeByteAlone(int fd, off_t offset) {
    struct flock fl;
    return byteLock(fd, offset, F_WRLCK, F_OFD_SETLK, fl);
}

bool waitForByte(int fd, off_t offset) {
    struct flock fl;
    // A signal can interrupt the wait without the lock being refused, so EINTR starts it again.
    while (!byteLock(fd, offset, F_RDLCK, F_OFD_SETLKW, fl)) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

bool releaseByte(int fd, off_t offset) {
    struct flock fl;
    return byteLock(fd, offset, F_UNLCK, F_OFD_SETLK, fl);
}

bool byteHeldElsewhere(int fd, off_t offset) {
    return bytesHeldElsewhere(fd, offset, 1);
}

bool holdBytes(int fd, off_t offset, off_t count) {
    struct flock fl;
    return byteLock(fd, offset, F_RDLCK, F_OFD_SETLK, fl, count);
}

bool bytesHeldElsewhere(int fd, off_t offset, off_t count) {
    // Asking for a write lock reports any lock of another description, shared ones included.
    struct flock fl;
    return byteLock(fd, offset, F_WRLCK, F_OFD_GETLK, fl, count) && fl.l_type != F_UNLCK;
}

}  // namespace platform
