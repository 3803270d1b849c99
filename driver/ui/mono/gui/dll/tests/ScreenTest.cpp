/*
 * Drives a Screen through real dialog messages and direct calls, and reads back what it asked of
 * its root component, model, validator and sub-screen. Creating a ScreenWindow sends
 * WM_INITDIALOG, on which the screen builds its model and root from the layout. The doubles then
 * write to one shared journal, whose order the tests compare, so most tests clear it after the
 * window is up. ScreenBase works with fake metadata, while ScreenHelp opens a real MetaData to
 * resolve help topics.
 */
#include "driver/ui/mono/gui/dll/Screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "common/foundation/DriverContext.h"
#include "common/script/LayoutRepository.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaData.h"
#include "driver/ui/mono/ddi/interface/datalayer/tests/MetaDataMachine.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/ApplicationCommands.h"
#include "driver/ui/mono/gui/dll/ApplicationRegistry.h"
#include "driver/ui/mono/gui/dll/InputValidator.h"
#include "driver/ui/mono/gui/dll/controls/ControlIdPool.h"
#include "driver/ui/mono/gui/dll/tests/FakeCapsDB.h"
#include "driver/ui/mono/gui/dll/tests/ScreenTestSupport.h"
#include "driver/ui/mono/gui/dll/tests/ScriptProbe.h"
#include "platform/testing/Recorder.h"

using guitest::Journal;
using guitest::RootDouble;
using guitest::TestScreen;

namespace {

// Holds one page screen that is not yet built: a test builds it by creating a ScreenWindow, and
// can first replace the screen or change its state.
class ScreenBase : public ::testing::Test {
  protected:
    void SetUp() override {
        caps.items[L"userid"] = guitest::requiredUserId();
        metaData.caps = &caps;
        layouts = std::make_shared<LayoutRepository>(nullptr, L"gui/layout");
        guitest::registerRoot(*layouts, L"Screen::PropertyPage", journal, roots);
        // The layout names a module of type Gui::Unknown on purpose: loading must succeed with it,
        // and the page must still be built.
        ASSERT_TRUE(layouts->loadFromText(L"page", R"({"type": "Screen::PropertyPage",
            "name": "page", "modules": [{"type": "Gui::Unknown", "name": "x"}]})",
                                          L""));
        environment.metaData = &metaData;
        environment.layouts = layouts;
        environment.applications = registry;
        screen = std::make_shared<TestScreen>(L"page", environment, journal);
    }

    using FakeItem = guitest::FakeItem;
    guitest::FakeCapsDB caps;
    guitest::FakeMetaData metaData;
    // The environment refers to the repository weakly, so this member is what keeps it alive for
    // the screen.
    std::shared_ptr<LayoutRepository> layouts;
    std::shared_ptr<ApplicationRegistry> registry = std::make_shared<ApplicationRegistry>();
    ScreenEnvironment environment;
    Journal journal;
    std::vector<std::shared_ptr<RootDouble>> roots;
    // Declared last and therefore destroyed first: the screen and the roots write to journal by
    // reference, and the environment carries metaData as a raw pointer, so these must outlive it.
    std::shared_ptr<TestScreen> screen;
};

