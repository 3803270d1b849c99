/*
 * Checks how LocalStorage deletes, copies, imports and exports the sets under gui/shortcut, and
 * how its temporary document and snapshots behave. Each test works on one freshly opened storage
 * object, changes a document through the pointer that getDocument returns, and then compares that
 * cached document with the file in the user's folder. The two may differ on purpose: a change
 * stays in the cache until saveDocument writes it, while import and export work on the files
 * alone. Snapshots cover the temporary document and the cached ones, but not what has already been
 * written to disk.
 */
#include <gtest/gtest.h>

#include "common/foundation/tests/LocalStorageFixture.h"
#include "platform/testing/Recorder.h"

using namespace storagetest;

namespace {

class Shortcuts : public SamplePackage {
  protected:
    void SetUp() override {
        SamplePackage::SetUp();
        s = open();
    }
    // For "obj" this gives the user folder followed by gui\shortcut\obj.json, the place where
    // saveDocument puts the set.
    std::wstring setFile(const std::wstring& name) {
        return s->getUserFolder() + L"gui\\shortcut\\" + LocalStorage::documentFileName(name);
    }
    // Assigns through the cached pointer first, because saveDocument writes whatever the cache
    // holds. The name must not be empty, as getDocument returns a null pointer for that.
    void saveSet(const std::wstring& name, const std::string& json) {
        *s->getDocument(L"gui/shortcut", name) = parse(json);
        // A fatal assertion leaves only this helper; the calling test is marked as failed but
        // carries on.
        ASSERT_TRUE(s->saveDocument(L"gui/shortcut", name, false));
    }
    std::unique_ptr<LocalStorage> s;
};

TEST_F(Shortcuts, DeleteEmptiesContainersAndRemovesTheFile) {
    // The kind of the root value decides the result: an object or array keeps its type and loses
    // its contents, so [1, 2, 3] becomes [], while a string or null root stays as it was.
    struct Case {
        std::wstring name;
        std::string json, after;
    } cases[] = {
        {L"obj", R"({"a": 1, "b": [2]})", "{}"},
        {L"arr", R"([1, 2, 3])", "[]"},
        {L"str", R"("text")", R"("text")"},
        {L"nul", "null", "null"},
    };
    for (const auto& c : cases) {
        saveSet(c.name, c.json);
        // Proves that the file was there, so that its absence after the delete means something.
        ASSERT_TRUE(hostExists(setFile(c.name)));
        s->deleteShortcut(c.name);
        EXPECT_FALSE(hostExists(setFile(c.name)));
        // The cache entry outlives the file, so this read returns the emptied document.
        EXPECT_EQ(*s->getDocument(L"gui/shortcut", c.name), parse(c.after));
    }
    // A set shipped in the archive: its cached copy is emptied, the archive keeps it.
    s->deleteShortcut(L"standard");
    EXPECT_EQ(*s->getDocument(L"gui/shortcut", L"standard"), parse("{}"));
    EXPECT_NE(s->getReadOnly()->getDocument(L"gui/shortcut", L"standard"), nullptr);
}

TEST_F(Shortcuts, CopyChangesOnlyTheCache) {
    // Two edge calls: a set copied onto itself must keep its contents, and an empty source name
    // must simply return.
    s->copyShortcut(L"standard", L"standard");
    s->copyShortcut(L"", L"target");
    EXPECT_EQ(*s->getDocument(L"gui/shortcut", L"standard"),
              parse(data.entry("gui/shortcut/standard.json")));
    s->copyShortcut(L"standard", L"office");
    EXPECT_EQ(*s->getDocument(L"gui/shortcut", L"office"),
              parse(data.entry("gui/shortcut/standard.json")));
    // Mode 2 looks in the user's storage and in the archive, so a false result shows that the copy
    // exists in the cache alone until it is saved.
    EXPECT_FALSE(s->exists(L"gui/shortcut", L"office", 2));
    ASSERT_TRUE(s->saveDocument(L"gui/shortcut", L"office", false));
    EXPECT_TRUE(s->exists(L"gui/shortcut", L"office", 1));
    // A copy, not a share.
    (*s->getDocument(L"gui/shortcut", L"office"))["name_id"] = "office_name";
    EXPECT_EQ(s->getString(L"gui/shortcut", L"standard", L".name_id"), L"standard_name");
}

TEST_F(Shortcuts, MemberNames) {
    // The names come back in alphabetical order.
    EXPECT_EQ(s->getShortcutMemberNames(L"standard", L".settings"),
              (std::vector<std::wstring>{L"copies", L"documentsize", L"duplex"}));
    // A string has no members and an empty name has no document; both give an empty list.
    EXPECT_TRUE(s->getShortcutMemberNames(L"standard", L".name_id").empty());
    EXPECT_TRUE(s->getShortcutMemberNames(L"", L"").empty());
}

TEST_F(Shortcuts, ImportCopiesValidSetsOnly) {
    const std::wstring external = L"C:\\Users\\Public\\exported.json";
    writeHost(external, R"({"name": "Imported", "settings": {"copies": "4"}})");
    // The settings-set folder must exist: the copy does not create it.
    EXPECT_FALSE(s->importShortcut(external, L"imported"));
    // Does two jobs: the save creates the folder that the import above lacked, and it provides the
    // set that a later import must not overwrite.
    saveSet(L"existing", R"({"name": "Existing"})");

    EXPECT_TRUE(s->importShortcut(external, L"imported"));
    EXPECT_EQ(readHost(setFile(L"imported")), readHost(external));
    // The cache is not filled by the import; the next read loads the file.
    EXPECT_EQ(s->getString(L"gui/shortcut", L"imported", L".settings.copies"), L"4");

    // An existing set is not replaced.
    EXPECT_FALSE(s->importShortcut(external, L"existing"));
    EXPECT_EQ(parse(readHost(setFile(L"existing"))), parse(R"({"name": "Existing"})"));

    // A file that is no JSON is removed again.
    const std::wstring broken = L"C:\\Users\\Public\\broken.json";
    writeHost(broken, "{ name");
    // The count is compared afterwards because a rejected import must stay silent, unlike a syntax
    // error met while reading a document.
    const size_t shown = platform::recordedMessageBoxes().size();
    EXPECT_FALSE(s->importShortcut(broken, L"broken"));
    EXPECT_FALSE(hostExists(setFile(L"broken")));
    EXPECT_EQ(platform::recordedMessageBoxes().size(), shown);

    // A cached document of the name stays as it was.
    Json::Value* cached = s->getDocument(L"gui/shortcut", L"later");
    // The import succeeds on disk, yet this object still sees null, because the name was cached
    // before the file existed.
    EXPECT_TRUE(s->importShortcut(external, L"later"));
    EXPECT_EQ(s->getDocument(L"gui/shortcut", L"later"), cached);
    EXPECT_TRUE(cached->isNull());
}

TEST_F(Shortcuts, ExportReplacesTheTarget) {
    saveSet(L"office", R"({"name": "Office"})");
    (*s->getDocument(L"gui/shortcut", L"office"))["name"] = "unsaved";
    const std::wstring external = L"C:\\Users\\Public\\office.json";
    writeHost(external, "old");
    // Export takes the saved file and not the cache, so the target receives "Office" and not
    // "unsaved".
    EXPECT_TRUE(s->exportShortcut(external, L"office"));
    EXPECT_EQ(parse(readHost(external)), parse(R"({"name": "Office"})"));
    // A set without a file and a target folder that does not exist both make the export fail.
    EXPECT_FALSE(s->exportShortcut(external, L"nosuchset"));
    EXPECT_FALSE(s->exportShortcut(L"C:\\NoSuchFolder\\x.json", L"office"));
}

TEST_F(Shortcuts, SnapshotsRollBackAndCommit) {
    Json::Value& temp = s->getTempDocument();
    EXPECT_TRUE(temp.isNull());
    temp["step"] = 0;
    (*s->getDocument(L"gui/shortcut", L"office"))["v"] = 0;

    // Saves the state in which both step and v are 0.
    s->pushTempSnapshot();
    s->getTempDocument()["step"] = 1;
    Json::Value* before = s->getDocument(L"gui/shortcut", L"office");
    (*before)["v"] = 1;
    (*s->getDocument(L"gui/shortcut", L"new"))["v"] = 1;  // created after the push
    // Brings back the temporary document and the cached ones together; "new" did not exist at the
    // push, so it reads as null again.
    s->restoreTempSnapshot();
    EXPECT_EQ(s->getTempDocument()["step"].asInt(), 0);
    EXPECT_EQ((*s->getDocument(L"gui/shortcut", L"office"))["v"].asInt(), 0);
    EXPECT_TRUE(s->getDocument(L"gui/shortcut", L"new")->isNull());

    // Nested: push twice, keep the inner changes, then roll back to the first push.
    s->pushTempSnapshot();
    s->getTempDocument()["step"] = 1;
    s->pushTempSnapshot();
    s->getTempDocument()["step"] = 2;
    // The stack holds step 0 below step 1. Pop drops the upper snapshot and leaves the document at
    // 2, so the restore that follows goes back to 0.
    s->popTempSnapshot();
    EXPECT_EQ(s->getTempDocument()["step"].asInt(), 2);
    s->restoreTempSnapshot();
    EXPECT_EQ(s->getTempDocument()["step"].asInt(), 0);

    // With nothing saved, pop and restore do nothing.
    s->getTempDocument()["step"] = 3;
    s->popTempSnapshot();
    s->restoreTempSnapshot();
    EXPECT_EQ(s->getTempDocument()["step"].asInt(), 3);
}

TEST_F(Shortcuts, TempStringArraysReadTheTemporaryDocument) {
    EXPECT_TRUE(s->getTempStringArray(L".list").empty());
    s->getTempDocument() = parse(R"({"list": ["a", 1, "b"], "sets": {"x": ["p"]}})");
    // Elements that are not strings are skipped, so the number 1 drops out.
    EXPECT_EQ(s->getTempStringArray(L".list"), (std::vector<std::wstring>{L"a", L"b"}));
    // The key argument takes the place of %, which makes the path .sets.x.
    EXPECT_EQ(s->getTempStringArray(L".sets.%", JsonPath::keyArgs(L"x")),
              std::vector<std::wstring>{L"p"});
    // An object is not an array and gives an empty list.
    EXPECT_TRUE(s->getTempStringArray(L".sets").empty());
}

// A snapshot holds documents in memory only. After the rollback the cache says 0 while the file
// keeps the 1 that was saved in between.
TEST_F(Shortcuts, RollBackDoesNotUndoWhatWasSaved) {
    saveSet(L"office", R"({"v": 0})");
    s->pushTempSnapshot();
    saveSet(L"office", R"({"v": 1})");
    s->restoreTempSnapshot();
    EXPECT_EQ(*s->getDocument(L"gui/shortcut", L"office"), parse(R"({"v": 0})"));
    EXPECT_EQ(parse(readHost(setFile(L"office"))), parse(R"({"v": 1})"));
}

}  // namespace
