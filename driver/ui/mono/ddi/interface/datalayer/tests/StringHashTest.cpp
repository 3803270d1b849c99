#include "driver/ui/mono/ddi/interface/datalayer/StringHash.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::wstring, std::wstring>>;

Pairs walk(const StringHash& table) {
    Pairs out;
    for (const StringHash::Element& e : table)
        out.emplace_back(e.key, e.value);
    return out;
}

}  // namespace

TEST(StringHash, KeysAreExactAndASecondAddReplacesTheValue) {
    StringHash table(true);
    EXPECT_TRUE(table.add(L"Duplex", L"on"));
    EXPECT_TRUE(table.add(L"duplex", L"off"));
    EXPECT_TRUE(table.add(L"copies", L"1"));
    EXPECT_TRUE(table.add(L"copies", L"2"));
    EXPECT_EQ(table.count(), 3u);
    EXPECT_STREQ(table.find(L"Duplex"), L"on");
    EXPECT_STREQ(table.find(L"duplex"), L"off");
    EXPECT_STREQ(table.find(L"copies"), L"2");
    EXPECT_EQ(table.find(L"COPIES"), nullptr);
    EXPECT_EQ(table.find(static_cast<const wchar_t*>(nullptr)), nullptr);
    EXPECT_FALSE(table.add(nullptr, L"x"));
    EXPECT_FALSE(table.add(L"x", nullptr));
    // The list holds each key once, newest first.
    EXPECT_EQ(walk(table), (Pairs{{L"copies", L"2"}, {L"duplex", L"off"}, {L"Duplex", L"on"}}));
}

// Texts handed over end where a copied text would: at the first NUL.
TEST(StringHash, TextsTakenOverMatchCopiedOnes) {
    StringHash copied(true), taken(true);
    const Pairs adds = {{L"Duplex", L"on"},
                        {std::wstring(L"tray\0x", 6), std::wstring(L"auto\0y", 6)},
                        {L"Duplex", L"off"},
                        {L"", L""}};
    for (const auto& add : adds) {
        EXPECT_TRUE(copied.add(add.first, add.second));
        EXPECT_TRUE(taken.add(std::wstring(add.first), std::wstring(add.second)));
    }
    EXPECT_EQ(walk(taken), walk(copied));
    EXPECT_EQ(walk(taken), (Pairs{{L"", L""}, {L"tray", L"auto"}, {L"Duplex", L"off"}}));
    EXPECT_STREQ(taken.find(L"tray"), L"auto");
}

TEST(StringHash, ATableWithoutKeysFindsNothing) {
    for (bool keepList : {true, false}) {
        StringHash table(keepList);
        EXPECT_EQ(table.find(L"Duplex"), nullptr) << keepList;
        EXPECT_EQ(table.find(L""), nullptr) << keepList;
        EXPECT_EQ(table.count(), 0u) << keepList;
        EXPECT_TRUE(walk(table).empty()) << keepList;
        EXPECT_FALSE(table.add(nullptr, L"x")) << keepList;
        EXPECT_EQ(table.find(L"x"), nullptr) << keepList;
        EXPECT_TRUE(table.add(L"", L"empty key")) << keepList;
        EXPECT_STREQ(table.find(L""), L"empty key") << keepList;
    }
}

TEST(StringHash, BucketsFollowTheMultiplicativeHash) {
    EXPECT_EQ(StringHash::bucketOf(L""), 0u);
    EXPECT_EQ(StringHash::bucketOf(L"a"), 97u);
    EXPECT_EQ(StringHash::bucketOf(L"ab"), (97u * 137 + 98) % 1987);
    // A code point beyond the BMP hashes as its two UTF-16 units.
    EXPECT_EQ(StringHash::bucketOf(L"\U0001F600"), (0xD83Du * 137 + 0xDE00) % 1987);
}

TEST(StringHash, CollidingKeysChainAndStayApart) {
    // Keys in one bucket: "a" and the two-unit key whose hash is 97 + 1987.
    const std::wstring a = L"a";
    std::wstring b;
    for (wchar_t first = 1; first < 0x100 && b.empty(); ++first) {
        for (wchar_t second = 1; second < 0x100; ++second) {
            const std::wstring candidate{first, second};
            if (StringHash::bucketOf(candidate.c_str()) == 97) {
                b = candidate;
                break;
            }
        }
    }
    ASSERT_FALSE(b.empty());
    StringHash table(false);
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(table.add(a, L"first"));
        EXPECT_TRUE(table.add(b, L"second"));
        EXPECT_TRUE(table.add(a + L"x", L"third"));
    }
    EXPECT_EQ(table.count(), 3u);
    EXPECT_STREQ(table.find(a), L"first");
    EXPECT_STREQ(table.find(b), L"second");
    // Without the list nothing can be walked.
    EXPECT_TRUE(walk(table).empty());
}

TEST(StringHash, ThousandsOfKeysAreFoundAgain) {
    StringHash table(true);
    for (int i = 0; i < 5000; ++i)
        ASSERT_TRUE(table.add(L"key" + std::to_wstring(i), std::to_wstring(i)));
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(table.find(L"key" + std::to_wstring(i)), std::to_wstring(i));
    EXPECT_EQ(table.count(), 5000u);
    EXPECT_EQ(walk(table).front().first, L"key4999");
}

// The table keeps its texts in blocks it grows: what find gave stays readable while many more
// keys, a text longer than any block and a replaced value come in.
TEST(StringHash, FoundTextsStayWhileTheTableGrows) {
    StringHash table(true);
    std::vector<std::pair<const wchar_t*, std::wstring>> seen;
    for (int i = 0; i < 100; ++i) {
        const std::wstring value = L"value" + std::to_wstring(i);
        ASSERT_TRUE(table.add(L"early" + std::to_wstring(i), value));
        seen.emplace_back(table.find(L"early" + std::to_wstring(i)), value);
    }
    const std::wstring huge(100000, L'h');
    ASSERT_TRUE(table.add(L"huge", huge));
    for (int i = 0; i < 20000; ++i)
        ASSERT_TRUE(table.add(std::wstring(40, L'k') + std::to_wstring(i), std::wstring(60, L'v')));
    ASSERT_TRUE(table.add(L"early0", L"replaced"));
    for (const auto& [text, value] : seen)
        EXPECT_EQ(std::wstring(text), value);
    EXPECT_STREQ(table.find(L"early0"), L"replaced");
    EXPECT_EQ(std::wstring(table.find(L"huge")), huge);
    EXPECT_EQ(table.count(), 20101u);
    EXPECT_EQ(walk(table).back(), (std::pair<std::wstring, std::wstring>{L"early0", L"replaced"}));
}

// A lookup may set the value it found again; the table then keeps the text it has rather
// than a copy more at every lookup.
TEST(StringHash, AValueSetAgainKeepsItsText) {
    StringHash table(false);
    ASSERT_TRUE(table.add(L"key", L"same"));
    const wchar_t* first = table.find(L"key");
    ASSERT_TRUE(table.add(L"key", std::wstring(L"same")));
    EXPECT_EQ(table.find(L"key"), first);
    ASSERT_TRUE(table.add(L"key", L"other"));
    EXPECT_STREQ(table.find(L"key"), L"other");
    EXPECT_STREQ(first, L"same");
    EXPECT_EQ(table.count(), 1u);
}