// The first build happens inside the constructor of dialog. A second WM_INITDIALOG is answered but
// builds nothing, and only after WM_DESTROY does the next one build a new model and root.
TEST_F(ScreenBase, BuildsOnceBetweenTwoTeardowns) {
    guitest::ScreenWindow dialog(screen.get());
    ASSERT_NE(dialog.window(), nullptr);
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(screen->getWindow(), dialog.window());
    auto first = screen->model();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(screen->validator(), nullptr);
    // Counted rather than compared as a whole, because creating the window also journals the other
    // messages that pass through.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), L"show"), 1);

    // The built-in items reach the layout: the screen itself, its context and the commands.
    auto container = layouts->load(L"page")->getContainer();
    EXPECT_EQ(container->findObject(L"screen").get(), static_cast<Screen*>(screen.get()));
    auto context = std::static_pointer_cast<ScreenContext>(container->findObject(L"context"));
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->window, dialog.window());
    EXPECT_EQ(context->getApplication(), first);
    auto target =
        std::static_pointer_cast<ApplicationCommandTarget>(container->findObject(L"application"));
    ASSERT_NE(target, nullptr);
    // The commands work on a context of their own, not on the one the layout sees under the name
    // context.
    EXPECT_NE(target->context(), context);
    // The two instances are the root, under its layout type, and the context; the module x is not
    // among them.
    ASSERT_EQ(target->instances().size(), 2u);
    EXPECT_EQ(target->instances()[0].typeName, L"Screen::PropertyPage");
    EXPECT_EQ(target->instances()[1].name, L"context");

    LRESULT result = 0;
    EXPECT_TRUE(screen->handleMessage(dialog.window(), WM_INITDIALOG, 0, 0, result));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(roots.size(), 1u);
    EXPECT_EQ(screen->model(), first);

    // Sent by hand, so the screen tears down while the window lives on and can be initialised
    // again. The real WM_DESTROY follows when dialog goes out of scope.
    EXPECT_TRUE(screen->handleMessage(dialog.window(), WM_DESTROY, 0, 0, result));
    EXPECT_EQ(screen->model(), nullptr);
    EXPECT_EQ(screen->root(), nullptr);
    EXPECT_EQ(screen->validator(), nullptr);
    EXPECT_TRUE(screen->handleMessage(dialog.window(), WM_INITDIALOG, 0, 0, result));
    EXPECT_EQ(roots.size(), 2u);
    EXPECT_NE(screen->model(), nullptr);
    // first still holds the old model, so the new one cannot have been given the same address and
    // the comparison is reliable.
    EXPECT_NE(screen->model(), first);
}

// The last argument keeps TestScreen from making its control id pool. Without it WM_INITDIALOG
// leaves model, validator, root and help launcher empty, yet the window is created and later
// messages must cope with the missing parts.
TEST_F(ScreenBase, WithoutControlIdsNothingIsBuilt) {
    screen = std::make_shared<TestScreen>(L"page", environment, journal, false);
    guitest::ScreenWindow dialog(screen.get());
    EXPECT_TRUE(roots.empty());
    EXPECT_EQ(screen->model(), nullptr);
    EXPECT_EQ(screen->validator(), nullptr);
    EXPECT_EQ(screen->root(), nullptr);
    EXPECT_FALSE(screen->hasHelp());
    // Messages still reach the screen's own handling; paint and help are answered.
    LRESULT result = 0;
    EXPECT_TRUE(screen->handleMessage(dialog.window(), guitest::kOwnMessage, 0, 0, result));
    EXPECT_TRUE(screen->handleMessage(dialog.window(), WM_PAINT, 0, 0, result));
    HELPINFO help{sizeof(HELPINFO), HELPINFO_WINDOW, 0, dialog.window(), 0, {}};
    EXPECT_TRUE(screen->handleMessage(dialog.window(), WM_HELP, 0, LPARAM(&help), result));
    EXPECT_EQ(result, 1);
}

// A busy screen returns false before it looks at the message. Even WM_DESTROY is passed over, so
// the model survives it and the screen works again once the state is cleared.
TEST_F(ScreenBase, WhileBusyNothingIsHandled) {
    guitest::ScreenWindow dialog(screen.get());
    journal.clear();
    screen->setBusy(true);
    LRESULT result = 0;
    for (UINT message :
         {UINT(WM_PAINT), UINT(WM_DESTROY), UINT(WM_INITDIALOG), guitest::kOwnMessage})
        EXPECT_FALSE(screen->handleMessage(dialog.window(), message, 0, 0, result)) << message;
    // Empty means that not even handleOwnMessage was asked, since TestScreen journals "own" on
    // entry.
    EXPECT_TRUE(journal.empty());
    EXPECT_NE(screen->model(), nullptr);
    screen->setBusy(false);
    EXPECT_TRUE(screen->handleMessage(dialog.window(), WM_PAINT, 0, 0, result));
    EXPECT_EQ(std::count(journal.begin(), journal.end(), L"paint"), 1);
}

