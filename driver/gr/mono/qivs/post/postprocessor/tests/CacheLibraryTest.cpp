// The cache library: the chain's free and in-use parts, growth of a full table, bucket search,
// reordering by use count, giving entries back and ending the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <list>
#include <map>
#include <random>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/fcachelib.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "platform/testing/Faults.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

namespace {

struct TestEntry {
    CACHELINK link;
    uint64_t key;
    uint32_t count;
    BYTE* data;
};

class CacheLibraryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        POSTLOG_SetFilePath("C:\\cache.log");
        POSTLOG_SetFlags(POSTLOG_FLAG_EXCEPTION);
        dev_.heap = HeapCreate(0, 4096, 0);
        ASSERT_NE(dev_.heap, nullptr);
    }
    void TearDown() override {
        platform::faults::disarmAll();
        cacheEnd(&dev_, &ctx_, &table_);
        HeapDestroy(dev_.heap);
        POSTLOG_SetFlags(0xFFFF);
    }

    bool init(int32_t capacity, int32_t buckets = 16) {
        table_.bucket_count = buckets;
        table_.entry_size = sizeof(TestEntry);
        table_.first_node.capacity = capacity;
        table_.match = TTCacheSearch;
        table_.use_count_offset = offsetof(TestEntry, count);
        table_.data_offset = offsetof(TestEntry, data);
        return cacheInit(&dev_, &ctx_, &table_) == 1;
    }

    // A table made after the heap held a block of its first block's size, every byte 0xA5 (a
    // size the heap keeps for reuse when freed); answers that block, null when init failed.
    void* initAfterDirtyMemory(int32_t capacity) {
        const size_t bytes = capacity * sizeof(TestEntry);
        void* dirty = HeapAlloc(dev_.heap, 0, bytes);
        if (!dirty)
            return nullptr;
        std::memset(dirty, 0xA5, bytes);
        HeapFree(dev_.heap, 0, dirty);
        return init(capacity) ? dirty : nullptr;
    }

    // Takes an entry for key into the key's bucket, growing a full table first.
    TestEntry* add(uint64_t key, uint32_t count = 0) {
        if (cacheIsFull(&table_) && !cacheTableExpand(&dev_, &table_))
            return nullptr;
        auto* e = reinterpret_cast<TestEntry*>(cacheGet(&table_, bucketOf(key)));
        if (e) {
            e->key = key;
            e->count = count;
        }
        return e;
    }
    int32_t bucketOf(uint64_t key) const { return static_cast<int32_t>(key % table_.bucket_count); }

    TestEntry* find(uint64_t key) {
        CACHELINK* found = nullptr;
        EXPECT_EQ(cacheSearch(&table_, key, bucketOf(key), &found), 1);
        return reinterpret_cast<TestEntry*>(found);
    }

    // The keys of the entries in use, front to end.
    std::vector<uint64_t> inUse() const {
        std::vector<uint64_t> keys;
        for (const CACHELINK* e = table_.first_in_use; e && e != &table_.sentinel;
             e = e->chain_next)
            keys.push_back(reinterpret_cast<const TestEntry*>(e)->key);
        return keys;
    }
    size_t freeCount() {
        size_t n = 0;
        for (CACHELINK* e = table_.sentinel.chain_next;
             e != &table_.sentinel && e != table_.first_in_use; e = cacheChainNext(&table_, e))
            ++n;
        return n;
    }
    // The free entries' places in the first block, front to end.
    std::vector<size_t> freePlaces() {
        std::vector<size_t> places;
        for (CACHELINK* e = table_.sentinel.chain_next;
             e != &table_.sentinel && e != table_.first_in_use; e = cacheChainNext(&table_, e))
            places.push_back(size_t(reinterpret_cast<BYTE*>(e) - table_.first_block) /
                             sizeof(TestEntry));
        return places;
    }

    platform::testing::TempRoot root_;
    DEVSTATE dev_{};
    DRIVERCTX ctx_{};
    CACHETABLE table_{};
};

