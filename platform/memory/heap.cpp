// Private heaps: each heap keeps the blocks it handed out, so HeapDestroy frees them all. A
// heap handle is the address of its record; records are kept in one table so that a stale or
// foreign handle is refused, not followed.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include <windows.h>

#include "platform/core/faults.h"

namespace {

struct Heap {
    std::unordered_map<void*, SIZE_T> blocks;  // block -> its size
    SIZE_T maximum = 0;                        // 0: grows as needed
    SIZE_T used = 0;
};

std::mutex& heapLock() {
    static std::mutex m;
    return m;
}

std::unordered_set<Heap*>& heaps() {
    static std::unordered_set<Heap*> s;
    return s;
}

Heap* heapOf(HANDLE handle) {
    auto* h = static_cast<Heap*>(handle);
    return heaps().count(h) ? h : nullptr;
}

}  // namespace

extern "C" HANDLE HeapCreate(DWORD, SIZE_T, SIZE_T maximumSize) {
    auto* heap = new (std::nothrow) Heap;
    if (!heap) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    heap->maximum = maximumSize;
    std::lock_guard<std::mutex> lock(heapLock());
    heaps().insert(heap);
    return heap;
}

extern "C" BOOL HeapDestroy(HANDLE handle) {
    std::lock_guard<std::mutex> lock(heapLock());
    Heap* heap = heapOf(handle);
    if (!heap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    for (const auto& block : heap->blocks)
        std::free(block.first);
    heaps().erase(heap);
    delete heap;
    return TRUE;
}

extern "C" LPVOID HeapAlloc(HANDLE handle, DWORD flags, SIZE_T bytes) {
    if (platform::faults::hit("HeapAlloc", L"")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(heapLock());
    Heap* heap = heapOf(handle);
    if (!heap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (heap->maximum && bytes > heap->maximum - heap->used) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* block = std::malloc(bytes ? bytes : 1);
    if (!block) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (flags & HEAP_ZERO_MEMORY)
        std::memset(block, 0, bytes ? bytes : 1);
    heap->blocks.emplace(block, bytes);
    heap->used += bytes;
    return block;
}

extern "C" BOOL HeapFree(HANDLE handle, DWORD, LPVOID block) {
    if (!block)
        return TRUE;
    std::lock_guard<std::mutex> lock(heapLock());
    Heap* heap = heapOf(handle);
    if (!heap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    auto found = heap->blocks.find(block);
    if (found == heap->blocks.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    heap->used -= found->second;
    heap->blocks.erase(found);
    std::free(block);
    return TRUE;
}

extern "C" HANDLE GetProcessHeap() {
    static HANDLE heap = HeapCreate(0, 0, 0);
    return heap;
}
