// The built plug-in as the printer interface module's hook loader sees it: loaded from the
// plug-in repository, activated for "QIVS", its table read, initialised and released.
#include <gtest/gtest.h>

#include <string>

#include "common/include/HookRecords.h"
#include "common/include/HostBlocks.h"
#include "driver/ui/mono/ddi/interface/services/HookModule.h"
#include "driver/ui/mono/ddi/interface/services/tests/HookFixture.h"
#include "platform/testing/TempRoot.h"

namespace {

// Takes the built module through the host's own loader: a list and a repository are written, a
// manager is made from them, and the hook it finds is activated before its table is read. The
// first test then calls events in the order a host would, from initialisation to release. The
// second shows that a different printer language stops the hook at activation.
class ScriptHookLoaderTest : public services_test::HookFixture {};

TEST_F(ScriptHookLoaderTest, TheHostLoadsActivatesAndReleasesTheBuiltModule) {
    writeList(R"({"scripthook": {"filename": "scripthook.dll", "required": false,
                                 "support": ["capsdb", "gui"]}})");
    // The module's bytes come from the path the build passes in, so the test runs the real binary.
    writeRepository({}, {{"scripthook.dll", platform::testing::readFile(QIVS_SCRIPTHOOK_MODULE)}});
    auto manager = makeManager();
    ASSERT_NE(manager, nullptr);
    HookModule* hook = manager->find(L"scripthook");
    ASSERT_NE(hook, nullptr);
    ASSERT_TRUE(hook->activate());
    for (int64_t id : {300, 301, 302, 100, 101, 102, 103, 104, 105, 107})
        EXPECT_NE(hook->functionFor(id), nullptr) << id;
    // Events without an entry in the table must read as null instead of giving a function.
    for (int64_t id : {106, 200, 201, 202, 402})
        EXPECT_EQ(hook->functionFor(id), nullptr) << id;

    // Initialisation builds the environment from the host's settings; no feature is offered.
    HostCallbacks callbacks{};
    HookInitArgs args{&callbacks, nullptr, nullptr};
    hook->event100(&args);
    EXPECT_EQ(hook->event102(), nullptr);
    EXPECT_EQ(hook->event104(L"pwmk_print"), nullptr);
    // Starts at 2 so that the 1 read back must have been written by the event.
    int32_t status = 2;
    hook->event300(&status);
    EXPECT_EQ(status, 1);
    hook->event301();
    // Released here because callbacks and args were declared later and would otherwise be
    // destroyed before the manager.
    manager.reset();
}

TEST_F(ScriptHookLoaderTest, AnotherLanguageIsRefused) {
    // "QIVS4536" begins with "QIVS" but is still refused, so a shared beginning is not enough. The
    // hook is found all the same; only activate() says no.
    setPrinterText(L"common_scope::PDL", L"QIVS4536");
    writeList(R"({"scripthook": {"filename": "scripthook.dll", "support": ["capsdb"]}})");
    writeRepository({}, {{"scripthook.dll", platform::testing::readFile(QIVS_SCRIPTHOOK_MODULE)}});
    auto manager = makeManager();
    ASSERT_NE(manager, nullptr);
    HookModule* hook = manager->find(L"scripthook");
    ASSERT_NE(hook, nullptr);
    EXPECT_FALSE(hook->activate());
}

}  // namespace
