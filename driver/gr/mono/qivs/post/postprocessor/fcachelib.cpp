/*
 * Keeps fixed-size entries in heap blocks, reachable through hash buckets and ordered on one
 * circular chain that starts and ends at the table's sentinel. cacheInit builds the buckets and
 * the first block; cacheGet then takes the entry at the front of the chain and moves it to the
 * end, and cacheDel puts it back at the front. first_in_use marks where the free entries stop, so
 * each operation that moves an entry must keep it right. Entries of the latest block join the
 * chain one by one, and cacheEnd releases all the blocks together.
 */
#include "driver/gr/mono/qivs/post/postprocessor/fcachelib.h"

#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"

namespace {

// The index is widened before the multiplication, so a large block does not overflow 32 bits. An
// index equal to the entry count gives the block's end, which must not be dereferenced.
CACHELINK* entryAt(BYTE* block, int32_t entrySize, int32_t index) {
    return reinterpret_cast<CACHELINK*>(block + static_cast<size_t>(index) * entrySize);
}

// Blocks come unzeroed: a table of a page is ~450 KB, and only the link headers (set as each
// entry is linked) and the entries handed out (cleared by cacheGet) are ever read.
void* heapAlloc(DEVSTATE* dev, size_t bytes) {
    return HeapAlloc(dev->heap, 0, bytes);
}

void* heapAllocZeroed(DEVSTATE* dev, size_t bytes) {
    return HeapAlloc(dev->heap, HEAP_ZERO_MEMORY, bytes);
}

// A free entry handed out starts as a fresh one: nothing but its link header set.
void clearBehindLink(const CACHETABLE* table, CACHELINK* e) {
    // Stops short of the header because the entry is still on the chain when it is cleared; zeroed
    // links would break the chain.
    std::memset(reinterpret_cast<BYTE*>(e) + sizeof(CACHELINK), 0,
                static_cast<size_t>(table->entry_size) - sizeof(CACHELINK));
}

void heapFree(DEVSTATE* dev, void* p) {
    if (p)
        HeapFree(dev->heap, 0, p);
}

// Leaves the links of e itself as they were, so they must be set again by insertBehind before the
// chain is walked through e.
void unlinkChain(CACHELINK* e) {
    e->chain_prev->chain_next = e->chain_next;
    e->chain_next->chain_prev = e->chain_prev;
}

// Puts e into the chain directly behind at.
void insertBehind(CACHELINK* at, CACHELINK* e) {
    e->chain_prev = at;
    e->chain_next = at->chain_next;
    // The old successor must be reached through at->chain_next before the next line overwrites
    // that link.
    at->chain_next->chain_prev = e;
    at->chain_next = e;
}

void unhookBucket(CACHELINK* e) {
    e->bucket_prev->bucket_next = e->bucket_next;
    e->bucket_next->bucket_prev = e->bucket_prev;
    // Linking the entry to itself makes a second unhook harmless. cacheGet relies on this: it
    // unhooks free entries, which are in no bucket, and reused ones alike.
    e->bucket_next = e->bucket_prev = e;
}

// The first entry of a block linked in place of the whole block, between prev and next; the
// others follow it unlinked.
void linkBlockLazily(CACHETABLE* table, BYTE* block, int32_t count, CACHELINK* prev,
                     CACHELINK* next) {
    // The block comes unzeroed, so the bucket links of its first entry are set here; those of the
    // others are set by linkNextUnlinked.
    CACHELINK* first = entryAt(block, table->entry_size, 0);
    first->bucket_next = first->bucket_prev = first;
    first->chain_prev = prev;
    first->chain_next = next;
    prev->chain_next = first;
    next->chain_prev = first;
    // For a block of one entry both pointers are equal at once, which hasUnlinked reads as nothing
    // waiting.
    table->unlinked = reinterpret_cast<BYTE*>(entryAt(block, table->entry_size, 1));
    table->unlinked_end = reinterpret_cast<BYTE*>(entryAt(block, table->entry_size, count));
}

bool hasUnlinked(const CACHETABLE* table) {
    return table->unlinked != table->unlinked_end;
}

// Whether entry is the last linked one, the unlinked entries following it.
bool beforeUnlinked(const CACHETABLE* table, const CACHELINK* entry) {
    // Neighbours in memory stand for neighbours in the chain here. This holds because the entry
    // before the unlinked ones stays in its place until its successor has been linked.
    return hasUnlinked(table) &&
           reinterpret_cast<const BYTE*>(entry) + table->entry_size == table->unlinked;
}

// Links the first unlinked entry directly behind the last linked one, where it stands.
void linkNextUnlinked(CACHETABLE* table) {
    auto* e = reinterpret_cast<CACHELINK*>(table->unlinked);
    e->bucket_next = e->bucket_prev = e;
    insertBehind(reinterpret_cast<CACHELINK*>(table->unlinked - table->entry_size), e);
    table->unlinked += table->entry_size;
}

// Copied bytewise, so the count may lie at an offset that is not aligned.
uint32_t useCount(const CACHETABLE* table, const CACHELINK* e) {
    uint32_t count = 0;
    std::memcpy(&count, reinterpret_cast<const BYTE*>(e) + table->use_count_offset, sizeof count);
    return count;
}

bool entrySizeValid(const CACHETABLE* table) {
    // The size must be a multiple of the header's alignment, or the headers of later entries in a
    // block would be misaligned. With 8-byte pointers the header takes 32 bytes: 40 is accepted,
    // 44 is not.
    return table->entry_size >= static_cast<int32_t>(sizeof(CACHELINK)) &&
           table->entry_size % alignof(CACHELINK) == 0;
}

}  // namespace

