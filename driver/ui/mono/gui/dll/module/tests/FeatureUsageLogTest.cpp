/*
 * Checks what the usage log adds to its stored JSON document when a sheet is applied. A fake
 * database supplies the model, its features and their current values; the log's write merges one
 * count per value into the document under model, kind, feature and value. The tests then read the
 * document back through a newly created storage, so they see what was saved and not what the
 * writer held in memory. Counts carry over between writes within a test, which the expected
 * numbers rely on.
 */
#include <gtest/gtest.h>

#include <json/value.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "common/foundation/JsonPath.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/tests/support/SampleDriverData.h"
#include "driver/ui/mono/gui/dll/module/FeatureUsageLog.h"
#include "driver/ui/mono/gui/dll/tests/FakeCapsDB.h"
#include "platform/testing/TempRoot.h"

namespace {

const wchar_t kScope[] = L"gui/log";
const wchar_t kDocument[] = L"feature_count";
// The expression has to match the whole feature name: "btn_x" is left out, while "xbtn_y" and
// "btn_" still count.
const wchar_t kExcluded[] = L"btn_.+|npvportname";

// A printer's local storage over the sample archive, the document sheet's defaults as its
// default document, and a database of a few features.
class UsageLog : public ::testing::Test {
  protected:
    void SetUp() override {
        // The result is ignored because an existing directory is just as good; a real failure
        // shows up in the archive write that follows.
        CreateDirectoryW(L"C:\\drivers", nullptr);
        ASSERT_TRUE(testsupport::SampleDriverData().write(kArchive));
        describeModel(caps);
        metaData.caps = &caps;
    }
    // Model "X" with paper size A4 and duplex off.
    static void describeModel(guitest::FakeCapsDB& database) {
        database.modelName = L"X";
        database.items[L"documentsize"] = {L"pickone", L"a4", L""};
        database.items[L"duplex"] = {L"pickone", L"off", L""};
        database.featureNames = {L"documentsize", L"duplex"};
    }
    // Each call creates a separate storage over the same scope and archive, so two calls share
    // only what has been written out. A failed creation gives null, which the callers have to
    // expect.
    std::shared_ptr<LocalStorage> sheetStorage() {
        std::shared_ptr<LocalStorage> storage(
            LocalStorage::create(L"QIVS Test", L"p1", kArchive, {}, L"cfz"));
        if (storage)
            storage->setDefaultDocument(L"gui/main", L"documentproperties_defaults");
        return storage;
    }
    // One applied sheet's write, through a storage of its own, and the document as saved.
    Json::Value writeOnce(const wchar_t* pattern = kExcluded) {
        auto storage = sheetStorage();
        EXPECT_NE(storage, nullptr);
        FeatureUsageLog(&metaData, storage, kScope, kDocument, pattern).write();
        Json::Value saved;
        EXPECT_TRUE(sheetStorage()->parseFile(saved, kScope, kDocument, nullptr));
        // Whatever the log took from the fake database must have been given back by the time the
        // write returns.
        EXPECT_EQ(caps.outstanding(), 0u);
        return saved;
    }
    static int32_t count(const Json::Value& document, const std::wstring& model,
                         const std::wstring& kind, const std::wstring& name,
                         const std::wstring& value) {
        // Each % takes the next name from the list as one member, so names holding dots need no
        // escaping.
        return JsonPath::getInt(document, L".%.%.%.%", {model, kind, name, value});
    }
    // A user document of the log written as text, as another program might leave it.
    void storeDocument(const std::string& text) {
        auto storage = sheetStorage();
        ASSERT_TRUE(storage->writeFile(LocalStorage::Bytes(text.begin(), text.end()), kScope,
                                       L"feature_count.json"));
    }

