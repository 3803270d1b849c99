#include <windows.h>

#include "common/foundation/ZipArchive.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "common/foundation/tests/support/ZipBuilder.h"
#include "platform/testing/Faults.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

namespace {

using testsupport::ZipBuilder;
using testsupport::ZipMethod;
using testsupport::ZipTime;

std::string hostOf(const std::string& relative) {
    return platform::rootDirectory() + "/" + relative;
}

std::unique_ptr<ZipArchive> openArchive(const std::wstring& path) {
    return std::unique_ptr<ZipArchive>(ZipArchive::open(path));
}

std::string text(const std::vector<unsigned char>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Some text longer than one read chunk that deflate does not shrink to nothing.
std::string longText() {
    std::string s;
    unsigned x = 12345;
    for (int i = 0; i < 9000; ++i) {
        x = x * 1103515245u + 12345u;
        s.push_back(static_cast<char>('a' + (x >> 16) % 26));
    }
    return s;
}

// The archive most tests read: mixed case, "/" and "\" names, a folder entry, stored and
// deflated entries.
ZipBuilder sampleArchive() {
    ZipBuilder b;
    b.at(ZipTime{2019, 7, 14, 13, 45, 30});
    b.folder("gui/");
    b.file("Gui/Main.json", "{\"main\": 1}", ZipMethod::Deflated);
    b.at(ZipTime{2021, 12, 31, 23, 59, 58});
    b.file("Data\\Sub\\File.TXT", "stored text", ZipMethod::Stored);
    b.file("./Readme", "readme", ZipMethod::Stored);
    b.file("gui/layout/Page1.dij", "page", ZipMethod::Deflated);
    b.file("big.txt", longText(), ZipMethod::Deflated);
    return b;
}

TEST(ZipArchive, NormalizesNamesToLowerCaseWithSlashes) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L".\\GUI\\Main.JSON", L"gui/main.json"},
        {L"/gui/main.json", L"gui/main.json"},
        {L"./x", L"x"},
        {L"//x", L"/x"},
        {L"././x", L"./x"},
        {L"\u00c4\u0100.TXT", L"\u00c4\u0100.txt"},  // only ASCII letters fold
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZipArchive::normalizeName(c.first), c.second) << c.first;
}

TEST(ZipArchive, ListsFileEntriesInIndexOrder) {
    ASSERT_TRUE(sampleArchive().write(hostOf("data/sample.cfz")));
    auto zip = openArchive(L"C:\\data\\sample.cfz");
    ASSERT_TRUE(zip);
    // Names as stored, lower-cased only.
    const std::vector<std::wstring> expected = {L"./readme", L"big.txt", L"data\\sub\\file.txt",
                                                L"gui/layout/page1.dij", L"gui/main.json"};
    EXPECT_EQ(zip->listNames(), expected);
    ArchiveIndex index = zip->getIndex();
    ASSERT_EQ(index.size(), expected.size());
    EXPECT_EQ(index.begin()->first, L"./readme");
    // Entries with those names are read through their position.
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(zip->readAt(index.at(L"data\\sub\\file.txt"), bytes));
    EXPECT_EQ(text(bytes), "stored text");
}

TEST(ZipArchive, AStoredNameThatNormalisesToAnotherDoesNotShadowIt) {
    ZipBuilder b;
    b.file("/gui/x.json", "rooted", ZipMethod::Stored);
    b.file("gui/x.json", "plain", ZipMethod::Stored);
    b.file("./gui/y.json", "dotted", ZipMethod::Stored);
    ASSERT_TRUE(b.write(hostOf("shadow.zip")));
    for (bool indexed : {false, true}) {
        SCOPED_TRACE(indexed ? "indexed" : "walked");
        auto zip = openArchive(L"C:\\shadow.zip");
        ASSERT_TRUE(zip);
        if (indexed) {
            EXPECT_EQ(zip->listNames(),
                      (std::vector<std::wstring>{L"./gui/y.json", L"/gui/x.json", L"gui/x.json"}));
        }
        std::vector<unsigned char> bytes;
        for (const wchar_t* name : {L"gui/x.json", L"/gui/x.json", L".\\GUI\\X.json"}) {
            EXPECT_TRUE(zip->read(name, bytes)) << testing::PrintToString(std::wstring(name));
            EXPECT_EQ(text(bytes), "plain") << testing::PrintToString(std::wstring(name));
        }
        // Normalising the wanted name never reaches a stored "./" or "/" name.
        EXPECT_FALSE(zip->read(L"./gui/y.json", bytes));
        EXPECT_FALSE(zip->read(L"gui/y.json", bytes));
    }
}

