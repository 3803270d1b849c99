/*
 * Looks up the printer commands and log id pairs of media types through MediaTypeDB, first from
 * the sample document and then from documents and cache files the tests replace. An answer comes
 * from the cache while the archive keeps its time, and from the document once the archive is newer
 * or the cache is damaged. Tests that damage a cache leave the document in place, so a right
 * answer there means the damage did no harm. Tests of the cache itself take the document away.
 */
#include "driver/ui/mono/ddi/interface/datalayer/MediaTypeDB.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/ui/mono/ddi/interface/datalayer/tests/DatabaseMachine.h"

namespace {

using databases_test::DatabaseMachine;
using databases_test::withChecksum;

const char kDocument[] = "metadata/config/mediatype_information.json";

class MediaTypeDBTest : public DatabaseMachine {
  protected:
    std::unique_ptr<MediaTypeDB> make() {
        return std::unique_ptr<MediaTypeDB>(
            MediaTypeDB::create(module_, &lock_, printer_.get(), 0));
    }
    // Replaces the document and gives the archive a newer time, so a cache made from an earlier
    // document is not used.
    void useDocument(const std::string& text) {
        data_.set(kDocument, text);
        writeArchive();
    }
    static std::wstring text(const wchar_t* value) { return value ? value : L"<null>"; }
};

TEST_F(MediaTypeDBTest, AnswersTheSampleMediaTypesByExactName) {
    auto db = make();
    EXPECT_EQ(text(db->getJobCommand(L"plain")), L"@PJL SET MEDIATYPE=PLAIN");
    // The command is answered in its escaped form: a backslash, x, 1 and B as four characters, not
    // the escape byte.
    EXPECT_EQ(text(db->getPdlCommand(L"thick2")), L"\\x1B&n5M");
    // The start value of -1 is not among the expected ids, so an output left unwritten fails the
    // checks below.
    int32_t first = -1, second = -1;
    ASSERT_TRUE(db->getLogIds(L"thick2", &first, &second));
    EXPECT_EQ(first, 4);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(db->getJobCommand(L"Plain"), nullptr);
    EXPECT_EQ(db->getJobCommand(nullptr), nullptr);
    // "plain" is a known name, so the null output pointer alone makes this fail.
    EXPECT_FALSE(db->getLogIds(L"plain", nullptr, &second));
}

TEST_F(MediaTypeDBTest, MissingCommandsAreEmptyAndEntriesWithoutAPairStillLoad) {
    useDocument(R"({"common": {"plain": {"jobcmd": "A", "pdlcmd": "B", "logid": [3, 4]},
                               "bare": {"logid": [1]}}})");
    auto db = make();
    EXPECT_EQ(text(db->getJobCommand(L"plain")), L"A");
    EXPECT_EQ(text(db->getPdlCommand(L"plain")), L"B");
    // A known name without a command gives an empty text. Null is kept for unknown names, so
    // callers can tell the two apart.
    EXPECT_EQ(text(db->getJobCommand(L"bare")), L"");
    int32_t first = -1, second = -1;
    ASSERT_TRUE(db->getLogIds(L"plain", &first, &second));
    EXPECT_EQ(first, 3);
    EXPECT_EQ(second, 4);
    // One number is no pair, so the entry reads 0 and 0 and not 1 and 0. The outputs still hold 3
    // and 4 from the call before, which shows that the zeros are really written.
    ASSERT_TRUE(db->getLogIds(L"bare", &first, &second));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
}

TEST_F(MediaTypeDBTest, IllegalRootsAnswerNothingAndTheNextLookupTriesAgain) {
    // The first root has a good "common" member, yet the extra member beside it makes the whole
    // root illegal. The others have a wrong member name, broken JSON and an array as root.
    for (const char* root : {R"({"common": {"plain": {"jobcmd": "A"}}, "extra": {}})",
                             R"({"other": {"plain": {"jobcmd": "A"}}})", "{ broken", "[]"}) {
        useDocument(root);
        auto db = make();
        EXPECT_EQ(db->getJobCommand(L"plain"), nullptr) << root;
        // The document is repaired under the same instance. A failed load must not be remembered,
        // or the lookup below would still answer null.
        useDocument(R"({"common": {"plain": {"jobcmd": "A"}}})");
        EXPECT_EQ(text(db->getJobCommand(L"plain")), L"A") << root;
    }
}

TEST_F(MediaTypeDBTest, ASecondInstanceReadsTheCacheAndNotTheDocument) {
    EXPECT_NE(make()->getJobCommand(L"plain"), nullptr);
    EXPECT_FALSE(readCache(MediaTypeDB::kCacheFile).empty());
    data_.remove(kDocument);
    writeArchiveKeepingTime();
    EXPECT_EQ(text(make()->getJobCommand(L"plain")), L"@PJL SET MEDIATYPE=PLAIN");
    writeArchive();  // a newer archive without the document: the cache is stale
    EXPECT_EQ(make()->getJobCommand(L"plain"), nullptr);
}

TEST_F(MediaTypeDBTest, DamagedCachesAreRebuiltFromTheDocument) {
    ASSERT_NE(make()->getJobCommand(L"plain"), nullptr);
    const std::string cache = readCache(MediaTypeDB::kCacheFile);
    // The size is needed further down: the loop steps by a ninth of it, which must not be zero,
    // and bytes 7 and 8 are overwritten.
    ASSERT_GT(cache.size(), 12u);
    // Every cut inside the count and the first name, and cuts near and inside the checksum.
    std::vector<size_t> cuts;
    for (size_t length = 0; length < 24; ++length)
        cuts.push_back(length);
    for (size_t length = cache.size() / 2; length < cache.size(); length += cache.size() / 9)
        cuts.push_back(length);
    for (size_t back = 1; back <= 5; ++back)
        cuts.push_back(cache.size() - back);
    for (size_t length : cuts) {
        // Each pass damages the file anew, because the lookup of the pass before may have rebuilt
        // it.
        writeCache(MediaTypeDB::kCacheFile, cache.substr(0, length));
        EXPECT_EQ(text(make()->getJobCommand(L"plain")), L"@PJL SET MEDIATYPE=PLAIN") << length;
    }
    // A huge count under a matching checksum is refused before anything is made for it.
    writeCache(MediaTypeDB::kCacheFile, withChecksum(cache, 7, '\x7F'));
    // With 0x7F as its top byte a 32-bit count is above two billion. The checksum matches, so the
    // count itself has to be checked against the file.
    EXPECT_EQ(text(make()->getJobCommand(L"plain")), L"@PJL SET MEDIATYPE=PLAIN");
    // A name cut short under a matching checksum: the parse fails and the cache is rebuilt.
    writeCache(MediaTypeDB::kCacheFile, withChecksum(cache, 8, '\x7F'));
    EXPECT_EQ(text(make()->getJobCommand(L"plain")), L"@PJL SET MEDIATYPE=PLAIN");
    // The intact bytes go back last, to show that an undamaged cache is still accepted after the
    // rebuilds.
    writeCache(MediaTypeDB::kCacheFile, cache);
    EXPECT_EQ(text(make()->getJobCommand(L"plain")), L"@PJL SET MEDIATYPE=PLAIN");
}

}  // namespace
