// Private heaps: each heap keeps the blocks it handed out, so HeapDestroy frees them all. A
// heap handle is the address of its record; records are kept in one table so that a stale or
// foreign handle is refused, not followed.
//
// A freed large block is kept by its heap and handed out again: a job asks for the same big
// buffers every page (display-list blocks, bands, spills), and a fresh one costs its page
// faults and the kernel's zeroing each time.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_set>
#include <vector>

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

// The blocks a heap handed out, by address: a table of slots probed in turn from the
// address's own, an entry removed by moving up those after it that may stand in its place. A
// job makes and frees some 1,850 blocks, and a map of nodes allocated and freed one for each.
class BlockTable {
  public:
    void insert(void* block, const Block& info) {
        if ((count_ + 1) * 2 > slots_.size())
            grow();
        size_t i = home(block);
        while (slots_[i].block)
            i = (i + 1) & mask();
        slots_[i] = Slot{block, info};
        ++count_;
    }

    // Takes the block's entry out; false when the table does not hold it.
    bool take(void* block, Block& info) {
        if (slots_.empty())
            return false;
        size_t i = home(block);
        while (slots_[i].block != block) {
            if (!slots_[i].block)
                return false;
            i = (i + 1) & mask();
        }
        info = slots_[i].info;
        removeAt(i);
        --count_;
        return true;
    }

    template <typename F>
    void forEach(F&& f) const {
        for (const Slot& slot : slots_)
            if (slot.block)
                f(slot.block);
    }

  private:
    struct Slot {
        void* block = nullptr;
        Block info{0, 0};
    };

    size_t mask() const { return slots_.size() - 1; }
    // Blocks are aligned to 16 bytes: the bits above spread by a multiplication.
    size_t home(const void* block) const {
        const uint64_t h = (reinterpret_cast<uintptr_t>(block) >> 4) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(h >> 32) & mask();
    }

    // Empties slot i, moving up each later entry of the run whose own slot is not between i
    // and it, so that every entry stays reachable from its own slot.
    void removeAt(size_t i) {
        for (size_t j = (i + 1) & mask(); slots_[j].block; j = (j + 1) & mask()) {
            const size_t k = home(slots_[j].block);
            const bool reachable = i <= j ? (i < k && k <= j) : (i < k || k <= j);
            if (!reachable) {
                slots_[i] = slots_[j];
                i = j;
            }
        }
        slots_[i] = Slot();
    }

    void grow() {
        std::vector<Slot> old(slots_.empty() ? 64 : slots_.size() * 2);
        old.swap(slots_);
        count_ = 0;
        for (const Slot& slot : old)
            if (slot.block)
                insert(slot.block, slot.info);
    }

    std::vector<Slot> slots_;  // a power of two of them, at most half in use
    size_t count_ = 0;
};

struct Heap {
    BlockTable blocks;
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
    heap->blocks.forEach([](void* block) { std::free(block); });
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
    heap->blocks.insert(block, Block{bytes, capacity});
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
    Block freed{0, 0};
    if (!heap->blocks.take(block, freed)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    heap->used -= freed.size;
    releaseBlock(heap, block, freed.capacity);
    return TRUE;
}

extern "C" HANDLE GetProcessHeap() {
    static HANDLE heap = HeapCreate(0, 0, 0);
    return heap;
}
