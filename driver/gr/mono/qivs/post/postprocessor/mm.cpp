#include "driver/gr/mono/qivs/post/postprocessor/mm.h"

#include <cstdint>

#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"

namespace {

BYTE* bytesOf(MMBLOCK* block) {
    return reinterpret_cast<BYTE*>(block);
}

// The address directly behind the block's payload, where a neighbour would begin.
BYTE* endOf(MMBLOCK* block) {
    return bytesOf(block) + sizeof(MMBLOCK) + block->size;
}

void unlink(MMBLOCK* block) {
    block->prev->next = block->next;
    block->next->prev = block->prev;
}

void linkBefore(MMBLOCK* block, MMBLOCK* position) {
    block->next = position;
    block->prev = position->prev;
    position->prev->next = block;
    position->prev = block;
}

// Puts replacement where block stands in its list.
void replace(MMBLOCK* block, MMBLOCK* replacement) {
    replacement->next = block->next;
    replacement->prev = block->prev;
    block->prev->next = replacement;
    block->next->prev = replacement;
}

MMBLOCK* firstFit(MMPOOL* pool, uint64_t size) {
    for (MMBLOCK* b = pool->free.next; b != &pool->free; b = b->next)
        if (b->size >= size)
            return b;
    return nullptr;
}

// Chunks come from the heap unzeroed: a freed block is handed out again as it stands, so every
// user clears or fills what it takes, and a 512000-byte chunk per glyph outline's bitmap (and
// per instance and job) was zeroed, page by page, for nothing.
constexpr DWORD kChunkFlags = 0;

// Appends a chunk with one free block at the tail of the free list.
bool addChunk(MMPOOL* pool, uint64_t size) {
    const size_t bytes = static_cast<size_t>(size + MMPOOL_GROW_EXTRA > MMPOOL_ENGINE_CHUNK
                                                 ? size + MMPOOL_GROW_EXTRA
                                                 : MMPOOL_ENGINE_CHUNK);
    auto* chunk = static_cast<MMCHUNK*>(HeapAlloc(pool->heap, kChunkFlags, bytes));
    if (!chunk)
        return false;
    chunk->next = nullptr;
    MMCHUNK** tail = &pool->first_chunk;
    while (*tail)
        tail = &(*tail)->next;
    *tail = chunk;
    pool->capacity += bytes - sizeof(MMCHUNK);
    auto* block = reinterpret_cast<MMBLOCK*>(reinterpret_cast<BYTE*>(chunk) + sizeof(MMCHUNK));
    block->size = bytes - sizeof(MMCHUNK) - sizeof(MMBLOCK);
    // By address, not at the tail: the heap may place a later chunk below an earlier one, and
    // mmFree finds a block's free neighbours only in an address-ordered list.
    MMBLOCK* c = pool->free.next;
    while (c != &pool->free && bytesOf(c) < bytesOf(block))
        c = c->next;
    linkBefore(block, c);
    return true;
}

// Takes size bytes off the front of a free block, the rest staying free in its place.
void take(MMBLOCK* block, uint64_t size) {
    if (block->size > size + sizeof(MMBLOCK)) {
        auto* rest = reinterpret_cast<MMBLOCK*>(bytesOf(block) + sizeof(MMBLOCK) + size);
        rest->size = block->size - size - sizeof(MMBLOCK);
        replace(block, rest);
        block->size = size;
    } else {
        unlink(block);
    }
}

bool isLinked(const MMBLOCK* block) {
    return block->prev && block->prev->next && block->next && block->next->prev;
}

// Links a freed block into the free list in address order, merging it with the free blocks
// directly in front of and behind it.
void release(MMPOOL* pool, MMBLOCK* block) {
    MMBLOCK* first = pool->free.next;
    BYTE* end = endOf(block);
    if (bytesOf(first) == end) {
        block->size += sizeof(MMBLOCK) + first->size;
        replace(first, block);
        return;
    }
    MMBLOCK* c = first;
    for (; c != &pool->free && bytesOf(c) < bytesOf(block); c = c->next) {
        MMBLOCK* next = c->next;
        if (endOf(c) == bytesOf(block)) {
            c->size += sizeof(MMBLOCK) + block->size;
            if (next != &pool->free && bytesOf(next) == end) {
                c->size += sizeof(MMBLOCK) + next->size;
                unlink(next);
            }
            return;
        }
        if (next != &pool->free && bytesOf(next) == end) {
            block->size += sizeof(MMBLOCK) + next->size;
            replace(next, block);
            return;
        }
    }
    linkBefore(block, c);
}

}  // namespace

MMPOOL* mmInit(HANDLE heap, size_t chunkSize) {
    if (chunkSize < sizeof(MMCHUNK) + sizeof(MMBLOCK))
        return nullptr;
    auto* chunk = static_cast<MMCHUNK*>(HeapAlloc(heap, kChunkFlags, chunkSize));
    auto* pool =
        chunk ? static_cast<MMPOOL*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(MMPOOL))) : nullptr;
    if (!pool) {
        if (chunk)
            HeapFree(heap, 0, chunk);
        return nullptr;
    }
    pool->capacity = chunkSize - sizeof(MMCHUNK);
    pool->heap = heap;
    pool->first_chunk = chunk;
    chunk->next = nullptr;
    pool->used.next = pool->used.prev = &pool->used;
    auto* block = reinterpret_cast<MMBLOCK*>(reinterpret_cast<BYTE*>(chunk) + sizeof(MMCHUNK));
    block->size = chunkSize - sizeof(MMCHUNK) - sizeof(MMBLOCK);
    block->next = block->prev = &pool->free;
    pool->free.next = pool->free.prev = block;
    return pool;
}

void mmDestroy(MMPOOL* pool) {
    if (!pool)
        return;
    for (MMCHUNK* chunk = pool->first_chunk; chunk;) {
        MMCHUNK* next = chunk->next;
        HeapFree(pool->heap, 0, chunk);
        chunk = next;
    }
    pool->first_chunk = nullptr;
}

void* mmAlloc(MMPOOL* pool, size_t size) {
    // A size whose rounding or chunk would wrap around gets nothing rather than a tiny block.
    if (!pool || size == 0 || size > SIZE_MAX - MMPOOL_GROW_EXTRA - MMPOOL_GRANULE)
        return nullptr;
    const uint64_t a = (uint64_t(size) + MMPOOL_GRANULE - 1) & ~uint64_t(MMPOOL_GRANULE - 1);
    MMBLOCK* block = firstFit(pool, a);
    if (!block) {
        if (!addChunk(pool, a))
            return nullptr;
        block = firstFit(pool, a);
    }
    take(block, a);
    block->next = pool->used.next;
    block->prev = &pool->used;
    pool->used.next->prev = block;
    pool->used.next = block;
    pool->in_use += block->size + sizeof(MMBLOCK);
    return bytesOf(block) + sizeof(MMBLOCK);
}

void mmFree(MMPOOL* pool, void* payload) {
    MMBLOCK* block = payload ? mmBlockOf(payload) : nullptr;
    if (!pool || !block || !isLinked(block)) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return;
    }
    unlink(block);
    pool->in_use -= block->size + sizeof(MMBLOCK);
    release(pool, block);
}