int cacheInit(DEVSTATE* dev, DRIVERCTX* ctx, CACHETABLE* table) {
    if (!dev || !ctx || !table) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    const int32_t capacity = table->first_node.capacity;
    if (table->bucket_count < 0 || capacity < 1 || !entrySizeValid(table)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    // A table with no buckets is allowed and keeps a null head array; cacheGet then returns null
    // for every index.
    CACHELINK* heads = nullptr;
    if (table->bucket_count != 0) {
        heads = static_cast<CACHELINK*>(heapAlloc(dev, sizeof(CACHELINK) * table->bucket_count));
        if (!heads) {
            POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
            return 0;
        }
        for (int32_t i = 0; i < table->bucket_count; ++i)
            heads[i].bucket_next = heads[i].bucket_prev = &heads[i];
    }
    BYTE* block =
        static_cast<BYTE*>(heapAlloc(dev, static_cast<size_t>(capacity) * table->entry_size));
    if (!block) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        heapFree(dev, heads);
        return 0;
    }
    // The table is written only from here on, after both allocations have succeeded, so a failure
    // leaves it unchanged.
    table->buckets = heads;
    table->first_block = block;
    table->first_node.block = block;
    table->first_node.next = nullptr;
    table->last_node = &table->first_node;
    table->in_use = 0;
    table->first_in_use = nullptr;
    CACHELINK* sentinel = &table->sentinel;
    sentinel->bucket_next = sentinel->bucket_prev = sentinel;
    // The sentinel is both neighbours, which closes the circle around the first entry.
    linkBlockLazily(table, block, capacity, sentinel, sentinel);
    return 1;
}

// A miss also returns 1, so the caller must look at found and not only at the result.
int cacheSearch(CACHETABLE* table, uint64_t key, int32_t bucket, CACHELINK** found) {
    if (found)
        *found = nullptr;
    if (!table || !table->match || !found || !table->buckets) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    // The index is not checked here, unlike in cacheGet.
    CACHELINK* head = &table->buckets[bucket];
    for (CACHELINK* e = head->bucket_next; e != head; e = e->bucket_next) {
        if (!e) {
            POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
            return 0;
        }
        if (CACHELINK* hit = table->match(e, key)) {
            *found = hit;
            return 1;
        }
    }
    return 1;
}

void cacheTouch(CACHETABLE* table, CACHELINK* entry) {
    if (!table || !entry) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return;
    }
    CACHELINK* sentinel = &table->sentinel;
    // An entry already last needs no move. This also guarantees that the step below finds a real
    // successor and not the sentinel.
    if (sentinel->chain_prev == entry)
        return;
    if (table->first_in_use == entry)
        table->first_in_use = entry->chain_next;
    unlinkChain(entry);
    insertBehind(sentinel->chain_prev, entry);
}

