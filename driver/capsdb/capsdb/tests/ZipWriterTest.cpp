// Archives written through the platform's files and read back with the archive reader.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/foundation/ZipArchive.h"
#include "driver/capsdb/capsdb/ZipWriter.h"
#include "platform/testing/Faults.h"

namespace {

std::vector<BYTE> bytesOf(const std::string& text) {
    return std::vector<BYTE>(text.begin(), text.end());
}

// The read is checked with EXPECT_TRUE, which doesn't stop the test, so after a failed read the
// caller still compares whatever bytes were filled in.
std::string read(ZipArchive& archive, const std::wstring& name) {
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(archive.read(name, bytes)) << std::string(name.begin(), name.end());
    return std::string(bytes.begin(), bytes.end());
}

const std::wstring kPath = L"C:\\Work\\out.psz";

}  // namespace

TEST(ZipWriter, EntriesKeepTheirBytesAndCalendarTimes) {
    CreateDirectoryW(L"C:\\Work", nullptr);
    {
        auto writer = ZipWriter::create(kPath);
        ASSERT_TRUE(writer);
        // ZIP's DOS timestamps count seconds in steps of two, so the entries use even seconds (58
        // and 2), which come back unchanged.
        EXPECT_TRUE(writer->addEntry(L"QIVS4536.psd", bytesOf("<psd version='1.0'/>"),
                                     DateTime{2024, 12, 31, 23, 59, 58}));
        // 70000 bytes is more than a 16-bit count can hold (65535), so a size cut to 16 bits would
        // show up when the entry is read back.
        EXPECT_TRUE(writer->addEntry(L"plugin/hook/watermark.psd", bytesOf(std::string(70000, 'w')),
                                     DateTime{2021, 1, 5, 8, 0, 2}));
        // An empty name and an empty body are both refused; the refusals must neither stop close()
        // from succeeding nor leave names in the listing below.
        EXPECT_FALSE(writer->addEntry(L"", bytesOf("x"), DateTime{}));
        EXPECT_FALSE(writer->addEntry(L"empty.chk", {}, DateTime{}));
        EXPECT_TRUE(writer->close());
    }
    std::unique_ptr<ZipArchive> archive(ZipArchive::open(kPath));
    ASSERT_TRUE(archive);
    // Names are listed in lower case and not in the order they were added, yet the reads below
    // find the same entry as QIVS4536.psd and as qivs4536.psd.
    EXPECT_EQ(archive->listNames(),
              (std::vector<std::wstring>{L"plugin/hook/watermark.psd", L"qivs4536.psd"}));
    EXPECT_EQ(read(*archive, L"QIVS4536.psd"), "<psd version='1.0'/>");
    EXPECT_EQ(read(*archive, L"plugin/hook/watermark.psd"), std::string(70000, 'w'));
    EXPECT_EQ(archive->getEntryTime(L"qivs4536.psd"), (DateTime{2024, 12, 31, 23, 59, 58}));
    EXPECT_EQ(archive->getEntryTime(L"plugin/hook/watermark.psd"), (DateTime{2021, 1, 5, 8, 0, 2}));
}

TEST(ZipWriter, AppendsToAnExistingArchive) {
    CreateDirectoryW(L"C:\\Work", nullptr);
    {
        auto writer = ZipWriter::create(kPath);
        ASSERT_TRUE(writer);
        // No close() here: the archive has to be complete on disk once the writer leaves scope, or
        // the open below has nothing to append to.
        writer->addEntry(L"a.psd", bytesOf("first"), DateTime{2020, 6, 1, 0, 0, 0});
    }
    {
        ZipWriter writer;
        ASSERT_TRUE(writer.open(kPath, true));
        EXPECT_TRUE(writer.addEntry(L"b.psd", bytesOf("second"), DateTime{2020, 7, 1, 0, 0, 0}));
    }
    std::unique_ptr<ZipArchive> archive(ZipArchive::open(kPath));
    ASSERT_TRUE(archive);
    EXPECT_EQ(read(*archive, L"a.psd"), "first");
    EXPECT_EQ(read(*archive, L"b.psd"), "second");
}

TEST(ZipWriter, APathThatCannotBeCreatedGivesNoWriter) {
    EXPECT_EQ(ZipWriter::create(L"C:\\Missing\\Folder\\out.psz"), nullptr);
    EXPECT_EQ(ZipWriter::create(L""), nullptr);
    ZipWriter writer;
    // With true as its second argument, open expects an existing archive and doesn't create one.
    EXPECT_FALSE(writer.open(L"C:\\absent.psz", true));
}

TEST(ZipWriter, AFailedWriteOfTheDirectoryIsReported) {
    CreateDirectoryW(L"C:\\Work", nullptr);
    auto writer = ZipWriter::create(kPath);
    ASSERT_TRUE(writer);
    EXPECT_TRUE(writer->addEntry(L"a.psd", bytesOf("content"), DateTime{2020, 6, 1, 0, 0, 0}));
    platform::faults::Fault full;
    full.count = 0;
    // Armed only after addEntry has succeeded, so the failing write falls within close(), whose
    // result must report it.
    platform::faults::arm("WriteFile", full);
    EXPECT_FALSE(writer->close());
}
