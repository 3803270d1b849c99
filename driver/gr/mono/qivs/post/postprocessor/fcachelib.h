// The cache library behind the glyph and font caches: fixed-size entries that the callers
// define, found through hash buckets and kept on one chain.
//
// The chain runs through every entry of every block: first the free entries, then the entries
// in use (from first_in_use to the sentinel). The table is full when the chain's first entry is
// the first in-use entry. Entries are handed out by cacheGet and taken back by cacheDel; their
// memory stays in its block until cacheEnd, so an entry pointer lives as long as the table.
// A new block's entries are linked into the chain as it reaches them (cacheChainNext walks it
// so): a page makes its tables afresh and most of their entries are never used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <windows.h>

struct DRIVERCTX;
struct DEVSTATE;

// The link header every entry begins with: its bucket's circular list and the table's chain,
// which holds the free entries and then the entries in use. An entry in no bucket links to
// itself.
struct CACHELINK {
    CACHELINK* bucket_next;
    CACHELINK* bucket_prev;
    CACHELINK* chain_next;
    CACHELINK* chain_prev;
};

// The entry when it holds the key, else null. Keys are the caller's: a 64-bit value, or the
// address of a probe entry.
using CACHEMATCH = CACHELINK* (*)(CACHELINK* entry, uint64_t key);

// A block of entries: the first is embedded in the table, later ones are heap nodes.
struct CACHEBLOCKNODE {
    int32_t capacity;  // entries of the block (set by the caller for the first block)
    BYTE* block;
    CACHEBLOCKNODE* next;
};

// Where the library finds the two caller fields it reads, by byte offset into an entry: the
// unsigned 32-bit use count (cacheReorder) and the pointer to heap data the entry owns
// (fontidControlEnd). CACHE_NO_FIELD: the entry type has none.
constexpr size_t CACHE_NO_FIELD = static_cast<size_t>(-1);

struct CACHETABLE {
    int32_t bucket_count;  // set by the caller before cacheInit
    int32_t entry_size;    // likewise
    int32_t in_use;
    CACHEBLOCKNODE first_node;  // first_node.capacity set by the caller
    CACHEBLOCKNODE* last_node;
    CACHELINK* buckets;  // bucket_count heads; only their bucket links are used
    BYTE* first_block;   // null while the table is not initialised or has ended
    CACHELINK* first_in_use;
    CACHELINK sentinel;  // chain first = sentinel.chain_next, chain last = sentinel.chain_prev
    CACHEMATCH match;    // set by the caller
    size_t use_count_offset = CACHE_NO_FIELD;
    size_t data_offset = CACHE_NO_FIELD;
    DWORD bytes_held;  // kept by the owners, never touched here
    // The latest block's entries not linked yet, from unlinked up to unlinked_end: in the chain
    // they follow the entry before unlinked, in address order, and are linked one at a time as
    // the chain reaches them, so that a block's pages are touched only as its entries are used.
    BYTE* unlinked = nullptr;
    BYTE* unlinked_end = nullptr;
};

// Entries added when a full table grows.
constexpr int32_t CACHE_EXPAND_ENTRIES = 1000;

// Makes the bucket heads and the first block; 1 on success, 0 (table unchanged) on failure.
int cacheInit(DEVSTATE* dev, DRIVERCTX* ctx, CACHETABLE* table);
// Walks one bucket for the key; 1 when the search ran (found: the entry, else null), 0 when an
// argument is missing or a null link is met. The bucket index is the caller's to keep in range.
int cacheSearch(CACHETABLE* table, uint64_t key, int32_t bucket, CACHELINK** found);
// The chain's first entry, now in use, last in the chain and in the bucket; null for a bucket
// outside the table. A free entry comes zero-filled behind its link header; a full table hands
// out its first in-use entry again, as it stands.
CACHELINK* cacheGet(CACHETABLE* table, int32_t bucket);
// Moves an entry to the end of the chain.
void cacheTouch(CACHETABLE* table, CACHELINK* entry);
// Moves an entry in use towards the front, behind the nearest one whose count is not lower.
int cacheReorder(CACHETABLE* table, CACHELINK* entry);
// Adds a block of CACHE_EXPAND_ENTRIES free entries in front of those in use; 0 when the heap
// refuses. A table whose latest block still has entries waiting unlinked has room: 1, nothing
// added.
int cacheTableExpand(DEVSTATE* dev, CACHETABLE* table);
// Gives an entry back: out of its bucket, to the front of the chain.
void cacheDel(DEVSTATE* dev, DRIVERCTX* ctx, CACHETABLE* table, CACHELINK* entry);
// Gives back every entry in use.
void cacheDelall(DEVSTATE* dev, DRIVERCTX* ctx, CACHETABLE* table);
// Frees the heap data attached to each entry in use.
void fontidControlEnd(DEVSTATE* dev, DRIVERCTX* ctx, CACHETABLE* table);
// The entry that follows entry in the chain, the block's entries not linked yet counted where
// they stand (the one that follows is linked first).
CACHELINK* cacheChainNext(CACHETABLE* table, CACHELINK* entry);
// Frees the heads and every block; the table needs cacheInit again.
void cacheEnd(DEVSTATE* dev, DRIVERCTX* ctx, CACHETABLE* table);
// The match callback of the character tables: the entry when the 64-bit key behind its link
// header equals key.
CACHELINK* TTCacheSearch(CACHELINK* entry, uint64_t key);
// cacheSearch for a table of TTCacheSearch's entries, without the call through match: the
// search of every glyph drawn. Same answers.
inline int cacheSearchKey(CACHETABLE* table, uint64_t key, int32_t bucket, CACHELINK** found) {
    *found = nullptr;
    if (!table->buckets)
        return 0;
    CACHELINK* head = &table->buckets[bucket];
    for (CACHELINK* e = head->bucket_next; e != head; e = e->bucket_next) {
        if (!e)
            return 0;
        uint64_t held = 0;
        std::memcpy(&held, reinterpret_cast<const BYTE*>(e) + sizeof(CACHELINK), sizeof held);
        if (held == key) {
            *found = e;
            return 1;
        }
    }
    return 1;
}
// True when no entry is free.
inline bool cacheIsFull(const CACHETABLE* table) {
    return table->sentinel.chain_next == table->first_in_use;
}
