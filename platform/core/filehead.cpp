#include "platform/core/filehead.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

void* mapFileHead(int fd, size_t size, bool writable) {
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return nullptr;
    // Growing never cuts: a process that grew the file meanwhile loses nothing.
    if (st.st_size < static_cast<off_t>(size) && ::ftruncate(fd, static_cast<off_t>(size)) != 0)
        return nullptr;
    const int protection = writable ? PROT_READ | PROT_WRITE : PROT_READ;
    // Its caller reads it at once: the page is mapped in this call instead of by a fault.
    void* p = ::mmap(nullptr, size, protection, MAP_SHARED | MAP_POPULATE, fd, 0);
    return p == MAP_FAILED ? nullptr : p;
}

void unmapFileHead(void* head, size_t size) {
    if (head)
        ::munmap(head, size);
}

}  // namespace platform
