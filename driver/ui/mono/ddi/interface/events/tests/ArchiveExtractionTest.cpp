/*
 * Tests the unpacking of a plug-in archive into the driver's common folder, the choice of help
 * files, and the version checks. The archive tests build a small zip in the driver folder, run the
 * extraction and look at the resulting files and their times on the fixture's machine. The version
 * tests use tables of cases, and two real modules for reading version resources.
 */
#include "driver/ui/mono/ddi/interface/events/ArchiveExtraction.h"

#include <gtest/gtest.h>

#include "common/foundation/FileVersion.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/StorageFileAccess.h"
#include "common/foundation/tests/support/ZipBuilder.h"
#include "driver/ui/mono/ddi/interface/events/tests/EventsMachine.h"

namespace {

using events_test::EventsMachine;
using events_test::fileExists;
using events_test::kDriverFolder;
using events_test::kDriverName;
using events_test::readText;
namespace ae = ArchiveExtraction;

const std::wstring kArchive = kDriverFolder + L"plugins.dlz";

std::wstring commonFolder() {
    return LocalStorage::makeFolderPath(kDriverName, L"_common", true);
}

class ArchiveExtractionTest : public EventsMachine {
  protected:
    // The builder writes through a host path, while the code under test gets the Windows path of
    // the same file. A failed ASSERT leaves this helper but not the calling test, which would go
    // on without an archive.
    void writeArchive(const testsupport::ZipBuilder& zip) {
        ASSERT_TRUE(zip.write(platform::hostPath(kArchive)));
    }
};

TEST_F(ArchiveExtractionTest, TheRepositoryIsUnpackedWithTheArchivesTime) {
    testsupport::ZipBuilder zip;
    // The entry's date lies far from the archive's own time, and its name mixes upper and lower
    // case, so that the checks below can tell which time and which spelling were used.
    zip.at({2001, 2, 3, 4, 5, 6}).file("Plugins/A/b.DLL", "module").file("top.json", "{}");
    writeArchive(zip);
    ae::extractArchiveToCommon(kDriverName, kArchive, L"dlz");
    const std::wstring module = commonFolder() + L"dlz\\plugins\\a\\b.dll";
    EXPECT_EQ(readText(module), "module");
    EXPECT_EQ(readText(commonFolder() + L"dlz\\top.json"), "{}");
    const DateTime archiveTime = StorageFileAccess::getFileTimeOf(kArchive);
    EXPECT_TRUE(StorageFileAccess::getFileTimeOf(module) == archiveTime);
    // Rules out that the entry's date of 2001 was taken over.
    EXPECT_NE(StorageFileAccess::getFileTimeOf(module).year, 2001);
    ae::extractArchiveToCommon(kDriverName, L"", L"dlz");  // nothing to do
}

TEST_F(ArchiveExtractionTest, EntriesThatWouldLeaveTheTargetAreNotWritten) {
    testsupport::ZipBuilder zip;
    // Covers parent steps with both kinds of slash, a drive prefix and a stream name. The harmless
    // entry comes last, so finding it shows that refused entries are skipped and do not end the
    // extraction.
    zip.file("../escape.dll", "x")
        .file("a/../../escape2.dll", "x")
        .file("c:/evil.dll", "x")
        .file("a/b:stream.dll", "x")
        .file("a\\..\\..\\escape3.dll", "x")
        .file("fine/ok.dll", "ok");
    writeArchive(zip);
    ae::extractArchiveToCommon(kDriverName, kArchive, L"dlz");
    EXPECT_EQ(readText(commonFolder() + L"dlz\\fine\\ok.dll"), "ok");
    // These are the places the entries would reach from "dlz": "a/../../escape2.dll" climbs out of
    // "a" and "dlz" into the common folder, and "a/b:stream.dll" would leave a file "b" in
    // "dlz\a".
    for (const wchar_t* escaped :
         {L"escape.dll", L"escape2.dll", L"escape3.dll", L"dlz\\evil.dll", L"dlz\\a\\b"})
        EXPECT_FALSE(fileExists(commonFolder() + escaped)) << escaped;
    EXPECT_FALSE(fileExists(LocalStorage::makeFolderPath(kDriverName, L"", true) + L"escape.dll"));
}

TEST_F(ArchiveExtractionTest, EntryNamesThatStayInside) {
    // Dots within a longer name, as in "..b" or "b..", are allowed. A ".." part is refused even
    // where the path would stay inside, as in "a/../b".
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"a/b.dll", true},   {L"a/..b/c", true}, {L"./a", true},   {L"../a", false},
        {L"a/../b", false},   {L"..", false},     {L"/a", false},   {L"c:a", false},
        {L"a\\..\\b", false}, {L"\\a", false},    {L"a/b..", true}, {L"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ae::isContainedEntryName(c.first), c.second) << c.first;
}

TEST_F(ArchiveExtractionTest, HelpFilesAreNamedAfterTheUserInterfaceCore) {
    // The expected prefix "uicore" is the part of this module name before its first dot, not the
    // name without its extension, which would be "uicore.v2".
    events_test::writeText(kDriverFolder + L"tonvexcl.ini",
                           "[ui_scope]\r\nUICore_DllName=uicore.v2.dll\r\n");
    testsupport::ZipBuilder zip;
    // Help files are expected directly in the common folder, without their archive folders and in
    // lower case. "Guide.CHM" shows that the extension matches in either case.
    zip.file("help/en/manual.chm", "en")
        .file("Guide.CHM", "guide")
        .file("help/readme.txt", "no")
        .file("help/x\\..\\..\\bad.chm", "no");
    writeArchive(zip);
    ae::extractHelpFiles(module_, kDriverName, kArchive);
    EXPECT_EQ(readText(commonFolder() + L"uicore_manual.chm"), "en");
    EXPECT_EQ(readText(commonFolder() + L"uicore_guide.chm"), "guide");
    EXPECT_FALSE(fileExists(commonFolder() + L"uicore_readme.txt"));
    EXPECT_FALSE(fileExists(LocalStorage::makeFolderPath(kDriverName, L"", true) + L"bad.chm"));
    EXPECT_TRUE(StorageFileAccess::getFileTimeOf(commonFolder() + L"uicore_manual.chm") ==
                StorageFileAccess::getFileTimeOf(kArchive));
}

TEST(VersionText, NumericVersions) {
    // Fixes the edges of the check: an empty text passes, empty parts and "2.00" do not, and a
    // trailing letter is accepted in "1a" but not in "0x" or "1.0a".
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"1.10.0.5", true}, {L"0", true},     {L"", true},      {L"2.00", false},
        {L"1.0a", false},    {L"1..2", false}, {L"1.2.", false}, {L"x", false},
        {L"1.5", true},      {L"0x", false},   {L"1a", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ae::isNumericVersion(c.first), c.second) << c.first;
}

