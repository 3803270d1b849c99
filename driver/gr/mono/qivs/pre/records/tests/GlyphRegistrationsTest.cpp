/*
 * Exercises the set of registered glyphs through add, contains, size, clear and generation. The
 * fixture backs the table with a test host that counts outstanding heap blocks and can be told to
 * refuse allocations, so the tests can see both the answers and the memory behind them.
 */
#include <gtest/gtest.h>

#include "driver/gr/mono/qivs/pre/records/GlyphRegistrations.h"
#include "driver/gr/mono/qivs/pre/records/tests/RecordTestSupport.h"

namespace {

struct GlyphRegistrationsTest : ::testing::Test {
    // The host is declared first because the table is built on it and, being destroyed in reverse
    // order, must be able to return its blocks to it.
    TestRecordHost host;
    GlyphRegistrations table{host};
};

TEST_F(GlyphRegistrationsTest, AGlyphIsKnownByFontCodeAndKind) {
    ASSERT_TRUE(table.add({7, 'l', 2}));
    struct Case {
        const char* what;
        GlyphKey key;
        bool registered;
    } cases[] = {
        {"the same glyph", {7, 'l', 2}, true},
        {"another font", {8, 'l', 2}, false},
        {"another code", {7, 'o', 2}, false},
        {"a glyph index of the same value", {7, 'l', 3}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(table.contains(c.key), c.registered) << c.what;
}

TEST_F(GlyphRegistrationsTest, GlyphsOfOneBucketAreKeptApart) {
    // 1 + 1029 and 1025 + 5 fall into the same bucket.
    ASSERT_TRUE(table.add({1, 1029, 2}));
    ASSERT_TRUE(table.add({1025, 5, 2}));
    EXPECT_TRUE(table.contains({1, 1029, 2}));
    EXPECT_TRUE(table.contains({1025, 5, 2}));
    // Font of the first entry with the code of the second: a match needs all three fields from one
    // entry.
    EXPECT_FALSE(table.contains({1, 5, 2}));
    EXPECT_EQ(table.size(), 2u);
}

TEST_F(GlyphRegistrationsTest, ClearingFreesEveryEntryAndStartsANewGeneration) {
    for (uint16_t code = 0; code < 3000; ++code)
        ASSERT_TRUE(table.add({3, code, 3}));
    EXPECT_EQ(host.blocks, 3000);
    const uint16_t before = table.generation();
    table.clear();
    EXPECT_EQ(host.blocks, 0);
    EXPECT_EQ(table.size(), 0u);
    // The cast wraps the expected value as the 16-bit counter does, from 65535 to 0.
    EXPECT_EQ(table.generation(), static_cast<uint16_t>(before + 1));
    EXPECT_FALSE(table.contains({3, 42, 3}));
}

TEST_F(GlyphRegistrationsTest, AnEntryTheHeapRefusesLeavesTheTableAsItWas) {
    ASSERT_TRUE(table.add({3, 'a', 2}));
    host.failAllocations = true;
    EXPECT_FALSE(table.add({3, 'b', 2}));
    EXPECT_FALSE(table.contains({3, 'b', 2}));
    EXPECT_TRUE(table.contains({3, 'a', 2}));
    EXPECT_EQ(table.size(), 1u);
}

TEST(GlyphRegistrationsLifetime, TheTableFreesItsEntriesWhenItGoes) {
    TestRecordHost host;
    {
        // The inner scope ends the table before the host, whose block count is read afterwards.
        GlyphRegistrations table(host);
        ASSERT_TRUE(table.add({1, 2, 2}));
        ASSERT_TRUE(table.add({1, 3, 2}));
    }
    EXPECT_EQ(host.blocks, 0);
}

}  // namespace