TEST(ZipArchive, CurrentEntryNameKeepsTheStoredSeparators) {
    ZipBuilder b;
    b.file("Data\\File.TXT", "x");
    ASSERT_TRUE(b.write(hostOf("one.zip")));
    auto zip = openArchive(L"C:\\one.zip");
    ASSERT_TRUE(zip);
    zip->listNames();  // leaves the last entry current
    EXPECT_EQ(zip->currentEntryName(), L"data\\file.txt");
}

TEST(ZipArchive, ReadsEntriesByAnySpellingOfTheirName) {
    ASSERT_TRUE(sampleArchive().write(hostOf("data/sample.cfz")));
    const std::pair<const wchar_t*, std::string> cases[] = {
        {L".\\GUI\\Main.JSON", "{\"main\": 1}"},
        {L"/gui/main.json", "{\"main\": 1}"},
        {L"gui\\MAIN.json", "{\"main\": 1}"},
        {L"gui/layout/PAGE1.dij", "page"},
        {L"BIG.TXT", longText()},
    };
    // Once by walking the directory, once through the index.
    for (bool indexed : {false, true}) {
        auto zip = openArchive(L"c:\\DATA\\Sample.CFZ");
        ASSERT_TRUE(zip);
        if (indexed)
            zip->getIndex();
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << (indexed ? "indexed " : "walked ")
                                            << testing::PrintToString(std::wstring(c.first)));
            std::vector<unsigned char> bytes = {'o', 'l', 'd'};
            EXPECT_TRUE(zip->read(c.first, bytes));
            EXPECT_EQ(text(bytes), c.second);
        }
        std::vector<unsigned char> bytes = {'o', 'l', 'd'};
        EXPECT_FALSE(zip->read(L"gui/", bytes));  // folder entries are not files
        EXPECT_FALSE(zip->read(L"gui/missing.json", bytes));
        EXPECT_FALSE(zip->read(L"", bytes));
        // Names stored with "\\" or a leading "./" are not what a normalised name can match.
        for (const wchar_t* name :
             {L"data/sub/file.txt", L"Data\\Sub\\File.TXT", L"readme", L"./Readme"}) {
            EXPECT_FALSE(zip->read(name, bytes)) << testing::PrintToString(std::wstring(name));
        }
        EXPECT_TRUE(bytes.empty());
    }
}

TEST(ZipArchive, NamesDifferingInCaseKeepTheFirstEntry) {
    ZipBuilder b;
    b.file("Same.txt", "first").file("SAME.TXT", "second", ZipMethod::Stored);
    ASSERT_TRUE(b.write(hostOf("dup.zip")));
    for (bool indexed : {false, true}) {
        auto zip = openArchive(L"C:\\dup.zip");
        ASSERT_TRUE(zip);
        if (indexed) {
            EXPECT_EQ(zip->listNames(), std::vector<std::wstring>{L"same.txt"});
        }
        std::vector<unsigned char> bytes;
        EXPECT_TRUE(zip->read(L"same.txt", bytes));
        EXPECT_EQ(text(bytes), "first");
    }
}

