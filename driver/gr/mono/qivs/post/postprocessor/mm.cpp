#include "driver/gr/mono/qivs/post/postprocessor/mm.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"

// The free blocks as a treap keyed by address, each node holding the largest size below it:
// first fit descends to the lowest block that is large enough, and a freed block finds the
// free block in front of it, in logarithmic steps however fragmented the pool is (a path of many
// pieces leaves thousands of free blocks between the span copies it keeps). The address-ordered
// free list stays as it is; this only finds places in it.
struct MMFREEINDEX {
    struct Node {
        MMBLOCK* block;
        uint64_t size;
        uint64_t largest;  // of the node and everything below it
        uint32_t left, right;
        uint32_t priority;
    };
    // The pool's chunks with their sizes, to tell a chunk left wholly free.
    struct Chunk {
        MMCHUNK* chunk;
        size_t bytes;
    };

    std::vector<Node> nodes{Node{}};  // node 0 stands for none: its largest stays 0
    std::vector<uint32_t> spare;
    std::vector<Chunk> chunks;
    uint32_t root = 0;
    uint32_t seed = 2463534242u;

    void insert(MMBLOCK* block, uint64_t size) {
        uint32_t n;
        if (!spare.empty()) {
            n = spare.back();
            spare.pop_back();
        } else {
            n = uint32_t(nodes.size());
            nodes.push_back(Node{});
        }
        seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
        nodes[n] = Node{block, size, size, 0, 0, seed};
        uint32_t below, above;
        split(root, block, &below, &above);
        root = join(join(below, n), above);
    }
    void erase(MMBLOCK* block) {
        uint32_t below, rest, node, above;
        split(root, block, &below, &rest);
        split(rest, block + 1, &node, &above);
        if (node)
            spare.push_back(node);
        root = join(below, above);
    }
    // The node of block now stands for replacement (between the same neighbours) of size bytes.
    void update(MMBLOCK* block, MMBLOCK* replacement, uint64_t size) {
        update(root, block, replacement, size);
    }

    MMBLOCK* firstFit(uint64_t size) const {
        uint32_t t = nodes[root].largest >= size ? root : 0;
        while (t) {
            const Node& n = nodes[t];
            if (nodes[n.left].largest >= size)
                t = n.left;
            else if (n.size >= size)
                return n.block;
            else
                t = n.right;
        }
        return nullptr;
    }
    // The highest free block below address, or null.
    MMBLOCK* below(const MMBLOCK* address) const {
        MMBLOCK* best = nullptr;
        for (uint32_t t = root; t;) {
            const Node& n = nodes[t];
            if (n.block < address) {
                best = n.block;
                t = n.right;
            } else {
                t = n.left;
            }
        }
        return best;
    }

  private:
    void pull(uint32_t t) {
        Node& n = nodes[t];
        n.largest = std::max({n.size, nodes[n.left].largest, nodes[n.right].largest});
    }
    // Nodes below key go to *low, the others to *high.
    void split(uint32_t t, const MMBLOCK* key, uint32_t* low, uint32_t* high) {
        if (!t) {
            *low = *high = 0;
            return;
        }
        if (nodes[t].block < key) {
            uint32_t right;
            split(nodes[t].right, key, &right, high);
            nodes[t].right = right;
            *low = t;
        } else {
            uint32_t left;
            split(nodes[t].left, key, low, &left);
            nodes[t].left = left;
            *high = t;
        }
        pull(t);
    }
    uint32_t join(uint32_t low, uint32_t high) {
        if (!low || !high)
            return low ? low : high;
        if (nodes[low].priority > nodes[high].priority) {
            const uint32_t right = join(nodes[low].right, high);
            nodes[low].right = right;
            pull(low);
            return low;
        }
        const uint32_t left = join(low, nodes[high].left);
        nodes[high].left = left;
        pull(high);
        return high;
    }
    void update(uint32_t t, MMBLOCK* block, MMBLOCK* replacement, uint64_t size) {
        if (!t)
            return;
        Node& n = nodes[t];
        if (n.block == block) {
            n.block = replacement;
            n.size = size;
        } else {
            update(block < n.block ? n.left : n.right, block, replacement, size);
        }
        pull(t);
    }
};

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

// The first free block not below block, or the anchor.
MMBLOCK* freeAbove(MMPOOL* pool, MMBLOCK* block) {
    MMBLOCK* lower = pool->index->below(block);
    return lower ? lower->next : pool->free.next;
}

// Links a free block into the free list in address order.
void linkFree(MMPOOL* pool, MMBLOCK* block) {
    linkBefore(block, freeAbove(pool, block));
    pool->index->insert(block, block->size);
}

// Chunks come from the heap unzeroed: a freed block is handed out again as it stands, so every
// user clears or fills what it takes, and a 512000-byte chunk per glyph outline's bitmap (and
// per instance and job) was zeroed, page by page, for nothing.
constexpr DWORD kChunkFlags = 0;

// Appends a chunk with one free block, placed in the free list by address: the heap may place
// a later chunk below an earlier one, and mmFree finds a block's free neighbours only in an
// address-ordered list.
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
    pool->index->chunks.push_back(MMFREEINDEX::Chunk{chunk, bytes});
    pool->capacity += bytes - sizeof(MMCHUNK);
    auto* block = reinterpret_cast<MMBLOCK*>(reinterpret_cast<BYTE*>(chunk) + sizeof(MMCHUNK));
    block->size = bytes - sizeof(MMCHUNK) - sizeof(MMBLOCK);
    linkFree(pool, block);
    return true;
}

