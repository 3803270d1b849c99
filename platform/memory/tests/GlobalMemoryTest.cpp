/*
 * Pins down what callers may rely on from global memory blocks, the memory status query and the
 * process heap. Blocks are followed through allocation, resizing and release, with their size read
 * back even after a refused resize. Armed faults make a named call fail, so the refusal paths run
 * without exhausting memory.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <windows.h>
#include "platform/testing/Faults.h"

TEST(GlobalMemory, BlocksKnowTheirSizeAndKeepDataWhenTheyGrow) {
    auto* zeroed = static_cast<BYTE*>(GlobalAlloc(GPTR, 100));
    ASSERT_NE(zeroed, nullptr);
    EXPECT_EQ(GlobalSize(zeroed), 100u);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(zeroed[i], 0) << i;
    EXPECT_EQ(GlobalLock(zeroed), zeroed);
    std::memcpy(zeroed, "kept", 4);
    auto* grown = static_cast<BYTE*>(GlobalReAlloc(zeroed, 5000, GMEM_MOVEABLE | GMEM_ZEROINIT));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(GlobalSize(grown), 5000u);
    EXPECT_EQ(std::memcmp(grown, "kept", 4), 0);
    // The last of the added bytes 100 to 4999, which GMEM_ZEROINIT must clear.
    EXPECT_EQ(grown[4999], 0);
    EXPECT_EQ(GlobalFree(grown), nullptr);
}

TEST(GlobalMemory, FixedBlockDoesNotGrowWithoutLeaveToMove) {
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, 16);
    EXPECT_EQ(GlobalReAlloc(block, 32, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(GlobalSize(block), 16u);
    // The refused growth left the block valid, so it can still be shrunk, which needs no leave to
    // move.
    HGLOBAL smaller = GlobalReAlloc(block, 8, 0);
    ASSERT_NE(smaller, nullptr);
    EXPECT_EQ(GlobalSize(smaller), 8u);
    GlobalFree(smaller);
}

TEST(GlobalMemory, FaultRefusesTheBlockAndKeepsTheOldOne) {
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, 16);
    platform::faults::arm("GlobalAlloc");
    EXPECT_EQ(GlobalReAlloc(block, 64, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(GlobalSize(block), 16u);
    // The reallocation used up the first fault, which it shares with GlobalAlloc, so it is armed
    // again.
    platform::faults::arm("GlobalAlloc");
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 16), nullptr);
    GlobalFree(block);
}

TEST(GlobalMemory, StatusReportsTheMachinesPhysicalMemory) {
    MEMORYSTATUSEX status = {};
    // dwLength is still 0 here; the query is refused until the caller states the structure's size.
    EXPECT_FALSE(GlobalMemoryStatusEx(&status));
    status.dwLength = sizeof status;
    ASSERT_TRUE(GlobalMemoryStatusEx(&status));
    EXPECT_GT(status.ullTotalPhys, 0u);
    EXPECT_LE(status.ullAvailPhys, status.ullTotalPhys);
    platform::faults::arm("GlobalMemoryStatusEx");
    EXPECT_FALSE(GlobalMemoryStatusEx(&status));
}

TEST(ProcessHeap, IsOneHeapForTheProcess) {
    HANDLE heap = GetProcessHeap();
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(GetProcessHeap(), heap);
    void* block = HeapAlloc(heap, HEAP_ZERO_MEMORY, 32);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(HeapFree(heap, 0, block));
}
