
#include <cstdlib>
#include <cstring>

#include <windows.h>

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
