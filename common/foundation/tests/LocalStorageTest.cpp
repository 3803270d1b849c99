/*
 * Checks LocalStorage as a layered store: a document comes from the object's cache, then from the
 * user's file, then from the shipped archive with its overlays, and writes go to the user's
 * folder. Because getDocument hands out pointers into a cache that belongs to one object, tests
 * open a second object when they need to see what is on disk. In exists and readFile, mode 1 means
 * the user's storage and mode 2 adds the archive. Further tests damage files, block the folder or
 * break the archive to pin down the fallbacks, and the last one lets two processes write while a
 * third reads.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/foundation/FolderTree.h"
#include "common/foundation/StringUtil.h"
#include "common/foundation/SystemUtil.h"
#include "common/foundation/tests/LocalStorageFixture.h"
#include "platform/testing/Recorder.h"

using namespace storagetest;

namespace {

using Storage = SamplePackage;

TEST(LocalStorageNames, DerivedFromFolderAndName) {
    struct Case {
        std::wstring folder, name, fileName, native, key;
    } cases[] = {
        {L"gui/shortcut", L"office", L"office.json", L"gui\\shortcut\\",
         L"gui/shortcut/office.json"},
        {L"gui\\shortcut\\", L"a.b", L"a.b", L"gui\\shortcut\\", L"gui\\shortcut\\/a.b"},
        {L"", L"a", L"a.json", L"", L"/a.json"},
        {L"gui/layout", L"main.dij", L"main.dij", L"gui\\layout\\", L"gui/layout/main.dij"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocalStorage::documentFileName(c.name), c.fileName);
        EXPECT_EQ(LocalStorage::nativeFolder(c.folder), c.native);
        EXPECT_EQ(LocalStorage::documentKey(c.folder, c.name), c.key);
    }
}

TEST(LocalStorageNames, FolderPaths) {
    WCHAR appData[MAX_PATH] = {};
    // The expected paths are built from the same system folder that the storage is expected to
    // use; TRUE creates it if it is missing.
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, appData, CSIDL_COMMON_APPDATA, TRUE));
    const std::wstring base = std::wstring(appData) + L"\\VELMO\\";
    // User, driver and printer names are escaped before they become path parts, so the
    // expectations have to escape them too.
    const std::wstring user = StringUtil::escapeFileName(SystemUtil::getEffectiveUserName());
    const std::wstring driver = StringUtil::escapeFileName(driverName);
    ASSERT_FALSE(user.empty());
    struct Case {
        std::wstring driver, printer;
        // The user part is dropped when this is set, and also when the printer is empty. An empty
        // driver cuts the path back to the base folder, whatever the printer is.
        bool leaveOutUser;
        std::wstring expected;
    } cases[] = {
        {driverName, L"p1", false, base + driver + L"\\p1\\" + user + L"\\"},
        {driverName, L"_common", true, base + driver + L"\\_common\\"},
        {driverName, L"", false, base + driver + L"\\"},
        {L"", L"p1", false, base},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocalStorage::makeFolderPath(c.driver, c.printer, c.leaveOutUser), c.expected);
    }
    std::unique_ptr<LocalStorage> s(
        LocalStorage::create(driverName, printerDirectory, archivePath, {}, L"cfz"));
    EXPECT_EQ(s->getUserFolder(), base + driver + L"\\" +
                                      StringUtil::escapeFileName(printerDirectory) + L"\\" + user +
                                      L"\\");
    EXPECT_EQ(s->getCommonFolder(), base + driver + L"\\_common\\");
    // Without a driver name the user folder and the common folder are one and the same.
    std::unique_ptr<LocalStorage> none(LocalStorage::create(L"", L"", L"", {}, L"cfz"));
    EXPECT_EQ(none->getUserFolder(), base);
    EXPECT_EQ(none->getCommonFolder(), base);
}

TEST_F(Storage, ReadsUserThenArchiveWithOverlays) {
    auto s = open();
    // Nothing of the user's yet: the archive's document with both overlays.
    const Json::Value* shipped = s->getDocument(L"gui/main", L"documentproperties_defaults");
    ASSERT_NE(shipped, nullptr);
    // "booklet" is the overlays' value; the same document opened without overlays says "basic", as
    // the test on writing shows.
    EXPECT_EQ((*shipped)["initial_page"].asString(), "booklet");
    // The index argument replaces %, so this reads features[1].value, the duplex entry.
    EXPECT_EQ(s->getString(L"gui/main", L"documentproperties_defaults", L".features[%].value",
                           JsonPath::indexArgs(1)),
              L"longedge");

    // A user file replaces the archive's document entirely (no merge) for a new object.
    writeHost(s->getUserFolder() + L"gui\\main\\documentproperties_defaults.json",
              R"({"initial_page": "mine"})");
    EXPECT_EQ((*s->getDocument(L"gui/main", L"documentproperties_defaults"))["initial_page"],
              "booklet");  // this object keeps what it cached
    // A new object starts with an empty cache and therefore finds the user's file.
    auto fresh = open();
    const Json::Value* mine = fresh->getDocument(L"gui/main", L"documentproperties_defaults");
    EXPECT_EQ(*mine, parse(R"({"initial_page": "mine"})"));
    // The archive has "standard" here, but the user's file lacks the member, and nothing is filled
    // in from the archive.
    EXPECT_EQ(fresh->getString(L"gui/main", L"documentproperties_defaults", L".shortcut_initial"),
              L"");

    // exists and readFile: mode 1 is the user's storage only.
    EXPECT_FALSE(fresh->exists(L"gui/text", L"about.txt", 1));
    EXPECT_TRUE(fresh->exists(L"gui/text", L"about.txt", 2));
    std::vector<unsigned char> bytes;
    EXPECT_FALSE(fresh->readFile(bytes, L"gui/text", L"about.txt", 1));
    ASSERT_TRUE(fresh->readFile(bytes, L"gui/text", L"about.txt", 2));
    EXPECT_EQ(textOf(bytes), data.entry("gui/text/about.txt"));
    // The file sits in the archive below extension/finisher, yet it is found under the plain
    // folder, so raw reads see extension content as well. The name has no dot and gains .json here
    // too.
    ASSERT_TRUE(fresh->readFile(bytes, L"metadata/config", L"finisher_options", 2));
    EXPECT_EQ(textOf(bytes),
              data.entry("extension/finisher/metadata/config/finisher_options.json"));
    // Mode 2 still prefers the user's file to the archive.
    ASSERT_TRUE(fresh->readFile(bytes, L"gui/main", L"documentproperties_defaults", 2));
    EXPECT_EQ(textOf(bytes), R"({"initial_page": "mine"})");
}

TEST_F(Storage, WritesGoToTheUserFolderNeverTheArchive) {
    // Taken before the storage is opened, so that the archive can be compared byte for byte after
    // the writes.
    const std::string archiveBefore = readHost(archivePath);
    auto s = open();
    Json::Value* doc = s->getDocument(L"gui/main", L"documentproperties_defaults");
    (*doc)["initial_page"] = "quality";
    ASSERT_TRUE(s->saveDocument(L"gui/main", L"documentproperties_defaults", false));
    ASSERT_TRUE(s->writeFile(bytesOf("note"), L"gui/text", L"about.txt"));

    EXPECT_EQ(readHost(archivePath), archiveBefore);
    EXPECT_EQ(parse(readHost(s->getUserFolder() + L"gui\\main\\documentproperties_defaults.json")),
              *doc);
    EXPECT_EQ(readHost(s->getUserFolder() + L"gui\\text\\about.txt"), "note");
    // The archive layer still serves what was shipped.
    auto ro = s->getReadOnly();
    // The read-only layer does not look at the cache of s, where the value is now "quality".
    EXPECT_EQ((*ro->getDocument(L"gui/main", L"documentproperties_defaults"))["initial_page"],
              "booklet");
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(ro->readFile(bytes, L"gui/text", L"about.txt", L""));
    EXPECT_EQ(textOf(bytes), data.entry("gui/text/about.txt"));
    // A document of another printer of the same user is not touched.
    std::unique_ptr<LocalStorage> other(
        LocalStorage::create(driverName, L"printer_0002", archivePath, {}, L"cfz"));
    // This object gets an empty fourth argument and reads "basic", without the overlays. Had it
    // picked up the first printer's file, it would say "quality".
    EXPECT_EQ((*other->getDocument(L"gui/main", L"documentproperties_defaults"))["initial_page"],
              "basic");
}

TEST_F(Storage, SavedFormsReadBack) {
    auto s = open();
    Json::Value* doc = s->getDocument(L"gui/config", L"usercolors");
    ASSERT_NE(doc, nullptr);
    // A document found nowhere gives a cached null value and not a null pointer, so callers can
    // fill it in directly.
    EXPECT_TRUE(doc->isNull());
    EXPECT_EQ(s->getDocument(L"gui/config", L"usercolors"), doc);  // same entry
    // Being cached as null does not make a document exist.
    EXPECT_FALSE(s->exists(L"gui/config", L"usercolors", 2));
    (*doc)["color"] = "#336699";
    (*doc)["text"] = "caf\xc3\xa9";
    const std::wstring file = s->getUserFolder() + L"gui\\config\\usercolors.json";
    ASSERT_TRUE(s->saveDocument(L"gui/config", L"usercolors", false));
    const std::string compact = readHost(file);
    ASSERT_TRUE(s->saveDocument(L"gui/config", L"usercolors", true));
    const std::string styled = readHost(file);
    // The compact form is a single line: its first newline is also its last byte.
    EXPECT_EQ(compact.find('\n'), compact.size() - 1);
    // The styled form puts each member on its own line, indented by three spaces.
    EXPECT_NE(styled.find("\n   \"color\""), std::string::npos);
    EXPECT_EQ(parse(compact), *doc);
    EXPECT_EQ(parse(styled), *doc);
    auto fresh = open();
    // The two UTF-8 bytes written above come back as the one wide character U+00E9.
    EXPECT_EQ(fresh->getString(L"gui/config", L"usercolors", L".text"), L"caf\u00e9");
    // An empty name is the case in which getDocument does return a null pointer, and there is
    // nothing to save either.
    EXPECT_EQ(s->getDocument(L"gui/config", L""), nullptr);
    EXPECT_FALSE(s->saveDocument(L"gui/config", L"", false));
}

TEST_F(Storage, CacheKeyKeepsTheCallersFolderText) {
    auto s = open();
    Json::Value* slash = s->getDocument(L"gui/shortcut", L"office");
    Json::Value* backslash = s->getDocument(L"gui\\shortcut", L"office");
    // The keys are gui/shortcut/office.json and gui\shortcut/office.json, so the two spellings get
    // separate entries, although both lead to the same file.
    EXPECT_NE(slash, backslash);
    (*slash)["a"] = 1;
    ASSERT_TRUE(s->saveDocument(L"gui/shortcut", L"office", false));
    // Saving through one entry does not refresh the other. Callers have to keep to one spelling of
    // a folder if they want to share a cached document.
    EXPECT_TRUE(backslash->isNull());
    EXPECT_TRUE(s->exists(L"gui\\shortcut", L"office", 1));
}

TEST_F(Storage, SyntaxErrorInUserFileFallsBackToTheArchive) {
    auto s = open();
    const std::wstring file = s->getUserFolder() + L"gui\\main\\documentproperties_defaults.json";
    writeHost(file, "{ \"initial_page\": ");
    // Boxes pile up in the recorder, so the tests work with the difference from this count.
    const size_t shown = platform::recordedMessageBoxes().size();
    const Json::Value* doc = s->getDocument(L"gui/main", L"documentproperties_defaults");
    ASSERT_NE(doc, nullptr);
    // The fallback is the complete archive document with its overlays, the same as if the user had
    // no file.
    EXPECT_EQ(*doc, parse(R"({
        "initial_page": "booklet", "subscreen_titlebar_color": "standard",
        "shortcut_initial": "standard", "shortcut_view": "icon",
        "pages": ["basic", "layout", "quality", "finishing", "booklet"],
        "features": [{"id": "copies", "value": 1}, {"id": "duplex", "value": "longedge"},
                     {"id": "staple", "value": "saddle"}]})"));
    auto boxes = platform::recordedMessageBoxes();
    // Drops the boxes recorded earlier, so that index 0 is the one raised by this read.
    boxes.erase(boxes.begin(), boxes.begin() + shown);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, L"JSON Syntax Error");
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix:
    // the relative path and an empty line.
    EXPECT_EQ(boxes[0].text.rfind(L"gui\\main\\documentproperties_defaults.json\n\n", 0), 0u);
    // The prefix takes 43 characters, so a longer text must contain something after it.
    EXPECT_GT(boxes[0].text.size(), 45u);               // the parser's messages follow
    EXPECT_EQ(readHost(file), "{ \"initial_page\": ");  // left untouched

    // reloadDocument reports again and leaves the cached entry alone.
    s->reloadDocument(L"gui/main", L"documentproperties_defaults");
    // One box came from the first read and one from the reload.
    EXPECT_EQ(platform::recordedMessageBoxes().size(), shown + 2);
    EXPECT_EQ(s->getDocument(L"gui/main", L"documentproperties_defaults"), doc);
}

// The JSON reader throws on nesting deeper than it allows: such a document is reported and
// skipped like any other syntax error, in a user file and in the archive alike.
TEST_F(Storage, TooDeeplyNestedDocumentIsASyntaxError) {
    // Brackets that are opened and not closed, so the text is nothing but depth.
    const std::string deep(5000, '[');
    // The archive has to be rewritten before the storage is opened, so that the object finds the
    // damaged entry in it. The user's file gets the same text under a different document name,
    // which keeps the two cases apart.
    data.set("gui/main/deviceproperties_defaults.json", deep);
    ASSERT_TRUE(data.write(archivePath));
    auto s = open();
    writeHost(s->getUserFolder() + L"gui\\main\\documentproperties_defaults.json", deep);
    const size_t shown = platform::recordedMessageBoxes().size();

    const Json::Value* user = s->getDocument(L"gui/main", L"documentproperties_defaults");
    ASSERT_NE(user, nullptr);
    // The exception must not escape from getDocument; the user's broken file is passed over and
    // the archive answers.
    EXPECT_EQ((*user)["initial_page"].asString(), "booklet");  // the archive's document
    const Json::Value* shipped = s->getDocument(L"gui/main", L"deviceproperties_defaults");
    ASSERT_NE(shipped, nullptr);
    // With no readable version anywhere, the result is a null value behind a valid pointer.
    EXPECT_TRUE(shipped->isNull());

    auto boxes = platform::recordedMessageBoxes();
    boxes.erase(boxes.begin(), boxes.begin() + shown);
    // One box for each broken document, in the order of the reads. The archive's document is
    // reported with the same backslash path as the user's.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, L"JSON Syntax Error");
    EXPECT_EQ(boxes[0].text.rfind(L"gui\\main\\documentproperties_defaults.json\n\n", 0), 0u);
    EXPECT_EQ(boxes[1].caption, L"JSON Syntax Error");
    EXPECT_EQ(boxes[1].text.rfind(L"gui\\main\\deviceproperties_defaults.json\n\n", 0), 0u);
}

TEST_F(Storage, ReloadAddsOnlyWhatIsNotCached) {
    auto s = open();
    // This read has to come before the file is written: it caches a null value for x, which the
    // reload then leaves in place. Nothing is cached for y, so its reload brings in the file.
    Json::Value* cached = s->getDocument(L"gui/main", L"x");
    writeHost(s->getUserFolder() + L"gui\\main\\x.json", R"({"v": 1})");
    writeHost(s->getUserFolder() + L"gui\\main\\y.json", R"({"v": 2})");
    s->reloadDocument(L"gui/main", L"x");
    s->reloadDocument(L"gui/main", L"y");
    EXPECT_TRUE(s->getDocument(L"gui/main", L"x")->isNull());
    // The pointer is unchanged too, so pointers that callers hold survive a reload.
    EXPECT_EQ(s->getDocument(L"gui/main", L"x"), cached);
    EXPECT_EQ((*s->getDocument(L"gui/main", L"y"))["v"].asInt(), 2);
}

// Follows one document through a failed write, a second failed write and a successful one. The
// false result reports that the file was not written, while the bytes stay readable through this
// object.
TEST_F(Storage, FailedWriteKeepsTheBytesInMemory) {
    auto s = open();
    const std::wstring folder = s->getUserFolder();
    // A file where the user's folder should be: nothing below it can be written.
    writeHost(folder.substr(0, folder.size() - 1), "blocker");
    EXPECT_FALSE(s->writeFile(bytesOf(R"({"kept": true})"), L"gui/main", L"x"));
    // The copy in memory counts as the user's storage, so mode 1 finds it without any file.
    EXPECT_TRUE(s->exists(L"gui/main", L"x", 1));
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(s->readFile(bytes, L"gui/main", L"x", 1));
    EXPECT_EQ(textOf(bytes), R"({"kept": true})");
    // getDocument parses the copy in memory as it would parse a file.
    EXPECT_TRUE((*s->getDocument(L"gui/main", L"x"))["kept"].asBool());

    // The next write tries the file again and refreshes the memory copy when it fails again.
    (*s->getDocument(L"gui/main", L"x"))["kept"] = false;
    EXPECT_FALSE(s->saveDocument(L"gui/main", L"x", false));
    // Without the refresh this would still return the bytes of the first attempt, with kept set to
    // true.
    ASSERT_TRUE(s->readFile(bytes, L"gui/main", L"x", 1));
    EXPECT_EQ(parse(textOf(bytes)), parse(R"({"kept": false})"));

    // Once the folder can be written again, the write goes to the file.
    ASSERT_TRUE(StorageFileAccess::remove(folder.substr(0, folder.size() - 1)));
    // The blocking file is gone and no folder has taken its place, so the save has to create the
    // folders on the way to the file.
    EXPECT_TRUE(s->saveDocument(L"gui/main", L"x", false));
    EXPECT_EQ(parse(readHost(folder + L"gui\\main\\x.json")), parse(R"({"kept": false})"));
}

// The file and the cache entry are independent: after the removal exists finds nothing, but the
// document in memory keeps its value and could be saved again.
TEST_F(Storage, RemoveFileLeavesTheCache) {
    auto s = open();
    (*s->getDocument(L"gui/log", L"feature_count"))["copies"] = 3;
    ASSERT_TRUE(s->saveDocument(L"gui/log", L"feature_count", false));
    EXPECT_TRUE(s->removeFile(L"gui/log", L"feature_count"));
    EXPECT_FALSE(s->exists(L"gui/log", L"feature_count", 1));
    EXPECT_EQ((*s->getDocument(L"gui/log", L"feature_count"))["copies"].asInt(), 3);
    // With no file left to remove, the second call reports false.
    EXPECT_FALSE(s->removeFile(L"gui/log", L"feature_count"));
}

TEST_F(Storage, RemoveFolderLeavesReadOnlyFilesAndTheirFolders) {
    auto s = open();
    // The tree has a folder that can go completely, a folder with one file to be made read-only,
    // and a loose file beside them.
    const std::wstring root = s->getUserFolder() + L"plugin\\watermark\\";
    writeHost(root + L"list\\users\\settings.json", "{}");
    writeHost(root + L"list\\users\\users.json", "{}");
    writeHost(root + L"list\\old\\kept.json", "{}");
    writeHost(root + L"loose.json", "{}");
    ASSERT_TRUE(
        SetFileAttributesW((root + L"list\\old\\kept.json").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(s->removeFolder(L"plugin/watermark"));
    EXPECT_TRUE(hostExists(root + L"list\\old\\kept.json"));
    EXPECT_FALSE(hostExists(root + L"list\\users"));
    EXPECT_FALSE(hostExists(root + L"loose.json"));

    EXPECT_FALSE(s->removeFolder(L"plugin/watermark/list/users2"));  // missing
    ASSERT_TRUE(
        SetFileAttributesW((root + L"list\\old\\kept.json").c_str(), FILE_ATTRIBUTE_NORMAL));
    // Once the attribute is cleared, the rest of the tree goes, including the root. A repeated
    // call finds no folder and returns false.
    EXPECT_TRUE(deleteTree(root));
    EXPECT_FALSE(hostExists(root));
    EXPECT_FALSE(deleteTree(root));
}

TEST_F(Storage, DeleteTreeWithoutItsBackslashStaysInsideTheFolder) {
    auto s = open();
    const std::wstring root = s->getUserFolder();
    writeHost(root + L"list\\a.json", "{}");
    writeHost(root + L"listing.json", "{}");
    // The path must be taken as a folder and not as the beginning of a name. A search for list*
    // would match listing.json as well.
    EXPECT_TRUE(deleteTree(root + L"list"));
    EXPECT_TRUE(hostExists(root + L"listing.json"));
}

TEST_F(Storage, MemberNamesOfAnObject) {
    auto s = open();
    writeHost(s->getUserFolder() + L"plugin\\x\\doc.json",
              "{\"settings\":{\"b\":\"1\",\"a\":\"2\"},\"list\":[1]}");
    // The argument selects .settings. The file lists b before a, but the names come back sorted.
    EXPECT_EQ(s->getMemberNames(L"plugin/x", L"doc", L".%", JsonPath::keyArgs(L"settings")),
              (std::vector<std::wstring>{L"a", L"b"}));
    // An array has no member names, and a missing document has no members at all; both give an
    // empty list and no error.
    EXPECT_TRUE(s->getMemberNames(L"plugin/x", L"doc", L".list").empty());
    EXPECT_TRUE(s->getMemberNames(L"plugin/x", L"missing", L".settings").empty());
}

TEST_F(Storage, StringsAndListsByPath) {
    auto s = open();
    // Stores the folder and name pair, which comes back exactly as it was given.
    s->setDefaultDocument(L"gui/main", L"documentproperties_defaults");
    EXPECT_EQ(
        s->getDefaultDocument(),
        std::make_pair(std::wstring(L"gui/main"), std::wstring(L"documentproperties_defaults")));
    auto [folder, name] = s->getDefaultDocument();
    EXPECT_EQ(s->getString(folder, name, L".initial_page"), L"booklet");
    // The value is the number 1, and numbers are not converted to text.
    EXPECT_EQ(s->getString(folder, name, L".features[0].value"), L"");  // a number
    EXPECT_EQ(
        s->getStringList(folder, name, L".pages"),
        (std::vector<std::wstring>{L"basic", L"layout", L"quality", L"finishing", L"booklet"}));
    // A single string is not turned into a list of one.
    EXPECT_TRUE(s->getStringList(folder, name, L".initial_page").empty());
    // The key is handed over as an argument in place of %, outside the path text.
    EXPECT_EQ(s->getString(L"metadata/help", L"help", L".%", JsonPath::keyArgs(L"paper*")),
              L"basic/paper.htm");
}

TEST_F(Storage, CorruptOrMissingArchiveKeepsUserData) {
    std::string zip = data.builder().bytes();
    // Three kinds of broken archive: the empty string stands for no file at all, the second is
    // plain text, and the third is the first third of a real archive. A ZIP keeps its directory at
    // the end, so the cut removes it.
    const std::string broken[] = {"", "not a zip at all", zip.substr(0, zip.size() / 3)};
    {
        // Saves the user's document while the archive is intact. The block closes this object
        // before the archive is replaced.
        auto s = open();
        (*s->getDocument(L"gui/shortcut", L"office"))["copies"] = "2";
        ASSERT_TRUE(s->saveDocument(L"gui/shortcut", L"office", false));
    }
    for (const std::string& bytes : broken) {
        StorageFileAccess::remove(archivePath);
        // For the empty entry the removal above is the whole step, which leaves the archive
        // missing.
        if (!bytes.empty())
            writeHost(archivePath, bytes);
        auto s = open();
        EXPECT_EQ(s->getString(L"gui/shortcut", L"office", L".copies"), L"2");
        // Shipped documents turn into null values and shipped files into a plain false; opening
        // the storage still works.
        EXPECT_TRUE(s->getDocument(L"gui/main", L"documentproperties_defaults")->isNull());
        EXPECT_FALSE(s->exists(L"gui/text", L"about.txt", 2));
        std::vector<unsigned char> out;
        EXPECT_FALSE(s->readFile(out, L"gui/text", L"about.txt", 2));
        // Writing still works and keeps the user's document whole.
        (*s->getDocument(L"gui/shortcut", L"office"))["duplex"] = "on";
        ASSERT_TRUE(s->saveDocument(L"gui/shortcut", L"office", false));
        // Both members must be there: the copies value read from the file and the duplex value
        // added in this round.
        EXPECT_EQ(parse(readHost(s->getUserFolder() + L"gui\\shortcut\\office.json")),
                  parse(R"({"copies": "2", "duplex": "on"})"));
        (*s->getDocument(L"gui/shortcut", L"office")).removeMember("duplex");
        // Puts the file back to copies alone, so that each round starts from the same document.
        ASSERT_TRUE(s->saveDocument(L"gui/shortcut", L"office", false));
    }
}

// Two processes write one user document under the storage locks while this one reads it:
// every read sees one whole write.
TEST_F(Storage, ConcurrentWritersNeverTearADocument) {
    // The payloads differ in length and in fill character, so a mixed or shortened read equals
    // neither of them.
    const std::string a = "{\"writer\": \"a\", \"fill\": \"" + std::string(200000, 'a') + "\"}";
    const std::string b = "{\"writer\": \"b\", \"fill\": \"" + std::string(300000, 'b') + "\"}";
    auto s = open();
    // Written before the fork, so that the reader has a whole document to find from the start.
    ASSERT_TRUE(s->writeFile(bytesOf(a), L"gui/main", L"shared"));

    pid_t writers[2];
    const std::string* payloads[2] = {&a, &b};
    for (int w = 0; w < 2; ++w) {
        writers[w] = fork();
        ASSERT_GE(writers[w], 0);
        if (writers[w] == 0) {
            // Each child opens a storage object of its own, so the writers share the file and not
            // a cache.
            auto mine = open();
            bool ok = true;
            // Stops at the first failed write, which then shows up in the exit status.
            for (int i = 0; i < 60 && ok; ++i) {
                ok = mine->writeFile(bytesOf(*payloads[w]), L"gui/main", L"shared");
            }
            // Ends the child at once. Returning would let it carry on in the test runner as a
            // second copy, and exit would run the handlers inherited from the parent.
            _exit(ok ? 0 : 1);
        }
    }
    int reads = 0, torn = 0, running = 2;
    while (running > 0) {
        std::vector<unsigned char> bytes;
        // A new object for each pass carries nothing over from the last read.
        auto reader = open();
        // A read that fails counts neither as a read nor as torn; the check for at least one read
        // after the loop keeps the test from passing on failures alone.
        if (reader->readFile(bytes, L"gui/main", L"shared", 1)) {
            ++reads;
            std::string text = textOf(bytes);
            if (text != a && text != b)
                ++torn;
        }
        for (pid_t& pid : writers) {
            int status = 0;
            // WNOHANG polls without blocking, so the reads go on while the writers run.
            if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                // Zero marks a writer as collected. The pid > 0 check then skips it, which matters
                // because waitpid takes 0 to mean any child in the process group.
                pid = 0;
                --running;
            }
        }
    }
    EXPECT_GT(reads, 0);
    EXPECT_EQ(torn, 0);
    const std::string last = readHost(s->getUserFolder() + L"gui\\main\\shared.json");
    // Which writer comes last is open, but the file must hold one complete payload.
    EXPECT_TRUE(last == a || last == b);
}

}  // namespace
