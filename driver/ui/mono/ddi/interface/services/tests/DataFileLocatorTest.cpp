#include "driver/ui/mono/ddi/interface/services/DataFileLocator.h"

#include <gtest/gtest.h>

#include <string>

#include "common/foundation/StorageFileAccess.h"
#include "common/foundation/StringUtil.h"
#include "driver/ui/mono/ddi/interface/services/tests/HookFixture.h"
#include "platform/testing/Faults.h"

using services_test::HookFixture;
using services_test::kDriverFolder;

namespace {

const std::wstring kCopies = L"C:\\ProgramData\\VELMO\\QIVS 4536\\_common\\dlz\\";

void writeArchive(const std::string& text, int second) {
    testsupport::ZipBuilder zip;
    zip.file("a.bin", text).file("lib/b.bin", "bee");
    ASSERT_TRUE(zip.write(platform::hostPath(kDriverFolder + L"plugins.dlz")));
    // The archive file's own time decides whether a copy is current.
    DateTime t;
    t.year = 2024;
    t.month = 5;
    t.day = 1;
    t.hour = 10;
    t.second = static_cast<uint16_t>(second);
    ASSERT_TRUE(StorageFileAccess::setFileTime(kDriverFolder + L"plugins.dlz", t));
}

std::string copyOf(const std::wstring& path) {
    return platform::testing::readFile(platform::hostPath(path));
}

}  // namespace

class DataFileLocatorTest : public HookFixture {};

TEST_F(DataFileLocatorTest, EntriesAreCopiedOutAndCopiedAgainWhenTheArchiveChanges) {
    writeArchive("first", 0);
    DataFileLocator l(&lock_, module_, printer_.get(), kDriverFolder + L"plugins.dlz", L"dlz");
    EXPECT_EQ(l.findFile(L"", L"a.bin"), kCopies + L"a.bin");
    EXPECT_EQ(copyOf(kCopies + L"a.bin"), "first");
    EXPECT_EQ(l.findFile(L"lib", L"b.bin"), kCopies + L"lib\\b.bin");
    EXPECT_EQ(copyOf(kCopies + L"lib\\b.bin"), "bee");

    // A current copy is not written again.
    platform::testing::writeFile(platform::hostPath(kCopies + L"a.bin"), "edited");
    StorageFileAccess::setFileTime(
        kCopies + L"a.bin", StorageFileAccess::getFileTimeOf(kDriverFolder + L"plugins.dlz"));
    EXPECT_EQ(l.findFile(L"", L"a.bin"), kCopies + L"a.bin");
    EXPECT_EQ(copyOf(kCopies + L"a.bin"), "edited");

    // An archive of another time, older or newer, is extracted again (by the next locator:
    // one keeps the archive it opened).
    writeArchive("second", 30);
    DataFileLocator next(&lock_, module_, printer_.get(), kDriverFolder + L"plugins.dlz", L"dlz");
    EXPECT_EQ(next.findFile(L"", L"a.bin"), kCopies + L"a.bin");
    EXPECT_EQ(copyOf(kCopies + L"a.bin"), "second");
}

TEST_F(DataFileLocatorTest, MissingEntriesLocksOrPrintersGiveNoPath) {
    writeArchive("first", 0);
    DataFileLocator l(&lock_, module_, printer_.get(), kDriverFolder + L"plugins.dlz", L"dlz");
    EXPECT_EQ(l.findFile(L"", L"nosuch.bin"), L"");
    DataFileLocator noLock(nullptr, module_, printer_.get(), kDriverFolder + L"plugins.dlz",
                           L"dlz");
    EXPECT_EQ(noLock.findFile(L"", L"a.bin"), L"");
    DataFileLocator noPrinter(&lock_, module_, nullptr, kDriverFolder + L"plugins.dlz", L"dlz");
    EXPECT_EQ(noPrinter.findFile(L"", L"a.bin"), L"");
    DataFileLocator noArchive(&lock_, module_, printer_.get(), kDriverFolder + L"none.dlz", L"dlz");
    EXPECT_EQ(noArchive.findFile(L"", L"a.bin"), L"");
}

// In a user's process the plug-in copies cannot be replaced (the common folder is the
// administrators' and the system's): an out-of-date copy is then skipped, never handed out.
TEST_F(DataFileLocatorTest, ACopyThatCannotBeReplacedIsSkipped) {
    writeArchive("current", 0);
    platform::testing::writeFile(platform::hostPath(kCopies + L"a.bin"), "planted");
    platform::faults::Fault denied;
    denied.error = ERROR_ACCESS_DENIED;
    denied.subject = L"\\dlz\\a.bin";
    denied.count = 0;
    platform::faults::arm("CreateFileW", denied);
    DataFileLocator l(&lock_, module_, printer_.get(), kDriverFolder + L"plugins.dlz", L"dlz");
    EXPECT_EQ(l.findFile(L"", L"a.bin"), L"");
    platform::faults::disarm("CreateFileW");
    EXPECT_EQ(copyOf(kCopies + L"a.bin"), "planted");
    EXPECT_EQ(l.findFile(L"", L"a.bin"), kCopies + L"a.bin");
    EXPECT_EQ(copyOf(kCopies + L"a.bin"), "current");
}

