// Private heaps: each heap keeps the blocks it handed out, so HeapDestroy frees them all. A
// heap handle is the address of its record; records are kept in one table so that a stale or
// foreign handle is refused, not followed.
//
// A freed large block is kept by its heap and handed out again: a job asks for the same big
// buffers every page (display-list blocks, bands, spills), and a fresh one costs its page
// faults and the kernel's zeroing each time.
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include <windows.h>

#include "platform/core/faults.h"
#include "platform/core/sanitizers.h"

#if defined(QIVS_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#define HEAP_POISON(block, bytes) ASAN_POISON_MEMORY_REGION(block, bytes)
#define HEAP_UNPOISON(block, bytes) ASAN_UNPOISON_MEMORY_REGION(block, bytes)
#else
#define HEAP_POISON(block, bytes) ((void)(block), (void)(bytes))
#define HEAP_UNPOISON(block, bytes) ((void)(block), (void)(bytes))
#endif

namespace {

constexpr SIZE_T kLargeBlock = 64 * 1024;         // smaller blocks go straight back to malloc
constexpr SIZE_T kSpareLimit = 64 * 1024 * 1024;  // bytes a heap keeps for reuse

struct Block {
    SIZE_T size;      // what the caller asked for
    SIZE_T capacity;  // what was allocated (a reused block may be larger)
};

struct Heap {
    std::unordered_map<void*, Block> blocks;
    std::multimap<SIZE_T, void*> spare;  // freed large blocks by capacity
    SIZE_T spareBytes = 0;
    SIZE_T maximum = 0;  // 0: grows as needed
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

// A spare block of at least bytes, but at most twice as large, so that a small request does
// not hold on to the biggest buffer.
void* takeSpare(Heap* heap, SIZE_T bytes, SIZE_T* capacity) {
    if (bytes < kLargeBlock)
        return nullptr;
    auto found = heap->spare.lower_bound(bytes);
    if (found == heap->spare.end() || found->first / 2 > bytes)
        return nullptr;
    void* block = found->second;
    *capacity = found->first;
    heap->spareBytes -= found->first;
    heap->spare.erase(found);
    // Only what was asked for: the sanitizer still catches a write into the rest.
    HEAP_UNPOISON(block, bytes);
    return block;
}

// Keeps a large block for reuse; the smallest spare blocks go first when the heap keeps too much.
void releaseBlock(Heap* heap, void* block, SIZE_T capacity) {
    if (capacity < kLargeBlock || capacity > kSpareLimit) {
        std::free(block);
        return;
    }
    while (heap->spareBytes + capacity > kSpareLimit) {
        auto smallest = heap->spare.begin();
        heap->spareBytes -= smallest->first;
        HEAP_UNPOISON(smallest->second, smallest->first);
        std::free(smallest->second);
        heap->spare.erase(smallest);
    }
    HEAP_POISON(block, capacity);
    heap->spare.emplace(capacity, block);
    heap->spareBytes += capacity;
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
    for (const auto& block : heap->spare) {
        HEAP_UNPOISON(block.second, block.first);
        std::free(block.second);
    }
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
    SIZE_T capacity = bytes ? bytes : 1;
    const bool zeroed = (flags & HEAP_ZERO_MEMORY) != 0;
    void* block = takeSpare(heap, bytes, &capacity);
    if (block) {
        if (zeroed)
            std::memset(block, 0, bytes);
    } else {
        // A fresh zeroed block comes from calloc: a large one is the system's fresh pages,
        // left untouched until the caller writes there.
        block = zeroed ? std::calloc(1, capacity) : std::malloc(capacity);
    }
    if (!block) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    heap->blocks.emplace(block, Block{bytes, capacity});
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
    const Block freed = found->second;
    heap->used -= freed.size;
    heap->blocks.erase(found);
    releaseBlock(heap, block, freed.capacity);
    return TRUE;
}

extern "C" HANDLE GetProcessHeap() {
    static HANDLE heap = HeapCreate(0, 0, 0);
    return heap;
}
