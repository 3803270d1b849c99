/*
 * Checks how the adapter keeps the text of string items pending next to the database and writes it
 * as one JSON object on commit. Each test drives the adapter and then reads the fake database,
 * which records writes, resets and the records handed out. Reading a detail is not neutral: the
 * first read of a string item makes its database value pending, so the order of reads, sets and
 * commits decides what is written.
 */
#include "driver/ui/mono/gui/dll/MetaDataAdapter.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include <memory>
#include <string>
#include <vector>

#include "common/foundation/StringUtil.h"
#include "driver/ui/mono/gui/dll/tests/FakeCapsDB.h"

using guitest::FakeCapsDB;
using guitest::FakeMetaData;

namespace {

class Adapter : public ::testing::Test {
  protected:
    void SetUp() override {
        // The fields are type, current value and default; a reset later brings back the third one,
        // "guest".
        caps.items[L"userid"] = {L"string", L"db-user", L"guest"};
        caps.items[L"password"] = {L"string", L"db-pass", L""};
        caps.items[L"duplex"] = {L"pickone", L"none", L"none"};
        metaData.caps = &caps;
        adapter = std::make_unique<MetaDataAdapter>(&metaData);
    }
    std::wstring current(const std::wstring& name) {
        const CDB_Item_S* detail = adapter->getDetail(name);
        if (!detail)
            return L"<none>";
        return detail->currentValue ? detail->currentValue : L"<null>";
    }
    // What the next commit of the names writes.
    std::wstring committed(const std::vector<std::wstring>& names) {
        adapter->commitValues(names);
        // An empty result means that a write with empty text took place, while "<nothing>" means
        // that no write was recorded so far.
        return caps.multiWrites.empty() ? L"<nothing>" : caps.multiWrites.back();
    }

    // The adapter is declared last and so destroyed first, while the database it returns its held
    // record to still exists.
    FakeCapsDB caps;
    FakeMetaData metaData;
    std::unique_ptr<MetaDataAdapter> adapter;
};

TEST_F(Adapter, OnlyStringItemsKeepPendingValues) {
    EXPECT_FALSE(adapter->setValue(L"duplex", L"longedge"));
    EXPECT_FALSE(adapter->setValue(L"nosuch", L"x"));
    EXPECT_EQ(current(L"duplex"), L"<none>");
    EXPECT_EQ(committed({L"duplex", L"nosuch"}), L"");
    EXPECT_EQ(caps.items[L"duplex"].current, L"none");
    // The adapter takes the string item for itself and hands back the pairs it does not handle,
    // unknown names included.
    EXPECT_EQ(adapter->filterValues({{L"duplex", L"a"}, {L"userid", L"b"}, {L"nosuch", L"c"}}),
              (MetaDataAdapter::Values{{L"duplex", L"a"}, {L"nosuch", L"c"}}));
    EXPECT_EQ(caps.outstanding(), 1u);  // the last detail's record stays held
}

TEST_F(Adapter, TheFirstDetailMakesTheDatabaseValuePending) {
    EXPECT_EQ(current(L"userid"), L"db-user");
    EXPECT_EQ(committed({L"userid"}), LR"({"userid":"db-user"})");
    ASSERT_TRUE(adapter->setValue(L"userid", L"typed"));
    EXPECT_EQ(current(L"userid"), L"typed");
    EXPECT_EQ(caps.items[L"userid"].current, L"db-user");
    // Refreshing replaces the typed text with the database value, so the commit below no longer
    // writes "typed".
    adapter->refresh({L"userid", L"password"});
    EXPECT_EQ(current(L"userid"), L"db-user");
    // Names without a pending value stay without one.
    EXPECT_EQ(committed({L"password", L"userid"}), LR"({"userid":"db-user"})");
}

TEST_F(Adapter, AForcedValueShowsTheDatabaseAndKeepsThePendingText) {
    ASSERT_TRUE(adapter->setValue(L"userid", L"typed"));
    // Forcing changes only what is shown: the detail gives the database value, but a commit still
    // writes the typed text.
    caps.items[L"userid"].forced = 1;
    EXPECT_EQ(current(L"userid"), L"db-user");
    EXPECT_EQ(committed({L"userid"}), LR"({"userid":"typed"})");
}

TEST_F(Adapter, AResetLeavesTheDefaultPending) {
    ASSERT_TRUE(adapter->setValue(L"userid", L"typed"));
    // Filtering names has a side effect: the string item is reset in the database and loses its
    // typed text, and the other names come back unchanged.
    EXPECT_EQ(adapter->filterNames({L"duplex", L"userid", L"nosuch"}),
              (std::vector<std::wstring>{L"duplex", L"nosuch"}));
    EXPECT_EQ(caps.resets, std::vector<std::wstring>{L"userid"});
    EXPECT_EQ(current(L"userid"), L"guest");
    EXPECT_EQ(committed({L"userid"}), LR"({"userid":"guest"})");
}

TEST_F(Adapter, NamesAndValuesAreEscapedInTheCommittedText) {
    caps.items[L"a\"b\\c"] = {L"string", L"", L""};
    ASSERT_TRUE(adapter->setValue(L"a\"b\\c", L"x/\"y\""));
    ASSERT_TRUE(adapter->setValue(L"userid", L"u"));
    const std::string text = StringUtil::wideToUtf8(committed({L"userid", L"a\"b\\c"}));
    Json::Value parsed;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // Parsing the text back checks the escaping by its meaning, so it does not matter whether, for
    // instance, the slash is written escaped.
    ASSERT_TRUE(Json::Reader().parse(text, parsed)) << text;
#pragma GCC diagnostic pop
    EXPECT_EQ(parsed["a\"b\\c"].asString(), "x/\"y\"");
    EXPECT_EQ(parsed["userid"].asString(), "u");
    EXPECT_EQ(parsed.size(), 2u);
}

TEST_F(Adapter, GuiFeaturesAreListedInOrder) {
    for (const wchar_t* name : {L"zeta", L"Beta", L"alpha", L"zeta"})
        adapter->addFeature(name);
    // The repeated "zeta" is listed once, and "Beta" precedes "alpha" because capitals have lower
    // character codes.
    EXPECT_EQ(adapter->getFeatureNames(), (std::vector<std::wstring>{L"Beta", L"alpha", L"zeta"}));
    EXPECT_TRUE(adapter->hasFeature(L"alpha"));
    EXPECT_FALSE(adapter->hasFeature(L"Alpha"));
}

TEST_F(Adapter, EveryRecordGoesBack) {
    // Even an item that yields no detail leaves a record held. The next read gives it back before
    // or after taking its own, so one stays out until the adapter is destroyed.
    current(L"duplex");
    EXPECT_EQ(caps.outstanding(), 1u);
    current(L"userid");
    EXPECT_EQ(caps.outstanding(), 1u);
    adapter.reset();
    EXPECT_EQ(caps.outstanding(), 0u);
    EXPECT_EQ(caps.handedOut, 2);
}

}  // namespace