// Every hook manager of a job asks for the same listed modules: an entry found missing is not
// searched for again, until the archive is written again or a copy is put where it would lie.
TEST_F(DataFileLocatorTest, AMissingEntryIsLookedForAgainOnceTheArchiveOrItsCopyChanges) {
    writeArchive("first", 0);
    const std::wstring archive = kDriverFolder + L"plugins.dlz";
    auto find = [&](const std::wstring& name) {
        return DataFileLocator(&lock_, module_, printer_.get(), archive, L"dlz")
            .findFile(L"", name);
    };
    EXPECT_EQ(find(L"late.bin"), L"");
    EXPECT_EQ(find(L"late.bin"), L"");

    // A copy put in place with the archive's time is handed out, as before.
    platform::testing::writeFile(platform::hostPath(kCopies + L"late.bin"), "placed");
    ASSERT_TRUE(StorageFileAccess::setFileTime(kCopies + L"late.bin",
                                               StorageFileAccess::getFileTimeOf(archive)));
    EXPECT_EQ(find(L"late.bin"), kCopies + L"late.bin");
    ASSERT_TRUE(DeleteFileW((kCopies + L"late.bin").c_str()));
    EXPECT_EQ(find(L"late.bin"), L"");

    // An archive of another time that holds the entry gives it out.
    testsupport::ZipBuilder zip;
    zip.file("a.bin", "first").file("late.bin", "arrived");
    ASSERT_TRUE(zip.write(platform::hostPath(archive)));
    DateTime t = StorageFileAccess::getFileTimeOf(archive);
    t.second = static_cast<uint16_t>((t.second + 30) % 60);
    ASSERT_TRUE(StorageFileAccess::setFileTime(archive, t));
    EXPECT_EQ(find(L"late.bin"), kCopies + L"late.bin");
    EXPECT_EQ(copyOf(kCopies + L"late.bin"), "arrived");
}

// A copy found current is handed out again without its path locks (refused below) while it and
// the archive keep their marks; a copy written again, or a newer archive, is checked again.
TEST_F(DataFileLocatorTest, ACurrentCopyIsHandedOutAgainUntilItOrTheArchiveChanges) {
    writeArchive("first", 0);
    const std::wstring archive = kDriverFolder + L"plugins.dlz";
    const std::wstring copy = kCopies + L"a.bin";
    auto find = [&]() {
        return DataFileLocator(&lock_, module_, printer_.get(), archive, L"dlz")
            .findFile(L"", L"a.bin");
    };
    EXPECT_EQ(find(), copy);  // copied out
    EXPECT_EQ(find(), copy);  // found current

    platform::faults::Fault locked;
    locked.subject = L"dlz/a.bin";
    locked.count = 0;
    platform::faults::arm("CreateMutexW", locked);
    EXPECT_EQ(find(), copy);
    EXPECT_EQ(platform::faults::firedCount("CreateMutexW"), 0u);
    // Written again (another time and size): checked again, and the refused locks give no path.
    platform::testing::writeFile(platform::hostPath(copy), "edited since");
    EXPECT_EQ(find(), L"");
    platform::faults::disarm("CreateMutexW");
    EXPECT_EQ(find(), copy);
    EXPECT_EQ(copyOf(copy), "first");

    writeArchive("second", 30);
    EXPECT_EQ(find(), copy);
    EXPECT_EQ(copyOf(copy), "second");
}

// Folders and names come from settings, layouts and scripts: the archive holds an entry under
// each of these names, and still no copy is written outside the copy folder, nor anywhere.
TEST_F(DataFileLocatorTest, EntriesReachingOutsideTheCopyFolderGiveNoPathAndWriteNothing) {
    struct Case {
        const wchar_t* folder;
        const wchar_t* name;
    } cases[] = {
        {L"", L"..\\x.bin"}, {L"", L"a/../x.bin"}, {L"", L"\\x.bin"},    {L"", L"C:x.bin"},
        {L"..", L"x.bin"},   {L"/lib", L"x.bin"},  {L"lib/.", L"x.bin"}, {L"lib", L"x.bin:s"},
    };
    testsupport::ZipBuilder zip;
    zip.file("x.bin", "inside").file("lib/x.bin", "lib");
    for (const char* entry : {"..\\x.bin", "a/../x.bin", "\\x.bin", "c:x.bin", "../x.bin",
                              "/lib/x.bin", "lib/./x.bin", "lib/x.bin:s"})
        zip.file(entry, "outside");
    const std::wstring archive = kDriverFolder + L"plugins.dlz";
    ASSERT_TRUE(zip.write(platform::hostPath(archive)));
    DataFileLocator l(&lock_, module_, printer_.get(), archive, L"dlz");
    for (const Case& c : cases) {
        const std::string what = StringUtil::wideToUtf8(std::wstring(c.folder) + L"|" + c.name);
        EXPECT_EQ(l.findFile(c.folder, c.name), L"") << what;
        const std::wstring copy =
            kCopies + StringUtil::appendSeparator(c.folder, L'\\') + std::wstring(c.name);
        EXPECT_EQ(GetFileAttributesW(copy.c_str()), INVALID_FILE_ATTRIBUTES) << what;
    }
    EXPECT_EQ(GetFileAttributesW((kCopies + L"..\\x.bin").c_str()), INVALID_FILE_ATTRIBUTES);
    // Entries inside the folder, named with either separator, are still copied out.
    EXPECT_EQ(l.findFile(L"lib", L"x.bin"), kCopies + L"lib\\x.bin");
    EXPECT_EQ(l.findFile(L"", L"lib\\x.bin"), kCopies + L"lib\\x.bin");
    EXPECT_EQ(l.findFile(L"", L"x.bin"), kCopies + L"x.bin");
    EXPECT_EQ(copyOf(kCopies + L"x.bin"), "inside");
}
