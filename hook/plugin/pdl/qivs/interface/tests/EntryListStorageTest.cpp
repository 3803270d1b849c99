/*
 * Checks how a list of entries is kept on disk: settings.json names the entry documents in order,
 * and each entry has a JSON document of its own beside it. The tests save or stage such documents,
 * then compare what load() returns with the files themselves. They open a new storage where the
 * result must come from disk and not from the object that saved it.
 */
#include "hook/plugin/pdl/qivs/interface/EntryListStorage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hook/plugin/pdl/qivs/interface/tests/StoreFixture.h"
#include "platform/testing/Faults.h"

namespace {

using storetest::StoreFixture;

class EntryListStorageTest : public StoreFixture {
  protected:
    std::shared_ptr<EntryListStorage> lists(const std::shared_ptr<LocalStorage>& storage) {
        return EntryListStorage::create(storage, &wording, L"watermark");
    }
};

TEST_F(EntryListStorageTest, UniqueNamesCountInBaseThirtySix) {
    auto storage = openStorage();
    auto l = lists(storage);
    ASSERT_NE(l, nullptr);
    const struct {
        size_t count;
        const wchar_t* name;
    } cases[] = {{0, L"users"},  {1, L"users1"},  {2, L"users2"},
                 {9, L"users9"}, {10, L"usersa"}, {36, L"users10"}};
    // The number of names in the list becomes the suffix, written in base 36, and zero adds none:
    // 10 names give "usersa", 36 give "users10". The fillers n0, n1 and so on cannot clash with a
    // candidate, so the count alone decides.
    for (const auto& c : cases) {
        std::vector<std::wstring> names;
        for (size_t i = 0; i < c.count; ++i)
            names.push_back(L"n" + std::to_wstring(i));
        EXPECT_EQ(l->uniqueName(names, L"users"), c.name) << c.count;
    }
    // A taken candidate gets its digits once more.
    EXPECT_EQ(l->uniqueName({L"users1"}, L"users"), L"users11");
    EXPECT_EQ(EntryListStorage::create(nullptr, &wording, L"watermark"), nullptr);
    EXPECT_EQ(EntryListStorage::create(storage, nullptr, L"watermark"), nullptr);
}

TEST_F(EntryListStorageTest, SavedEntriesReadBackInOrder) {
    auto storage = openStorage();
    auto l = lists(storage);
    ASSERT_TRUE(l->save({{{L"name", L"a"}, {L"text", L"A"}},
                         {{L"name", L"b"}, {L"text", L""}},
                         {{L"name", L"c"}}}));
    EXPECT_EQ(readUser(*storage, L"watermark", L"settings.json"),
              "{\"factory_list\":[\"users\",\"users1\",\"users2\"]}\n");
    EXPECT_EQ(readUser(*storage, L"watermark", L"users1.json"),
              "{\"settings\":{\"name\":\"b\",\"text\":\"\"}}\n");
    // A new storage reads what is on disk; the empty member is left out.
    auto again = lists(openStorage());
    EXPECT_EQ(again->load(),
              (std::vector<EntryJson>{
                  {{L"name", L"a"}, {L"text", L"A"}}, {{L"name", L"b"}}, {{L"name", L"c"}}}));

    // Saving none empties the list and removes the documents.
    ASSERT_TRUE(l->save({}));
    EXPECT_EQ(readUser(*storage, L"watermark", L"settings.json"), "{\"factory_list\":[]}\n");
    for (const wchar_t* name : {L"users.json", L"users1.json", L"users2.json"})
        EXPECT_EQ(readUser(*storage, L"watermark", name), "<missing>") << name;
    EXPECT_TRUE(lists(openStorage())->load().empty());
}

TEST_F(EntryListStorageTest, TheCurrentLanguagesListHidesTheDefaultOnlyWhenItHasEntries) {
    factoryDocument("watermark", "en-US", "settings", R"({"factory_list":["e"]})");
    factoryDocument("watermark", "en-US", "e", R"({"settings":{"name":"english"}})");
    wording.language = L"ja-JP";
    EXPECT_EQ(lists(openStorage())->load(), (std::vector<EntryJson>{{{L"name", L"english"}}}));
    factoryDocument("watermark", "ja-JP", "settings", R"({"factory_list":["j"]})");
    // The Japanese list names a document that does not exist yet, so it yields no entry and the
    // English list still shows.
    EXPECT_EQ(lists(openStorage())->load(), (std::vector<EntryJson>{{{L"name", L"english"}}}));
    factoryDocument("watermark", "ja-JP", "j", R"({"settings":{"name":"japanese"}})");
    EXPECT_EQ(lists(openStorage())->load(), (std::vector<EntryJson>{{{L"name", L"japanese"}}}));
}

TEST_F(EntryListStorageTest, DocumentNamesStayInsideTheFolderAndApart) {
    auto storage = openStorage();
    auto l = lists(storage);
    const std::vector<EntryJson> entries = {{{L"name_id", L"..\\x"}}, {{L"name", L"plain"}},
                                            {{L"name_id", L"users"}}, {{L"name_id", L"Own"}},
                                            {{L"name_id", L"OWN"}},   {{L"name_id", L"settings"}},
                                            {{L"name_id", L"a/b"}},   {{L"name_id", L"own.json"}}};
    // An id that cannot serve as a file name is replaced by "users" plus the entry's position,
    // which is why users3 is skipped: Own, at position 3, keeps its id. OWN equals Own apart from
    // case and becomes users4; "settings" would land on settings.json and becomes users5. The
    // third entry's id "users" already went to the first, so it becomes users2.
    EXPECT_EQ(l->entryFileNames(entries),
              (std::vector<std::wstring>{L"users", L"users1", L"users2", L"Own", L"users4",
                                         L"users5", L"users6", L"users7"}));
}

TEST_F(EntryListStorageTest, AFailedEntryWriteKeepsTheListOnDisk) {
    auto storage = openStorage();
    auto l = lists(storage);
    ASSERT_TRUE(l->save({{{L"name", L"old"}}}));
    platform::faults::Fault fault;
    fault.subject = L"users1.json";
    fault.count = 0;  // its read before the save as well
    platform::faults::arm("CreateFileW", fault);
    EXPECT_FALSE(l->save({{{L"name", L"new"}}, {{L"name", L"second"}}}));
    platform::faults::disarmAll();
    // The fault does not touch users.json, yet the old text must still be there: a save that fails
    // at the second document may not leave the first one changed.
    EXPECT_EQ(readUser(*storage, L"watermark", L"users.json"),
              "{\"settings\":{\"name\":\"old\"}}\n");
    EXPECT_EQ(lists(openStorage())->load(), (std::vector<EntryJson>{{{L"name", L"old"}}}));
    // The object whose save failed has to agree with the disk as well, not return the entries it
    // could not write.
    EXPECT_EQ(l->load(), (std::vector<EntryJson>{{{L"name", L"old"}}}));
}

}  // namespace
