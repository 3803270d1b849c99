#include <gtest/gtest.h>

#include <filesystem>

#include <windows.h>

#include "common/foundation/ByteBuffer.h"
#include "common/foundation/ExtensionInfo.h"
#include "common/foundation/PrinterHandle.h"
#include "common/foundation/tests/LocalStorageFixture.h"
#include "platform/testing/Faults.h"
#include "platform/testing/PrinterSetup.h"

using namespace storagetest;

namespace {

const std::wstring driverFolder = L"C:\\Drivers\\QIVS\\";
const std::wstring listPath = driverFolder + L"extension_info.json";

// One record of the cache file: its pairs in file order.
using Record = std::vector<std::pair<std::wstring, std::wstring>>;

class Extensions : public ::testing::Test {
  protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        const std::string target = host(driverFolder + L"tonvexui.dll");
        fs::create_directories(fs::path(target).parent_path());
        fs::copy_file(fixtureModule(), target, fs::copy_options::overwrite_existing);
        writeHost(driverFolder + L"tonvexcl.ini",
                  "[common_scope]\r\nExtension_Info_Filename=extension_info.json\r\n");
        module = LoadLibraryW((driverFolder + L"tonvexui.dll").c_str());
        ASSERT_NE(module, nullptr);
        cache = ExtensionInfo::cachePath(driverName);
    }
    void TearDown() override {
        if (module)
            FreeLibrary(module);
    }

    static std::string fixtureModule() { return QIVS_FOUNDATION_FIXTURES "/tonvexui.dll"; }

    void writeList(const std::string& json) { writeHost(listPath, json); }

    // Reads the cache file: N, then the records it holds; false when it is not a blob.
    bool readCache(uint64_t& n, std::vector<Record>& records) {
        std::vector<unsigned char> bytes;
        if (!StorageFileAccess::readFile(cache, bytes))
            return false;
        ByteBuffer b;
        if (!b.loadChecked(bytes) || !b.readU64(n))
            return false;
        while (!b.atEnd()) {
            uint64_t m = 0;
            if (!b.readU64(m))
                return false;
            Record r;
            for (uint64_t i = 0; i < m; ++i) {
                std::wstring k, v;
                if (!b.readString(k) || !b.readString(v))
                    return false;
                r.emplace_back(k, v);
            }
            records.push_back(r);
        }
        return true;
    }

    HMODULE module = nullptr;
    std::wstring cache;
};

TEST_F(Extensions, SamplePackageListAndItsCache) {
    writeList(testsupport::sampleExtensionList());
    ExtensionInfo info(module, driverName);
    EXPECT_EQ(info.getNames(), (std::vector<std::wstring>{L"finisher", L"booklet"}));
    EXPECT_EQ(info.getEntry(L"finisher"),
              (ExtensionInfo::Entry{{L"model", L"QIVS C500"}, {L"version", L"1.2"}}));
    EXPECT_EQ(info.getValue(L"booklet", L"version"), L"1.0");
    EXPECT_EQ(info.getValue(L"booklet", L"model"), L"");
    EXPECT_EQ(info.getValue(L"stapler", L"version"), L"");
    EXPECT_TRUE(info.getEntry(L"stapler").empty());

    // The cache: N, then per object its members in name order, stamped with the list's time.
    uint64_t n = 0;
    std::vector<Record> records;
    ASSERT_TRUE(readCache(n, records));
    EXPECT_EQ(n, 2u);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0],
              (Record{{L"model", L"QIVS C500"}, {L"name", L"finisher"}, {L"version", L"1.2"}}));
    EXPECT_EQ(records[1], (Record{{L"name", L"booklet"}, {L"version", L"1.0"}}));
    EXPECT_EQ(StorageFileAccess::getFileTimeOf(cache), StorageFileAccess::getFileTimeOf(listPath));
}

TEST_F(Extensions, CacheIsTrustedWhileItsTimeEqualsTheList) {
    writeList(testsupport::sampleExtensionList());
    ExtensionInfo(module, driverName).getNames();
    const DateTime listTime = StorageFileAccess::getFileTimeOf(listPath);

    // Another list with the old time: the cache answers.
    writeList(R"([{"name": "other"}])");
    ASSERT_TRUE(StorageFileAccess::setFileTime(listPath, listTime));
    EXPECT_EQ(ExtensionInfo(module, driverName).getNames(),
              (std::vector<std::wstring>{L"finisher", L"booklet"}));

    // One second off, or a damaged cache: rebuilt from the list.
    ASSERT_TRUE(StorageFileAccess::setFileTime(listPath, shifted(listTime, 1)));
    EXPECT_EQ(ExtensionInfo(module, driverName).getNames(), std::vector<std::wstring>{L"other"});
    EXPECT_EQ(StorageFileAccess::getFileTimeOf(cache), shifted(listTime, 1));

    writeList(testsupport::sampleExtensionList());
    ASSERT_TRUE(StorageFileAccess::setFileTime(listPath, shifted(listTime, 1)));
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(StorageFileAccess::readFile(cache, bytes));
    bytes[10] ^= 0x01;
    ASSERT_TRUE(StorageFileAccess::writeFile(cache, bytes));
    ASSERT_TRUE(StorageFileAccess::setFileTime(cache, shifted(listTime, 1)));
    EXPECT_EQ(ExtensionInfo(module, driverName).getNames(),
              (std::vector<std::wstring>{L"finisher", L"booklet"}));
}