TEST(VersionText, NewerVersions) {
    struct Case {
        const wchar_t* first;
        const wchar_t* second;
        bool newer;
    };
    // Parts compare as numbers, so 10 is above 9 although it sorts lower as text. An empty version
    // on either side is not newer, and an additional non-zero part makes "1.0.1" newer than "1.0".
    const Case cases[] = {
        {L"1.10.0.5", L"1.9.0.5", true},
        {L"1.9.0.5", L"1.10.0.5", false},
        {L"1.2.0.0", L"1.2.0.0", false},
        {L"2.0", L"1.99", true},
        {L"1.0.0.1", L"1.0.0.0", true},
        {L"", L"1.0", false},
        {L"1.0", L"", false},
        {L"1.0.1", L"1.0", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ae::isNewerVersion(c.first, c.second), c.newer) << c.first << " " << c.second;
}

TEST(FileVersionReader, ReadsTheVersionResourceOfAModule) {
    const std::string fixtures = QIVS_EVENTS_FIXTURES;
    // The fixture modules are copied from the host into the test machine, since the reader is
    // given Windows paths.
    events_test::writeText(L"C:\\m\\old.dll",
                           platform::testing::readFile(fixtures + "/version_old.dll"));
    events_test::writeText(L"C:\\m\\new.dll",
                           platform::testing::readFile(fixtures + "/version_new.dll"));
    auto oldVersion = FileVersion::create(L"C:\\m\\old.dll");
    auto newVersion = FileVersion::create(L"C:\\m\\new.dll");
    // Stops the test here if either is null, because the lines below dereference both.
    ASSERT_TRUE(oldVersion && newVersion);
    EXPECT_EQ(oldVersion->getFileVersion(), L"1.9.0.5");
    EXPECT_EQ(newVersion->getString(L"OriginalFilename"), L"version_new.dll");
    EXPECT_EQ(newVersion->getTranslation(), L"040904b0");
    // A string the resource lacks reads as empty, and so does an empty name.
    EXPECT_EQ(newVersion->getString(L"Comments"), L"");
    EXPECT_EQ(newVersion->getString(L""), L"");
    EXPECT_TRUE(ae::isNewerVersion(*newVersion, *oldVersion));
    EXPECT_TRUE(ae::isNumericVersion(*oldVersion));

    // A readable file without a version resource has to give the same null result as a missing
    // file.
    events_test::writeText(L"C:\\m\\plain.dll", "not a module");
    EXPECT_FALSE(FileVersion::create(L"C:\\m\\plain.dll"));
    EXPECT_FALSE(FileVersion::create(L"C:\\m\\missing.dll"));
}

}  // namespace
