/*
 * Tests of ArchiveFileAccess: each one builds zip files under the test root, opens them by their
 * Windows path, and compares names, bytes and times with what was packed. writeSample lays down
 * the archive that many of them share. Lookups go both by name and by the positions that getIndex
 * hands out. Later tests replace the file or change its time on disk, to check when an index,
 * content or time already read must be given up. Damaged, empty and missing archives must give
 * empty answers.
 */
#include <windows.h>

#include "common/foundation/ArchiveFileAccess.h"
#include "common/foundation/CallMemo.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/foundation/JsonHelper.h"
#include "common/foundation/StorageFileAccess.h"
#include "common/foundation/tests/support/ZipBuilder.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

namespace {

using testsupport::ZipBuilder;
using testsupport::ZipMethod;
using testsupport::ZipTime;

std::string hostOf(const std::string& relative) {
    return platform::rootDirectory() + "/" + relative;
}

std::string text(const std::vector<unsigned char>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

const wchar_t kArchive[] = L"C:\\Driver\\data.cfz";

// The mixed-case names let the tests show that lookups ignore case, and guide.txt starts with the
// same letters as the gui folder, which tells a plain-text prefix from a folder name. One entry is
// stored uncompressed, so both ways of holding data are read.
void writeSample() {
    ZipBuilder b;
    // FileTimes expects this stamp back for gui/main.json. A zip's DOS time counts seconds in
    // twos, so an even second survives exactly.
    b.at(ZipTime{2018, 3, 13, 9, 5, 0});
    b.folder("gui/");
    b.file("Gui/Main.json", "{\"main\": true}");
    b.file("gui/layout/Page.dij", "{}", ZipMethod::Stored);
    b.file("Metadata/Config/hookmodules.json", "[]");
    b.file("guide.txt", "g");
    ASSERT_TRUE(b.write(hostOf("Driver/data.cfz")));
}

TEST(ArchiveFileAccess, ListsByPlainTextPrefix) {
    writeSample();
    ArchiveFileAccess access(kArchive);
    FileAccess& files = access;
    // Expected names are in lower case, with forward slashes and in sorted order, however they
    // were packed. "GUI\" turns into "gui/" and so leaves out guide.txt, while "/gui" loses its
    // leading slash, has none at the end and takes guide.txt too.
    const std::pair<const wchar_t*, std::vector<std::wstring>> cases[] = {
        {L"",
         {L"gui/layout/page.dij", L"gui/main.json", L"guide.txt",
          L"metadata/config/hookmodules.json"}},
        {L"GUI\\", {L"gui/layout/page.dij", L"gui/main.json"}},
        {L".\\gui/lay", {L"gui/layout/page.dij"}},
        {L"/gui", {L"gui/layout/page.dij", L"gui/main.json", L"guide.txt"}},
        {L"metadata\\CONFIG\\", {L"metadata/config/hookmodules.json"}},
        {L"nothing", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(files.list(c.first), c.second) << c.first;
}

TEST(ArchiveFileAccess, ReadsEntriesThroughTheInterface) {
    writeSample();
    ArchiveFileAccess access(kArchive);
    FileAccess& files = access;
    // Three spellings of one entry: a leading ".\" or "/", backslashes and capitals must make no
    // difference. The vector is new on each pass, so no bytes carry over from the spelling before.
    for (const wchar_t* name : {L".\\GUI\\Main.JSON", L"/gui/main.json", L"gui/main.json"}) {
        std::vector<unsigned char> bytes;
        EXPECT_TRUE(files.read(name, bytes)) << name;
        EXPECT_EQ(text(bytes), "{\"main\": true}");
    }
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(files.read(L"metadata/config/HOOKMODULES.json", bytes));
    EXPECT_EQ(text(bytes), "[]");
    EXPECT_FALSE(files.read(L"gui/missing.json", bytes));

    // By position, with an index taken by an earlier call.
    ArchiveIndex index = access.getIndex();
    // Five records were packed, but the folder record "gui/" gets no place in the index.
    ASSERT_EQ(index.size(), 4u);
    // readAt appends to what the vector already holds: the '>' put in first must still stand
    // before the entry's "{}".
    bytes = {'>'};
    EXPECT_TRUE(access.readAt(index.at(L"gui/layout/page.dij"), bytes));
    EXPECT_EQ(text(bytes), ">{}");
}

// Several entries from one opening: one answer per position, none where no position or no
// entry is.
TEST(ArchiveFileAccess, ReadsEachPositionGiven) {
    writeSample();
    ArchiveFileAccess access(kArchive);
    const ArchiveIndex index = access.getIndex();
    ASSERT_EQ(index.size(), 4u);
    // Both the directory position and the entry number lie outside this small archive, so no
    // record can match them.
    const ZipEntryPos beyond{index.at(L"guide.txt").directoryPosition + 100000, 99};
    // The answers follow the order of the request, not that of the archive. The empty and the
    // impossible position stand between good ones, to show that they do not stop the reads after
    // them.
    const auto found = access.readEach({index.at(L"gui/main.json"), std::nullopt, beyond,
                                        index.at(L"gui/layout/page.dij"), index.at(L"guide.txt")});
    ASSERT_EQ(found.size(), 5u);
    // Must be an assertion: the lines below dereference these three answers.
    ASSERT_TRUE(found[0] && found[3] && found[4]);
    EXPECT_EQ(text(*found[0]), "{\"main\": true}");
    EXPECT_FALSE(found[1]);
    EXPECT_FALSE(found[2]);
    EXPECT_EQ(text(*found[3]), "{}");
    EXPECT_EQ(text(*found[4]), "g");

    // Even with no archive to open there is one empty answer per position, so callers can match
    // answers to requests by index.
    ArchiveFileAccess missing(L"C:\\missing.cfz");
    const auto none = missing.readEach({index.at(L"guide.txt")});
    ASSERT_EQ(none.size(), 1u);
    EXPECT_FALSE(none[0]);
}

TEST(ArchiveFileAccess, DocumentsReadFromTheArchive) {
    writeSample();
    ArchiveFileAccess access(kArchive);
    // createFromFile hands back a raw pointer that the caller owns, null when the entry is
    // missing; hence the unique_ptr here and in the check below.
    std::unique_ptr<JsonHelper> doc(JsonHelper::createFromFile(&access, L"GUI\\Main.json"));
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->root["main"].asBool());
    EXPECT_FALSE(
        std::unique_ptr<JsonHelper>(JsonHelper::createFromFile(&access, L"gui/none.json")));
}

TEST(ArchiveFileAccess, NeverWrites) {
    writeSample();
    // The whole file is compared, not just the entry, so a write that changed only the directory
    // would show. One attempt names an existing entry, the other a new one with no content.
    const std::string before = platform::testing::readFile(hostOf("Driver/data.cfz"));
    ArchiveFileAccess access(kArchive);
    EXPECT_FALSE(access.write(L"gui/main.json", {'x'}));
    EXPECT_FALSE(access.write(L"new.json", {}));
    EXPECT_EQ(platform::testing::readFile(hostOf("Driver/data.cfz")), before);
}

TEST(ArchiveFileAccess, FileTimes) {
    writeSample();
    ArchiveFileAccess access(kArchive);
    const DateTime stamp{2022, 5, 6, 7, 8, 9};
    // The empty name asks for the time of the archive file itself, which is set here. Entries keep
    // the time packed in their record, and an unknown name gives a default DateTime.
    ASSERT_TRUE(StorageFileAccess::setFileTime(kArchive, stamp));
    EXPECT_EQ(access.getFileTime(L""), stamp);
    EXPECT_EQ(access.getFileTime(L"GUI/main.json"), (DateTime{2018, 3, 13, 9, 5, 0}));
    EXPECT_EQ(access.getFileTime(L"unknown.json"), DateTime());
}

TEST(ArchiveFileAccess, OneCallAsksTheArchiveTimeOnce) {
    writeSample();
    ArchiveFileAccess access(kArchive), other(kArchive);
    const DateTime first{2022, 5, 6, 7, 8, 9}, second{2023, 1, 2, 3, 4, 5};
    ASSERT_TRUE(StorageFileAccess::setFileTime(kArchive, first));
    {
        // While this scope lives, the first time read for the archive is kept, and shared with
        // other objects on the same path. Once it ends, the next question goes to the file again
        // and gets the second time.
        CallMemo::Scope call;
        EXPECT_EQ(access.getFileTime(L""), first);
        ASSERT_TRUE(StorageFileAccess::setFileTime(kArchive, second));
        EXPECT_EQ(other.getFileTime(L""), first);  // the call's other layers see one time
    }
    EXPECT_EQ(access.getFileTime(L""), second);
}

TEST(ArchiveFileAccess, SeesAReplacedArchive) {
    writeSample();
    ArchiveFileAccess access(kArchive);
    // Makes the object read the first archive before it is replaced, so the second listing fails
    // if it answers from what it already knew.
    EXPECT_EQ(access.list(L"").size(), 4u);
    ASSERT_TRUE(ZipBuilder().file("other.json", "1").write(hostOf("Driver/data.cfz")));
    EXPECT_EQ(access.list(L""), std::vector<std::wstring>{L"other.json"});
}

// Small archives are kept for the process with their file's size and time: a file replaced
// with one of the same size but another time, or another size at the same time, is read again.
TEST(ArchiveFileAccess, AReplacedArchiveIsReadAgainByTheNextReader) {
    const DateTime first{2022, 5, 6, 7, 8, 9}, second{2023, 1, 2, 3, 4, 5};
    // Stored entries make the file's size follow the content. "2222" keeps the size and changes
    // the time, "33333" adds a byte at the same time, and the last pass repeats size, time and
    // content, where a kept copy is still right.
    const struct {
        const char* content;
        DateTime time;
    } versions[] = {{"1111", first}, {"2222", second}, {"33333", second}, {"33333", second}};
    for (const auto& version : versions) {
        SCOPED_TRACE(version.content);
        ASSERT_TRUE(ZipBuilder()
                        .file("a.json", version.content, ZipMethod::Stored)
                        .write(hostOf("Driver/data.cfz")));
        // Comes after the write, which would otherwise leave its own time on the file.
        ASSERT_TRUE(StorageFileAccess::setFileTime(kArchive, version.time));
        // A new object each pass holds nothing from the pass before, so stale content could only
        // come from what the process keeps.
        ArchiveFileAccess access(kArchive);
        std::vector<unsigned char> bytes;
        EXPECT_TRUE(access.read(L"a.json", bytes));
        EXPECT_EQ(text(bytes), version.content);
        const auto found = access.readEach({access.getIndex().at(L"a.json")});
        ASSERT_TRUE(found.size() == 1 && found[0]);
        EXPECT_EQ(text(*found[0]), version.content);
    }
}

TEST(ArchiveFileAccess, UnusableArchivesGiveEmptyResults) {
    const std::string good = ZipBuilder().file("a.json", "{}").bytes();
    platform::testing::writeFile(hostOf("notzip.cfz"), "not an archive at all");
    // A zip's end record, from which the directory is found, stands at the end of the file, so the
    // first half alone has lost it.
    platform::testing::writeFile(hostOf("cut.cfz"), good.substr(0, good.size() / 2));
    ASSERT_TRUE(ZipBuilder().write(hostOf("empty.cfz")));
    for (const wchar_t* path :
         {L"C:\\missing.cfz", L"C:\\notzip.cfz", L"C:\\cut.cfz", L"C:\\empty.cfz", L""}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(path)));
        ArchiveFileAccess access(path);
        std::vector<unsigned char> bytes;
        EXPECT_TRUE(access.list(L"").empty());
        EXPECT_TRUE(access.list(L"a").empty());
        EXPECT_FALSE(access.read(L"a.json", bytes));
        EXPECT_TRUE(access.getIndex().empty());
        EXPECT_FALSE(access.readAt(ZipEntryPos{}, bytes));
        EXPECT_EQ(access.getFileTime(L"a.json"), DateTime());
        // Neither failed read may leave bytes behind in the caller's vector.
        EXPECT_TRUE(bytes.empty());
    }
}

TEST(ArchiveFileAccess, ReadsAPackedFolder) {
    platform::testing::writeFile(hostOf("src/Metadata/Papers.json"), "{\"papers\": []}");
    platform::testing::writeFile(hostOf("src/readme.txt"), "r");
    // The folder's files are packed under the given prefix, subfolders included, and names below
    // are looked up with "base/" in front.
    ASSERT_TRUE(ZipBuilder().directory(hostOf("src"), "base/").write(hostOf("packed.cfz")));
    ArchiveFileAccess access(L"C:\\packed.cfz");
    EXPECT_EQ(access.list(L""),
              (std::vector<std::wstring>{L"base/metadata/papers.json", L"base/readme.txt"}));
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(access.read(L"BASE\\Metadata\\Papers.json", bytes));
    EXPECT_EQ(text(bytes), "{\"papers\": []}");
}

}  // namespace
