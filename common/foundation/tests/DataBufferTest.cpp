/*
 * Checks how the byte buffer grows, copies and survives a failed allocation, and how the
 * wide-character buffer counts its terminating NUL. The allocator is a function given to the
 * constructor, so the tests pass one that counts its calls and one that returns null.
 */
#include <gtest/gtest.h>

#include <new>

#include "common/foundation/DataBuffer.h"

namespace {

// Global because a plain function pointer carries no state; the test that reads it sets it to zero
// first.
int g_allocations = 0;
BYTE* countingAllocate(uint32_t count) {
    ++g_allocations;
    return DataBuffer::defaultAllocate(count);
}
BYTE* failingAllocate(uint32_t) {
    return nullptr;
}

}  // namespace

TEST(DataBuffer, ReserveKeepsTheElementsInUseAndAddsOne) {
    g_allocations = 0;
    DataBuffer buffer(countingAllocate, nullptr);
    EXPECT_EQ(buffer.data(), nullptr);
    EXPECT_EQ(buffer.capacity(), 0u);
    const BYTE bytes[] = {1, 2, 3};
    buffer.assign(bytes, 3);
    // Room is made for one element more than asked: 3 give 4 here, and 10 give 11 below.
    EXPECT_EQ(buffer.capacity(), 4u);
    buffer.reserve(3);  // already room for 3 + 1
    EXPECT_EQ(g_allocations, 1);
    buffer.reserve(10);
    EXPECT_EQ(buffer.capacity(), 11u);
    EXPECT_EQ(buffer.length(), 3u);
    EXPECT_EQ(buffer.toVector(), (std::vector<BYTE>{1, 2, 3}));
    buffer.append(bytes, 2);
    EXPECT_EQ(buffer.toVector(), (std::vector<BYTE>{1, 2, 3, 1, 2}));

    DataBuffer copy(buffer);
    EXPECT_NE(copy.data(), buffer.data());
    EXPECT_EQ(copy.toVector(), buffer.toVector());
}

TEST(DataBuffer, AFailedAllocationThrowsAndKeepsTheOldContents) {
    DataBuffer buffer(failingAllocate, nullptr);
    const BYTE b = 7;
    EXPECT_THROW(buffer.assign(&b, 1), std::bad_alloc);
    EXPECT_EQ(buffer.length(), 0u);
    EXPECT_EQ(buffer.data(), nullptr);

    DataBuffer normal;
    normal.assign(&b, 1);
    // One more than UINT32_MAX wraps to 0 in 32 bits, so this must throw rather than allocate a
    // tiny buffer.
    EXPECT_THROW(normal.reserve(UINT32_MAX), std::bad_alloc);
    EXPECT_EQ(normal.toVector(), std::vector<BYTE>{7});
}

TEST(WideCharBuffer, HoldsOneNulUntilAssignedAndCountsTheNul) {
    WideCharBuffer text;
    EXPECT_EQ(text.length(), 1u);
    EXPECT_STREQ(text.c_str(), L"");
    text = L"printer \u00e9";
    // Nine characters and the NUL.
    EXPECT_EQ(text.length(), 10u);
    EXPECT_EQ(text.str(), L"printer \u00e9");
    // The source lies in the storage being replaced, so it has to be copied before that storage is
    // released or overwritten.
    text = text.c_str() + 8;  // a text inside the buffer itself
    EXPECT_EQ(text.str(), L"\u00e9");
    text = nullptr;
    EXPECT_EQ(text.length(), 1u);
    text = L"x";
    text.reset();
    EXPECT_EQ(text.length(), 1u);
    EXPECT_STREQ(text.c_str(), L"");
}
