/*
 * Checks how events pass from the dispatchers through a HookModuleManager to hook modules, judged
 * by the lines which recording modules write to a log. One list of five modules serves nearly all
 * tests, and their categories decide which dispatcher sees them. Feature and dialog events go to
 * one module by name, while broadcast events go to the render modules in turn. Taking the log also
 * empties it, so each expectation covers what happened since the last one.
 */
#include "driver/ui/mono/ddi/interface/services/HookDispatcher.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/ui/mono/ddi/interface/services/HookModule.h"
#include "driver/ui/mono/ddi/interface/services/tests/HookFixture.h"

using services_test::HookFixture;

namespace {

using Lines = std::vector<std::string>;

// Copies the names, so the result stays valid after freeModuleList has released the list. A null
// list gives an empty vector.
std::vector<std::wstring> namesOf(const HookModuleName_S* list) {
    std::vector<std::wstring> out;
    for (; list; list = list->next)
        out.push_back(list->name);
    return out;
}

}  // namespace

// Holds a manager over the five-module list. Dispatchers are made from its raw pointer inside the
// tests and end before it.
class HookDispatcherTest : public HookFixture {
  protected:
    void SetUp() override {
        HookFixture::SetUp();
        // The keys are deliberately out of name order, so a result in order proves sorting. Only
        // r3 is required, which later shows as preset status 2 where the others have 4.
        writeList(R"({
            "b": {"filename": "b.dll", "support": ["capsdb"]},
            "a": {"filename": "a.dll", "support": ["capsdb", "render"]},
            "g": {"filename": "g.dll", "support": ["gui"]},
            "r2": {"filename": "r2.dll", "support": ["render", "uievent"]},
            "r3": {"filename": "r3.dll", "support": ["render"], "required": true}
        })");
        writeRepository({"a.dll", "b.dll", "g.dll", "r2.dll", "r3.dll"});
        manager_ = makeManager();
        // A fatal failure in SetUp keeps the test body from running, so the tests use manager_
        // without a check.
        ASSERT_NE(manager_, nullptr);
    }
    void TearDown() override {
        // The manager was given the base fixture's printer, lock and module, so it goes before the
        // base class releases the printer and the module.
        manager_.reset();
        HookFixture::TearDown();
    }

    std::unique_ptr<HookModuleManager> manager_;
};

TEST_F(HookDispatcherTest, NoManagerNoDispatcher) {
    EXPECT_EQ(HookDispatcher::createFeatureHook(nullptr), nullptr);
    EXPECT_EQ(HookDispatcher::createDialogHook(nullptr), nullptr);
    EXPECT_EQ(HookDispatcher::createBroadcastHook(nullptr), nullptr);
    EXPECT_EQ(HookDispatcher::createUiEventHook(nullptr), nullptr);
}

TEST_F(HookDispatcherTest, TheDatabaseIsOfferedTheCapsdbModulesInNameOrder) {
    std::unique_ptr<FeatureHookIF> feature(HookDispatcher::createFeatureHook(manager_.get()));
    HookModuleName_S* list = feature->listModules();
    // g, r2 and r3 lack the capsdb category and are left out, even though they can be loaded.
    EXPECT_EQ(namesOf(list), (std::vector<std::wstring>{L"a", L"b"}));
    feature->freeModuleList(list);
    // Freeing a null list is allowed, so callers need not test for an empty answer.
    feature->freeModuleList(nullptr);
}

TEST_F(HookDispatcherTest, FeatureEventsGoToTheModuleOfThatName) {
    std::unique_ptr<FeatureHookIF> feature(HookDispatcher::createFeatureHook(manager_.get()));
    const int32_t init = 5;
    feature->event100(L"b", &init);
    EXPECT_NE(feature->event102(L"b"), nullptr);
    EXPECT_EQ(feature->event103(L"b", L"watermark", L"on"), 1);
    EXPECT_NE(feature->event104(L"b", L"watermark"), nullptr);
    // Starts at 0 so that the 7 written by the module can be told from an untouched value.
    int32_t result = 0;
    feature->event105(L"b", L"watermark", &result);
    EXPECT_EQ(result, 7);
    feature->event106(L"b", nullptr);
    feature->event107(L"b", &result);
    feature->event101(L"b");
    // The first event alone brings the "list" and "activate" lines; the later ones reach a module
    // already active. The 46 is the value of the fixture's DriverContext.
    EXPECT_EQ(takeEvents(), (Lines{"b list 1", "b activate b QIVS context=46 host status=0",
                                   "b 100 5", "b 102", "b 103 watermark=on", "b 104 watermark",
                                   "b 105 watermark", "b 106", "b 107", "b 101"}));
    // A gui-only module is not listed to the database, yet reachable by its name.
    EXPECT_EQ(feature->event103(L"g", L"f", L"v"), 1);
    // Filtering by kind drops the lines from loading g, which this call would otherwise find
    // first.
    EXPECT_EQ(takeEvents("103"), Lines{"g 103 f=v"});
}

