// The pool allocator: rounding and the 24-byte header, first fit, splitting and taking whole,
// new chunks, the merges of mmFree, rejected frees, heap refusal, and the tiling of every chunk
// after random use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/mm.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "platform/testing/Faults.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

namespace {

// Drives the pool allocator through allocations and frees and checks the block lists, the counters
// and the chunk layout it leaves. A chunk is an 8-byte link followed by blocks, each a 24-byte
// header and its payload; used and free blocks hang on two circular lists whose heads lie in the
// pool. A fresh pool has one chunk with a capacity of 511992 bytes, held by a single free block of
// 511992 - 24 = 511968. Tests compare positions as offsets from that first chunk, and
// expectConsistent() checks the lists against the memory itself.
class MmPoolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        POSTLOG_SetFilePath("C:\\pool.log");
        POSTLOG_SetFlags(POSTLOG_FLAG_EXCEPTION);
        heap_ = HeapCreate(0, 1024, 0);
        ASSERT_NE(heap_, nullptr);
        pool_ = mmInit(heap_, MMPOOL_ENGINE_CHUNK);
        ASSERT_NE(pool_, nullptr);
        chunk_ = reinterpret_cast<BYTE*>(pool_->first_chunk);
    }
    void TearDown() override {
        // Disarmed first, so that a fault left over from a failed test cannot hit the heap calls
        // below.
        platform::faults::disarmAll();
        mmDestroy(pool_);
        // mmDestroy leaves the pool structure itself to the caller, who frees it after the call
        // and before the heap goes.
        HeapFree(heap_, 0, pool_);
        HeapDestroy(heap_);
        POSTLOG_SetFlags(0xFFFF);
    }

    std::vector<const MMBLOCK*> freeBlocks() const {
        std::vector<const MMBLOCK*> blocks;
        // The list is circular and ends at its head inside the pool, not at null; the head is no
        // block and is left out.
        for (const MMBLOCK* b = pool_->free.next; b != &pool_->free; b = b->next)
            blocks.push_back(b);
        return blocks;
    }
    const MMBLOCK* header(void* payload) const { return mmBlockOf(payload); }
    uint64_t offset(const void* p) const { return uint64_t(static_cast<const BYTE*>(p) - chunk_); }
    std::string log() const {
        return platform::testing::readFile(platform::hostPath(L"C:\\pool.log"));
    }

    // Every chunk is tiled exactly by blocks; each block is on exactly one list, the free list
    // runs in ascending address order, no two free blocks touch, and in use is the sum over the
    // used blocks.
    void expectConsistent() const {
        // Which list each block was found on, by header address. The walk over the chunks below
        // uses it to tell a real header from other memory.
        std::map<const MMBLOCK*, char> lists;
        uint64_t used = 0;
        for (const MMBLOCK* b = pool_->used.next; b != &pool_->used; b = b->next) {
            ASSERT_EQ(b->next->prev, b);
            lists[b] = 'u';
            // A block's size leaves out its header, while in_use counts it.
            used += b->size + 24;
        }
        EXPECT_EQ(used, pool_->in_use);
        const MMBLOCK* lower = nullptr;
        for (const MMBLOCK* b : freeBlocks()) {
            ASSERT_EQ(b->next->prev, b);
            EXPECT_LT(lower, b) << "free list out of address order";
            lower = b;
            ASSERT_EQ(lists.count(b), 0u) << "block on both lists";
            lists[b] = 'f';
        }
        uint64_t capacity = 0;
        size_t seen = 0;
        for (const MMCHUNK* c = pool_->first_chunk; c; c = c->next) {
            const BYTE* at = reinterpret_cast<const BYTE*>(c) + 8;
            const BYTE* end = nullptr;
            char previous = 0;
            // The walk ends at the first address that is no listed block. After a gap or a wrong
            // size the blocks behind it go unseen, and the count of seen blocks then falls short
            // of the lists.
            while (lists.count(reinterpret_cast<const MMBLOCK*>(at))) {
                const auto* b = reinterpret_cast<const MMBLOCK*>(at);
                EXPECT_EQ(b->size % MMPOOL_GRANULE, 0u);
                const char kind = lists[b];
                // Two free blocks in a row within a chunk mean that mmFree missed a merge.
                // previous starts anew in each chunk, as blocks of different chunks are never
                // neighbours: a link lies between them.
                EXPECT_FALSE(kind == 'f' && previous == 'f') << "free blocks not merged";
                previous = kind;
                ++seen;
                at += 24 + b->size;
                end = at;
            }
            ASSERT_NE(end, nullptr);
            // The bytes from the chunk's start to the end of its last block, less the 8-byte link,
            // are what the chunk adds to the capacity.
            capacity += uint64_t(end - reinterpret_cast<const BYTE*>(c)) - 8;
        }
        EXPECT_EQ(seen, lists.size()) << "blocks outside the chunks";
        EXPECT_EQ(capacity, pool_->capacity);
    }

    HANDLE heap_ = nullptr;
    MMPOOL* pool_ = nullptr;
    BYTE* chunk_ = nullptr;
    platform::testing::TempRoot root_;
};

