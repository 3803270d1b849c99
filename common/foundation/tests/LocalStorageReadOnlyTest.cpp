/*
 * Tests the read-only layer that LocalStorage puts over the package archive: it finds entries by
 * folder, name and extension, merges a base document with its extension variants, and keeps an
 * index file of entry positions. Tests get their layer from layer(), which opens a new storage, so
 * opening another one shows what survives on disk or in memory. Several tests change the archive,
 * the index file or their file times in between, because the index is trusted only while its time
 * equals the archive's. Injected CreateFileW faults tell results served from memory from results
 * read again.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "common/foundation/ArchiveFileAccess.h"
#include "common/foundation/ByteBuffer.h"
#include "common/foundation/JsonHelper.h"
#include "common/foundation/tests/LocalStorageFixture.h"
#include "platform/testing/Faults.h"
#include "platform/testing/Recorder.h"

using namespace storagetest;

namespace {

// Adds to the sample package a way to open layers and the means to write and read index files
// independently of the layer under test.
class ArchiveLayer : public SamplePackage {
  protected:
    std::shared_ptr<LocalStorage::ReadOnly> layer(const std::vector<std::wstring>& extensions = {
                                                      L"finisher", L"booklet"}) {
        // Replaces the storage opened by an earlier call. A test that goes on using the earlier
        // layer keeps its shared pointer.
        storage = open(extensions);
        return storage->getReadOnly();
    }

    // Needs an earlier call of layer(), as `storage` is empty until then.
    std::wstring indexPath() { return storage->getCommonFolder() + L"cfz_index.dat"; }

    // Takes the positions straight from the archive, so the result can serve as the expected
    // content of an index file.
    ArchiveIndex archiveIndex() {
        ArchiveFileAccess access;
        access.archivePath = archivePath;
        return access.getIndex();
    }

    // An index blob in the file's own layout, from a table of (path, position).
    static std::vector<unsigned char> indexBlob(const ArchiveIndex& entries, uint64_t n) {
        // The count is a separate argument so that a test can announce more entries than the blob
        // contains.
        ByteBuffer b;
        b.allocate(1024);
        // The layout is a 64-bit count, then for each entry its path, its 32-bit directory
        // position and its 32-bit entry number. readIndexFile reads the fields back in this order.
        b.putU64(&n);
        for (const auto& e : entries) {
            b.writeString(e.first);
            b.putU32(&e.second.directoryPosition);
            b.putU32(&e.second.entryNumber);
        }
        // The blob has to be finished before its bytes are taken.
        b.finish();
        return b.bytes();
    }
    static std::vector<unsigned char> indexBlob(const ArchiveIndex& entries) {
        return indexBlob(entries, entries.size());
    }

    // Decodes an index file without the layer's help and reports any damage as a test failure.
    static ArchiveIndex readIndexFile(const std::wstring& path) {
        std::vector<unsigned char> bytes;
        EXPECT_TRUE(StorageFileAccess::readFile(path, bytes));
        ByteBuffer b;
        EXPECT_TRUE(b.loadChecked(bytes));
        ArchiveIndex entries;
        // Stays 0 if the count cannot be read, so the loop is skipped.
        uint64_t n = 0;
        EXPECT_TRUE(b.readU64(n));
        for (uint64_t i = 0; i < n; ++i) {
            std::wstring path;
            ZipEntryPos pos;
            // The && operators fix the reading order, which must follow the layout, and stop at
            // the first field that fails.
            EXPECT_TRUE(b.readString(path) && b.readU32(pos.directoryPosition) &&
                        b.readU32(pos.entryNumber));
            entries[path] = pos;
        }
        // Bytes left over would mean that the count is lower than the number of entries written.
        EXPECT_TRUE(b.atEnd());
        return entries;
    }

    std::unique_ptr<LocalStorage> storage;
};

// The sample defaults after the finisher and then the booklet variant were merged into the base.
// The later extension wins: initial_page is "booklet" here but "finishing" when the order is
// reversed.
const char* mergedDefaults = R"({
    "initial_page": "booklet",
    "subscreen_titlebar_color": "standard",
    "shortcut_initial": "standard",
    "shortcut_view": "icon",
    "pages": ["basic", "layout", "quality", "finishing", "booklet"],
    "features": [
        {"id": "copies", "value": 1},
        {"id": "duplex", "value": "longedge"},
        {"id": "staple", "value": "saddle"}
    ]
})";

// Pins how folder, name and extension become an entry path: backslashes turn into slashes, a name
// without a dot gets ".json", and an extension adds the prefix "extension/" with its name.
TEST_F(ArchiveLayer, EntryPathsAreLowerCaseWithSlashes) {
    struct Case {
        std::wstring folder, name, extension, expected;
    } cases[] = {
        {L"gui/layout", L"Main", L"Finisher", L"extension/finisher/gui/layout/main.json"},
        {L"GUI\\Layout\\", L"Basic.DIJ", L"", L"gui/layout/basic.dij"},
        {L"", L"help", L"", L"help.json"},
        {L"metadata/help/", L"a.b", L"", L"metadata/help/a.b"},
        {L"\\", L"Top", L"", L"/top.json"},
        {L"A\\B/", L"\x0130\x00C9X", L"Ext.1", L"extension/ext.1/a/b/\x0130\x00C9x.json"},
    };
    // The last two rows are edge cases. A folder of one separator keeps it, giving "/top.json" and
    // not a double slash. The letters U+0130 and U+00C9 stay as they are while the ASCII letters
    // beside them become lower case.
    for (const auto& c : cases) {
        EXPECT_EQ(LocalStorage::ReadOnly::lookupEntry(c.folder, c.name, c.extension), c.expected);
    }
}

// Lookups apply the same spelling rules as lookupEntry, so mixed case and backslashes reach the
// lower-case entries of the archive.
TEST_F(ArchiveLayer, CallersSpellingOfFolderAndNameDoesNotMatter) {
    auto ro = layer();
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(ro->readFile(bytes, L"GUI\\Layout", L"Basic.DIJ", L""));
    EXPECT_EQ(textOf(bytes), data.entry("gui/layout/basic.dij"));
    EXPECT_TRUE(ro->findEntry(L"Metadata/Wording/", L"WORDING", LocalStorage::ReadOnly::baseOnly));
}

// An empty selector prefers the base and falls back to a variant, baseOnly refuses that fallback,
// and an extension name asks for that variant alone.
TEST_F(ArchiveLayer, SelectorsChooseBaseOrVariant) {
    auto ro = layer();
    const std::string base = data.entry("gui/text/about.txt");
    const std::string finisher = data.entry("extension/finisher/gui/text/about.txt");
    const std::string booklet = data.entry("extension/booklet/gui/text/about.txt");
    const std::string finisherOnly =
        data.entry("extension/finisher/metadata/config/finisher_options.json");
    struct Case {
        std::wstring folder, name, selector;
        bool found;
        std::string bytes;
    } cases[] = {
        {L"gui/text", L"about.txt", L"", true, base},
        {L"gui/text", L"about.txt", LocalStorage::ReadOnly::baseOnly, true, base},
        {L"gui/text", L"about.txt", L"booklet", true, booklet},
        {L"gui/text", L"about.txt", L"nosuch", false, ""},
        // Only a variant exists: an empty selector falls back to it, the base marker never.
        {L"metadata/config", L"finisher_options", L"", true, finisherOnly},
        {L"metadata/config", L"finisher_options", LocalStorage::ReadOnly::baseOnly, false, ""},
        {L"metadata/config", L"missing", L"", false, ""},
    };
    for (const auto& c : cases) {
        // Starts with old content, so the rows that find nothing also show that a failed read
        // empties the buffer.
        std::vector<unsigned char> bytes = bytesOf("stale");
        EXPECT_EQ(ro->readFile(bytes, c.folder, c.name, c.selector), c.found) << c.selector;
        EXPECT_EQ(textOf(bytes), c.bytes);
        // findEntry and readFile have to agree on whether the entry exists.
        EXPECT_EQ(ro->findEntry(c.folder, c.name, c.selector).has_value(), c.found);
    }

    std::vector<std::vector<unsigned char>> variants;
    // The base comes first and the variants follow in the order in which the extensions were
    // given.
    ASSERT_TRUE(ro->readAllVariants(variants, L"gui/text", L"about.txt"));
    ASSERT_EQ(variants.size(), 3u);
    EXPECT_EQ(textOf(variants[0]), base);
    EXPECT_EQ(textOf(variants[1]), finisher);
    EXPECT_EQ(textOf(variants[2]), booklet);
    variants.clear();
    EXPECT_FALSE(ro->readAllVariants(variants, L"gui/text", L"none.txt"));
    EXPECT_TRUE(variants.empty());
}

// Checks the merged result for both extension orders and for none.
TEST_F(ArchiveLayer, DocumentsAreMergedInExtensionOrder) {
    auto ro = layer();
    const Json::Value* merged = ro->getDocument(L"gui/main", L"documentproperties_defaults");
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(*merged, parse(mergedDefaults));
    // Equal pointers, not just equal values: the name with its suffix leads to the same document
    // held by the layer.
    EXPECT_EQ(ro->getDocument(L"gui/main", L"documentproperties_defaults.json"), merged);

    // The other order applies the booklet first: its staple target finds nothing yet.
    auto reversed = layer({L"booklet", L"finisher"});
    const Json::Value* other = reversed->getDocument(L"gui/main", L"documentproperties_defaults");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ((*other)["initial_page"].asString(), "finishing");
    // Index 2 follows copies and duplex. The finisher adds the staple entry with "none", and as
    // the booklet has already been applied, nothing changes it to "saddle".
    EXPECT_EQ((*other)["features"][2], parse(R"({"id": "staple", "value": "none"})"));

    // Without extensions the base is served as shipped.
    auto plain = layer({});
    EXPECT_EQ(*plain->getDocument(L"gui/main", L"documentproperties_defaults"),
              parse(data.entry("gui/main/documentproperties_defaults.json")));
}

// An empty extension name must not be taken for the base a second time, which would merge the base
// into itself.
TEST_F(ArchiveLayer, EmptyExtensionNameHasNoVariant) {
    auto ro = layer({L"", L"booklet"});
    std::vector<std::vector<unsigned char>> variants;
    ASSERT_TRUE(ro->readAllVariants(variants, L"gui/text", L"about.txt"));
    // The base and the booklet; the empty name contributes nothing.
    ASSERT_EQ(variants.size(), 2u);
    EXPECT_EQ(textOf(variants[1]), data.entry("extension/booklet/gui/text/about.txt"));
    // The expected document is built with JsonHelper::merge itself, which ties the layer's result
    // to one merge of base and booklet.
    Json::Value expected = parse(data.entry("gui/main/documentproperties_defaults.json"));
    JsonHelper::merge(
        expected, parse(data.entry("extension/booklet/gui/main/documentproperties_defaults.json")));
    EXPECT_EQ(*ro->getDocument(L"gui/main", L"documentproperties_defaults"), expected);
}

// With no base entry, the variant alone becomes the document. A missing or empty name gives null.
TEST_F(ArchiveLayer, DocumentOnlyAnExtensionShips) {
    auto ro = layer();
    const Json::Value* options = ro->getDocument(L"metadata/config", L"finisher_options");
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(*options,
              parse(data.entry("extension/finisher/metadata/config/finisher_options.json")));
    EXPECT_EQ(ro->getDocument(L"metadata/config", L"missing"), nullptr);
    EXPECT_EQ(ro->getDocument(L"metadata/config", L""), nullptr);
}

TEST_F(ArchiveLayer, IndexFileIsWrittenWithTheArchiveTime) {
    auto ro = layer();
    // Opening a layer does not create the index file; the first lookup does.
    ASSERT_FALSE(hostExists(indexPath()));
    ASSERT_TRUE(ro->findEntry(L"gui/main", L"deviceproperties_defaults", L""));
    ASSERT_TRUE(hostExists(indexPath()));
    // The index file is given the archive's own time. This equality is what later layers test
    // before trusting it.
    EXPECT_EQ(StorageFileAccess::getFileTimeOf(indexPath()), ro->getArchiveTime());
    EXPECT_EQ(ro->getArchiveTime(), StorageFileAccess::getFileTimeOf(archivePath));
    ArchiveIndex written = readIndexFile(indexPath());
    EXPECT_EQ(written, archiveIndex());
    // One index entry for each entry of the package.
    EXPECT_EQ(written.size(), data.entries().size());

    // A second layer trusts the file: an index entry pointing elsewhere is followed.
    ArchiveIndex forged = written;
    // A deliberately wrong position makes the trust visible: if the text of the booklet variant
    // comes back for the base path, the file was used and not the archive's directory.
    forged[L"gui/text/about.txt"] = written.at(L"extension/booklet/gui/text/about.txt");
    ASSERT_TRUE(StorageFileAccess::writeFile(indexPath(), indexBlob(forged)));
    // The time has to be set after the write, which stamps the file anew; with another time the
    // layer would rebuild the index and the forged entry would vanish.
    ASSERT_TRUE(StorageFileAccess::setFileTime(indexPath(), ro->getArchiveTime()));
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(layer()->readFile(bytes, L"gui/text", L"about.txt", L""));
    EXPECT_EQ(textOf(bytes), data.entry("extension/booklet/gui/text/about.txt"));
}

// A trusted index read once serves the next layers from memory until the index file or the
// archive changes: the forged entry below is followed while the index file cannot be opened.
TEST_F(ArchiveLayer, TrustedIndexIsSharedUntilTheIndexOrTheArchiveChanges) {
    // This first lookup creates the index file and fills `storage`, which the next line and
    // indexPath() depend on.
    ASSERT_TRUE(layer()->findEntry(L"gui/text", L"about.txt", L""));
    const DateTime archiveTime = storage->getReadOnly()->getArchiveTime();
    const ArchiveIndex current = archiveIndex();
    // Redirects the base text to another entry and restores the archive's time, so that the file
    // still passes as current.
    auto forgeIndex = [&](const wchar_t* entry) {
        ArchiveIndex forged = current;
        forged[L"gui/text/about.txt"] = current.at(entry);
        ASSERT_TRUE(StorageFileAccess::writeFile(indexPath(), indexBlob(forged)));
        ASSERT_TRUE(StorageFileAccess::setFileTime(indexPath(), archiveTime));
    };
    // Opens a new layer on each call, so the answer cannot come from the state of an earlier layer
    // object.
    auto aboutText = [&]() {
        std::vector<unsigned char> bytes;
        EXPECT_TRUE(layer()->readFile(bytes, L"gui/text", L"about.txt", L""));
        return textOf(bytes);
    };
    forgeIndex(L"extension/booklet/gui/text/about.txt");
    EXPECT_EQ(aboutText(), data.entry("extension/booklet/gui/text/about.txt"));

    platform::faults::Fault always;
    always.subject = L"cfz_index.dat";
    always.count = 0;
    platform::faults::arm("CreateFileW", always);
    EXPECT_EQ(aboutText(), data.entry("extension/booklet/gui/text/about.txt"));
    // No firing means that the index file was not even opened, so the forged entry must have come
    // from memory.
    EXPECT_EQ(platform::faults::firedCount("CreateFileW"), 0u);
    platform::faults::disarm("CreateFileW");

    // Another index file (another size) is read again.
    ArchiveIndex grown = current;
    grown[L"gui/text/about.txt"] = current.at(L"extension/finisher/gui/text/about.txt");
    // The additional entry makes the file larger. As its time is set back to the archive's, the
    // size is the difference that shows.
    grown[L"zzz/extra.txt"] = current.at(L"gui/text/about.txt");
    ASSERT_TRUE(StorageFileAccess::writeFile(indexPath(), indexBlob(grown)));
    ASSERT_TRUE(StorageFileAccess::setFileTime(indexPath(), archiveTime));
    EXPECT_EQ(aboutText(), data.entry("extension/finisher/gui/text/about.txt"));

    // A newer archive makes the index stale: it is rebuilt from the archive.
    data.set("gui/text/about.txt", "new about");
    ASSERT_TRUE(data.write(archivePath));
    // Moves the archive's time off the index file's; two writes within the same second could
    // otherwise look alike.
    ASSERT_TRUE(StorageFileAccess::setFileTime(archivePath, shifted(archiveTime, 1)));
    EXPECT_EQ(aboutText(), "new about");
}

// Runs several unusable index files through one check: the right text is served, the removed entry
// is gone and the file on disk is replaced.
TEST_F(ArchiveLayer, StaleOrDamagedIndexIsRebuilt) {
    // The stale index of an older archive: a removed entry and an entry at another place.
    ArchiveIndex current = archiveIndex();
    // Both positions are valid in the present archive, so wrongly trusting this index would return
    // the wrong text and not merely fail.
    ArchiveIndex stale;
    stale[L"gui/layout/old_basic.dij"] = current.at(L"gui/layout/basic.dij");
    stale[L"gui/text/about.txt"] = current.at(L"extension/booklet/gui/text/about.txt");
    const std::vector<unsigned char> staleBlob = indexBlob(stale);
    std::vector<unsigned char> flipped = staleBlob;
    flipped[9] ^= 0x20;  // one byte of the first path
    ArchiveIndex none;

    // indexPath() cannot be used yet because `storage` is still empty, so a separate storage
    // supplies the folder and the archive time.
    std::unique_ptr<LocalStorage> probe = open();
    const std::wstring path = probe->getCommonFolder() + L"cfz_index.dat";
    const DateTime archiveTime = probe->getReadOnly()->getArchiveTime();
    // The first two cases differ from the archive by one second in either direction, so a newer
    // index is no more acceptable than an older one. The others carry the right time and must be
    // rejected by their content: a changed byte, a valid blob without entries, a count of 3
    // followed by 2 entries, and bytes in another format.
    struct Case {
        const char* what;
        std::vector<unsigned char> blob;
        DateTime time;
    } cases[] = {
        {"one second older", staleBlob, shifted(archiveTime, -1)},
        {"one second newer", staleBlob, shifted(archiveTime, 1)},
        {"one byte changed", flipped, archiveTime},
        {"no entries", indexBlob(none), archiveTime},
        {"an entry missing", indexBlob(stale, stale.size() + 1), archiveTime},
        {"not a blob", bytesOf("{}"), archiveTime},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(StorageFileAccess::writeFile(path, c.blob)) << c.what;
        ASSERT_TRUE(StorageFileAccess::setFileTime(path, c.time)) << c.what;
        auto ro = layer();
        std::vector<unsigned char> bytes;
        ASSERT_TRUE(ro->readFile(bytes, L"gui/text", L"about.txt", L"")) << c.what;
        EXPECT_EQ(textOf(bytes), data.entry("gui/text/about.txt")) << c.what;
        EXPECT_FALSE(ro->findEntry(L"gui/layout", L"old_basic.dij", L"")) << c.what;
        // Rejection is not enough: the file must hold the current entries again and carry the
        // archive's time, ready for the next layer.
        EXPECT_EQ(readIndexFile(path), current) << c.what;
        EXPECT_EQ(StorageFileAccess::getFileTimeOf(path), archiveTime) << c.what;
    }
}

// An index file that could not be rewritten keeps its old time, so the next layer does not
// take it for the newer archive's index.
TEST_F(ArchiveLayer, FailedIndexWriteLeavesTheOldIndexUntrusted) {
    // Leaves a valid index on disk, stamped with the first archive's time.
    ASSERT_TRUE(layer()->findEntry(L"gui/text", L"about.txt", L""));
    const DateTime first = storage->getReadOnly()->getArchiveTime();
    // A newer archive: an entry more in front and a changed text, so the positions move.
    data.set("aaa/first.txt", "first").set("gui/text/about.txt", "new about");
    ASSERT_TRUE(data.write(archivePath));
    // Ten seconds on, so the index from the first lookup no longer matches.
    ASSERT_TRUE(StorageFileAccess::setFileTime(archivePath, shifted(first, 10)));
    platform::faults::Fault once;
    once.subject = L"cfz_index.dat";
    platform::faults::arm("CreateFileW", once);

    std::vector<unsigned char> bytes;
    ASSERT_TRUE(layer()->readFile(bytes, L"gui/text", L"about.txt", L""));
    EXPECT_EQ(textOf(bytes), "new about");
    // The open for the index file was refused once, yet the text above came correctly from the
    // archive.
    EXPECT_EQ(platform::faults::firedCount("CreateFileW"), 1u);
    // The fault is used up. This layer still finds the old time on the index file, rebuilds it and
    // succeeds in writing it.
    ASSERT_TRUE(layer()->readFile(bytes, L"gui/text", L"about.txt", L""));
    EXPECT_EQ(textOf(bytes), "new about");
    EXPECT_EQ(readIndexFile(indexPath()), archiveIndex());
    EXPECT_EQ(StorageFileAccess::getFileTimeOf(indexPath()), shifted(first, 10));
}

TEST_F(ArchiveLayer, UnwritableIndexStillServesTheArchive) {
    // The layer is opened first because indexPath() needs it. As no lookup has taken place, there
    // is no index file yet where the folder is to go.
    auto ro = layer();
    // A folder where the index file should be: it can be neither read nor written.
    ASSERT_TRUE(StorageFileAccess::writeFile(indexPath() + L"\\blocker", {}));
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(ro->readFile(bytes, L"gui/text", L"about.txt", L""));
    EXPECT_EQ(textOf(bytes), data.entry("gui/text/about.txt"));
    EXPECT_NE(ro->getDocument(L"gui/main", L"documentproperties_defaults"), nullptr);
}

TEST_F(ArchiveLayer, MissingOrCorruptArchiveServesNothing) {
    // A zip keeps its directory of entries at the end, so the first half of the bytes has entry
    // data but no directory to find it by.
    std::string zip = data.builder().bytes();
    struct Case {
        const char* what;
        std::string bytes;  // empty: no archive file at all
    } cases[] = {
        {"missing", ""},
        {"not a zip", "PK\x03\x04 this is not an archive"},
        {"cut in half", zip.substr(0, zip.size() / 2)},
    };
    for (const auto& c : cases) {
        // Clears away the previous case's archive; the "missing" case writes nothing in its place.
        StorageFileAccess::remove(archivePath);
        if (!c.bytes.empty())
            writeHost(archivePath, c.bytes);
        auto ro = layer();
        // Starts non-empty so that the failed read is seen to clear it.
        std::vector<unsigned char> bytes = bytesOf("x");
        EXPECT_FALSE(ro->findEntry(L"gui/text", L"about.txt", L"")) << c.what;
        EXPECT_FALSE(ro->readFile(bytes, L"gui/text", L"about.txt", L"")) << c.what;
        EXPECT_TRUE(bytes.empty()) << c.what;
        EXPECT_EQ(ro->getDocument(L"gui/main", L"documentproperties_defaults"), nullptr) << c.what;
        // The list too must be emptied when there is nothing to put in it.
        std::vector<std::wstring> names{L"x"};
        ro->listFiles(names, L"");
        EXPECT_TRUE(names.empty()) << c.what;
    }
}

// One variant that does not parse makes the whole merged document null; the layer does not serve
// the rest of the merge without it.
TEST_F(ArchiveLayer, BrokenVariantMakesTheDocumentUnavailable) {
    data.set("extension/booklet/gui/main/documentproperties_defaults.json", "{ \"pages\": [ }");
    ASSERT_TRUE(data.write(archivePath));
    auto ro = layer();
    // Boxes may have been recorded earlier in the process, so only those beyond this count are
    // examined.
    const size_t shown = platform::recordedMessageBoxes().size();
    EXPECT_EQ(ro->getDocument(L"gui/main", L"documentproperties_defaults"), nullptr);
    auto boxes = platform::recordedMessageBoxes();
    boxes.erase(boxes.begin(), boxes.begin() + shown);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, L"JSON Syntax Error");
    // Searching backwards from position 0 is a test for a prefix. The message names the variant at
    // fault, with backslashes, and not the base document.
    EXPECT_EQ(boxes[0].text.rfind(
                  L"extension\\booklet\\gui\\main\\documentproperties_defaults.json\n\n", 0),
              0u);
    EXPECT_EQ(boxes[0].type, 0x00040030u);
    // Not cached: the next request reads and reports again.
    EXPECT_EQ(ro->getDocument(L"gui/main", L"documentproperties_defaults"), nullptr);
    EXPECT_EQ(platform::recordedMessageBoxes().size(), shown + 2);
    // The other documents are not affected.
    EXPECT_NE(ro->getDocument(L"gui/main", L"deviceproperties_defaults"), nullptr);
}

TEST_F(ArchiveLayer, ListsEntriesUnderAPrefix) {
    auto ro = layer();
    std::vector<std::wstring> names;
    // The prefix is normalized like a folder in a lookup. The results are full entry paths in
    // sorted order, and the extension variants are absent because their paths begin with
    // "extension/".
    ro->listFiles(names, L"GUI\\Main\\");
    EXPECT_EQ(names,
              (std::vector<std::wstring>{
                  L"gui/main/configlist.json", L"gui/main/deviceproperties_defaults.json",
                  L"gui/main/documentproperties_defaults.json", L"gui/main/fixed_settings.json"}));
}

}  // namespace

namespace {

// A merged document serves later layers over the same archive and extensions from memory;
// an archive written again is read again.
TEST_F(ArchiveLayer, MergedDocumentsAreSharedUntilTheArchiveIsWrittenAgain) {
    // Copies the document, so the value remains available for comparison after the layer has been
    // replaced.
    const Json::Value first = *layer()->getDocument(L"gui/main", L"documentproperties_defaults");
    EXPECT_EQ(first, parse(mergedDefaults));

    platform::faults::Fault always;
    // With its dot the subject fits qivsdata.cfz but not cfz_index.dat, so the index file stays
    // readable and only the archive is blocked.
    always.subject = L".cfz";
    always.count = 0;
    platform::faults::arm("CreateFileW", always);
    // A new layer while the archive cannot be opened: the merged document has to come from memory.
    const Json::Value* kept = layer()->getDocument(L"gui/main", L"documentproperties_defaults");
    // Disarmed before the assertions, so that a failing one cannot end the test with the fault
    // still set.
    platform::faults::disarm("CreateFileW");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(*kept, first);
    // Other extensions are another document.
    EXPECT_EQ((*layer({L"booklet", L"finisher"})
                    ->getDocument(L"gui/main", L"documentproperties_defaults"))["initial_page"]
                  .asString(),
              "finishing");

    // Changes the base and removes both variants, so the expected document is the new base alone
    // and any trace of the old merge would show.
    data.set("gui/main/documentproperties_defaults.json", R"({"initial_page": "basic", "x": 1})");
    data.remove("extension/booklet/gui/main/documentproperties_defaults.json");
    data.remove("extension/finisher/gui/main/documentproperties_defaults.json");
    const DateTime before = StorageFileAccess::getFileTimeOf(archivePath);
    ASSERT_TRUE(data.write(archivePath));
    // A second on, so that the entry index is taken for stale.
    ASSERT_TRUE(StorageFileAccess::setFileTime(archivePath, shifted(before, 1)));
    const Json::Value* rewritten =
        layer()->getDocument(L"gui/main", L"documentproperties_defaults");
    ASSERT_NE(rewritten, nullptr);
    // Whole-document equality also proves that the members of the former merge, such as `pages`
    // and `features`, are gone.
    EXPECT_EQ(*rewritten, parse(R"({"initial_page": "basic", "x": 1})"));
}

}  // namespace
