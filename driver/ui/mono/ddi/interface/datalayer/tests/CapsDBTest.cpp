// The client over the real capability database module and the sample model.
#include "driver/ui/mono/ddi/interface/datalayer/CapsDB.h"

#include <algorithm>

#include "common/foundation/StringUtil.h"

#include "driver/ui/mono/ddi/interface/datalayer/CapsDBDll.h"
#include "driver/ui/mono/ddi/interface/datalayer/DummyCapsDB.h"
#include "driver/ui/mono/ddi/interface/datalayer/tests/CapsDBFixture.h"

namespace datalayertest {
namespace {

// Tests build their clients in their own bodies with makeClient and lend them the fixture's lock,
// printer and context. googletest destroys the fixture object after the body has ended, so the
// borrowed members outlast the clients.
class CapsDBTest : public CapsDBFixture {
  protected:
    void SetUp() override {
        CapsDBFixture::SetUp();
        // The sample model is stored before a client exists.
        // WithoutAStoredModelNameThereIsNoObject overwrites it to get a client with no object
        // behind it.
        setModelName(sampleprinter::kSampleModel);
        printer = openPrinter(1, &context);
        // A fatal failure in SetUp makes googletest skip the test body, so makeClient does not run
        // with a null printer.
        ASSERT_NE(printer, nullptr);
    }
    // A wrapper passed as dll stays owned by the test, which declares it before the clients so
    // that it is destroyed after them. With dll left null the client has to get at the capability
    // module by itself.
    std::unique_ptr<CapsDB> makeClient(CapsDBDll* dll = nullptr) {
        return std::unique_ptr<CapsDB>(
            CapsDB::create(module, &lock, printer.get(), dll, &context, nullptr));
    }
    // The texts are copied, so the result stays usable after the list is released or rebuilt. A
    // null list gives an empty vector, but a node must carry a name, since a std::wstring cannot
    // be built from a null pointer.
    static std::vector<std::wstring> names(const CDB_Name_S* list) {
        std::vector<std::wstring> texts;
        for (; list; list = list->next)
            texts.push_back(list->name);
        return texts;
    }
    static bool contains(const std::vector<std::wstring>& list, const wchar_t* name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    }
    // A null answer becomes the text <null>, so a missing value shows up as a readable mismatch in
    // EXPECT_EQ.
    static std::wstring value(CapsDBIF& client, const wchar_t* item) {
        wchar_t* stream = client.getItemCurrentValue(item);
        if (!stream)
            return L"<null>";
        std::wstring copy = stream;
        // The stream goes back to the client that produced it, and only after its text has been
        // copied.
        client.releaseStream(stream);
        return copy;
    }

