/*
 * Checks critical sections, thread-local slots and the interlocked functions. The lock and slot
 * tests start other threads and join them before looking at the results, so plain variables can
 * carry the answers back. The interlocked test stays on one thread and compares return values with
 * what is left in memory.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <windows.h>

TEST(CriticalSection, IsRecursiveForItsOwnerAndExclusiveForOthers) {
    CRITICAL_SECTION cs;
    ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, 4000));
    EnterCriticalSection(&cs);
    EXPECT_TRUE(TryEnterCriticalSection(&cs));  // the owner again
    BOOL otherGot = TRUE;
    // The try has to come from another thread, since the owner's own would succeed. Two enters
    // need two leaves before it can.
    std::thread([&] { otherGot = TryEnterCriticalSection(&cs); }).join();
    EXPECT_FALSE(otherGot);
    LeaveCriticalSection(&cs);
    std::thread([&] { otherGot = TryEnterCriticalSection(&cs); }).join();
    EXPECT_FALSE(otherGot);  // still held once
    LeaveCriticalSection(&cs);
    std::thread([&] {
        otherGot = TryEnterCriticalSection(&cs);
        // The thread that took the section must leave it itself, before it ends and the section is
        // deleted.
        if (otherGot)
            LeaveCriticalSection(&cs);
    }).join();
    EXPECT_TRUE(otherGot);
    DeleteCriticalSection(&cs);
}

TEST(CriticalSection, SerialisesThreads) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    long counter = 0;  // not atomic: only the lock protects it
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                EnterCriticalSection(&cs);
                // A separate read and write: if two threads overlapped here, updates would be lost
                // and the total would fall below 4 * 10000.
                counter = counter + 1;
                LeaveCriticalSection(&cs);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 40000);
    DeleteCriticalSection(&cs);
}

TEST(Tls, ValuesArePerThreadAndAFreedSlotComesBackEmpty) {
    DWORD slot = TlsAlloc();
    ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
    int mine = 1, theirs = 2;
    ASSERT_TRUE(TlsSetValue(slot, &mine));
    // Starts non-null, so a null afterwards shows that the new thread found its slot empty.
    void* seen = &mine;
    std::thread([&] {
        seen = TlsGetValue(slot);
        TlsSetValue(slot, &theirs);
    }).join();
    EXPECT_EQ(seen, nullptr);
    // A successful TlsGetValue clears the last error, which lets a caller tell a stored null from
    // a failure.
    SetLastError(ERROR_ACCESS_DENIED);
    EXPECT_EQ(TlsGetValue(slot), &mine);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);

    ASSERT_TRUE(TlsFree(slot));
    EXPECT_EQ(TlsGetValue(slot), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(TlsFree(slot));
    DWORD again = TlsAlloc();
    ASSERT_NE(again, TLS_OUT_OF_INDEXES);
    EXPECT_EQ(TlsGetValue(again), nullptr);  // the old value does not come back
    TlsFree(again);
    EXPECT_FALSE(TlsSetValue(TLS_OUT_OF_INDEXES, &mine));
}

TEST(Interlocked, AnswerAsWindowsDoes) {
    LONG v = 5;
    EXPECT_EQ(InterlockedIncrement(&v), 6);
    EXPECT_EQ(InterlockedDecrement(&v), 5);
    // Returns the value before the addition, 5, unlike the increment and decrement above, which
    // return the new one.
    EXPECT_EQ(InterlockedExchangeAdd(&v, 3), 5);
    EXPECT_EQ(v, 8);
    EXPECT_EQ(InterlockedExchange(&v, 1), 8);
    // The new value comes before the one compared with: v is 1, not 2, so 9 is not stored.
    EXPECT_EQ(InterlockedCompareExchange(&v, 9, 2), 1);  // no match: unchanged
    EXPECT_EQ(v, 1);
    EXPECT_EQ(InterlockedCompareExchange(&v, 9, 1), 1);
    EXPECT_EQ(v, 9);
    int a = 0, b = 0;
    PVOID p = &a;
    EXPECT_EQ(InterlockedCompareExchangePointer(&p, &b, &a), &a);
    EXPECT_EQ(p, &b);
}