TEST_F(ScreenBase, OwnMessagesComeBeforeTheComponents) {
    guitest::ScreenWindow dialog(screen.get());
    journal.clear();
    LRESULT result = 0;
    EXPECT_TRUE(screen->handleMessage(dialog.window(), guitest::kOwnMessage, 0, 0, result));
    EXPECT_FALSE(screen->handleMessage(dialog.window(), WM_USER + 2, 0, 0, result));
    roots[0]->handles = true;
    EXPECT_TRUE(screen->handleMessage(dialog.window(), WM_USER + 3, 0, 0, result));
    // kOwnMessage stops at the screen and leaves one "own". WM_USER + 2 and WM_USER + 3 go on to
    // the root and leave "own" and "message" each; the root's handles flag alone makes the first
    // return false and the second true.
    EXPECT_EQ(journal, (Journal{L"own", L"own", L"message", L"own", L"message"}));
}

TEST_F(ScreenBase, CommitsTheSubScreenWithoutNotification) {
    guitest::ScreenWindow dialog(screen.get());
    auto model = std::make_shared<guitest::ModelDouble>();
    screen->useModel(model);
    auto sub = std::make_shared<TestScreen>(L"sub", environment, journal);
    screen->setSubScreen(sub);
    // The first sub-screen stays: the commit below reaches sub and not other. The page registry
    // further down follows the same rule.
    screen->setSubScreen(std::make_shared<TestScreen>(L"other", environment, journal));
    journal.clear();
    screen->commitSettings(true);
    // The page commits with notification (1) and passes the commit on without it (0), while its
    // own model still receives true.
    EXPECT_EQ(journal, (Journal{L"commit page 1", L"commit sub 0"}));
    EXPECT_EQ(model->commits, (std::vector<bool>{true}));

    auto pages = std::make_shared<ApplicationRegistry>();
    screen->setPageRegistry(pages);
    screen->setPageRegistry(std::make_shared<ApplicationRegistry>());
    EXPECT_EQ(screen->pages(), pages);
}

// The page's own check fails throughout because of the userid item, so the message box tells who
// refused. While the sub-screen is invalid no box appears, as the page's validator is not reached;
// once it is valid, the page's validator shows exactly one.
TEST_F(ScreenBase, ValidationAsksTheSubScreenFirst) {
    guitest::ScreenWindow dialog(screen.get());
    screen->validator()->addCheckedItem(L"userid");
    // With false the check still fails but stays silent.
    EXPECT_FALSE(screen->validate(false));
    EXPECT_TRUE(platform::recordedMessageBoxes().empty());

    auto sub = std::make_shared<TestScreen>(L"sub", environment, journal);
    sub->valid = false;
    screen->setSubScreen(sub);
    EXPECT_FALSE(screen->validate(true));
    EXPECT_TRUE(platform::recordedMessageBoxes().empty());
    sub->valid = true;
    EXPECT_FALSE(screen->validate(true));
    EXPECT_EQ(platform::recordedMessageBoxes().size(), 1u);
}