    // Declared before printer, because members are destroyed in reverse order and the printer
    // handle was opened with this context.
    DriverContext context{DriverContext::kPrinterNameFromSpooler};
    std::unique_ptr<PrinterHandle> printer;
};

TEST_F(CapsDBTest, ListsTheFeaturesAndSetsAValueTheObjectThenAnswers) {
    auto client = makeClient();
    ASSERT_NE(client, nullptr);
    const std::vector<std::wstring> features = names(client->getFeatureNameList());
    EXPECT_TRUE(contains(features, L"orientation"));
    EXPECT_TRUE(contains(names(client->getOptionNameList()), L"option_finisher"));
    EXPECT_TRUE(contains(names(client->getAttributeNameList()), L"pdl"));
    EXPECT_STREQ(client->getModelName(), L"QIVS 4536");

    EXPECT_EQ(value(*client, L"orientation"), L"portrait");
    EXPECT_TRUE(client->setItemCurrentValue(L"orientation", L"landscape", 0));
    EXPECT_EQ(value(*client, L"orientation"), L"landscape");
    // A text that is not among the item's options is refused through the return value. Landscape
    // was set just before, so the reset that follows has a real change to undo.
    EXPECT_FALSE(client->setItemCurrentValue(L"orientation", L"sideways", 0));
    client->resetItemCurrentValue(L"orientation");
    EXPECT_EQ(value(*client, L"orientation"), L"portrait");

    // Items and static information are given back by the caller, each through its own call:
    // releaseList for the item, releaseStaticInfo for the information record.
    CDB_Item_S* item = client->getItem(L"orientation");
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->kind, L"pickone");
    client->releaseList(item);
    CDB_ItemInfo_S* info = client->getItemStaticInfo(L"orientation");
    ASSERT_NE(info, nullptr);
    client->releaseStaticInfo(info);
}

TEST_F(CapsDBTest, TheMultiItemCallsReachTheObject) {
    auto client = makeClient();
    ASSERT_NE(client, nullptr);
    // Setting takes a JSON object of item names and values, while resetting takes a JSON array of
    // names. Neither result is looked at, so the effect is proved by reading the item back.
    client->setMultiItemCurrentValue(L"{\"orientation\":\"landscape\"}");
    EXPECT_EQ(value(*client, L"orientation"), L"landscape");
    client->resetMultiItemCurrentValue(L"[\"orientation\"]");
    EXPECT_EQ(value(*client, L"orientation"), L"portrait");
}

TEST_F(CapsDBTest, NameListsAreCachedUntilAnUpdate) {
    auto client = makeClient();
    ASSERT_NE(client, nullptr);
    CDB_Name_S* first = client->getFeatureNameList();
    ASSERT_NE(first, nullptr);
    // Comparing the pointers, not the texts, is what shows that the second call did not build a
    // new list.
    EXPECT_EQ(client->getFeatureNameList(), first);
    // The stand-in printer has no device connection.
    EXPECT_EQ(client->doUpdateNow(), 6);
    // The list is fetched again instead of being compared with first, because after an update the
    // old pointer may no longer be valid.
    EXPECT_TRUE(contains(names(client->getFeatureNameList()), L"orientation"));
    EXPECT_STREQ(client->getModelName(), L"QIVS 4536");
}

// A caller that releases a cached list anyway frees nothing: the client's cache stays whole.
TEST_F(CapsDBTest, ACachedNameListCannotBeReleased) {
    auto client = makeClient();
    ASSERT_NE(client, nullptr);
    // Pointers to member functions let one loop body run the same check on the three cached name
    // lists.
    for (CDB_Name_S* (CapsDBIF::*list)() :
         {&CapsDBIF::getFeatureNameList, &CapsDBIF::getOptionNameList,
          &CapsDBIF::getAttributeNameList}) {
        CDB_Name_S* cached = ((*client).*list)();
        ASSERT_NE(cached, nullptr);
        // These copies are taken before the release, so the later comparison does not rest on
        // memory that the release could have touched.
        const std::vector<std::wstring> before = names(cached);
        client->releaseList(cached);
        // The equal pointer shows that the cache was not replaced, and the equal texts on the next
        // line show that its nodes were left intact.
        EXPECT_EQ(((*client).*list)(), cached);
        EXPECT_EQ(names(((*client).*list)()), before);
    }
    CDB_Name_S* extensions = client->getExtendDllFileNameList();
    client->releaseList(extensions);
}

TEST_F(CapsDBTest, AFailedReloadKeepsTheCurrentObject) {
    auto client = makeClient();
    ASSERT_NE(client, nullptr);
    // The value must differ from the default. A freshly built object would answer portrait, so
    // reading landscape after the two failed reloads proves that the old object is still in use.
    ASSERT_TRUE(client->setItemCurrentValue(L"orientation", L"landscape", 0));
    EXPECT_FALSE(client->reload(nullptr));
    EXPECT_FALSE(client->reload(L"QIVS 9999"));
    EXPECT_EQ(value(*client, L"orientation"), L"landscape");
    EXPECT_STREQ(client->getModelName(), L"QIVS 4536");
    EXPECT_TRUE(client->reload(L"QIVS 4536"));
    EXPECT_STREQ(client->getModelName(), L"QIVS 4536");
}

TEST_F(CapsDBTest, WithoutAStoredModelNameThereIsNoObject) {
    // This has to come before makeClient, or the client could still pick up the model name stored
    // by SetUp.
    setModelName(L"");
    auto client = makeClient();
    // A missing model name does not make creation fail. The client exists, answers null for its
    // lists, and can get its object later through reload.
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->getFeatureNameList(), nullptr);
    EXPECT_EQ(client->doUpdateNow(), 6);
    // A later reload names the model itself.
    EXPECT_TRUE(client->reload(L"QIVS 4536"));
    EXPECT_EQ(value(*client, L"orientation"), L"portrait");
}

TEST_F(CapsDBTest, AClientSharesTheWrapperItIsGiven) {
    std::unique_ptr<CapsDBDll> dll(CapsDBDll::create(module));
    ASSERT_NE(dll, nullptr);
    EXPECT_EQ(dll->module(), module);
    EXPECT_NE(dll->setMultiItemCurrentValue, nullptr);
    auto one = makeClient(dll.get());
    auto two = makeClient(dll.get());
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    // Only one is changed, and two still answers portrait. Sharing a wrapper therefore shares the
    // module's functions but not the item values.
    EXPECT_TRUE(one->setItemCurrentValue(L"orientation", L"landscape", 0));
    EXPECT_EQ(value(*one, L"orientation"), L"landscape");
    EXPECT_EQ(value(*two, L"orientation"), L"portrait");
}

TEST_F(CapsDBTest, WithoutTheModuleNothingIsLoadedAndNothingAnswers) {
    // The null setting is the case without a key, as the failure label says, and the second names
    // a module that cannot be found. Both must end the same way.
    const struct { const wchar_t* setting; } cases[] = {{nullptr}, {L"nosuch.dll"}};
    for (const auto& c : cases) {
        writeSetting(L"CapsDB_DllName", c.setting);
        EXPECT_EQ(CapsDBDll::create(module), nullptr) << (c.setting ? "nosuch.dll" : "no key");
        auto client = makeClient();
        // A module that cannot be loaded does not stop the client from being created. Pointer
        // getters then answer null and the setter answers false, so callers have to check results
        // and not just the client.
        ASSERT_NE(client, nullptr);
        EXPECT_EQ(client->getFeatureNameList(), nullptr);
        EXPECT_EQ(client->getItemCurrentValue(L"orientation"), nullptr);
        EXPECT_FALSE(client->setItemCurrentValue(L"orientation", L"landscape", 0));
        EXPECT_EQ(client->getModelName(), nullptr);
        EXPECT_EQ(client->doUpdateNow(), 6);
    }
    EXPECT_EQ(CapsDBDll::create(nullptr), nullptr);
}