// A cache that could not be rewritten keeps its old time, so the next object does not take
// it for the newer list's cache.
TEST_F(Extensions, FailedCacheWriteLeavesTheOldCacheUntrusted) {
    writeList(R"([{"name": "old"}])");
    EXPECT_EQ(ExtensionInfo(module, driverName).getNames(), std::vector<std::wstring>{L"old"});
    const DateTime first = StorageFileAccess::getFileTimeOf(listPath);
    writeList(R"([{"name": "new"}])");
    ASSERT_TRUE(StorageFileAccess::setFileTime(listPath, shifted(first, 1)));
    platform::faults::Fault once;
    once.subject = L"extension_info.dat";
    platform::faults::arm("CreateFileW", once);

    EXPECT_EQ(ExtensionInfo(module, driverName).getNames(), std::vector<std::wstring>{L"new"});
    EXPECT_EQ(platform::faults::firedCount("CreateFileW"), 1u);
    EXPECT_EQ(ExtensionInfo(module, driverName).getNames(), std::vector<std::wstring>{L"new"});
    EXPECT_EQ(StorageFileAccess::getFileTimeOf(cache), shifted(first, 1));
}

TEST_F(Extensions, ElementsThatNameNoExtension) {
    writeList(R"([
        {"version": "9"},
        {"name": "a", "level": 3, "x": "1"},
        {"name": "a", "x": "2"},
        {"name": "b"},
        {"name": 1, "y": "2"},
        {"name": ["c"]}
    ])");
    for (int pass = 0; pass < 2; ++pass) {  // from the list, then from the cache
        ExtensionInfo info(module, driverName);
        EXPECT_EQ(info.getNames(), (std::vector<std::wstring>{L"a", L"a", L"b"})) << pass;
        EXPECT_EQ(info.getValue(L"a", L"x"), L"1") << pass;
        EXPECT_TRUE(info.getEntry(L"b").empty()) << pass;
        // Members that are not strings are left out, read from the list or from its cache.
        EXPECT_EQ(info.getEntry(L"a").count(L"level"), 0u) << pass;
        EXPECT_TRUE(info.getEntry(L"").empty()) << pass;
    }
    uint64_t n = 0;
    std::vector<Record> records;
    ASSERT_TRUE(readCache(n, records));
    EXPECT_EQ(n, 6u);
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records[0], (Record{{L"version", L"9"}}));
    EXPECT_EQ(records[1], (Record{{L"name", L"a"}, {L"x", L"1"}}));
    EXPECT_EQ(records[4], (Record{{L"y", L"2"}}));
    EXPECT_EQ(records[5], Record{});
}

TEST_F(Extensions, AListOfNoStringNameGivesNoExtensionFromItsCacheEither) {
    writeList(R"([{"name": 1}])");
    for (int pass = 0; pass < 2; ++pass)  // from the list, then as its cache stands
        EXPECT_TRUE(ExtensionInfo(module, driverName).getNames().empty()) << pass;
}

TEST_F(Extensions, ListsThatGiveNoCacheOrAreReadEveryTime) {
    // An element that is not an object: N counts it, no record does, so the cache is never
    // accepted and the list is parsed on every load (with the same answer).
    writeList(R"([{"name": "a"}, 7])");
    EXPECT_EQ(ExtensionInfo(module, driverName).getNames(), std::vector<std::wstring>{L"a"});
    const DateTime listTime = StorageFileAccess::getFileTimeOf(listPath);
    writeList(R"([{"name": "z"}, 7])");
    ASSERT_TRUE(StorageFileAccess::setFileTime(listPath, listTime));
    EXPECT_EQ(ExtensionInfo(module, driverName).getNames(), std::vector<std::wstring>{L"z"});

    // An empty array: a valid empty cache, and the list is not read again.
    writeList("[]");
    EXPECT_TRUE(ExtensionInfo(module, driverName).getNames().empty());
    uint64_t n = 99;
    std::vector<Record> records;
    ASSERT_TRUE(readCache(n, records));
    EXPECT_EQ(n, 0u);
    const DateTime emptyTime = StorageFileAccess::getFileTimeOf(listPath);
    writeList(R"([{"name": "late"}])");
    ASSERT_TRUE(StorageFileAccess::setFileTime(listPath, emptyTime));
    EXPECT_TRUE(ExtensionInfo(module, driverName).getNames().empty());
}

