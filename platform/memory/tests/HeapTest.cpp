#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <windows.h>
#include "platform/testing/Faults.h"

TEST(Heap, BlocksLiveUntilFreedOrTheirHeapIsDestroyed) {
    HANDLE heap = HeapCreate(0, 8192, 0);
    ASSERT_NE(heap, nullptr);
    auto* zeroed = static_cast<unsigned char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 64));
    ASSERT_NE(zeroed, nullptr);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(zeroed[i], 0) << i;
    void* other = HeapAlloc(heap, 0, 0);
    EXPECT_NE(other, nullptr);
    EXPECT_TRUE(HeapFree(heap, 0, other));
    // A block is freed once; one of another heap is refused.
    EXPECT_FALSE(HeapFree(heap, 0, other));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    HANDLE second = HeapCreate(0, 0, 0);
    EXPECT_FALSE(HeapFree(second, 0, zeroed));
    EXPECT_TRUE(HeapFree(heap, 0, nullptr));
    // The rest goes with the heap (LeakSanitizer would report it otherwise).
    EXPECT_TRUE(HeapDestroy(heap));
    EXPECT_TRUE(HeapDestroy(second));
    EXPECT_FALSE(HeapDestroy(heap));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(HeapAlloc(heap, 0, 1), nullptr);
}

TEST(Heap, AFixedHeapAndAnArmedFaultRefuseBlocks) {
    HANDLE heap = HeapCreate(0, 0, 100);
    ASSERT_NE(heap, nullptr);
    void* a = HeapAlloc(heap, 0, 60);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(HeapAlloc(heap, 0, 41), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_NE(HeapAlloc(heap, 0, 40), nullptr);
    EXPECT_TRUE(HeapFree(heap, 0, a));
    EXPECT_NE(HeapAlloc(heap, 0, 60), nullptr);

    platform::faults::arm("HeapAlloc");
    EXPECT_EQ(HeapAlloc(heap, 0, 1), nullptr);
    EXPECT_NE(HeapAlloc(heap, 0, 0), nullptr);  // one call only
    EXPECT_TRUE(HeapDestroy(heap));
}

TEST(Heap, AFreedLargeBlockIsReusedAndZeroedOnlyWhenAsked) {
    constexpr SIZE_T kLarge = 1 << 20;
    HANDLE heap = HeapCreate(0, 0, 0);
    ASSERT_NE(heap, nullptr);
    auto* first = static_cast<unsigned char*>(HeapAlloc(heap, 0, kLarge));
    ASSERT_NE(first, nullptr);
    std::memset(first, 0xAB, kLarge);
    EXPECT_TRUE(HeapFree(heap, 0, first));
    // A kept block is still freed only once.
    EXPECT_FALSE(HeapFree(heap, 0, first));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    auto* zeroed = static_cast<unsigned char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, kLarge - 100));
    ASSERT_EQ(zeroed, first);
    for (SIZE_T i = 0; i < kLarge - 100; ++i)
        ASSERT_EQ(zeroed[i], 0) << i;
    EXPECT_TRUE(HeapFree(heap, 0, zeroed));

    // A request far smaller than the kept block gets a block of its own.
    auto* small = HeapAlloc(heap, 0, kLarge / 4);
    EXPECT_NE(small, first);
    auto* again = HeapAlloc(heap, 0, kLarge);
    EXPECT_EQ(again, first);
    // A larger request than any kept block is a fresh one.
    auto* larger = HeapAlloc(heap, 0, kLarge + 1);
    EXPECT_NE(larger, nullptr);
    EXPECT_NE(larger, first);
    EXPECT_TRUE(HeapFree(heap, 0, small));
    EXPECT_TRUE(HeapFree(heap, 0, again));
    EXPECT_TRUE(HeapFree(heap, 0, larger));
    EXPECT_TRUE(HeapDestroy(heap));  // kept blocks go with the heap
}

TEST(Heap, KeptBlocksCountNeitherAgainstAFixedHeapNorPastAFault) {
    constexpr SIZE_T kLarge = 1 << 20;
    HANDLE heap = HeapCreate(0, 0, kLarge + 1000);
    ASSERT_NE(heap, nullptr);
    void* a = HeapAlloc(heap, 0, kLarge);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(HeapAlloc(heap, 0, 1001), nullptr);
    EXPECT_TRUE(HeapFree(heap, 0, a));
    // The kept block's bytes are free again: the whole maximum can be asked for.
    void* b = HeapAlloc(heap, 0, kLarge + 1000);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(HeapFree(heap, 0, b));

    // An armed fault refuses even a request a kept block could serve.
    platform::faults::arm("HeapAlloc");
    EXPECT_EQ(HeapAlloc(heap, 0, kLarge), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    void* c = HeapAlloc(heap, 0, kLarge);
    EXPECT_NE(c, nullptr);
    EXPECT_TRUE(HeapFree(heap, 0, c));
    EXPECT_TRUE(HeapDestroy(heap));
}

// Blocks from a display-list block's size (64 KiB) up are kept for reuse: display-list blocks,
// a page's first spill, band buffers.
TEST(Heap, BlocksFrom64KiBUpAreKeptForReuse) {
    for (SIZE_T bytes : {SIZE_T(65536), SIZE_T(70000), SIZE_T(233320)}) {
        HANDLE heap = HeapCreate(0, 0, 0);
        ASSERT_NE(heap, nullptr);
        void* first = HeapAlloc(heap, 0, bytes);
        ASSERT_NE(first, nullptr) << bytes;
        EXPECT_TRUE(HeapFree(heap, 0, first));
        // Had the block gone back to malloc, this would most likely take it.
        void* other = std::malloc(bytes);
        void* again = HeapAlloc(heap, 0, bytes);
        EXPECT_EQ(again, first) << bytes;
        EXPECT_NE(other, first) << bytes;
        std::free(other);
        EXPECT_TRUE(HeapFree(heap, 0, again));
        EXPECT_TRUE(HeapDestroy(heap));
    }
}

// Thousands of blocks freed out of order: each is found and freed once, whatever was freed
// around it before.
TEST(Heap, ManyBlocksFreedInAnyOrderAreEachFreedOnce) {
    HANDLE heap = HeapCreate(0, 0, 0);
    ASSERT_NE(heap, nullptr);
    std::vector<void*> blocks;
    for (int i = 0; i < 5000; ++i) {
        blocks.push_back(HeapAlloc(heap, 0, 16 + i % 200));
        ASSERT_NE(blocks.back(), nullptr);
    }
    for (size_t step : {3, 7, 2, 1}) {
        for (size_t i = 0; i < blocks.size(); i += step) {
            if (!blocks[i])
                continue;
            EXPECT_TRUE(HeapFree(heap, 0, blocks[i])) << i;
            EXPECT_FALSE(HeapFree(heap, 0, blocks[i])) << i;
            blocks[i] = nullptr;
        }
    }
    // The freed addresses are handed out again and found again.
    for (int i = 0; i < 100; ++i)
        blocks[i] = HeapAlloc(heap, 0, 32);
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(HeapFree(heap, 0, blocks[i])) << i;
    EXPECT_TRUE(HeapDestroy(heap));
}
