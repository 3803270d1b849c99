// Serialize, Deserialize and the stream filter they share, over the sample driver data.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/foundation/StorageFileAccess.h"
#include "driver/ui/mono/ddi/interface/datalayer/CacheFile.h"
#include "driver/ui/mono/ddi/interface/datalayer/Deserialize.h"
#include "driver/ui/mono/ddi/interface/datalayer/Serialize.h"
#include "driver/ui/mono/ddi/interface/datalayer/StreamAccess.h"
#include "driver/ui/mono/ddi/interface/datalayer/StreamFilter.h"
#include "driver/ui/mono/ddi/interface/datalayer/StringHash.h"
#include "driver/ui/mono/ddi/interface/datalayer/tests/DataLayerMachine.h"
#include "platform/testing/Faults.h"

using namespace datalayer_test;

namespace {

// Archive entry that assigns keys to store classes; tests replace or remove it and then call
// writeArchive.
const char kFilterEntry[] = "metadata/config/stream_filter.json";

// Fixture with one database double whose lists and values the tests change freely. Writers get a
// pointer to it, so a change made after a writer was created still shows in its next collect call.
class FeatureStreamsTest : public DataLayerMachine {
  protected:
    void SetUp() override {
        DataLayerMachine::SetUp();
        // The key "unlisted" has a value but appears in no expected text: a key that the filter
        // puts in no class is left out of the streams.
        database_.features = {L"documentsize", L"duplex", L"usercode",
                              L"pwmk_print",   L"memory", L"unlisted"};
        database_.attributes = {L"pdl", L"outofautotraylist"};
        database_.options = {L"option_papertray", L"option_finisher"};
        // option_finisher gets no value here, which is why the registry text below carries
        // option_papertray alone.
        database_.values = {{L"documentsize", L"a3"},
                            {L"duplex", L"longedge"},
                            {L"usercode", L"4711"},
                            {L"pwmk_print", L"draft"},
                            {L"memory", L"512"},
                            {L"unlisted", L"x"},
                            {L"pdl", L"QIVS"},
                            {L"outofautotraylist", L"bypass"},
                            {L"option_papertray", L"installed"}};
    }
    // Makes a new writer on each call, so the filter is looked up again each time. Tests use this
    // to see whether the cache file, the memory copy or the document answers.
    std::unique_ptr<Serialize> serializer() {
        return std::unique_ptr<Serialize>(
            Serialize::create(module_, &lock_, printer_.get(), &database_));
    }
    std::wstring cachePath() {
        return CacheFile(module_, &lock_, printer_.get(), StreamFilter::kCacheFile).path();
    }

    FeatureValuesDouble database_;
};

}  // namespace

// Within a stream the features come first, then the attributes, then the options. The registry
// text shows all three: memory is a feature, outofautotraylist an attribute and option_papertray
// an option.
TEST_F(FeatureStreamsTest, EachStoreGetsTheKeysOfItsClassInTheDatabasesOrder) {
    auto writer = serializer();
    ASSERT_NE(writer, nullptr);
    std::vector<BYTE> block;
    // Holds member function pointers so that one loop can drive the four collect calls. They share
    // one block, so a call that appended to the earlier content instead of replacing it would fail
    // the comparison.
    const struct {
        const char* store;
        bool (Serialize::*collect)(std::vector<BYTE>&);
        std::string text;
    } cases[] = {
        {"devmode", &Serialize::collectDevmodeItems,
         R"({"documentsize":"a3","duplex":"longedge","pdl":"QIVS"})"},
        {"registory", &Serialize::collectRegistryItems,
         R"({"memory":"512","outofautotraylist":"bypass","option_papertray":"installed"})"},
        {"jobcode", &Serialize::collectJobcodeItems, R"({"usercode":"4711"})"},
        {"plugin", &Serialize::collectPluginItems, R"({"pwmk_print":"draft"})"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(((*writer).*c.collect)(block)) << c.store;
        EXPECT_EQ(textOf(block), c.text) << c.store;
    }
}

TEST_F(FeatureStreamsTest, ValuesAreEscapedAndReadBackUnchanged) {
    database_.values[L"documentsize"] = L"a \"quoted\" \\ path/\t\u00e9";
    database_.values.erase(L"pdl");  // the last key has no value: the text ends after duplex
    auto writer = serializer();
    ASSERT_NE(writer, nullptr);
    std::vector<BYTE> block;
    ASSERT_TRUE(writer->collectDevmodeItems(block));
    EXPECT_EQ(textOf(block),
              "{\"documentsize\":\"a \\\"quoted\\\" \\\\ path\\/\\t\xC3\xA9\","
              "\"duplex\":\"longedge\"}");
    // Parses the very block just written, so the escapes must be undone exactly for the value to
    // match.
    std::unique_ptr<StreamAccess> view(StreamAccess::create(block));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getValue(L"documentsize"), database_.values[L"documentsize"]);
}