TEST_F(CapsDBTest, AModuleWithoutTheMultiItemCallsStillServes) {
    // The module has to be chosen before CapsDBDll::create, which settles there which function
    // pointers are filled.
    useFixtureModule("oldercd.dll");
    std::unique_ptr<CapsDBDll> dll(CapsDBDll::create(module));
    ASSERT_NE(dll, nullptr);
    // The two multi-item functions are optional: create succeeds and leaves their pointers null,
    // so code that uses the wrapper directly must test them before a call.
    EXPECT_EQ(dll->setMultiItemCurrentValue, nullptr);
    EXPECT_EQ(dll->resetMultiItemCurrentValue, nullptr);
    auto client = makeClient(dll.get());
    ASSERT_NE(client, nullptr);
    EXPECT_STREQ(client->getModelName(), L"QIVS 4536");
    EXPECT_TRUE(client->setItemCurrentValue(L"orientation", L"landscape", 0));
    // The multi-item calls do nothing instead of calling a missing export.
    client->setMultiItemCurrentValue(L"{\"orientation\":\"portrait\"}");
    client->resetMultiItemCurrentValue(L"[\"orientation\"]");
    // Landscape can only survive if both calls did nothing, since the set asked for portrait and
    // the reset would have restored the default, which is portrait too.
    EXPECT_EQ(value(*client, L"orientation"), L"landscape");
}

TEST_F(CapsDBTest, AModuleLackingARequiredExportIsNotLoaded) {
    useFixtureModule("norelease.dll");
    EXPECT_EQ(CapsDBDll::create(module), nullptr);
    // No wrapper is passed, so the client meets the same unusable module by itself and behaves as
    // it does with no module.
    auto client = makeClient();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->getModelName(), nullptr);
    EXPECT_FALSE(client->setItemCurrentValue(L"orientation", L"landscape", 0));
}

TEST_F(CapsDBTest, CreationNeedsTheModuleLockPrinterAndContext) {
    // Each call leaves out one required argument. The wrapper and the last argument are null in
    // these calls as in makeClient, where creation succeeds, so they are optional.
    EXPECT_EQ(CapsDB::create(nullptr, &lock, printer.get(), nullptr, &context, nullptr), nullptr);
    EXPECT_EQ(CapsDB::create(module, nullptr, printer.get(), nullptr, &context, nullptr), nullptr);
    EXPECT_EQ(CapsDB::create(module, &lock, nullptr, nullptr, &context, nullptr), nullptr);
    EXPECT_EQ(CapsDB::create(module, &lock, printer.get(), nullptr, nullptr, nullptr), nullptr);
}

// The context counts the calls and the item's own name serves as its value, so a test can tell
// both that the callback ran and which item it was asked for.
wchar_t* echoValue(void* context, const wchar_t* item) {
    ++*static_cast<int*>(context);
    return StringUtil::duplicateWide(item);
}
// Must stay the counterpart of echoValue: what that function allocates is freed here as an array.
void releaseEcho(void* text) {
    delete[] static_cast<wchar_t*>(text);
}

TEST(DummyCapsDBTest, AnswersValuesOnlyThroughTheAttachedCallbacks) {
    EXPECT_EQ(DummyCapsDB::create(nullptr), nullptr);
    EXPECT_EQ(DummyCapsDB::create(L""), nullptr);
    std::unique_ptr<DummyCapsDB> dummy(DummyCapsDB::create(L"QIVS 4536"));
    ASSERT_NE(dummy, nullptr);
    EXPECT_STREQ(dummy->getModelName(), L"QIVS 4536");
    // No callback is attached yet, so there is no source for a value and the answer is null.
    EXPECT_EQ(dummy->getItemCurrentValue(L"papersize"), nullptr);
    EXPECT_EQ(dummy->doUpdateNow(), 6);
    EXPECT_FALSE(dummy->setItemCurrentValue(L"papersize", L"a4", 0));
    EXPECT_FALSE(dummy->reload(L"QIVS 4536"));
    EXPECT_EQ(dummy->getFeatureNameList(), nullptr);

    int calls = 0;
    HostCallbacks callbacks{&calls, &echoValue, &releaseEcho};
    dummy->attachDataCallback(&callbacks);
    // Attaching null does not detach the earlier callbacks: the next read still returns the echoed
    // name and raises calls to 1.
    dummy->attachDataCallback(nullptr);
    wchar_t* value = dummy->getItemCurrentValue(L"papersize");
    EXPECT_STREQ(value, L"papersize");
    EXPECT_EQ(calls, 1);
    dummy->releaseStream(value);
    dummy->releaseStream(nullptr);
}

}  // namespace
}  // namespace datalayertest