TEST(ZipArchive, ReadsByPositionAppending) {
    ASSERT_TRUE(sampleArchive().write(hostOf("sample.cfz")));
    ArchiveIndex index;
    {
        auto zip = openArchive(L"C:\\sample.cfz");
        ASSERT_TRUE(zip);
        index = zip->getIndex();
    }
    // A position taken earlier serves a fresh opening of the same archive.
    auto zip = openArchive(L"C:\\sample.cfz");
    ASSERT_TRUE(zip);
    std::vector<unsigned char> bytes = {'>'};
    EXPECT_TRUE(zip->readAt(index.at(L"./readme"), bytes));
    EXPECT_TRUE(zip->readAt(index.at(L"gui/main.json"), bytes));
    EXPECT_EQ(text(bytes), ">readme{\"main\": 1}");

    ZipEntryPos bogus = index.at(L"./readme");
    bogus.directoryPosition += 3;
    EXPECT_FALSE(zip->readAt(bogus, bytes));
    EXPECT_FALSE(zip->readAt(ZipEntryPos{0xFFFFFFF0u, 7}, bytes));
    EXPECT_EQ(text(bytes), ">readme{\"main\": 1}");
    // The archive still reads after the failed positions.
    EXPECT_TRUE(zip->read(L"gui/layout/page1.dij", bytes));
    EXPECT_EQ(text(bytes), "page");
}

TEST(ZipArchive, EntryTimesAreTheStoredLocalTimes) {
    ASSERT_TRUE(sampleArchive().write(hostOf("sample.cfz")));
    auto zip = openArchive(L"C:\\sample.cfz");
    ASSERT_TRUE(zip);
    EXPECT_EQ(zip->getEntryTime(L"GUI\\main.json"), (DateTime{2019, 7, 14, 13, 45, 30}));
    EXPECT_EQ(zip->getEntryTime(L"gui/layout/page1.dij"), (DateTime{2021, 12, 31, 23, 59, 58}));
    EXPECT_EQ(zip->getEntryTime(L"data/sub/file.txt"), DateTime());
    EXPECT_EQ(zip->getEntryTime(L"missing"), DateTime());
}

TEST(ZipArchive, OpensOnlyZipArchivesThroughWindowsPaths) {
    platform::testing::writeFile(hostOf("notzip.cfz"), "PK\x03\x04 but nothing more");
    platform::testing::writeFile(hostOf("empty.file"), "");
    EXPECT_FALSE(openArchive(L"C:\\missing.cfz"));
    EXPECT_FALSE(openArchive(L"C:\\notzip.cfz"));
    EXPECT_FALSE(openArchive(L"C:\\empty.file"));
    EXPECT_FALSE(openArchive(L"C:\\"));
    EXPECT_FALSE(openArchive(L""));
    EXPECT_FALSE(openArchive(L"Q:\\x.zip"));

    // A Linux path names a place on the stand-in machine, not the Linux file.
    platform::testing::TempRoot outside;
    std::string linuxPath = outside.path() + "/real.zip";
    ASSERT_TRUE(ZipBuilder().file("a", "b").write(linuxPath));
    platform::testing::TempRoot inner;
    EXPECT_FALSE(openArchive(std::wstring(linuxPath.begin(), linuxPath.end())));
    EXPECT_TRUE(openArchive(L"Z:" + std::wstring(linuxPath.begin(), linuxPath.end())));
}