TEST_F(MmPoolTest, SizeZeroYieldsNothing) {
    EXPECT_EQ(mmAlloc(pool_, 0), nullptr);
    EXPECT_EQ(pool_->in_use, 0u);
    ASSERT_EQ(freeBlocks().size(), 1u);
    EXPECT_EQ(freeBlocks()[0]->size, 511968u);
    EXPECT_EQ(mmAlloc(nullptr, 8), nullptr);
}

TEST_F(MmPoolTest, SizesThatWouldWrapAroundYieldNothing) {
    // Each size wraps at a different step: SIZE_MAX when rounded up to 8, SIZE_MAX - 7 (already a
    // multiple of 8) when the 24-byte header is added, and SIZE_MAX - 80, rounded to 2^64 - 80,
    // when the 80 bytes extra of a new chunk are added.
    for (size_t size : {SIZE_MAX, SIZE_MAX - 7, SIZE_MAX - 80})
        EXPECT_EQ(mmAlloc(pool_, size), nullptr) << size;
    EXPECT_EQ(pool_->in_use, 0u);
    EXPECT_EQ(pool_->first_chunk->next, nullptr);
    // One byte less than a link and one header, 8 + 24 = 32.
    EXPECT_EQ(mmInit(heap_, 31), nullptr);
}

TEST_F(MmPoolTest, SizesRoundToTheGranuleBehindAHeader) {
    struct Case {
        size_t request;
        uint64_t payload;
    } cases[] = {{1, 8}, {4, 8}, {8, 8}, {9, 16}, {24, 24}, {1001, 1008}};
    uint64_t inUse = 0;
    // Blocks are cut from the front of the free block, so they follow each other from offset 8,
    // behind the link. The six payloads sum to 1072 and their headers to 144, which puts the free
    // rest at 8 + 1216 = 1224.
    uint64_t at = 8;
    for (const Case& c : cases) {
        void* p = mmAlloc(pool_, c.request);
        ASSERT_NE(p, nullptr) << c.request;
        EXPECT_EQ(header(p)->size, c.payload) << c.request;
        EXPECT_EQ(offset(p), at + 24) << c.request;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u) << c.request;
        inUse += c.payload + 24;
        at += c.payload + 24;
        EXPECT_EQ(pool_->in_use, inUse) << c.request;
        EXPECT_EQ(pool_->used.next, header(p)) << "the newest block heads the used list";
    }
    ASSERT_EQ(freeBlocks().size(), 1u);
    EXPECT_EQ(offset(freeBlocks()[0]), at);
    expectConsistent();
}

TEST_F(MmPoolTest, OneByteGrowsTheUseByAHeaderAndEightBytes) {
    void* p = mmAlloc(pool_, 1);
    EXPECT_EQ(offset(p), 32u);
    EXPECT_EQ(pool_->in_use, 32u);
    EXPECT_EQ(freeBlocks()[0]->size, 511968u - 32u);
}