TEST_F(CacheLibraryTest, InitLinksTheBlockInAddressOrderWithNothingInUse) {
    ASSERT_TRUE(init(4));
    EXPECT_EQ(table_.in_use, 0);
    EXPECT_EQ(table_.first_in_use, nullptr);
    EXPECT_FALSE(cacheIsFull(&table_));
    const BYTE* block = table_.first_block;
    CACHELINK* e = table_.sentinel.chain_next;
    for (int i = 0; i < 4; ++i, e = cacheChainNext(&table_, e)) {
        EXPECT_EQ(reinterpret_cast<const BYTE*>(e), block + i * sizeof(TestEntry)) << "entry " << i;
        EXPECT_EQ(e->bucket_next, e);
    }
    EXPECT_EQ(e, &table_.sentinel);
    EXPECT_EQ(table_.sentinel.chain_prev,
              reinterpret_cast<const CACHELINK*>(block + 3 * sizeof(TestEntry)));
}

// A block's entries are linked as the chain reaches them: making a table writes nothing of a
// block but its first entry, and the chain still runs in address order behind entries given
// back, as if every entry had been linked at once.
TEST_F(CacheLibraryTest, EntriesAreLinkedOnlyAsTheChainReachesThem) {
    constexpr int32_t kEntries = 4000;
    const size_t blockBytes = kEntries * sizeof(TestEntry);
    void* dirty = initAfterDirtyMemory(kEntries);
    ASSERT_NE(dirty, nullptr);
    ASSERT_EQ(table_.first_block, dirty) << "the fixture needs the block the heap kept";
    auto untouchedFrom = [&](int32_t first) {
        for (size_t at = first * sizeof(TestEntry); at < blockBytes; ++at)
            if (table_.first_block[at] != 0xA5)
                return false;
        return true;
    };
    EXPECT_TRUE(untouchedFrom(1));
    TestEntry* a = add(1);
    TestEntry* b = add(2);
    add(3);
    EXPECT_TRUE(untouchedFrom(4)) << "three handed out, the fourth linked";
    cacheDel(&dev_, &ctx_, &table_, &b->link);
    cacheDel(&dev_, &ctx_, &table_, &a->link);
    const std::vector<size_t> places = freePlaces();
    ASSERT_EQ(places.size(), size_t(kEntries - 1));
    EXPECT_EQ(std::vector<size_t>(places.begin(), places.begin() + 4),
              (std::vector<size_t>{0, 1, 3, 4}));
    EXPECT_EQ(places.back(), size_t(kEntries - 1));
    EXPECT_EQ(add(4), a);
    EXPECT_EQ(add(5), b);
    EXPECT_EQ(add(6), reinterpret_cast<TestEntry*>(table_.first_block + 3 * sizeof(TestEntry)));
    EXPECT_EQ(inUse(), (std::vector<uint64_t>{3, 4, 5, 6}));
}

TEST_F(CacheLibraryTest, SearchFindsByKeyInItsBucketOnly) {
    ASSERT_TRUE(init(8));
    EXPECT_EQ(find(5), nullptr);  // an empty bucket: the search ran, nothing found
    TestEntry* a = add(5);
    TestEntry* b = add(21);  // the same bucket as 5
    EXPECT_EQ(find(5), a);
    EXPECT_EQ(find(21), b);
    EXPECT_EQ(find(37), nullptr);
    CACHELINK* found = reinterpret_cast<CACHELINK*>(1);
    EXPECT_EQ(cacheSearch(&table_, 5, bucketOf(5), nullptr), 0);
    table_.match = nullptr;
    EXPECT_EQ(cacheSearch(&table_, 5, bucketOf(5), &found), 0);
    EXPECT_EQ(found, nullptr);
}

// The search of the glyph tables, without the call through match, answers as cacheSearch with
// TTCacheSearch does: found, not found in a filled bucket, and a bucket with a broken link.
TEST_F(CacheLibraryTest, KeySearchAnswersAsTheSearchThroughMatch) {
    ASSERT_TRUE(init(8));
    add(5), add(21), add(37), add(6);
    for (uint64_t key : {5u, 21u, 37u, 6u, 53u, 22u, 7u}) {
        CACHELINK *viaMatch = nullptr, *direct = reinterpret_cast<CACHELINK*>(1);
        EXPECT_EQ(cacheSearch(&table_, key, bucketOf(key), &viaMatch), 1) << key;
        EXPECT_EQ(cacheSearchKey(&table_, key, bucketOf(key), &direct), 1) << key;
        EXPECT_EQ(direct, viaMatch) << key;
    }
    find(21)->link.bucket_next = nullptr;  // 21 was taken after 5: it follows 37 in the bucket
    for (uint64_t key : {5u, 53u}) {
        CACHELINK *viaMatch = nullptr, *direct = nullptr;
        EXPECT_EQ(cacheSearchKey(&table_, key, bucketOf(key), &direct),
                  cacheSearch(&table_, key, bucketOf(key), &viaMatch))
            << key;
        EXPECT_EQ(direct, viaMatch) << key;
    }
}