TEST_F(FeatureStreamsTest, MissingListsAndValuesGiveNoOrAnEmptyStream) {
    auto writer = serializer();
    ASSERT_NE(writer, nullptr);
    // Starts with three bytes in the block to show that a failed collect empties it rather than
    // leaving old content behind.
    std::vector<BYTE> block{1, 2, 3};
    // The feature list is still there with documentsize and duplex, yet the devmode stream fails:
    // it needs both the feature and the attribute list.
    database_.hasAttributes = false;
    EXPECT_FALSE(writer->collectDevmodeItems(block));
    EXPECT_TRUE(block.empty());
    // The registry store goes on with any list, and always carries every option.
    database_.hasFeatures = false;
    // The attribute list is still switched off from above, so only the options are left to fill
    // the registry stream.
    database_.features.clear();
    database_.attributes.clear();
    ASSERT_TRUE(writer->collectRegistryItems(block));
    EXPECT_EQ(textOf(block), R"({"option_papertray":"installed"})");
    EXPECT_FALSE(writer->collectJobcodeItems(block));
    database_.hasFeatures = true;
    database_.features = {L"usercode"};
    // A key of the class without a value still gives a stream, the empty object "{}". The plugin
    // case below differs: duplex is no plugin key, so there is nothing to collect and the call
    // answers false.
    database_.values.clear();
    ASSERT_TRUE(writer->collectJobcodeItems(block));
    EXPECT_EQ(textOf(block), "{}");
    database_.features = {L"duplex"};
    EXPECT_FALSE(writer->collectPluginItems(block));  // no key of the class
}

TEST_F(FeatureStreamsTest, AKeyOfTwoClassesBelongsToTheLaterName) {
    // duplex stands in both classes and goes to plugin, although plugin is written first in the
    // text; the place in the document does not decide. The number 7, the empty string and the
    // member "x", which is no array, do not keep the rest of the filter from being used.
    data_.set(kFilterEntry,
              R"({"plugin":["duplex"],"devmode":["duplex","documentsize",7,""],"x":"no array"})");
    writeArchive(data_);
    auto writer = serializer();
    ASSERT_NE(writer, nullptr);
    std::vector<BYTE> block;
    ASSERT_TRUE(writer->collectPluginItems(block));
    EXPECT_EQ(textOf(block), R"({"duplex":"longedge"})");
    ASSERT_TRUE(writer->collectDevmodeItems(block));
    EXPECT_EQ(textOf(block), R"({"documentsize":"a3"})");
}

TEST_F(FeatureStreamsTest, TheFilterComesFromItsCacheWhileTheCacheIsAsNewAsTheArchive) {
    // Creating a writer is enough to write the cache file; no collect call is needed.
    ASSERT_NE(serializer(), nullptr);
    std::vector<unsigned char> cached;
    ASSERT_TRUE(StorageFileAccess::readFile(cachePath(), cached));

    // A cache that says otherwise is believed while its time matches.
    StringHash forged(true);
    // The document puts duplex in devmode. A table that puts it in plugin therefore shows in the
    // output which source answered.
    forged.add(L"duplex", L"plugin");
    CacheFile cache(module_, &lock_, printer_.get(), StreamFilter::kCacheFile);
    // The cache must carry the archive's write time to be accepted, so the forged table is stamped
    // with it.
    ASSERT_TRUE(cache.writeTable(forged, 64, StorageFileAccess::getFileTimeOf(kArchivePath)));
    std::vector<BYTE> block;
    ASSERT_TRUE(serializer()->collectPluginItems(block));
    EXPECT_EQ(textOf(block), R"({"duplex":"longedge"})");

    // The archive changed: the document is read again and the cache rewritten.
    writeArchive(data_);
    ASSERT_TRUE(serializer()->collectDevmodeItems(block));
    EXPECT_EQ(textOf(block), R"({"documentsize":"a3","duplex":"longedge","pdl":"QIVS"})");
    std::vector<unsigned char> rewritten;
    ASSERT_TRUE(StorageFileAccess::readFile(cachePath(), rewritten));
    EXPECT_EQ(rewritten, cached);
    EXPECT_EQ(StorageFileAccess::getFileTimeOf(cachePath()),
              StorageFileAccess::getFileTimeOf(kArchivePath));
}

