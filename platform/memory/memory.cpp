// Local memory, and the process heap's policy on memory freed at its top.
#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include <windows.h>

namespace {

// A heap keeps the pages it has committed for its later blocks; the C library's malloc gives
// back what is free at the top of its heap once it passes 128 KB. A job frees its page's
// records, chunks and scratch at each page's end, mostly at the top, and took them again as
// fresh pages on the next (some 30 faults a drawn page). Kept up to this much, they are reused
// instead.
constexpr int kKeptTop = 32 * 1024 * 1024;

[[maybe_unused]] const bool keepsHeapTop = mallopt(M_TRIM_THRESHOLD, kKeptTop) == 1;

}  // namespace

extern "C" HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
    // A block of 0 bytes is still a block the caller may free.
    void* block = std::malloc(bytes ? bytes : 1);
    if (!block) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (flags & LMEM_ZEROINIT)
        std::memset(block, 0, bytes ? bytes : 1);
    return block;
}

extern "C" HLOCAL LocalFree(HLOCAL block) {
    std::free(block);
    return nullptr;
}
