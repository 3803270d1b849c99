// The first bytes of a small state file mapped shared: processes that keep a count or a
// marker there read and write it without a system call, and see each other's changes at once.
#pragma once

#include <cstddef>

namespace platform {

// Maps the first size bytes of the open file fd, first growing a shorter file to that size
// (the bytes added read as zero: a page wholly past a file's end cannot be touched). Read
// and write when writable (fd must then be open for both). nullptr when the system refuses.
void* mapFileHead(int fd, size_t size, bool writable);

// Undoes mapFileHead (nothing for nullptr).
void unmapFileHead(void* head, size_t size);

}  // namespace platform