// A filter read from its cache serves later writers of the process from memory while the file
// keeps its size and write time; a file written again, of the same size at another time or of
// another size at the same time, is read again.
TEST_F(FeatureStreamsTest, AFilterReadFromItsCacheIsSharedUntilTheFileChanges) {
    ASSERT_NE(serializer(), nullptr);
    const DateTime archiveTime = StorageFileAccess::getFileTimeOf(kArchivePath);
    CacheFile cache(module_, &lock_, printer_.get(), StreamFilter::kCacheFile);
    StringHash forged(true);
    forged.add(L"duplex", L"plugin");
    ASSERT_TRUE(cache.writeTable(forged, 64, archiveTime));
    std::vector<BYTE> block;
    // This writer reads the forged table from the file, which puts it in memory for the next one.
    ASSERT_TRUE(serializer()->collectPluginItems(block));
    EXPECT_EQ(textOf(block), R"({"duplex":"longedge"})");

    // Opening the filter's file would now trigger the fault. A fired count of zero proves that the
    // second writer did not even try, rather than failing and falling back to the document.
    platform::faults::Fault always;
    always.subject = L"stream_filter";
    always.count = 0;
    platform::faults::arm("CreateFileW", always);
    ASSERT_TRUE(serializer()->collectPluginItems(block));
    EXPECT_EQ(textOf(block), R"({"duplex":"longedge"})");
    EXPECT_EQ(platform::faults::firedCount("CreateFileW"), 0u);
    // Must be disarmed before the file steps below, which open the cache file again.
    platform::faults::disarm("CreateFileW");

    // The same bytes at another time: stale against the archive, so the document answers.
    std::vector<unsigned char> forgedBytes;
    ASSERT_TRUE(StorageFileAccess::readFile(cachePath(), forgedBytes));
    DateTime secondOff = archiveTime;
    // The remainder keeps the second in range: 30 becomes 31 and 59 becomes 0. Either way the time
    // differs from the archive's.
    secondOff.second = static_cast<uint16_t>((secondOff.second + 1) % 60);
    ASSERT_TRUE(StorageFileAccess::setFileTime(cachePath(), secondOff));
    ASSERT_TRUE(serializer()->collectPluginItems(block));
    // pwmk_print is the document's plugin key, so this text shows that neither the file's forged
    // table nor the memory copy was used.
    EXPECT_EQ(textOf(block), R"({"pwmk_print":"draft"})");

    // Another size at the archive's time: the new table answers.
    ASSERT_TRUE(cache.writeTable(forged, 64, archiveTime));
    ASSERT_TRUE(serializer()->collectPluginItems(block));
    EXPECT_EQ(textOf(block), R"({"duplex":"longedge"})");
    // The second key makes the table larger while the write time stays the same, so only the size
    // can give the change away.
    StringHash larger(true);
    larger.add(L"duplex", L"plugin");
    larger.add(L"memory", L"plugin");
    ASSERT_TRUE(cache.writeTable(larger, 64, archiveTime));
    ASSERT_TRUE(serializer()->collectPluginItems(block));
    EXPECT_EQ(textOf(block), R"({"duplex":"longedge","memory":"512"})");
}