TEST(ZipArchive, ArchivesAreOpenedThroughTheMachinesFileCalls) {
    ASSERT_TRUE(ZipBuilder().file("a.psd", "model").write(hostOf("models.psz")));
    platform::faults::Fault fault;
    fault.subject = L"models.psz";
    platform::faults::arm("CreateFileW", fault);
    EXPECT_FALSE(openArchive(L"C:\\models.psz"));
    // An open that refuses to share reading keeps the archive shut.
    HANDLE locked = CreateFileW(L"C:\\models.psz", GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(openArchive(L"C:\\models.psz"));
    CloseHandle(locked);
    {
        std::unique_ptr<ZipArchive> archive = openArchive(L"C:\\models.psz");
        ASSERT_TRUE(archive);
        std::vector<unsigned char> bytes;
        EXPECT_TRUE(archive->read(L"a.psd", bytes));
        EXPECT_EQ(text(bytes), "model");
    }
    EXPECT_EQ(platform::openHandleCount(), 0u);
}

TEST(ZipArchive, SeveralReadersShareOneArchive) {
    ASSERT_TRUE(ZipBuilder().file("a.psd", "model").write(hostOf("models.psz")));
    std::unique_ptr<ZipArchive> first = openArchive(L"C:\\models.psz");
    std::unique_ptr<ZipArchive> second = openArchive(L"C:\\models.psz");
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(second->read(L"a.psd", bytes));
    EXPECT_EQ(text(bytes), "model");
    EXPECT_TRUE(first->read(L"a.psd", bytes));
}

TEST(ZipArchive, ArchivesWithoutFileEntries) {
    // The zip library does not take an archive that is nothing but its end record.
    ASSERT_TRUE(ZipBuilder().write(hostOf("empty.zip")));
    EXPECT_FALSE(openArchive(L"C:\\empty.zip"));

    ASSERT_TRUE(ZipBuilder().folder("only/").write(hostOf("folders.zip")));
    auto zip = openArchive(L"C:\\folders.zip");
    ASSERT_TRUE(zip);
    EXPECT_TRUE(zip->listNames().empty());
    EXPECT_TRUE(zip->getIndex().empty());
    std::vector<unsigned char> bytes;
    EXPECT_FALSE(zip->read(L"only/", bytes));
    EXPECT_FALSE(zip->read(L"anything", bytes));
    EXPECT_EQ(zip->getEntryTime(L"anything"), DateTime());
}

TEST(ZipArchive, TruncatedArchivesFailCleanly) {
    const std::string whole = sampleArchive().bytes();
    ASSERT_GT(whole.size(), 100u);
    for (size_t cut :
         {size_t{1}, size_t{10}, size_t{22}, size_t{60}, whole.size() / 2, whole.size() - 1}) {
        SCOPED_TRACE(cut);
        platform::testing::writeFile(hostOf("cut.zip"), whole.substr(0, whole.size() - cut));
        auto zip = openArchive(L"C:\\cut.zip");
        // Cut into the end record's last fields the library still opens the archive; cut any
        // deeper it does not. Whatever can be read is the entry's own content.
        if (cut >= 22) {
            EXPECT_FALSE(zip);
        }
        if (!zip)
            continue;
        std::vector<unsigned char> bytes;
        for (const std::wstring& name : zip->listNames()) {
            if (zip->read(name, bytes) && name == L"big.txt") {
                EXPECT_EQ(text(bytes), longText());
            }
        }
    }
}

TEST(ZipArchive, DamagedCentralDirectory) {
    std::string bytes = ZipBuilder().file("a.txt", "aaaa").file("b.txt", "bbbb").bytes();
    // The end record's offset of the central directory pointing past the file.
    std::string moved = bytes;
    moved[moved.size() - 22 + 16 + 3] = '\x7f';
    platform::testing::writeFile(hostOf("moved.zip"), moved);
    EXPECT_FALSE(openArchive(L"C:\\moved.zip"));

    // The second directory record broken: the walk ends at it.
    std::string broken = bytes;
    size_t second = broken.find("PK\x01\x02", broken.find("PK\x01\x02") + 4);
    ASSERT_NE(second, std::string::npos);
    broken[second + 2] = 'X';
    platform::testing::writeFile(hostOf("broken.zip"), broken);
    auto zip = openArchive(L"C:\\broken.zip");
    ASSERT_TRUE(zip);
    EXPECT_EQ(zip->listNames(), std::vector<std::wstring>{L"a.txt"});
    std::vector<unsigned char> out;
    EXPECT_FALSE(zip->read(L"b.txt", out));
    EXPECT_TRUE(zip->read(L"a.txt", out));
    EXPECT_EQ(text(out), "aaaa");
}

TEST(ZipArchive, DamagedEntriesFailWithoutSpoilingTheOthers) {
    const std::string content = "content whose check value will not match";
    ZipBuilder b;
    b.file("good.txt", "good", ZipMethod::Deflated);
    b.rawDeflated("garbage.bin", std::string("\xff\xfe\xfd\xfc garbage", 12), 100, 0x12345678);
    b.file("flipped.txt", content, ZipMethod::Stored);
    b.rawDeflated("wrongcrc.txt", "", 0, 0xdeadbeef);
    // A whole deflate stream of "abc" (with its check value) where the directory says ten bytes.
    b.rawDeflated("short.txt", std::string("\x4b\x4c\x4a\x06\x00", 5), 10,
                  testsupport::zipCrc("abc"));
    std::string bytes = b.bytes();
    size_t at = bytes.find(content);
    ASSERT_NE(at, std::string::npos);
    bytes[at + 3] ^= 0x20;
    platform::testing::writeFile(hostOf("damaged.zip"), bytes);

    for (bool indexed : {false, true}) {
        auto zip = openArchive(L"C:\\damaged.zip");
        ASSERT_TRUE(zip);
        if (indexed) {
            EXPECT_EQ(zip->listNames().size(), 5u);
        }
        std::vector<unsigned char> out = {'x'};
        EXPECT_FALSE(zip->read(L"garbage.bin", out));
        EXPECT_TRUE(out.empty());
        EXPECT_FALSE(zip->read(L"flipped.txt", out));
        EXPECT_FALSE(zip->read(L"wrongcrc.txt", out));
        EXPECT_FALSE(zip->read(L"short.txt", out));
        EXPECT_TRUE(out.empty());
        EXPECT_TRUE(zip->read(L"good.txt", out));
        EXPECT_EQ(text(out), "good");
    }
}

}  // namespace