// Windows lets only one window be locked for drawing at a time, so trying to lock a second window
// serves as the probe: failure means the screen holds the lock, success means it is free.
TEST_F(ScreenBase, TheDrawingLockToggles) {
    guitest::ScreenWindow dialog(screen.get());
    guitest::ScreenWindow other(nullptr);
    screen->lockWindowUpdate(true);
    EXPECT_FALSE(LockWindowUpdate(other.window()));
    // The same call with true a second time releases the lock, as the next line proves by taking
    // it.
    screen->lockWindowUpdate(true);
    EXPECT_TRUE(LockWindowUpdate(other.window()));
    // Gives back the lock the probe has just taken; otherwise the screen could not lock again
    // below.
    EXPECT_TRUE(LockWindowUpdate(nullptr));

    // Unlocking through the window refreshes the group containers first.
    journal.clear();
    Screen::lockWindowUpdateOf(dialog.window(), true);
    Screen::lockWindowUpdateOf(dialog.window(), false);
    EXPECT_EQ(journal, (Journal{L"invalidateContainers"}));
    EXPECT_TRUE(LockWindowUpdate(other.window()));
    EXPECT_TRUE(LockWindowUpdate(nullptr));
}

TEST_F(ScreenBase, RepaintsTheErasingAreasLast) {
    guitest::ScreenWindow dialog(screen.get());
    // Flushes the paint left over from creating the window, so that the journal shows only what
    // the queued areas cause.
    UpdateWindow(dialog.window());
    journal.clear();
    screen->queueRepaint(RECT{0, 0, 10, 10}, true);
    // With areas of one kind only, nothing is painted at once: the area is just marked and waits
    // for the next paint, which the UpdateWindow below forces.
    screen->repaintAreas();
    EXPECT_TRUE(journal.empty());
    UpdateWindow(dialog.window());
    journal.clear();

    screen->queueRepaint(RECT{0, 0, 10, 10}, false);
    screen->queueRepaint(RECT{20, 20, 30, 30}, true);
    screen->queueRepaint(RECT{40, 40, 50, 50}, false);
    // With both kinds queued, one paint takes place inside the call and the rest stays pending.
    // Two entries would mean that the erasing area had been painted at once too.
    screen->repaintAreas();
    EXPECT_EQ(journal, (Journal{L"paint"}));
    EXPECT_TRUE(screen->takeRepaintLists().first.empty());
}

// The sub-screen has no window and so no root of its own, which is why the plain "restoreDefaults"
// entry appears once, from the page's root, after both screens.
TEST_F(ScreenBase, RestoreDefaultsReachesTheSubScreenModelAndComponents) {
    guitest::ScreenWindow dialog(screen.get());
    auto model = std::make_shared<guitest::ModelDouble>();
    screen->useModel(model);
    screen->setSubScreen(std::make_shared<TestScreen>(L"sub", environment, journal));
    journal.clear();
    screen->restoreDefaults();
    EXPECT_EQ(journal,
              (Journal{L"restoreDefaults page", L"restoreDefaults sub", L"restoreDefaults"}));
    EXPECT_EQ(model->restored, 1);
    // Read-only mode also suspends the model's notifications, and the sub-screen is the last to be
    // told.
    screen->lockReadOnly();
    EXPECT_TRUE(model->suspended);
    EXPECT_EQ(journal.back(), L"lockReadOnly sub");
}

// The help of the sample printer's help document.
class ScreenHelp : public datalayertest::MetaDataMachine {
  protected:
    // Stands in for SetUp, which is empty below because the flags differ from test to test. The
    // help document and the flags have to be in place before the base class sets the machine up,
    // and the screen comes last since it needs the opened metadata.
    void open(DWORD flags) {
        data.set("metadata/help/help.json", R"({"sub_ctl": "sub.htm", "page": "page.htm"})");
        context.setFlags(flags);
        MetaDataMachine::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so the failure has to be
        // checked here before module and printer are used.
        if (HasFatalFailure())
            return;
        metaData.reset(MetaData::create(module, &lock, printer.get(), &context, nullptr));
        ASSERT_NE(metaData, nullptr);
        layouts = std::make_shared<LayoutRepository>(nullptr, L"gui/layout");
        guitest::registerRoot(*layouts, L"Screen::PropertyPage", journal, roots);
        ASSERT_TRUE(layouts->loadFromText(L"page", R"({"type": "Screen::PropertyPage"})", L""));
        environment.metaData = metaData.get();
        environment.layouts = layouts;
        screen = std::make_shared<TestScreen>(L"page", environment, journal);
    }
    void SetUp() override {}
    // Runs against the order of creation: the screen was given metaData as a raw pointer, and
    // metaData was created from the base fixture's module, lock, printer and context.
    void TearDown() override {
        screen.reset();
        metaData.reset();
        MetaDataMachine::TearDown();
    }