TEST_F(MmPoolTest, FreeBlockOfExactlyAPlusAHeaderIsTakenWhole) {
    void* a = mmAlloc(pool_, 64);
    // Keeps the freed block from merging with the free rest of the chunk, so that its size stays
    // 64.
    void* fence = mmAlloc(pool_, 8);
    mmFree(pool_, a);
    // 64 = 40 + 24: not split, the block keeps its 64 bytes.
    void* again = mmAlloc(pool_, 40);
    EXPECT_EQ(again, a);
    EXPECT_EQ(header(again)->size, 64u);
    // in_use grows by the whole block taken, 64 + 24 = 88, not by the 40 bytes asked for; the
    // fence adds 8 + 24.
    EXPECT_EQ(pool_->in_use, 88u + 32u);
    ASSERT_EQ(freeBlocks().size(), 1u);
    mmFree(pool_, again);
    // 64 > 32 + 24: split, the rest stays free where the block was.
    void* split = mmAlloc(pool_, 32);
    EXPECT_EQ(split, a);
    EXPECT_EQ(header(split)->size, 32u);
    ASSERT_EQ(freeBlocks().size(), 2u);
    EXPECT_EQ(offset(freeBlocks()[0]), 8u + 24u + 32u);
    // 64 - 32 for the payload - 24 for the new header leaves 8, the smallest payload there is.
    EXPECT_EQ(freeBlocks()[0]->size, 8u);
    mmFree(pool_, fence);
    expectConsistent();
}

TEST_F(MmPoolTest, FirstFitTakesTheLowestBlockThatIsLargeEnough) {
    void* small = mmAlloc(pool_, 16);
    mmAlloc(pool_, 8);
    void* large = mmAlloc(pool_, 200);
    mmAlloc(pool_, 8);
    mmFree(pool_, small);
    mmFree(pool_, large);
    // The 8-byte blocks between keep the two freed ones apart. The 16-byte block is too small for
    // 100, and the 200-byte one comes before the far larger rest of the chunk.
    EXPECT_EQ(mmAlloc(pool_, 100), large);
    EXPECT_EQ(mmAlloc(pool_, 16), small);
    expectConsistent();
}

TEST_F(MmPoolTest, LargeRequestAddsItsOwnChunk) {
    // More than the 511968 bytes an ordinary chunk can give. The new chunk is a + 80 bytes:
    // without the link and one header that is a free block of a + 48.
    const size_t a = 520000;
    void* p = mmAlloc(pool_, a);
    ASSERT_NE(p, nullptr);
    const MMCHUNK* second = pool_->first_chunk->next;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->next, nullptr);
    EXPECT_EQ(static_cast<BYTE*>(p), reinterpret_cast<const BYTE*>(second) + 32);
    EXPECT_EQ(pool_->capacity, 511992u + (a + 80 - 8));
    // The chunk's free block of a + 48 bytes is split, leaving 24 bytes free behind it.
    // The free list runs by address, wherever the heap put the new chunk.
    std::vector<const MMBLOCK*> free = freeBlocks();
    ASSERT_EQ(free.size(), 2u);
    if (free[0]->size == 24u)
        std::swap(free[0], free[1]);
    EXPECT_EQ(free[0]->size, 511968u);
    EXPECT_EQ(free[1]->size, 24u);
    EXPECT_EQ(reinterpret_cast<const BYTE*>(free[1]), static_cast<BYTE*>(p) + a);
    expectConsistent();
}

TEST_F(MmPoolTest, FullChunkIsFollowedByAnEngineSizedOne) {
    // 511944 + 24 is exactly the free block's 511968, so it is not split and nothing stays free in
    // the first chunk.
    ASSERT_NE(mmAlloc(pool_, 511968 - 24), nullptr);  // takes the whole free block
    void* p = mmAlloc(pool_, 1000);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(pool_->first_chunk->next, nullptr);
    EXPECT_EQ(pool_->capacity, 2u * 511992u);
    expectConsistent();
}

// A buffer grown step by step, each size a chunk of its own and the old one freed, as a path's
// point buffer grows: the outgrown chunks go back to the heap; the first chunk stays, and so
// does a chunk that still holds a block.
TEST_F(MmPoolTest, ChunksLeftWhollyFreeGoBackToTheHeap) {
    void* buffer = nullptr;
    size_t size = 520000;
    // The new buffer is allocated while the old one still lives, as a copy would need it. An
    // outgrown chunk has only 48 bytes to spare, so each step of 8000 needs a new chunk.
    for (; size < 1200000; size += 8000) {
        void* grown = mmAlloc(pool_, size);
        ASSERT_NE(grown, nullptr) << size;
        if (buffer)
            mmFree(pool_, buffer);
        buffer = grown;
    }
    // Undoes the loop's last increment, so that size is again that of the live buffer, 1192000.
    size -= 8000;
    ASSERT_NE(pool_->first_chunk->next, nullptr);
    EXPECT_EQ(pool_->first_chunk->next->next, nullptr);
    EXPECT_EQ(pool_->capacity, 511992u + (size + 80 - 8));
    expectConsistent();
    mmFree(pool_, buffer);
    EXPECT_EQ(pool_->first_chunk->next, nullptr);
    EXPECT_EQ(pool_->capacity, 511992u);
    EXPECT_EQ(freeBlocks().size(), 1u);

    ASSERT_NE(mmAlloc(pool_, 511968), nullptr);  // the first chunk whole
    void* a = mmAlloc(pool_, 1000);
    void* b = mmAlloc(pool_, 1000);  // both in a second chunk
    // b still lies in the second chunk, so this free must not give the chunk back; freeing b does.
    mmFree(pool_, a);
    ASSERT_NE(pool_->first_chunk->next, nullptr);
    expectConsistent();
    mmFree(pool_, b);
    EXPECT_EQ(pool_->first_chunk->next, nullptr);
    EXPECT_EQ(pool_->capacity, 511992u);
    expectConsistent();
}