namespace {

TEST(ZipArchive, DamagedBytesAnywhereNeverCrash) {
    // Whatever is damaged, a read either fails and leaves its bytes as they were, or hands out
    // the content of one of the entries as it was stored.
    const std::set<std::string> stored = {"{\"main\": 1}", "stored text", "readme", "page",
                                          longText()};
    auto check = [&](bool ok, const std::vector<unsigned char>& out, int round) {
        if (ok)
            EXPECT_EQ(stored.count(text(out)), 1u) << "round " << round;
        else
            EXPECT_TRUE(out.empty()) << "round " << round;
    };
    const std::string whole = sampleArchive().bytes();
    unsigned x = 2024;
    for (int round = 0; round < 100; ++round) {
        std::string bytes = whole;
        for (int flips = 0; flips < 3; ++flips) {
            x = x * 1103515245u + 12345u;
            bytes[(x >> 8) % bytes.size()] ^= static_cast<char>(1 + (x >> 24) % 255);
        }
        platform::testing::writeFile(hostOf("fuzz.zip"), bytes);
        auto zip = openArchive(L"C:\\fuzz.zip");
        if (!zip)
            continue;
        for (const auto& entry : zip->getIndex()) {
            std::vector<unsigned char> out;
            check(zip->readAt(entry.second, out), out, round);
            zip->getEntryTime(entry.first);
        }
        for (const wchar_t* name : {L"gui/main.json", L"big.txt"}) {
            std::vector<unsigned char> out;
            check(zip->read(name, out), out, round);
        }
    }
}

}  // namespace