CACHELINK* cacheGet(CACHETABLE* table, int32_t bucket) {
    if (!table) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return nullptr;
    }
    if (bucket < 0 || bucket >= table->bucket_count || !table->first_block)
        return nullptr;
    CACHELINK* entry = table->sentinel.chain_next;
    // The successor must be linked before this entry leaves its place. Otherwise linkNextUnlinked
    // would later insert it behind an entry in use, and the free entries would no longer stand
    // together at the front.
    if (beforeUnlinked(table, entry))
        linkNextUnlinked(table);
    // Noted before cacheTouch, since the first entry handed out has to become first_in_use itself;
    // later ones simply join the end.
    const bool noneInUse = table->first_in_use == nullptr;
    if (!cacheIsFull(table))
        clearBehindLink(table, entry);
    // In a full table this is the oldest entry in use, handed out again; the first in-use entry
    // moves on to the one behind it.
    cacheTouch(table, entry);
    if (noneInUse)
        table->first_in_use = entry;
    unhookBucket(entry);
    // Goes in directly behind the head, so a search of the bucket meets the newest entry first.
    CACHELINK* head = &table->buckets[bucket];
    entry->bucket_prev = head;
    entry->bucket_next = head->bucket_next;
    head->bucket_next->bucket_prev = entry;
    head->bucket_next = entry;
    ++table->in_use;
    return entry;
}

// Expects an entry in use. It walks back over the in-use entries only: with counts 9, 5, 3 and
// then 6 for this entry, it stops at 9 and the order becomes 9, 6, 5, 3. An equal count stops the
// walk too, so ties keep their order.
int cacheReorder(CACHETABLE* table, CACHELINK* entry) {
    if (!table || !entry || table->use_count_offset == CACHE_NO_FIELD) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    if (entry == table->first_in_use)
        return 1;
    const uint32_t count = useCount(table, entry);
    CACHELINK* found = nullptr;
    for (CACHELINK* e = entry->chain_prev; e != &table->sentinel; e = e->chain_prev) {
        if (useCount(table, e) >= count) {
            found = e;
            break;
        }
        // Tested after the count, so that the first in-use entry is itself compared. Going further
        // would mix free entries into the search.
        if (e == table->first_in_use)
            break;
    }
    if (found) {
        if (found != entry->chain_prev) {
            unlinkChain(entry);
            insertBehind(found, entry);
        }
        return 1;
    }
    // No entry in use has an equal or higher count, so this one becomes the first, still behind
    // the free entries.
    unlinkChain(entry);
    insertBehind(table->first_in_use->chain_prev, entry);
    table->first_in_use = entry;
    return 1;
}

int cacheTableExpand(DEVSTATE* dev, CACHETABLE* table) {
    if (!dev || !table || !table->first_block) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    // Only one block's entries wait unlinked at a time. A table with entries waiting is not
    // full (the entry before them is free), so it has room as it is: no block is added.
    if (hasUnlinked(table))
        return 1;
    BYTE* block = static_cast<BYTE*>(
        heapAlloc(dev, static_cast<size_t>(CACHE_EXPAND_ENTRIES) * table->entry_size));
    auto* node = static_cast<CACHEBLOCKNODE*>(heapAllocZeroed(dev, sizeof(CACHEBLOCKNODE)));
    if (!block || !node) {
        // Either allocation may have failed; heapFree ignores null, so both can be passed.
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        heapFree(dev, block);
        heapFree(dev, node);
        return 0;
    }
    node->block = block;
    node->next = nullptr;
    table->last_node->next = node;
    table->last_node = node;
    // The new entries go in front of those in use (at the chain's end when none is).
    CACHELINK* sentinel = &table->sentinel;
    // Placing the block before first_in_use keeps free entries ahead of those in use. In a full
    // table next->chain_prev is the sentinel, so the new block opens the chain.
    CACHELINK* next = table->first_in_use ? table->first_in_use : sentinel;
    linkBlockLazily(table, block, CACHE_EXPAND_ENTRIES, next->chain_prev, next);
    return 1;
}

