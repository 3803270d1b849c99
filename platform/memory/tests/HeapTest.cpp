#include <gtest/gtest.h>

#include <cstring>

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