namespace {

// The reader buffers the archive file; entries larger than its buffer, entries that straddle
// its end, and reads that go back to earlier entries all give their stored bytes.
TEST(ZipArchive, ReadsAcrossTheFileBuffer) {
    ZipBuilder b;
    std::vector<std::string> contents;
    for (int i = 0; i < 12; ++i) {
        std::string text(9000 + 20000 * (i % 4), static_cast<char>('a' + i));
        text += std::to_string(i);
        contents.push_back(text);
        b.file("e" + std::to_string(i) + ".txt", text,
               i % 3 == 0 ? ZipMethod::Deflated : ZipMethod::Stored);
    }
    ASSERT_TRUE(b.write(hostOf("large.zip")));
    auto zip = openArchive(L"C:\\large.zip");
    ASSERT_TRUE(zip);
    const ArchiveIndex index = zip->getIndex();
    ASSERT_EQ(index.size(), contents.size());
    for (int pass = 0; pass < 2; ++pass) {
        for (int k = 0; k < 12; ++k) {
            const int i = pass == 0 ? k : 11 - k;  // forwards, then backwards
            std::vector<unsigned char> bytes;
            const std::wstring name = L"e" + std::to_wstring(i) + L".txt";
            ASSERT_TRUE(zip->readAt(index.at(name), bytes)) << i;
            EXPECT_EQ(text(bytes), contents[i]) << i;
        }
    }
}

// The end record is found by reading backwards from the end of the file: a long archive
// comment puts it further back than one file buffer holds, and the directory and entries lie
// before that again. (minizip looks back at most 64 KB: 65513 is the longest comment it finds.)
TEST(ZipArchive, FindsTheDirectoryBehindALongComment) {
    ZipBuilder b;
    for (int i = 0; i < 6; ++i)
        b.file("e" + std::to_string(i) + ".txt", std::string(15000, static_cast<char>('a' + i)),
               ZipMethod::Stored);
    for (const size_t commentSize : {0u, 1u, 1000u, 1024u, 40000u, 65513u}) {
        std::string bytes = b.bytes();
        bytes[bytes.size() - 2] = static_cast<char>(commentSize & 0xFF);
        bytes[bytes.size() - 1] = static_cast<char>(commentSize >> 8);
        bytes += std::string(commentSize, 'c');
        std::ofstream(hostOf("commented.zip"), std::ios::binary | std::ios::trunc) << bytes;
        auto zip = openArchive(L"C:\\commented.zip");
        ASSERT_TRUE(zip) << "comment of " << commentSize;
        EXPECT_EQ(zip->getIndex().size(), 6u) << "comment of " << commentSize;
        std::vector<unsigned char> read;
        EXPECT_TRUE(zip->read(L"e5.txt", read)) << "comment of " << commentSize;
        EXPECT_EQ(text(read), std::string(15000, 'f')) << "comment of " << commentSize;
    }
}

}  // namespace

namespace {

// A directory record whose extra field and comment claim 64 KB each, in a small file: minizip
// walks the extra field a few bytes at a time past the end of the file (found by fuzzing, once
// 5 s per opening). The entries before it are still read; the walk ends at it.
TEST(ZipArchive, ADirectoryRecordClaimingFieldsPastTheEnd) {
    std::string bytes =
        ZipBuilder().file("a.txt", "aaaa").file("b.txt", "bbbb").file("c.txt", "cc").bytes();
    size_t second = bytes.find("PK\x01\x02", bytes.find("PK\x01\x02") + 4);
    ASSERT_NE(second, std::string::npos);
    for (size_t at : {second + 30, second + 31, second + 32, second + 33})
        bytes[at] = '\xff';  // extra field and comment lengths
    platform::testing::writeFile(hostOf("claims.zip"), bytes);
    auto zip = openArchive(L"C:\\claims.zip");
    ASSERT_TRUE(zip);
    std::vector<unsigned char> out;
    EXPECT_TRUE(zip->read(L"a.txt", out));
    EXPECT_EQ(text(out), "aaaa");
    EXPECT_FALSE(zip->read(L"c.txt", out));
    const std::vector<std::wstring> names = zip->listNames();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), L"a.txt");
    EXPECT_LE(names.size(), 2u);
}

}  // namespace

