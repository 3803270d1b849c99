#include "driver/gr/mono/qivs/post/postprocessor/mm.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"

// The free blocks as a treap keyed by address, each node holding the largest size below it:
// first fit descends to the lowest block that is large enough, and a freed block finds the
// free block in front of it, in logarithmic steps however fragmented the pool is (a path of many
// pieces leaves thousands of free blocks between the span copies it keeps). A pool with a short
// free list (a glyph's bitmap, most pages) walks the list instead; the tree is built once the
// list grows past kTreeFrom blocks. The address-ordered free list stays as it is either way.
struct MMFREEINDEX {
    struct Node {
        MMBLOCK* block;
        uint64_t size;
        uint64_t largest;  // of the node and everything below it
        uint32_t left, right;
        uint32_t priority;
    };
    // A chunk added after the first, with its size, to tell it left wholly free.
    struct Chunk {
        MMCHUNK* chunk;
        size_t bytes;
    };
    static constexpr size_t kTreeFrom = 16;

    std::vector<Node> nodes;  // node 0 stands for none: its largest stays 0
    std::vector<uint32_t> spare;
    std::vector<Chunk> chunks;
    size_t freeBlocks = 0;
    bool tree = false;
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
    // Builds the tree over the free list, lowest block first.
    void build(const MMBLOCK* anchor) {
        nodes.assign(1, Node{});
        for (MMBLOCK* b = anchor->next; b != anchor; b = b->next)
            insert(b, b->size);
        tree = true;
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

// The highest free block below block, or null.
MMBLOCK* freeBelow(MMPOOL* pool, const MMBLOCK* block) {
    if (pool->index->tree)
        return pool->index->below(block);
    MMBLOCK* lower = nullptr;
    for (MMBLOCK* c = pool->free.next; c != &pool->free && c < block; c = c->next)
        lower = c;
    return lower;
}

// The lowest free block of at least size bytes, or null.
MMBLOCK* firstFit(MMPOOL* pool, uint64_t size) {
    if (pool->index->tree)
        return pool->index->firstFit(size);
    for (MMBLOCK* b = pool->free.next; b != &pool->free; b = b->next)
        if (b->size >= size)
            return b;
    return nullptr;
}

// The free list's three changes, each kept in the tree too once there is one.
void addFree(MMPOOL* pool, MMBLOCK* block, MMBLOCK* position) {
    MMFREEINDEX* index = pool->index;
    linkBefore(block, position);
    ++index->freeBlocks;
    if (index->tree)
        index->insert(block, block->size);
    else if (index->freeBlocks > MMFREEINDEX::kTreeFrom)
        index->build(&pool->free);
}
void removeFree(MMPOOL* pool, MMBLOCK* block) {
    unlink(block);
    --pool->index->freeBlocks;
    if (pool->index->tree)
        pool->index->erase(block);
}
// block, now of its new size, takes the place of the free block old (which may be itself).
void resizeFree(MMPOOL* pool, MMBLOCK* old, MMBLOCK* block) {
    if (old != block)
        replace(old, block);
    if (pool->index->tree)
        pool->index->update(old, block, block->size);
}

// Links a free block into the free list in address order.
void linkFree(MMPOOL* pool, MMBLOCK* block) {
    MMBLOCK* lower = freeBelow(pool, block);
    addFree(pool, block, lower ? lower->next : pool->free.next);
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
    removeFree(pool, block);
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
        resizeFree(pool, block, rest);
        block->size = size;
    } else {
        removeFree(pool, block);
    }
}

bool isLinked(const MMBLOCK* block) {
    return block->prev && block->prev->next && block->next && block->next->prev;
}

// Links a freed block into the free list in address order, merging it with the free blocks
// directly in front of and behind it; returns the free block it ends up in.
MMBLOCK* release(MMPOOL* pool, MMBLOCK* block) {
    MMBLOCK* lower = freeBelow(pool, block);
    MMBLOCK* upper = lower ? lower->next : pool->free.next;
    const bool touchesUpper = upper != &pool->free && bytesOf(upper) == endOf(block);
    if (lower && endOf(lower) == bytesOf(block)) {
        lower->size += sizeof(MMBLOCK) + block->size;
        if (touchesUpper) {
            lower->size += sizeof(MMBLOCK) + upper->size;
            removeFree(pool, upper);
        }
        resizeFree(pool, lower, lower);
        return lower;
    }
    if (touchesUpper) {
        block->size += sizeof(MMBLOCK) + upper->size;
        resizeFree(pool, upper, block);
        return block;
    }
    addFree(pool, block, upper);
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
    MMBLOCK* block = firstFit(pool, a);
    if (!block) {
        if (!addChunk(pool, a))
            return nullptr;
        block = firstFit(pool, a);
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