    std::unique_ptr<MetaDataIF> metaData;
    std::shared_ptr<LayoutRepository> layouts;
    ScreenEnvironment environment;
    Journal journal;
    std::vector<std::shared_ptr<RootDouble>> roots;
    std::shared_ptr<TestScreen> screen;
};

TEST_F(ScreenHelp, AControlOfTheSubScreenHasTheSubScreensHelp) {
    open(context.getFlags() & ~0x80u);
    guitest::ScreenWindow dialog(screen.get());
    auto sub = std::make_shared<TestScreen>(L"sub", environment, journal);
    // Just a token: the page's root has no name for it, and the sub-screen answers with
    // controlName whatever window it is asked about.
    HWND control = reinterpret_cast<HWND>(0x77);
    sub->controlName = L"ctl";
    screen->setSubScreen(sub);
    HELPINFO help{sizeof(HELPINFO), HELPINFO_WINDOW, 0, control, 0, {}};
    LRESULT result = 0;
    // Screen name and control name form the topic key: sub and ctl give sub_ctl, which the help
    // document maps to sub.htm. showHelp asks for the screen itself, so page gives page.htm.
    EXPECT_TRUE(screen->handleMessage(dialog.window(), WM_HELP, 0, LPARAM(&help), result));
    screen->showHelp();
    const auto shown = platform::recordedHtmlHelp();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0].file.find(L"::sub.htm"), std::wstring::npos);
    EXPECT_NE(shown[1].file.find(L"::page.htm"), std::wstring::npos);
    // Without flag 0x80 the help window gets no owner; the next test sets the flag and expects the
    // dialog.
    EXPECT_EQ(shown[0].owner, nullptr);
}

TEST_F(ScreenHelp, TheContextCanAskForOwnedHelpWindows) {
    open(context.getFlags() | 0x80u);
    guitest::ScreenWindow dialog(screen.get());
    screen->showHelp();
    const auto shown = platform::recordedHtmlHelp();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].owner, dialog.window());
}

TEST_F(ScreenBase, TheSheetRegistryReachesTheModelAndTheSubScreen) {
    guitest::ScreenWindow dialog(screen.get());
    auto model = std::make_shared<guitest::ModelDouble>();
    screen->useModel(model);
    auto sub = std::make_shared<TestScreen>(L"sub", environment, journal);
    auto subModel = std::make_shared<guitest::ModelDouble>();
    sub->useModel(subModel);
    screen->setSubScreen(sub);
    auto other = std::make_shared<ApplicationRegistry>();
    screen->setApplicationRegistry(other);
    EXPECT_EQ(model->registries, (std::vector<std::shared_ptr<ApplicationRegistry>>{other}));
    EXPECT_EQ(subModel->registries, (std::vector<std::shared_ptr<ApplicationRegistry>>{other}));
    screen->refreshModel();
    // The pair holds propagate and reload, and refreshModel asks for both.
    EXPECT_EQ(model->refreshes, (std::vector<std::pair<bool, bool>>{{true, true}}));
}

TEST_F(ScreenBase, TheTabTextureIsKeptWithoutTheThemeLibrary) {
    EXPECT_FALSE(screen->usesTabTexture());
    // Called before a window exists: the setting has to be kept until then and must not stop the
    // later build.
    screen->enableTabTexture();
    EXPECT_TRUE(screen->usesTabTexture());
    guitest::ScreenWindow dialog(screen.get());
    EXPECT_NE(screen->model(), nullptr);
}

}  // namespace