namespace {

// A stored name with a zero byte reads as its first part: it must not answer for the entry of
// that name, nor hide the rest of the archive.
TEST(ZipArchive, ANameHoldingAZeroByteIsSkipped) {
    std::string bytes = ZipBuilder()
                            .file("gui/main/doc.json#evil", "evil", ZipMethod::Stored)
                            .file("gui/main/doc.json", "good", ZipMethod::Stored)
                            .file("other.json", "other", ZipMethod::Deflated)
                            .bytes();
    for (size_t at = bytes.find("#evil"); at != std::string::npos; at = bytes.find("#evil"))
        bytes[at] = '\0';
    platform::testing::writeFile(hostOf("nul.zip"), bytes);
    for (bool indexed : {false, true}) {
        SCOPED_TRACE(indexed ? "indexed" : "walked");
        auto zip = openArchive(L"C:\\nul.zip");
        ASSERT_TRUE(zip);
        if (indexed) {
            EXPECT_EQ(zip->listNames(),
                      (std::vector<std::wstring>{L"gui/main/doc.json", L"other.json"}));
        }
        std::vector<unsigned char> out;
        EXPECT_TRUE(zip->read(L"gui/main/doc.json", out));
        EXPECT_EQ(text(out), "good");
        EXPECT_TRUE(zip->read(L"other.json", out));
        EXPECT_EQ(text(out), "other");
    }
}

// An entry is bounded by its stated size, and that size by the reader's limit.
TEST(ZipArchive, EntriesLargerThanTheLimitAreRefused) {
    const std::string limitSized(1000, 'x');
    std::string deflatedZeros;  // 100000 zero bytes as a raw deflate stream
    {
        std::string zeros(100000, '\0');
        ZipBuilder probe;
        probe.file("z", zeros, ZipMethod::Deflated);
        const std::string archive = probe.bytes();
        // Local header: 30 bytes, the name and the extra field; sizes little-endian.
        auto word = [&](size_t at, int width) {
            uint32_t value = 0;
            for (int i = width - 1; i >= 0; --i)
                value = value << 8 | static_cast<unsigned char>(archive[at + i]);
            return value;
        };
        deflatedZeros = archive.substr(30 + word(26, 2) + word(28, 2), word(18, 4));
    }
    ZipBuilder b;
    b.file("fits.txt", limitSized, ZipMethod::Deflated);
    b.file("over.txt", limitSized + "y", ZipMethod::Deflated);
    b.rawDeflated("understated.bin", deflatedZeros, 10, testsupport::zipCrc(std::string(10, '\0')));
    ASSERT_TRUE(b.write(hostOf("bounded.zip")));
    for (bool indexed : {false, true}) {
        SCOPED_TRACE(indexed ? "indexed" : "walked");
        auto zip = openArchive(L"C:\\bounded.zip");
        ASSERT_TRUE(zip);
        zip->setEntryLimit(limitSized.size());
        if (indexed)
            zip->listNames();
        std::vector<unsigned char> out;
        EXPECT_TRUE(zip->read(L"fits.txt", out));
        EXPECT_EQ(out.size(), limitSized.size());
        EXPECT_FALSE(zip->read(L"over.txt", out));
        EXPECT_TRUE(out.empty());
        // Inflation stops at the stated size: the rest of the stream is never inflated.
        EXPECT_TRUE(zip->read(L"understated.bin", out));
        EXPECT_EQ(out.size(), 10u);
    }
}

TEST(ZipArchive, TheDefaultLimitRefusesAnEntryPastIt) {
    const std::string huge(ZipArchive::kDefaultEntryLimit + 1, '\0');
    ASSERT_TRUE(
        ZipBuilder().file("a.txt", "aaaa").file("huge.bin", huge).write(hostOf("bomb.zip")));
    auto zip = openArchive(L"C:\\bomb.zip");
    ASSERT_TRUE(zip);
    std::vector<unsigned char> out;
    EXPECT_FALSE(zip->read(L"huge.bin", out));
    EXPECT_TRUE(zip->read(L"a.txt", out));
    EXPECT_EQ(text(out), "aaaa");
}

}  // namespace