// Chunks come from the heap uncleared: a pool built on memory the heap held before (full of
// junk) still ends its chunk list where it ends, grows and is destroyed whole.
TEST_F(MmPoolTest, APoolOnReusedHeapMemoryKeepsItsChunkListWhole) {
    HANDLE heap = HeapCreate(0, 1024, 0);
    ASSERT_NE(heap, nullptr);
    // One junk block for the pool's first chunk and one large enough for the 520080 bytes of the
    // big request's chunk. A link left unset would read as 0xA5 bytes instead of null.
    for (size_t bytes : {MMPOOL_ENGINE_CHUNK, size_t{600000}}) {
        void* junk = HeapAlloc(heap, 0, bytes);
        ASSERT_NE(junk, nullptr) << bytes;
        std::memset(junk, 0xA5, bytes);
        HeapFree(heap, 0, junk);  // kept by the heap and handed out again
    }
    MMPOOL* pool = mmInit(heap, MMPOOL_ENGINE_CHUNK);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->first_chunk->next, nullptr);
    void* big = mmAlloc(pool, 520000);  // a chunk of its own
    ASSERT_NE(big, nullptr);
    ASSERT_NE(pool->first_chunk->next, nullptr);
    EXPECT_EQ(pool->first_chunk->next->next, nullptr);
    mmFree(pool, big);
    mmDestroy(pool);
    HeapFree(heap, 0, pool);
    EXPECT_TRUE(HeapDestroy(heap));
}

TEST_F(MmPoolTest, HeapRefusalLeavesThePoolUnchanged) {
    // Takes the only free block whole, so that the next request has to ask the heap for a chunk.
    ASSERT_NE(mmAlloc(pool_, 511968), nullptr);
    platform::faults::arm("HeapAlloc");
    EXPECT_EQ(mmAlloc(pool_, 8), nullptr);
    EXPECT_EQ(pool_->first_chunk->next, nullptr);
    EXPECT_EQ(pool_->capacity, 511992u);
    EXPECT_EQ(pool_->in_use, 511992u);
    EXPECT_TRUE(freeBlocks().empty());
    // The armed fault hits one call only: without disarming, the same request now gets its chunk.
    EXPECT_NE(mmAlloc(pool_, 8), nullptr);
    expectConsistent();
}

TEST_F(MmPoolTest, FreeingFirstThirdSecondLeavesOneBlock) {
    void* first = mmAlloc(pool_, 40);
    void* second = mmAlloc(pool_, 16);
    void* third = mmAlloc(pool_, 80);
    void* fence = mmAlloc(pool_, 8);
    mmFree(pool_, first);
    mmFree(pool_, third);
    // The freed first and third blocks, and the chunk's rest, which the fence keeps apart from the
    // third.
    EXPECT_EQ(freeBlocks().size(), 3u);
    mmFree(pool_, second);
    const std::vector<const MMBLOCK*> free = freeBlocks();
    ASSERT_EQ(free.size(), 2u);
    EXPECT_EQ(free[0], header(first));
    // Freeing the middle block joins it with both neighbours, and the two inner headers become
    // payload: 136 + 48 = 184.
    EXPECT_EQ(free[0]->size, 40u + 16u + 80u + 2 * 24u);
    EXPECT_EQ(pool_->in_use, 32u);
    mmFree(pool_, fence);
    EXPECT_EQ(freeBlocks().size(), 1u);
    expectConsistent();
}

