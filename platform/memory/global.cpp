// Global memory: fixed blocks with their size kept in front, so GlobalSize and GlobalReAlloc
// know it. The handle is the block's address.
#include <cstdlib>
#include <cstring>

#include <windows.h>

#include "platform/core/faults.h"
#include "platform/memory/extents.h"

namespace {

// Room in front of a block: its size, kept 16-byte aligned.
constexpr size_t kHead = 16;

SIZE_T* headOf(HGLOBAL block) {
    return reinterpret_cast<SIZE_T*>(static_cast<BYTE*>(block) - kHead);
}

bool refused() {
    if (!platform::faults::hit("GlobalAlloc", L""))
        return false;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return true;
}

}  // namespace

extern "C" HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    if (refused())
        return nullptr;
    auto* head = static_cast<BYTE*>(std::malloc(kHead + bytes));
    if (!head) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    *reinterpret_cast<SIZE_T*>(head) = bytes;
    if (flags & GMEM_ZEROINIT)
        std::memset(head + kHead, 0, bytes);
    platform::registerExtent(head + kHead, bytes);
    return head + kHead;
}

extern "C" HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags) {
    if (!block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (refused())
        return nullptr;
    const SIZE_T old = *headOf(block);
    // A fixed block may move only when GMEM_MOVEABLE allows it.
    if (bytes > old && !(flags & GMEM_MOVEABLE)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* head = static_cast<BYTE*>(std::realloc(headOf(block), kHead + bytes));
    if (!head) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    platform::unregisterExtent(block);
    platform::registerExtent(head + kHead, bytes);
    *reinterpret_cast<SIZE_T*>(head) = bytes;
    if ((flags & GMEM_ZEROINIT) && bytes > old)
        std::memset(head + kHead + old, 0, bytes - old);
    return head + kHead;
}

extern "C" HGLOBAL GlobalFree(HGLOBAL block) {
    if (block) {
        platform::unregisterExtent(block);
        std::free(headOf(block));
    }
    return nullptr;
}

extern "C" SIZE_T GlobalSize(HGLOBAL block) {
    return block ? *headOf(block) : 0;
}

extern "C" LPVOID GlobalLock(HGLOBAL block) {
    return block;
}

extern "C" BOOL GlobalUnlock(HGLOBAL) {
    return FALSE;
}