TEST_F(CacheLibraryTest, GetRefusesBucketsOutsideTheTable) {
    ASSERT_TRUE(init(4, 16));
    EXPECT_EQ(cacheGet(&table_, 16), nullptr);
    EXPECT_EQ(cacheGet(&table_, -1), nullptr);
    EXPECT_EQ(table_.in_use, 0);
    EXPECT_NE(cacheGet(&table_, 15), nullptr);
}

TEST_F(CacheLibraryTest, FullTableGrowsByABlockHandedOutBeforeEntriesInUse) {
    ASSERT_TRUE(init(1));
    TestEntry* first = add(1);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(cacheIsFull(&table_));
    EXPECT_EQ(inUse(), std::vector<uint64_t>{1});

    TestEntry* second = add(2);  // grows by 1000
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(freeCount(), 999u);
    EXPECT_EQ(inUse(), (std::vector<uint64_t>{1, 2}));
    for (uint64_t k = 3; k <= 1001; ++k)
        ASSERT_NE(add(k), nullptr) << k;
    EXPECT_TRUE(cacheIsFull(&table_));
    EXPECT_EQ(table_.in_use, 1001);
    EXPECT_EQ(find(1), first);  // never handed out again while there was room
    EXPECT_EQ(find(1001)->key, 1001u);
}