TEST_F(MmPoolTest, BlockInFrontOfTheFirstFreeBlockMergesAndHeadsTheList) {
    void* a = mmAlloc(pool_, 16);
    void* b = mmAlloc(pool_, 16);
    mmFree(pool_, b);  // merges with the free rest of the chunk
    ASSERT_EQ(freeBlocks().size(), 1u);
    mmFree(pool_, a);
    ASSERT_EQ(freeBlocks().size(), 1u);
    EXPECT_EQ(freeBlocks()[0], header(a));
    // The whole chunk is one free block again, its header where the first allocation had been.
    EXPECT_EQ(freeBlocks()[0]->size, 511968u);
}

TEST_F(MmPoolTest, FreedBlocksKeepAddressOrder) {
    std::vector<void*> blocks;
    for (int i = 0; i < 8; ++i)
        blocks.push_back(mmAlloc(pool_, 8));
    // Blocks 1, 3 and 5 have used neighbours on both sides and cannot merge, so their order in the
    // list shows sorting by address and not by time of freeing.
    for (int i : {5, 1, 3, 7})
        mmFree(pool_, blocks[i]);
    const std::vector<const MMBLOCK*> free = freeBlocks();
    ASSERT_EQ(free.size(), 4u);  // the seventh merged with the chunk's rest
    EXPECT_EQ(free[0], header(blocks[1]));
    EXPECT_EQ(free[1], header(blocks[3]));
    EXPECT_EQ(free[2], header(blocks[5]));
    EXPECT_EQ(free[3], header(blocks[7]));
    expectConsistent();
}

TEST_F(MmPoolTest, DamagedOrMissingBlocksAreReportedAndIgnored) {
    void* p = mmAlloc(pool_, 16);
    const uint64_t inUse = pool_->in_use;
    mmFree(pool_, nullptr);
    mmFree(nullptr, p);
    MMBLOCK* h = mmBlockOf(p);
    MMBLOCK* next = h->next;
    // A block with a null link counts as damaged. Each link is put back before the next trial, so
    // that each call meets one fault alone.
    h->next = nullptr;
    mmFree(pool_, p);
    h->next = next;
    MMBLOCK* prev = h->prev;
    h->prev = nullptr;
    mmFree(pool_, p);
    h->prev = prev;
    EXPECT_EQ(pool_->in_use, inUse);
    const std::string text = log();
    size_t reports = 0;
    for (size_t at = text.find("NULL EXCEPTION (mmFree()"); at != std::string::npos;
         at = text.find("NULL EXCEPTION (mmFree()", at + 1))
        ++reports;
    // One report each for the null block, the null pool, the null next and the null prev.
    EXPECT_EQ(reports, 4u) << text;
    // Restored, the block can still be freed, which shows that the refused calls left it on its
    // list.
    mmFree(pool_, p);
    EXPECT_EQ(pool_->in_use, 0u);
    expectConsistent();
}

TEST_F(MmPoolTest, RandomUseKeepsEveryChunkTiledAndFreesToSingleBlocks) {
    // A fixed seed, so that a failure comes back with the same sequence of steps.
    std::mt19937 random(107);
    std::vector<void*> live;
    for (int step = 0; step < 4000; ++step) {
        // Two steps in three allocate, so the live set grows; one request in ten may be up to
        // 200000 bytes, which forces further chunks.
        if (live.empty() || random() % 3 != 0) {
            const size_t size = random() % 10 == 0 ? 1 + random() % 200000 : 1 + random() % 300;
            void* p = mmAlloc(pool_, size);
            ASSERT_NE(p, nullptr);
            EXPECT_GE(header(p)->size, size);
            // Fills all the bytes asked for, so that an overlap would destroy a neighbour's header
            // and show in the consistency check.
            std::memset(p, 0xA5, size);
            live.push_back(p);
        } else {
            const size_t i = random() % live.size();
            mmFree(pool_, live[i]);
            live.erase(live.begin() + long(i));
        }
        if (step % 500 == 0)
            expectConsistent();
    }
    expectConsistent();
    std::shuffle(live.begin(), live.end(), random);
    for (void* p : live)
        mmFree(pool_, p);
    EXPECT_EQ(pool_->in_use, 0u);
    size_t chunks = 0;
    for (const MMCHUNK* c = pool_->first_chunk; c; c = c->next)
        ++chunks;
    // With nothing in use, each chunk still held must have merged into a single free block.
    EXPECT_EQ(freeBlocks().size(), chunks);
    expectConsistent();
}

}  // namespace