// Separates two cases which look alike: a name without a module answers 1 to event 103, while a
// module that was found but does not offer the event answers 0.
TEST_F(HookDispatcherTest, NamesNoModuleHasGiveTheDefaults) {
    configure("[a]\r\nanswer103=0\r\n[b]\r\nevents=100\r\n");
    std::unique_ptr<FeatureHookIF> feature(HookDispatcher::createFeatureHook(manager_.get()));
    EXPECT_EQ(feature->event103(L"nosuch", L"f", L"v"), 1);
    EXPECT_EQ(feature->event103(nullptr, L"f", L"v"), 1);
    EXPECT_EQ(feature->event102(L"nosuch"), nullptr);
    EXPECT_EQ(feature->event104(L"nosuch", L"f"), nullptr);
    // Preset to 3 to show that event 105 leaves the caller's value alone when no module has the
    // name.
    int32_t result = 3;
    feature->event105(L"nosuch", L"f", &result);
    EXPECT_EQ(result, 3);
    // A module without the function answers 0; a module's own 0 is passed on.
    EXPECT_EQ(feature->event103(L"b", L"f", L"v"), 0);
    EXPECT_EQ(feature->event103(L"a", L"f", L"v"), 0);
}

TEST_F(HookDispatcherTest, ABroadcastReachesEveryRenderModuleInNameOrder) {
    // Status 9 from a must neither stop the round nor reach r2, whose line still shows its own
    // preset of 4.
    configure("[a]\r\nstatus=9\r\n");  // the first answers an error status
    std::unique_ptr<BroadcastHookIF> broadcast(HookDispatcher::createBroadcastHook(manager_.get()));
    // The call answers true although one module reported an error.
    EXPECT_TRUE(broadcast->event202(L"grpre_startjob", nullptr, nullptr, nullptr, nullptr));
    // Each module gets a fresh status: 4 for a and r2, 2 for the required r3.
    EXPECT_EQ(takeEvents("202"),
              (Lines{"a 202 grpre_startjob status=4", "r2 202 grpre_startjob status=4",
                     "r3 202 grpre_startjob status=2"}));
    broadcast->event200();
    broadcast->event201();
    // All modules get event 200 before any gets 201. No "activate" lines appear, because the
    // modules became active during event 202 and taking those lines emptied the log.
    EXPECT_EQ(takeEvents(), (Lines{"a 200 status=4", "r2 200 status=4", "r3 200 status=2", "a 201",
                                   "r2 201", "r3 201"}));
}

TEST_F(HookDispatcherTest, DocumentEventsReachTheUiEventModules) {
    std::unique_ptr<UiEventHookIF> ui(HookDispatcher::createUiEventHook(manager_.get()));
    ui->notify(nullptr, 4, 8, nullptr, -1, nullptr, &context_, nullptr, nullptr, L"job 12");
    // Only r2 has the uievent category. The line shows that the code, input size, output size and
    // document name arrive unchanged.
    EXPECT_EQ(takeEvents("402"), (Lines{"r2 402 code=4 in=8 out=-1 job 12 status=4"}));
    EXPECT_TRUE(ui->reachesModules());
}

TEST_F(HookDispatcherTest, WithoutUiEventModulesDocumentEventsReachNobody) {
    // Replaces the archive only; manager_ was built from the old list, so a second manager is made
    // to read the new one.
    writeList(R"({"a": {"filename": "a.dll", "support": ["capsdb", "render"]}})");
    std::unique_ptr<HookModuleManager> manager = makeManager();
    ASSERT_NE(manager, nullptr);
    std::unique_ptr<UiEventHookIF> ui(HookDispatcher::createUiEventHook(manager.get()));
    EXPECT_FALSE(ui->reachesModules());
}

// Events 300 and 302 carry a preset status, here 4 since g is not required; 301 carries none. The
// unknown name leaves no line at all.
TEST_F(HookDispatcherTest, DialogEventsGoByNameWithAStatusOfTheirOwn) {
    std::unique_ptr<DialogHookIF> dialog(HookDispatcher::createDialogHook(manager_.get()));
    dialog->event300(L"g");
    dialog->event302(L"g", L"watermark_list", nullptr, nullptr);
    dialog->event301(L"g");
    dialog->event300(L"nosuch");
    EXPECT_EQ(takeEvents(), (Lines{"g list 1", "g activate g QIVS context=46 host status=0",
                                   "g 300 status=4", "g 302 watermark_list status=4", "g 301"}));
}