TEST_F(FeatureStreamsTest, WithoutAFilterNoWriterIsMade) {
    // A document that can be read but assigns no key is treated like a missing one: no writer is
    // made.
    data_.set(kFilterEntry, R"({"devmode":[]})");
    writeArchive(data_);
    EXPECT_EQ(serializer(), nullptr);
    data_.remove(kFilterEntry);
    writeArchive(data_);
    EXPECT_EQ(serializer(), nullptr);
    // Database, lock and module are each left out once, with the other arguments valid.
    EXPECT_EQ(Serialize::create(module_, &lock_, printer_.get(), nullptr), nullptr);
    EXPECT_EQ(Serialize::create(module_, nullptr, printer_.get(), &database_), nullptr);
    EXPECT_EQ(Serialize::create(nullptr, &lock_, printer_.get(), &database_), nullptr);
}

TEST_F(FeatureStreamsTest, DeserializeHandsTheWholeTextToTheDatabase) {
    std::unique_ptr<Deserialize> reader(
        Deserialize::create(module_, &lock_, printer_.get(), &database_));
    ASSERT_NE(reader, nullptr);
    std::vector<BYTE> area = blockOf("{\"duplex\":\"off\",\"name\":\"\xC3\xA9\"}");
    area.resize(3000, 0);  // as a DEVMODE area holds it
    ASSERT_TRUE(reader->apply(area));
    ASSERT_EQ(database_.multiValueTexts.size(), 1u);
    EXPECT_EQ(database_.multiValueTexts[0], L"{\"duplex\":\"off\",\"name\":\"\u00e9\"}");

    // Refused input is an empty block, four lone bytes, 3000 zero bytes and a valid block with its
    // ninth byte inverted. The text count stays at one afterwards, so none of them reached the
    // database.
    std::vector<BYTE> broken = blockOf(R"({"duplex":"off"})");
    broken[8] ^= 0xFF;
    const std::vector<BYTE> refused[] = {{}, {5, 0, 0, 0}, std::vector<BYTE>(3000, 0), broken};
    for (const auto& block : refused)
        EXPECT_FALSE(reader->apply(block)) << block.size() << " bytes";
    EXPECT_EQ(database_.multiValueTexts.size(), 1u);
    EXPECT_EQ(Deserialize::create(module_, nullptr, nullptr, &database_), nullptr);
}

TEST_F(FeatureStreamsTest, ADamagedOrStaleFilterCacheIsRebuiltFromTheDocument) {
    ASSERT_NE(serializer(), nullptr);
    std::vector<unsigned char> good;
    ASSERT_TRUE(StorageFileAccess::readFile(cachePath(), good));
    const DateTime archiveTime = StorageFileAccess::getFileTimeOf(kArchivePath);
    DateTime secondOff = archiveTime;
    secondOff.second = static_cast<uint16_t>((secondOff.second + 1) % 60);

    // A single bit is changed and the file gets the archive's time, so the time check cannot
    // reveal the damage. The other case is the reverse: intact bytes with a wrong time.
    std::vector<unsigned char> changed = good;
    changed[20] ^= 0x01;
    const struct {
        const char* what;
        std::vector<unsigned char> bytes;
        DateTime time;
    } cases[] = {{"one byte changed", changed, archiveTime},
                 {"time one second off", good, secondOff}};
    for (const auto& c : cases) {
        ASSERT_TRUE(StorageFileAccess::writeFile(cachePath(), c.bytes));
        // Has to follow writeFile, since writing gives the file a new time.
        ASSERT_TRUE(StorageFileAccess::setFileTime(cachePath(), c.time));
        auto writer = serializer();
        ASSERT_NE(writer, nullptr) << c.what;
        std::vector<BYTE> block;
        ASSERT_TRUE(writer->collectDevmodeItems(block)) << c.what;
        EXPECT_EQ(textOf(block), R"({"documentsize":"a3","duplex":"longedge","pdl":"QIVS"})")
            << c.what;
        // Repairing the answer is not enough: the file itself must be back to its original bytes
        // and the archive's time.
        std::vector<unsigned char> rewritten;
        ASSERT_TRUE(StorageFileAccess::readFile(cachePath(), rewritten));
        EXPECT_EQ(rewritten, good) << c.what;
        EXPECT_EQ(StorageFileAccess::getFileTimeOf(cachePath()), archiveTime) << c.what;
    }
}