CACHELINK* cacheChainNext(CACHETABLE* table, CACHELINK* entry) {
    if (!table || !entry) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return nullptr;
    }
    // Without this step a walk would skip the waiting entries and jump from the last linked one to
    // whatever follows the block.
    if (beforeUnlinked(table, entry))
        linkNextUnlinked(table);
    return entry->chain_next;
}

// Expects an entry in use, as the count is lowered without a check. The contents stay until
// cacheGet clears them on the next use, and the entry is the first to be handed out again.
void cacheDel(DEVSTATE* dev, DRIVERCTX* ctx, CACHETABLE* table, CACHELINK* entry) {
    if (!dev || !ctx || !table || !entry) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return;
    }
    unhookBucket(entry);
    CACHELINK* sentinel = &table->sentinel;
    // The successor is read before insertBehind overwrites the link. When the entry was the last
    // in use, the mark becomes null, not the sentinel.
    if (entry == table->first_in_use)
        table->first_in_use = entry->chain_next == sentinel ? nullptr : entry->chain_next;
    unlinkChain(entry);
    insertBehind(sentinel, entry);
    --table->in_use;
}

void cacheDelall(DEVSTATE* dev, DRIVERCTX* ctx, CACHETABLE* table) {
    if (!dev || !ctx || !table) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return;
    }
    if (!table->first_block)
        return;
    // Ends because each cacheDel moves first_in_use one entry on, and to null after the last.
    while (table->first_in_use)
        cacheDel(dev, ctx, table, table->first_in_use);
}

// Walks entries in use only, so it has to run before cacheDelall or cacheEnd; after them no entry
// is in use and the attached data would not be reached.
void fontidControlEnd(DEVSTATE* dev, DRIVERCTX* ctx, CACHETABLE* table) {
    if (!dev || !ctx || !table) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return;
    }
    if (!table->first_block || !table->first_in_use || table->data_offset == CACHE_NO_FIELD)
        return;
    // Plain chain links are enough here, as waiting entries stand behind a free entry and not
    // behind one in use.
    for (CACHELINK* e = table->first_in_use; e != &table->sentinel; e = e->chain_next) {
        void* data = nullptr;
        BYTE* field = reinterpret_cast<BYTE*>(e) + table->data_offset;
        std::memcpy(&data, field, sizeof data);
        if (data) {
            heapFree(dev, data);
            // Clearing the pointer keeps a second call from freeing the same data again.
            std::memset(field, 0, sizeof data);
        }
    }
}

void cacheEnd(DEVSTATE* dev, DRIVERCTX* ctx, CACHETABLE* table) {
    if (!dev || !ctx || !table) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return;
    }
    if (!table->first_block)
        return;
    if (table->bucket_count != 0)
        heapFree(dev, table->buckets);
    // The first block's node is part of the table, so only its memory is freed; later nodes come
    // from the heap and are freed with their blocks.
    heapFree(dev, table->first_block);
    CACHEBLOCKNODE* node = table->first_node.next;
    while (node) {
        // Read before the node is freed, since its memory is gone afterwards.
        CACHEBLOCKNODE* next = node->next;
        heapFree(dev, node->block);
        heapFree(dev, node);
        node = next;
    }
    table->buckets = nullptr;
    // A null first_block marks the table as ended: a second cacheEnd returns early and cacheGet
    // hands out nothing. The sizes and the bucket count stay, so cacheInit can build the table
    // again.
    table->first_block = nullptr;
    table->first_node.block = nullptr;
    table->first_node.next = nullptr;
    table->last_node = &table->first_node;
    table->first_in_use = nullptr;
    table->in_use = 0;
    table->unlinked = table->unlinked_end = nullptr;
}

// Requires entries whose 64-bit key lies directly behind the link header. cacheSearchKey makes the
// same comparison inline, so a change of layout must be made in both.
CACHELINK* TTCacheSearch(CACHELINK* entry, uint64_t key) {
    if (!entry) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return nullptr;
    }
    uint64_t held = 0;
    std::memcpy(&held, reinterpret_cast<const BYTE*>(entry) + sizeof(CACHELINK), sizeof held);
    return held == key ? entry : nullptr;
}
