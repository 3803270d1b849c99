// Hook-module features through the module's exports: the object initialises the test hook
// module while it sets the model up, lists its features beside the model's own, answers and
// sets them through the module, and resets the module when it goes.
#include "driver/capsdb/capsdb/tests/CdbModuleFixture.h"
#include "driver/capsdb/capsdb/tests/FeatureHookHost.h"
#include "driver/capsdb/capsdb/tests/PluginFixture.h"

namespace cdbtest {
namespace {

class CdbPluginFeaturesTest : public CdbModuleTest {
  protected:
    // The base set-up runs first, since the hook table, the hook host and the object all rest on
    // the installed sample printer and on the data and info blocks it fills.
    void SetUp() override {
        CdbModuleTest::SetUp();
        // A fatal assertion in the base set-up returns only from that function, so without this
        // check the rest would run on a null cdb.
        ASSERT_FALSE(HasFatalFailure());
        // The probe reads a model item back through the host callbacks during event 100.
        std::string table = kEveryKindTable;
        // Index 1 puts the text directly behind the table's first character, so the probe becomes
        // the first entry and its trailing comma joins it to the entries that follow.
        table.insert(1, R"("probe": "orientation", )");
        FeatureHookHost::writeTable(table);
        hooks = std::make_unique<FeatureHookHost>();
        ASSERT_TRUE(hooks->isLoaded());
        // The object is made here and not with create(), which passes no hook host and would
        // release the object only in the base TearDown, after the hooks are gone.
        object = cdb->CreateObject(sampleprinter::kSampleModel.c_str(), &data, &info, L"alice", 0, 0,
                                   hooks.get());
        ASSERT_NE(object, nullptr);
    }
    // The order matters: releasing the object ends the hook module through hooks, and only then
    // can the count of outstanding chains be final. The base class comes last because it goes on
    // using cdb.
    void TearDown() override {
        if (object) {
            cdb->ReleaseObject(object);
        }
        if (hooks) {
            EXPECT_EQ(hooks->outstanding(), 0) << "a chain the module answered was not handed back";
        }
        hooks.reset();
        CdbModuleTest::TearDown();
    }

    std::unique_ptr<FeatureHookHost> hooks;
    CDB_ObjectHandle object = nullptr;
};

TEST_F(CdbPluginFeaturesTest, TheModuleIsInitialisedOnceWhileTheModelIsSetUp) {
    EXPECT_EQ(hooks->count(kHookInitialize), 1);
    EXPECT_EQ(hooks->count(kHookListFeatures), 1);
    EXPECT_EQ(hooks->probed(), L"portrait");
    cdb->ReleaseObject(object);
    // Clearing the handle keeps TearDown from releasing the object a second time.
    object = nullptr;
    EXPECT_EQ(hooks->count(kHookTerminate), 1);
    EXPECT_FALSE(hooks->moduleInitialized());
}

TEST_F(CdbPluginFeaturesTest, TheFeaturesAreListedBesideTheModelsOwn) {
    const std::vector<std::wstring> features = names(cdb->GetFeatureNameList(object));
    for (const wchar_t* name : {L"stamp", L"label", L"darkness", L"codes", L"orientation"}) {
        EXPECT_TRUE(contains(features, name)) << "feature " << name;
    }
}

TEST_F(CdbPluginFeaturesTest, AFeatureIsDescribedAndSetThroughTheModule) {
    CDB_Item_S* stamp = cdb->GetItem(object, L"stamp");
    ASSERT_NE(stamp, nullptr);
    EXPECT_STREQ(stamp->kind, L"pickone");
    EXPECT_STREQ(stamp->currentValue, L"draft");
    EXPECT_STREQ(stamp->defaultValue, L"draft");
    EXPECT_EQ(stamp->choiceCount, 3);
    EXPECT_EQ(optionNames(*stamp), (std::vector<std::wstring>{L"draft", L"secret", L"none"}));
    cdb->ReleaseList(stamp);

    // A set answers 0 when refused and 1 when taken. "secret" is refused although the item lists
    // it among its three options, so being listed does not mean that a value can be set.
    EXPECT_EQ(cdb->SetItemCurrentValue(object, L"stamp", L"secret", 0), 0);
    EXPECT_EQ(cdb->SetItemCurrentValue(object, L"stamp", L"none", 0), 1);
    EXPECT_EQ(currentValue(object, L"stamp"), L"none");
    EXPECT_EQ(cdb->SetItemCurrentValue(object, L"darkness", L"101", 0), 0);
    EXPECT_EQ(cdb->SetItemCurrentValue(object, L"darkness", L"75", 0), 1);
    EXPECT_EQ(currentValue(object, L"darkness"), L"75");
    EXPECT_EQ(text(cdb->GetDisplayString(object, L"stamp", L"none")), L"None");
}

}  // namespace
}  // namespace cdbtest