// Entries still waiting unlinked are room: a table that has them grows by nothing, and its
// block's entries are handed out in order before it does.
TEST_F(CacheLibraryTest, ExpandAddsNothingWhileEntriesWaitUnlinked) {
    ASSERT_TRUE(init(4));
    TestEntry* first = add(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(table_.unlinked, table_.unlinked_end);
    const BYTE* waiting = table_.unlinked;
    EXPECT_EQ(cacheTableExpand(&dev_, &table_), 1);
    EXPECT_EQ(table_.last_node, &table_.first_node);
    EXPECT_EQ(table_.first_node.next, nullptr);
    EXPECT_EQ(table_.unlinked, waiting);
    for (uint64_t k = 2; k <= 4; ++k)
        EXPECT_EQ(reinterpret_cast<BYTE*>(add(k)), table_.first_block + (k - 1) * sizeof(TestEntry))
            << k;
    EXPECT_TRUE(cacheIsFull(&table_));
    EXPECT_EQ(table_.unlinked, table_.unlinked_end);
    ASSERT_NE(add(5), nullptr);  // full now: it grows
    EXPECT_NE(table_.first_node.next, nullptr);
    EXPECT_EQ(inUse(), (std::vector<uint64_t>{1, 2, 3, 4, 5}));
}

TEST_F(CacheLibraryTest, FullTableThatCannotGrowHandsOutItsOldestEntryAgain) {
    ASSERT_TRUE(init(3));
    TestEntry* oldest = add(1);
    add(2);
    add(3);
    platform::faults::arm("HeapAlloc");
    EXPECT_EQ(cacheTableExpand(&dev_, &table_), 0);
    platform::faults::disarmAll();
    auto* again = reinterpret_cast<TestEntry*>(cacheGet(&table_, bucketOf(7)));
    EXPECT_EQ(again, oldest);
    again->key = 7;
    EXPECT_EQ(inUse(), (std::vector<uint64_t>{2, 3, 7}));
    EXPECT_EQ(find(1), nullptr);  // out of its old bucket
    EXPECT_EQ(find(7), oldest);
}

TEST_F(CacheLibraryTest, ReorderKeepsEntriesInUseByCountHighestFirst) {
    struct Case {
        std::vector<uint32_t> front;  // counts of the entries in front, front first
        uint32_t own;
        std::vector<uint64_t> expected;  // keys in use afterwards (the moved entry is key 99)
    };
    const Case cases[] = {
        {{5, 3, 1}, 3, {0, 1, 99, 2}},  // between the entries with counts 3 and 1
        {{2, 1}, 9, {99, 0, 1}},        // above all: the new first in-use entry
        {{4, 4}, 4, {0, 1, 99}},        // the predecessor's count is equal: unchanged
        {{7, 6}, 2, {0, 1, 99}},        // the predecessor's count is higher: unchanged
        {{}, 1, {99}},                  // the first in-use entry itself
    };
    for (const Case& c : cases) {
        cacheEnd(&dev_, &ctx_, &table_);
        table_ = CACHETABLE{};
        ASSERT_TRUE(init(8));
        for (size_t i = 0; i < c.front.size(); ++i)
            add(i, c.front[i]);
        TestEntry* moved = add(99, c.own);
        EXPECT_EQ(cacheReorder(&table_, &moved->link), 1);
        EXPECT_EQ(inUse(), c.expected) << "own count " << c.own;
        EXPECT_EQ(freeCount(), 8u - c.expected.size());
    }
    EXPECT_EQ(cacheReorder(&table_, nullptr), 0);
}

TEST_F(CacheLibraryTest, DelGivesAnEntryBackToTheFrontOfTheChain) {
    ASSERT_TRUE(init(4));
    TestEntry* only = add(3);
    cacheDel(&dev_, &ctx_, &table_, &only->link);
    EXPECT_EQ(table_.first_in_use, nullptr);
    EXPECT_EQ(table_.in_use, 0);
    EXPECT_EQ(table_.sentinel.chain_next, &only->link);
    EXPECT_EQ(find(3), nullptr);

    TestEntry* a = add(1);
    TestEntry* b = add(2);
    add(3);
    cacheDel(&dev_, &ctx_, &table_, &b->link);
    EXPECT_EQ(inUse(), (std::vector<uint64_t>{1, 3}));
    cacheDel(&dev_, &ctx_, &table_, &a->link);  // the first in-use entry
    EXPECT_EQ(inUse(), std::vector<uint64_t>{3});
    cacheDelall(&dev_, &ctx_, &table_);
    EXPECT_TRUE(inUse().empty());
    EXPECT_EQ(freeCount(), 4u);
}

TEST_F(CacheLibraryTest, ControlEndFreesTheDataOfEntriesInUse) {
    ASSERT_TRUE(init(4));
    TestEntry* a = add(1);
    TestEntry* b = add(2);
    a->data = static_cast<BYTE*>(HeapAlloc(dev_.heap, 0, 40));
    b->data = nullptr;
    fontidControlEnd(&dev_, &ctx_, &table_);
    EXPECT_EQ(a->data, nullptr);
    EXPECT_EQ(b->data, nullptr);
}

TEST_F(CacheLibraryTest, EndFreesEverythingAndInitMayFollow) {
    ASSERT_TRUE(init(1));
    for (uint64_t k = 0; k < 2500; ++k)
        ASSERT_NE(add(k), nullptr);
    cacheEnd(&dev_, &ctx_, &table_);
    EXPECT_EQ(table_.first_block, nullptr);
    EXPECT_EQ(table_.buckets, nullptr);
    EXPECT_EQ(cacheGet(&table_, 0), nullptr);
    cacheEnd(&dev_, &ctx_, &table_);  // a second end does nothing
    ASSERT_TRUE(init(2));
    EXPECT_NE(add(4), nullptr);
}

// The blocks come from the heap unzeroed: what a caller finds in an entry handed out is what
// a fresh zeroed entry held, also on memory the heap used before and on an entry given back.
TEST_F(CacheLibraryTest, EntriesHandedOutComeClearedBehindTheirLink) {
    constexpr int32_t kEntries = 4000;
    ASSERT_NE(initAfterDirtyMemory(kEntries), nullptr);
    const BYTE zero[sizeof(TestEntry) - sizeof(CACHELINK)] = {};
    auto clearedBehindLink = [&](const TestEntry* e) {
        return std::memcmp(reinterpret_cast<const BYTE*>(e) + sizeof(CACHELINK), zero,
                           sizeof zero) == 0;
    };
    for (int32_t i = 0; i < kEntries; ++i) {
        auto* e = reinterpret_cast<TestEntry*>(cacheGet(&table_, i % 16));
        ASSERT_NE(e, nullptr) << "entry " << i;
        ASSERT_TRUE(clearedBehindLink(e)) << "entry " << i;
        e->key = uint64_t(i) + 1;
        e->count = 7;
    }
    auto* given = reinterpret_cast<TestEntry*>(table_.first_in_use->chain_next);
    cacheDel(&dev_, &ctx_, &table_, &given->link);
    auto* again = reinterpret_cast<TestEntry*>(cacheGet(&table_, 3));
    EXPECT_EQ(again, given);
    EXPECT_TRUE(clearedBehindLink(again));
    // A full table hands its oldest entry out as it stands.
    auto* oldest = reinterpret_cast<TestEntry*>(table_.first_in_use);
    platform::faults::arm("HeapAlloc");
    EXPECT_EQ(cacheTableExpand(&dev_, &table_), 0);
    platform::faults::disarmAll();
    EXPECT_EQ(reinterpret_cast<TestEntry*>(cacheGet(&table_, 5)), oldest);
    EXPECT_EQ(oldest->key, 1u);
    EXPECT_EQ(oldest->count, 7u);
}

// Random operations against a plain model: the keys in use in chain order with their counts.
// Every search answers as the model does, and the chain holds the model's keys in its order.
TEST_F(CacheLibraryTest, RandomOperationsAgreeWithAPlainModel) {
    ASSERT_TRUE(init(8, 16));
    std::mt19937 random(7331);
    std::list<uint64_t> order;            // keys in use, chain order
    std::map<uint64_t, uint32_t> counts;  // key -> use count
    int32_t handedAgain = 0;  // a full table counts the entry it hands out again once more
    auto position = [&](uint64_t key) { return std::find(order.begin(), order.end(), key); };
    auto randomKey = [&] { return uint64_t(random() % 2500); };
    for (int step = 0; step < 240000; ++step) {
        const uint64_t key = randomKey();
        const bool held = counts.count(key) != 0;
        const unsigned op = random() % 100;
        if (op < 45 && !held) {
            const uint32_t count = random() % 8;
            TestEntry* e = nullptr;
            if (cacheIsFull(&table_) && random() % 2 == 0) {
                // Not grown: the oldest entry in use is handed out again.
                e = reinterpret_cast<TestEntry*>(cacheGet(&table_, bucketOf(key)));
                ASSERT_NE(e, nullptr) << step;
                counts.erase(order.front());
                order.pop_front();
                ++handedAgain;
                e->key = key;
                e->count = count;
            } else {
                e = add(key, count);
                ASSERT_NE(e, nullptr) << step;
            }
            order.push_back(key);
            counts[key] = count;
        } else if (op < 70 && held) {
            cacheDel(&dev_, &ctx_, &table_, &find(key)->link);
            order.erase(position(key));
            counts.erase(key);
        } else if (op < 75 && held) {
            cacheTouch(&table_, &find(key)->link);
            order.erase(position(key));
            order.push_back(key);
        } else if (op < 83 && held) {
            ASSERT_EQ(cacheReorder(&table_, &find(key)->link), 1) << step;
            // Behind the nearest entry in front whose count is not lower.
            auto at = position(key);
            auto before = at;
            while (before != order.begin() && counts[*std::prev(before)] < counts[key])
                --before;
            if (before != at) {
                order.erase(at);
                order.insert(before, key);
            }
        } else if (op == 99 && random() % 50 == 0) {
            cacheDelall(&dev_, &ctx_, &table_);
            order.clear();
            counts.clear();
        } else {
            TestEntry* found = find(key);
            ASSERT_EQ(found != nullptr, held) << "key " << key << " step " << step;
            if (found) {
                ASSERT_EQ(found->key, key) << step;
            }
        }
        ASSERT_EQ(table_.in_use - handedAgain, static_cast<int32_t>(order.size())) << step;
        if (step % 97 == 0) {
            ASSERT_EQ(inUse(), std::vector<uint64_t>(order.begin(), order.end())) << step;
        }
    }
    EXPECT_EQ(inUse(), std::vector<uint64_t>(order.begin(), order.end()));
}

TEST_F(CacheLibraryTest, InitFailsWholeWhenTheHeapRefuses) {
    table_.bucket_count = 16;
    table_.entry_size = sizeof(TestEntry);
    table_.first_node.capacity = 4;
    platform::faults::Fault second;
    second.skip = 1;  // the heads are made, the block is refused
    platform::faults::arm("HeapAlloc", second);
    EXPECT_EQ(cacheInit(&dev_, &ctx_, &table_), 0);
    EXPECT_EQ(table_.first_block, nullptr);
    EXPECT_EQ(table_.buckets, nullptr);
    platform::faults::disarmAll();
    EXPECT_EQ(cacheInit(&dev_, &ctx_, nullptr), 0);
    EXPECT_EQ(cacheInit(&dev_, nullptr, &table_), 0);
}

}  // namespace