TEST_F(Extensions, NoListGivesNoExtensionsAndNoCache) {
    struct Case {
        const char* what;
        std::string ini;
        std::string list;  // empty: no list file
    } cases[] = {
        {"no key", "[common_scope]\r\nArchive_FileName=qivsdata.cfz\r\n", "[{\"name\": \"a\"}]"},
        {"no file", "[common_scope]\r\nExtension_Info_Filename=extension_info.json\r\n", ""},
        {"not JSON", "[common_scope]\r\nExtension_Info_Filename=extension_info.json\r\n", "[{"},
        {"not an array", "[common_scope]\r\nExtension_Info_Filename=extension_info.json\r\n",
         R"({"name": "a"})"},
    };
    for (const auto& c : cases) {
        writeHost(driverFolder + L"tonvexcl.ini", c.ini);
        StorageFileAccess::remove(listPath);
        if (!c.list.empty())
            writeList(c.list);
        ExtensionInfo info(module, driverName);
        EXPECT_TRUE(info.getNames().empty()) << c.what;
        EXPECT_FALSE(hostExists(cache)) << c.what;
    }
    EXPECT_TRUE(ExtensionInfo(nullptr, driverName).getNames().empty());
}

TEST_F(Extensions, DriverNameFromThePrinter) {
    platform::PrinterSetup setup;
    setup.printerName = L"QIVS Office";
    setup.driverName = driverName;
    ASSERT_TRUE(platform::addPrinter(setup));
    std::unique_ptr<PrinterHandle> printer(PrinterHandle::createByName(L"QIVS Office", 0, nullptr));
    ASSERT_NE(printer, nullptr);
    writeList(testsupport::sampleExtensionList());
    ExtensionInfo info(module, printer.get());
    EXPECT_EQ(info.getNames(), (std::vector<std::wstring>{L"finisher", L"booklet"}));
    EXPECT_TRUE(hostExists(ExtensionInfo::cachePath(driverName)));
}

TEST_F(Extensions, OneLoadPerObject) {
    writeList(R"([{"name": "a"}])");
    ExtensionInfo info(module, driverName);
    EXPECT_EQ(info.getNames(), std::vector<std::wstring>{L"a"});
    const DateTime first = StorageFileAccess::getFileTimeOf(listPath);
    writeList(R"([{"name": "b"}])");
    ASSERT_TRUE(StorageFileAccess::setFileTime(listPath, shifted(first, 1)));
    EXPECT_EQ(info.getNames(), std::vector<std::wstring>{L"a"});
    EXPECT_EQ(ExtensionInfo(module, driverName).getNames(), std::vector<std::wstring>{L"b"});
}

}  // namespace

namespace {

// A list read from a trusted cache answers later objects from memory while neither file
// changes; a changed size or time of either file makes the next object read the files.
TEST_F(Extensions, TrustedListIsSharedUntilAFileChanges) {
    writeList(R"([{"name": "a"}])");
    EXPECT_EQ(ExtensionInfo(module, driverName).getNames(), std::vector<std::wstring>{L"a"});
    EXPECT_EQ(ExtensionInfo(module, driverName).getNames(), std::vector<std::wstring>{L"a"});

    // The cache cannot be read now, yet the shared list answers.
    platform::faults::Fault always;
    always.subject = L"extension_info.dat";
    always.count = 0;
    platform::faults::arm("CreateFileW", always);
    EXPECT_EQ(ExtensionInfo(module, driverName).getNames(), std::vector<std::wstring>{L"a"});
    EXPECT_EQ(platform::faults::firedCount("CreateFileW"), 0u);
    platform::faults::disarm("CreateFileW");

    // Another cache of another size with the list's time: the files answer again.
    const DateTime listTime = StorageFileAccess::getFileTimeOf(listPath);
    ByteBuffer blob;
    ASSERT_TRUE(blob.allocate(256));
    uint64_t count = 1, members = 1;
    blob.putU64(&count);
    blob.putU64(&members);
    blob.writeString(L"name");
    blob.writeString(L"longer name");
    blob.finish();
    ASSERT_TRUE(StorageFileAccess::writeFile(cache, blob.bytes()));
    ASSERT_TRUE(StorageFileAccess::setFileTime(cache, listTime));
    EXPECT_EQ(ExtensionInfo(module, driverName).getNames(),
              std::vector<std::wstring>{L"longer name"});

    // A list with a new time: rebuilt from it, whatever was shared.
    writeList(R"([{"name": "b"}])");
    ASSERT_TRUE(StorageFileAccess::setFileTime(listPath, shifted(listTime, 2)));
    EXPECT_EQ(ExtensionInfo(module, driverName).getNames(), std::vector<std::wstring>{L"b"});
}

}  // namespace