// Gives the chunk that the free block covers whole back to the heap; the first chunk stays.
void releaseChunkOf(MMPOOL* pool, MMBLOCK* block) {
    auto* chunk = reinterpret_cast<MMCHUNK*>(bytesOf(block) - sizeof(MMCHUNK));
    if (block->size + sizeof(MMCHUNK) + sizeof(MMBLOCK) < MMPOOL_ENGINE_CHUNK ||
        chunk == pool->first_chunk)
        return;
    auto& chunks = pool->index->chunks;
    auto found = std::find_if(chunks.begin(), chunks.end(),
                              [chunk](const MMFREEINDEX::Chunk& c) { return c.chunk == chunk; });
    if (found == chunks.end() || found->bytes != block->size + sizeof(MMCHUNK) + sizeof(MMBLOCK))
        return;
    unlink(block);
    pool->index->erase(block);
    MMCHUNK** link = &pool->first_chunk;
    while (*link != chunk)
        link = &(*link)->next;
    *link = chunk->next;
    pool->capacity -= found->bytes - sizeof(MMCHUNK);
    chunks.erase(found);
    HeapFree(pool->heap, 0, chunk);
}

// Takes size bytes off the front of a free block, the rest staying free in its place.
void take(MMPOOL* pool, MMBLOCK* block, uint64_t size) {
    if (block->size > size + sizeof(MMBLOCK)) {
        auto* rest = reinterpret_cast<MMBLOCK*>(bytesOf(block) + sizeof(MMBLOCK) + size);
        rest->size = block->size - size - sizeof(MMBLOCK);
        replace(block, rest);
        pool->index->update(block, rest, rest->size);
        block->size = size;
    } else {
        unlink(block);
        pool->index->erase(block);
    }
}

bool isLinked(const MMBLOCK* block) {
    return block->prev && block->prev->next && block->next && block->next->prev;
}

// Links a freed block into the free list in address order, merging it with the free blocks
// directly in front of and behind it; returns the free block it ends up in.
MMBLOCK* release(MMPOOL* pool, MMBLOCK* block) {
    MMBLOCK* lower = pool->index->below(block);
    MMBLOCK* upper = lower ? lower->next : pool->free.next;
    const bool touchesUpper = upper != &pool->free && bytesOf(upper) == endOf(block);
    if (lower && endOf(lower) == bytesOf(block)) {
        lower->size += sizeof(MMBLOCK) + block->size;
        if (touchesUpper) {
            lower->size += sizeof(MMBLOCK) + upper->size;
            unlink(upper);
            pool->index->erase(upper);
        }
        pool->index->update(lower, lower, lower->size);
        return lower;
    }
    if (touchesUpper) {
        block->size += sizeof(MMBLOCK) + upper->size;
        replace(upper, block);
        pool->index->update(upper, block, block->size);
        return block;
    }
    linkBefore(block, upper);
    pool->index->insert(block, block->size);
    return block;
}

}  // namespace

MMPOOL* mmInit(HANDLE heap, size_t chunkSize) {
    if (chunkSize < sizeof(MMCHUNK) + sizeof(MMBLOCK))
        return nullptr;
    auto* chunk = static_cast<MMCHUNK*>(HeapAlloc(heap, kChunkFlags, chunkSize));
    auto* pool =
        chunk ? static_cast<MMPOOL*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(MMPOOL))) : nullptr;
    auto* index = pool ? new (std::nothrow) MMFREEINDEX : nullptr;
    if (!index) {
        if (pool)
            HeapFree(heap, 0, pool);
        if (chunk)
            HeapFree(heap, 0, chunk);
        return nullptr;
    }
    pool->capacity = chunkSize - sizeof(MMCHUNK);
    pool->heap = heap;
    pool->first_chunk = chunk;
    pool->index = index;
    index->chunks.push_back(MMFREEINDEX::Chunk{chunk, chunkSize});
    chunk->next = nullptr;
    pool->used.next = pool->used.prev = &pool->used;
    pool->free.next = pool->free.prev = &pool->free;
    auto* block = reinterpret_cast<MMBLOCK*>(reinterpret_cast<BYTE*>(chunk) + sizeof(MMCHUNK));
    block->size = chunkSize - sizeof(MMCHUNK) - sizeof(MMBLOCK);
    linkFree(pool, block);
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
    delete pool->index;
    pool->index = nullptr;
}

void* mmAlloc(MMPOOL* pool, size_t size) {
    // A size whose rounding or chunk would wrap around gets nothing rather than a tiny block.
    if (!pool || !pool->index || size == 0 || size > SIZE_MAX - MMPOOL_GROW_EXTRA - MMPOOL_GRANULE)
        return nullptr;
    const uint64_t a = (uint64_t(size) + MMPOOL_GRANULE - 1) & ~uint64_t(MMPOOL_GRANULE - 1);
    MMBLOCK* block = pool->index->firstFit(a);
    if (!block) {
        if (!addChunk(pool, a))
            return nullptr;
        block = pool->index->firstFit(a);
    }
    take(pool, block, a);
    block->next = pool->used.next;
    block->prev = &pool->used;
    pool->used.next->prev = block;
    pool->used.next = block;
    pool->in_use += block->size + sizeof(MMBLOCK);
    return bytesOf(block) + sizeof(MMBLOCK);
}

void mmFree(MMPOOL* pool, void* payload) {
    MMBLOCK* block = payload ? mmBlockOf(payload) : nullptr;
    if (!pool || !pool->index || !block || !isLinked(block)) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return;
    }
    unlink(block);
    pool->in_use -= block->size + sizeof(MMBLOCK);
    releaseChunkOf(pool, release(pool, block));
}