    const std::wstring kArchive = L"C:\\drivers\\QIVSLOG.cfz";
    platform::testing::TempRoot root;
    guitest::FakeCapsDB caps;
    guitest::FakeMetaData metaData;
};

TEST_F(UsageLog, EachAppliedSheetAddsOneToItsPickOneValues) {
    Json::Value saved = writeOnce();
    EXPECT_EQ(count(saved, L"X", L"pickone", L"documentsize", L"a4"), 1);
    EXPECT_EQ(count(saved, L"X", L"pickone", L"duplex", L"off"), 1);
    // The sample's document sheet starts from the settings set "standard".
    EXPECT_EQ(JsonPath::getInt(saved, L".%.%.%", {L"X", L"shortcut", L"standard"}), 1);

    // A second sheet, with storage of its own, keeps the first one's counts.
    caps.items[L"duplex"].current = L"longedgeleftortop";
    // The paper size is unchanged and goes from 1 to 2. Duplex has a new value, which starts at 1
    // beside the old value's 1.
    saved = writeOnce();
    EXPECT_EQ(count(saved, L"X", L"pickone", L"documentsize", L"a4"), 2);
    EXPECT_EQ(count(saved, L"X", L"pickone", L"duplex", L"off"), 1);
    EXPECT_EQ(count(saved, L"X", L"pickone", L"duplex", L"longedgeleftortop"), 1);
    EXPECT_EQ(JsonPath::getInt(saved, L".%.%.%", {L"X", L"shortcut", L"standard"}), 2);
}

TEST_F(UsageLog, OnlyPickOneFeaturesOutsideTheWholeNamePatternCount) {
    // The four "on" features try the pattern: "btn_x" and "npvportname" match entirely, "xbtn_y"
    // only contains a match, and "btn_" lacks the character that ".+" demands. The string and
    // range features fail on their kind, and "unknown" is listed without having an item.
    caps.items[L"btn_x"] = {L"pickone", L"on", L""};
    caps.items[L"npvportname"] = {L"pickone", L"on", L""};
    caps.items[L"xbtn_y"] = {L"pickone", L"on", L""};
    caps.items[L"btn_"] = {L"pickone", L"on", L""};
    caps.items[L"userid"] = {L"string", L"me", L""};
    caps.items[L"copies"] = {L"range", L"2", L""};
    caps.items[L"novalue"] = {L"pickone", L"", L""};
    // A pick-one feature without a current value is still counted, under the empty string.
    caps.items[L"novalue"].hasCurrent = false;
    caps.featureNames = {L"btn_x",  L"npvportname", L"xbtn_y",  L"btn_",
                         L"userid", L"copies",      L"unknown", L"novalue"};
    const Json::Value saved = writeOnce();
    const Json::Value& counted = JsonPath::find(saved, L".%.%", {L"X", L"pickone"});
    // Member names come back sorted, not in the order of the feature list.
    EXPECT_EQ(counted.getMemberNames(), (std::vector<std::string>{"btn_", "novalue", "xbtn_y"}));
    EXPECT_EQ(count(saved, L"X", L"pickone", L"novalue", L""), 1);

    // Without a pattern every pick-one feature counts.
    const Json::Value all = writeOnce(L"");
    // The first write left "btn_x" out, so it stands at 1, while "xbtn_y" has been counted by both
    // writes.
    EXPECT_EQ(count(all, L"X", L"pickone", L"btn_x", L"on"), 1);
    EXPECT_EQ(count(all, L"X", L"pickone", L"xbtn_y", L"on"), 2);
}

TEST_F(UsageLog, TheInitialSettingsSetCountsEvenWithoutAName) {
    auto storage = sheetStorage();
    // Replaces the default document for this storage only. The settings set it starts from has no
    // name, so its count is filed under an empty member name.
    storage->setDefaultDocument(L"gui/main", L"fixed_settings");
    FeatureUsageLog(&metaData, storage, kScope, kDocument, kExcluded).write();
    Json::Value saved;
    ASSERT_TRUE(sheetStorage()->parseFile(saved, kScope, kDocument, nullptr));
    EXPECT_EQ(JsonPath::getInt(saved, L".%.%.%", {L"X", L"shortcut", L""}), 1);
}

TEST_F(UsageLog, StoredCountsThatAreNoIntegersRestart) {
    caps.modelName = L"QIVS 4536.v2";
    // 3.0 is a real number and "7" a string, so neither is continued as 4 or 8; both restart at 1.
    // The settings set's count is already the largest int32_t, where adding one would overflow.
    storeDocument(R"({"QIVS 4536.v2": {"pickone": {"documentsize": {"a4": 3.0},
                                                    "duplex": {"off": "7"}},
                                        "shortcut": {"standard": 2147483647}}})");
    const Json::Value saved = writeOnce();
    // The dotted model name is one member.
    EXPECT_EQ(count(saved, L"QIVS 4536.v2", L"pickone", L"documentsize", L"a4"), 1);
    EXPECT_EQ(count(saved, L"QIVS 4536.v2", L"pickone", L"duplex", L"off"), 1);
    // The largest count stays, rather than turning over.
    EXPECT_EQ(JsonPath::getInt(saved, L".%.%.%", {L"QIVS 4536.v2", L"shortcut", L"standard"}),
              std::numeric_limits<int32_t>::max());
}

TEST_F(UsageLog, WithoutFeatureListOnlyTheSettingsSetCounts) {
    // An empty feature list leaves the pick-one branch out of the document altogether, yet the
    // settings set is still counted.
    caps.featureNames.clear();
    const Json::Value saved = writeOnce();
    EXPECT_TRUE(JsonPath::find(saved, L".%.%", {L"X", L"pickone"}).isNull());
    EXPECT_EQ(JsonPath::getInt(saved, L".%.%.%", {L"X", L"shortcut", L"standard"}), 1);
}

TEST_F(UsageLog, SheetsClosingTogetherKeepEachOthersCounts) {
    // Two threads make 20 writes each, so the final count must be 40. If one thread read the
    // document between the other's read and write, an update would be lost and the total would
    // fall short.
    constexpr int kWrites = 20;
    auto closeSheets = [this] {
        // Each thread has its own fake database, so that the stored document is what they compete
        // for and not the fixture's members.
        guitest::FakeCapsDB own;
        describeModel(own);
        guitest::FakeMetaData ownMetaData;
        ownMetaData.caps = &own;
        for (int i = 0; i < kWrites; ++i)
            FeatureUsageLog(&ownMetaData, sheetStorage(), kScope, kDocument, kExcluded).write();
    };
    std::thread first(closeSheets);
    std::thread second(closeSheets);
    // Both threads must have ended before the document is read, and before the lambda and fixture
    // they refer to go away.
    first.join();
    second.join();
    Json::Value saved;
    ASSERT_TRUE(sheetStorage()->parseFile(saved, kScope, kDocument, nullptr));
    EXPECT_EQ(count(saved, L"X", L"pickone", L"duplex", L"off"), 2 * kWrites);
}

}  // namespace
