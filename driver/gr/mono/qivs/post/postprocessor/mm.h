// The pool allocator of the path engine and the span-list copies: large chunks from a private
// heap, carved into blocks with a 24-byte header. Payloads come uncleared (a freed block is
// handed out again as it stands): each user clears or fills what it takes. The pool's creator (the
// instance, the job, a bitmap object) makes it with mmInit and releases it with mmDestroy.
#pragma once

#include <cstddef>
#include <cstdint>

#include <windows.h>

// The header in front of every payload: the links of the list that holds the block (used or
// free) and the payload size, a multiple of 4.
struct MMBLOCK {
    MMBLOCK* next;
    MMBLOCK* prev;
    uint64_t size;
};
static_assert(sizeof(MMBLOCK) == 24, "MMBLOCK");

// Each chunk starts with the link to the next chunk; its blocks tile the rest.
struct MMCHUNK {
    MMCHUNK* next;
};
static_assert(sizeof(MMCHUNK) == 8, "MMCHUNK");

// The free blocks by address, with the largest size under each node: first fit and a freed
// block's place in the free list without walking the list (mm.cpp).
struct MMFREEINDEX;

struct MMPOOL {
    uint64_t capacity;  // sum of (chunk size - 8)
    uint64_t in_use;    // sum of (payload size + 24) of the allocated blocks
    HANDLE heap;
    MMCHUNK* first_chunk;
    MMBLOCK used;  // anchor of the circular list of allocated blocks
    MMBLOCK free;  // anchor of the circular list of free blocks; its size stays 0
    MMFREEINDEX* index;
};

// First chunk of the path-engine pool of an instance and of the job pool.
constexpr size_t MMPOOL_ENGINE_CHUNK = 512000;
constexpr size_t MMPOOL_JOB_CHUNK = 524288;

// Builds a pool over a first chunk of chunkSize bytes from the heap: capacity
// chunkSize - 8, nothing in use, one free block of chunkSize - 32 bytes behind the chunk's link.
// Null (nothing left allocated) when the heap refuses either block.
MMPOOL* mmInit(HANDLE heap, size_t chunkSize);
// Frees every chunk of the pool to its heap, following the chunk list, and the free index; the
// owner frees the descriptor afterwards. A null pool is ignored.
void mmDestroy(MMPOOL* pool);

// Payload sizes are rounded up to this granule; 8 keeps every header and payload naturally
// aligned for the 64-bit links and the engine's records.
constexpr size_t MMPOOL_GRANULE = 8;
// A chunk added for a request of a bytes has max(a + MMPOOL_GROW_EXTRA, MMPOOL_ENGINE_CHUNK)
// bytes.
constexpr size_t MMPOOL_GROW_EXTRA = 80;

// At least size bytes of payload, or null (also for size 0). First fit over the free list; a
// block larger than the request by more than a header is split, otherwise taken whole. A new
// chunk is taken from the heap when no free block fits.
void* mmAlloc(MMPOOL* pool, size_t size);
// Returns a block of mmAlloc to its pool, merging it with the free blocks it touches. A chunk
// other than the first that is left wholly free goes back to the heap, so that buffers a path
// outgrew are not kept. A null or damaged block is reported and ignored.
void mmFree(MMPOOL* pool, void* block);
// The header of a payload that mmAlloc returned; its size may exceed the request.
inline MMBLOCK* mmBlockOf(void* payload) {
    return reinterpret_cast<MMBLOCK*>(static_cast<BYTE*>(payload) - sizeof(MMBLOCK));
}

typedef void* (*MMALLOCPROC)(MMPOOL* pool, size_t size);
typedef void (*MMFREEPROC)(MMPOOL* pool, void* block);
