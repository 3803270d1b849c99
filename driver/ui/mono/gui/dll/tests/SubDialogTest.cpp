/*
 * Runs real dialogs against a fake settings database and checks size, styles, closing, validation,
 * storage snapshots and opening by name. The fixture writes a sample driver package, builds a
 * layout repository over it and puts a page window inside a sheet window, so that a dialog has an
 * owner and the sheet can record the messages it gets. Modal tests queue their steps first and
 * then call runModal, because the steps run while the dialog is up; the expectations read what
 * those steps stored. Journal entries, hook events and the build counter show what the dialog code
 * called.
 */
#include "driver/ui/mono/gui/dll/SubDialog.h"

#include <gtest/gtest.h>
#include <json/value.h>

#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "common/foundation/LocalStorage.h"
#include "common/foundation/tests/support/SampleDriverData.h"
#include "common/include/HookDispatcherIF.h"
#include "common/script/Command.h"
#include "common/script/LayoutRepository.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/ApplicationRegistry.h"
#include "driver/ui/mono/gui/dll/InputValidator.h"
#include "driver/ui/mono/gui/dll/tests/FakeCapsDB.h"
#include "driver/ui/mono/gui/dll/tests/ScreenTestSupport.h"
#include "driver/ui/mono/gui/dll/tests/ScriptProbe.h"
#include "platform/testing/Recorder.h"
#include "platform/testing/WindowScript.h"

using guitest::Journal;
using platform::testing::addStep;
using platform::testing::checkStep;

namespace {

// SetUp writes the sample package to this path and then opens the storage from the same path, so
// both uses have to agree.
const wchar_t kArchive[] = L"C:\\Drivers\\QIVS\\qivsdata.cfz";
// The three values are compared with the messages that the sheet's screen recorded.
constexpr UINT kPageChanged = 0x468;    // PSM_CHANGED
constexpr UINT kPageUnchanged = 0x46D;  // PSM_UNCHANGED
constexpr UINT kSheetApply = 0x46E;     // PSM_APPLY

// Answers null both for missing parameters and for a missing member, so callers test the pointer
// before they use it. The cast is unchecked: T has to be the type that was stored under the name.
template <class T>
std::shared_ptr<T> parameter(const std::shared_ptr<DI::Set::Hash>& params, const wchar_t* name) {
    auto value = params ? params->getMember(name) : nullptr;
    return value ? std::static_pointer_cast<T>(value->getValue()) : nullptr;
}

// The agent of a dialog's own item: its size and "?" button from the parameters, and the
// userid entry checked by the dialog's validator.
class DialogAgent : public AgentFactory {
  public:
    // The root is made here, so getComponent hands out the same root however often it is asked.
    explicit DialogAgent(Journal& journal)
        : root_(std::make_shared<guitest::RootDouble>(L"dialog", journal)) {}
    std::shared_ptr<void> getComponent() override { return root_; }
    void build(const std::wstring&, const std::shared_ptr<DI::Set::Hash>&) override {}
    void link(const std::shared_ptr<DI::Set::Hash>& params) override {
        // The parameter is itself a shared pointer to void, held in another shared pointer, hence
        // the get() on the inner one. The void pointer is first turned back into Screen, and only
        // then does the dynamic cast pick out a SubDialog; another kind of screen gives null and
        // is left alone.
        auto screen = parameter<std::shared_ptr<void>>(params, L"screen");
        auto* dialog =
            screen ? dynamic_cast<SubDialog*>(static_cast<Screen*>(screen->get())) : nullptr;
        auto width = parameter<int32_t>(params, L"width");
        auto height = parameter<int32_t>(params, L"height");
        auto help = parameter<bool>(params, L"context_help");
        // The size is set only when both parameters are there. A layout without them leaves the
        // dialog at its own default size.
        if (dialog && width && height)
            dialog->setSize(*width, *height);
        // This tests whether the parameter exists, not its value, so a stored false is also passed
        // on. That is how a layout can take the "?" button away.
        if (dialog && help)
            dialog->setContextHelp(*help);
        // Registering userid here is what lets the validator refuse OK in a dialog that has this
        // layout; a dialog that builds nothing never gets the entry.
        auto context = parameter<std::shared_ptr<void>>(params, L"context");
        if (context)
            static_cast<ScreenContext*>(context->get())
                ->getInputValidator()
                ->addCheckedItem(L"userid");
    }

  private:
    std::shared_ptr<guitest::RootDouble> root_;
};

// Leaves one "close" in the journal per run, so a test can count how often closing ran it. The
// journal is held by reference and has to outlive the command.
class CloseCommand : public Command {
  public:
    explicit CloseCommand(Journal& journal) : journal_(journal) {}
    bool doExecute() override {
        journal_.push_back(L"close");
        return true;
    }

  private:
    Journal& journal_;
};

// Writes each call as its number and module name, in call order. A plugin name without a dialog
// part shows up as empty brackets, as in "302 Marks []".
class DialogHooks : public DialogHookIF {
  public:
    void event300(const wchar_t* module) override {
        events.push_back(L"300 " + std::wstring(module));
    }
    void event301(const wchar_t* module) override {
        events.push_back(L"301 " + std::wstring(module));
    }
    void event302(const wchar_t* module, const wchar_t* dialog, HWND owner,
                  MetaDataIF* metadata) override {
        events.push_back(L"302 " + std::wstring(module) + L" [" + dialog + L"]");
        // Only the latest owner and metadata are kept. Clearing the events between cases does not
        // reset them, so they can be checked after the last case.
        this->owner = owner;
        this->metadata = metadata;
    }
    std::vector<std::wstring> events;
    HWND owner = nullptr;
    MetaDataIF* metadata = nullptr;
};

class HookMetaData : public guitest::FakeMetaData {
  public:
    // A null pointer here plays a driver without a hook dispatcher, which is the default until a
    // test sets one. The hooks are not owned and have to outlive their use.
    DialogHookIF* getDialogHook() override { return hooks; }
    DialogHookIF* hooks = nullptr;
};

class RefreshModel : public guitest::ModelDouble {
  public:
    void refresh(bool propagate, bool reload) override {
        // The two digits are propagate and then reload: refresh(false, true) is written as
        // "refresh 01".
        calls.push_back(std::wstring(L"refresh ") + (propagate ? L"1" : L"0") +
                        (reload ? L"1" : L"0"));
    }
    void broadcast() override { calls.push_back(L"broadcast"); }
    std::vector<std::wstring> calls;
};

class SubDialogs : public ::testing::Test {
  protected:
    // The order matters: the package is written before the storage opens it, the storage exists
    // before the repository that reads from it, and the sheet window exists before the page that
    // becomes its child.
    void SetUp() override {
        caps.items[L"userid"] = guitest::requiredUserId();
        metaData.caps = &caps;
        ASSERT_TRUE(testsupport::SampleDriverData().write(kArchive));
        storage.reset(
            LocalStorage::create(L"QIVS 4536 PCL", L"printer_0001", kArchive, {}, L"cfz"));
        ASSERT_NE(storage, nullptr);
        layouts = std::make_shared<LayoutRepository>(storage, L"gui/layout");
        // Counts factory calls, so dialogBuilds tells whether a dialog found a layout. The lambda
        // holds the fixture by pointer and is good only as long as the fixture lives.
        layouts->registerFactory(
            L"Screen::Dialog", [this](const std::wstring&, const std::shared_ptr<DI::Set::Hash>&) {
                ++dialogBuilds;
                return std::make_shared<DialogAgent>(journal);
            });
        environment.metaData = &metaData;
        environment.layouts = layouts;
        environment.applications = registry;
        environment.localStorage = storage;
        // A property page inside its sheet: the page that opens the dialogs.
        sheetScreen =
            std::make_shared<guitest::TestScreen>(L"sheet", ScreenEnvironment(), journal, false);
        sheet = std::make_unique<guitest::ScreenWindow>(sheetScreen.get());
        pageScreen =
            std::make_shared<guitest::TestScreen>(L"page", ScreenEnvironment(), journal, false);
        // A plain Static child is enough, since the dialogs need the page only as a window with a
        // place, a parent and a screen pointer.
        page = CreateWindowExW(0, L"Static", L"", WS_CHILD, 0, 0, 10, 10, sheet->window(), nullptr,
                               nullptr, nullptr);
        // The window's user data carries a raw screen pointer that keeps nothing alive. The
        // fixture holds the screen, and a test that stores its own screen here has to clear it
        // again.
        SetWindowLongPtrW(page, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pageScreen.get()));
        // The starting value for the snapshot tests: reading "before" again means that a restore
        // took place.
        storage->getTempDocument()["state"] = "before";
    }

    // The default name has a layout in the sample package. A name without one, such as
    // "no_such_dialog", still gives a dialog, but with nothing built in it.
    std::shared_ptr<SubDialog> dialog(const std::wstring& name = L"quality_details") {
        return std::make_shared<SubDialog>(name, environment, page);
    }
    static SIZE clientSize(HWND window) {
        RECT client{};
        GetClientRect(window, &client);
        return SIZE{client.right - client.left, client.bottom - client.top};
    }
    std::string tempState() { return storage->getTempDocument()["state"].asString(); }

    guitest::FakeCapsDB caps;
    HookMetaData metaData;
    std::shared_ptr<LocalStorage> storage;
    std::shared_ptr<LayoutRepository> layouts;
    std::shared_ptr<ApplicationRegistry> registry = std::make_shared<ApplicationRegistry>();
    ScreenEnvironment environment;
    Journal journal;
    int dialogBuilds = 0;
    std::shared_ptr<guitest::TestScreen> sheetScreen;
    std::unique_ptr<guitest::ScreenWindow> sheet;
    std::shared_ptr<guitest::TestScreen> pageScreen;
    HWND page = nullptr;
};

TEST_F(SubDialogs, TheLayoutGivesTheClientSize) {
    SIZE sized{}, plain{};
    std::wstring title;
    LONG_PTR style = 0;
    RECT placed{};
    // Queued before runModal, which returns only when the box has ended. The window has to be
    // measured inside the step because it is gone afterwards.
    addStep(checkStep([&](HWND window) {
        sized = clientSize(window);
        GetWindowRect(window, &placed);
        style = GetWindowLongPtrW(window, GWL_STYLE);
        wchar_t text[64] = {};
        GetWindowTextW(window, text, 64);
        title = text;
    }));
    dialog()->runModal();
    addStep(checkStep([&](HWND window) { plain = clientSize(window); }));
    // This name has no layout, so the box keeps its 100 by 100 client area and the build count
    // stays at the 1 of the first dialog.
    dialog(L"no_such_dialog")->runModal();
    EXPECT_EQ(dialogBuilds, 1);
    EXPECT_EQ(sized.cx, 300);
    EXPECT_EQ(sized.cy, 200);
    EXPECT_EQ(plain.cx, 100);
    EXPECT_EQ(plain.cy, 100);
    EXPECT_EQ(title, L"quality_details");
    // Centred on the opening page.
    RECT owner{};
    GetWindowRect(page, &owner);
    // Compares the midpoints. Halving whole pixels can round either way, so a difference of 1 is
    // allowed.
    EXPECT_NEAR((placed.left + placed.right) / 2, (owner.left + owner.right) / 2, 1);
    EXPECT_NEAR((placed.top + placed.bottom) / 2, (owner.top + owner.bottom) / 2, 1);
    // A modal box has its system menu; the layout took the "?" button away.
    EXPECT_NE(style & WS_SYSMENU, 0);
    EXPECT_EQ(style & DS_CONTEXTHELP, 0);
}

TEST_F(SubDialogs, AModelessDialogHasNoCaptionButtonsNorHasALaterModalBox) {
    auto subDialog = dialog(L"no_such_dialog");
    HWND window = subDialog->openModeless();
    ASSERT_NE(window, nullptr);
    // Opening a dialog that is already open answers the existing window instead of making a second
    // one.
    EXPECT_EQ(subDialog->openModeless(), window);
    EXPECT_EQ(GetWindowLongPtrW(window, GWL_STYLE) & (WS_SYSMENU | DS_CONTEXTHELP), 0);
    EXPECT_FALSE(platform::testing::askContextHelp(window));
    subDialog->closeModeless();
    EXPECT_FALSE(IsWindow(window));

    LONG_PTR style = 0;
    // Starts as true, so the check below fails if the step never ran.
    bool help = true;
    addStep(checkStep([&](HWND modal) {
        style = GetWindowLongPtrW(modal, GWL_STYLE);
        help = platform::testing::askContextHelp(modal);
    }));
    // The same object now runs as a modal box. A fresh box has its system menu, as the test above
    // shows, but one that was modeless before stays without it.
    subDialog->runModal();
    EXPECT_EQ(style & WS_SYSMENU, 0);
    EXPECT_FALSE(help);
}

// Without layouts a dialog builds nothing, yet its window closes and no longer reaches it.
TEST_F(SubDialogs, ADialogThatBuiltNothingStillClosesItsWindow) {
    layouts.reset();
    auto modeless = dialog();
    HWND window = modeless->openModeless();
    ASSERT_NE(window, nullptr);
    modeless->closeModeless();
    EXPECT_FALSE(IsWindow(window));

    auto left = dialog();
    // Here the dialog object goes first, while its window is still up. The user data has to be 0
    // by then, or the next message would reach a destroyed dialog; the test then removes the
    // window itself.
    window = left->openModeless();
    ASSERT_NE(window, nullptr);
    left.reset();
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_USERDATA), 0);
    DestroyWindow(window);
}

TEST_F(SubDialogs, EscapeClosesCancelsAndRestoresTheStorageOnce) {
    auto subDialog = dialog();
    subDialog->setCloseCommand(std::make_shared<CloseCommand>(journal));
    // Runs after the dialog has opened, so the change comes after the snapshot and Escape has
    // something to undo.
    addStep([&] { storage->getTempDocument()["state"] = "changed"; });
    addStep(platform::testing::keyStep(VK_ESCAPE));
    subDialog->runModal();
    // One key press runs the close command once, although closing also cancels the dialog.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), L"close"), 1);
    EXPECT_FALSE(subDialog->isAccepted());
    EXPECT_EQ(tempState(), "before");
    // The snapshot was used up by Escape. A further cancel must not restore again, so this newer
    // value has to survive it.
    storage->getTempDocument()["state"] = "later";
    subDialog->cancel();
    EXPECT_EQ(tempState(), "later");
}

TEST_F(SubDialogs, OkNeedsValidEntriesAndKeepsTheStorage) {
    auto subDialog = dialog();
    // Both start as the opposite of what is expected, so a step that did not run makes the test
    // fail.
    bool first = true, second = false;
    addStep([&] {
        storage->getTempDocument()["state"] = "changed";
        first = subDialog->ok();
    });
    addStep([&] {
        // The value is put straight into the fake database, past the program's own setters, so the
        // applications are marked for refresh before OK is tried again.
        caps.items[L"userid"].current = L"abc";
        registry->markAllForRefresh();
        second = subDialog->ok();
    });
    subDialog->runModal();
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);
    EXPECT_TRUE(subDialog->isAccepted());
    // Only the refused OK shows a message box; the accepted one adds none.
    EXPECT_EQ(platform::recordedMessageBoxes().size(), 1u);
    EXPECT_EQ(tempState(), "changed");
    // The two tries together leave a single PSM_CHANGED on the sheet.
    EXPECT_EQ(sheetScreen->messages, (std::vector<UINT>{kPageChanged}));
    // The snapshot is gone: the next restore finds none of the dialog's.
    storage->restoreTempSnapshot();
    EXPECT_EQ(tempState(), "changed");
}

TEST_F(SubDialogs, AModelessDialogClosedFromOutsideEndsItsSnapshot) {
    // Two snapshots end up stacked: the caller's holds "before", and the dialog's, taken on
    // opening, holds "opened".
    storage->pushTempSnapshot();
    storage->getTempDocument()["state"] = "opened";
    auto subDialog = dialog();
    ASSERT_NE(subDialog->openModeless(), nullptr);
    storage->getTempDocument()["state"] = "changed";
    // Closing from outside keeps the changes and drops the dialog's snapshot without restoring it.
    subDialog->closeModeless();
    EXPECT_EQ(tempState(), "changed");
    // The caller's own snapshot is the newest again.
    storage->restoreTempSnapshot();
    // Had the dialog's snapshot been left behind, the restore would have given "opened" instead.
    EXPECT_EQ(tempState(), "before");
}

TEST_F(SubDialogs, DialogsByName) {
    DialogHooks hooks;
    // A name of the form plugin::module or plugin::module::dialog goes to the hooks, and the
    // opener is refreshed afterwards. One part more, as in plugin::Marks::list::more, and the
    // whole name is taken as an ordinary dialog that opens a modal box. Without a dispatcher a
    // plugin name does nothing at all and does not fall back to a box.
    const struct {
        const wchar_t* name;
        bool dispatcher;
        std::vector<std::wstring> events;
        std::vector<std::wstring> refreshes;
        size_t modalBoxes;
    } cases[] = {
        {L"plugin::Marks",
         true,
         {L"300 Marks", L"302 Marks []", L"301 Marks"},
         {L"refresh 01", L"broadcast"},
         0},
        {L"plugin::Marks::list",
         true,
         {L"300 Marks", L"302 Marks [list]", L"301 Marks"},
         {L"refresh 01", L"broadcast"},
         0},
        {L"plugin::Marks::list::more", true, {}, {}, 1},
        {L"plugin::Marks", false, {}, {}, 0},
        {L"quality_details", true, {}, {}, 1},
    };
    for (const auto& c : cases) {
        hooks.events.clear();
        metaData.hooks = c.dispatcher ? &hooks : nullptr;
        auto opener = std::make_shared<RefreshModel>();
        // The recorder keeps the ends of earlier cases too, so only the growth since this point
        // belongs to the current case.
        const size_t before = platform::testing::recordedModalEnds().size();
        openDialogByName(c.name, environment, page, opener);
        EXPECT_EQ(hooks.events, c.events) << c.name;
        EXPECT_EQ(opener->calls, c.refreshes) << c.name;
        const auto ends = platform::testing::recordedModalEnds();
        // Has to be an assert: the caption check below reads the last element and needs at least
        // one.
        ASSERT_EQ(ends.size() - before, c.modalBoxes) << c.name;
        if (c.modalBoxes == 1) {
            EXPECT_EQ(ends.back().caption, c.name);
        }
    }
    EXPECT_EQ(hooks.owner, page);
    EXPECT_EQ(hooks.metadata, &metaData);
    // Two cases open a box, but only quality_details has a layout to build.
    EXPECT_EQ(dialogBuilds, 1);
}

TEST_F(SubDialogs, AScreenCommitsBeforeItOpensADialog) {
    DialogHooks hooks;
    metaData.hooks = &hooks;
    guitest::TestScreen opener(L"opener", environment, journal);
    // Drops what building the screen wrote, so that the front entry is the first thing openDialog
    // did.
    journal.clear();
    opener.openDialog(L"plugin::Marks");
    EXPECT_EQ(journal.front(), L"commit opener 1");
    // The three events are 300, 302 and 301, as for a plugin dialog opened by name.
    EXPECT_EQ(hooks.events.size(), 3u);
    // With the layouts gone the screen opens nothing, not even a plugin dialog that needs no
    // layout, so the count stays at 3.
    layouts.reset();
    opener.openDialog(L"plugin::Other");
    EXPECT_EQ(hooks.events.size(), 3u);
}

TEST_F(SubDialogs, ApplyNowAppliesTheSheetAfterTheCurrentMessage) {
    auto screen = std::make_shared<guitest::TestScreen>(L"page", environment, journal);
    // Replaces the fixture's page screen, which has no environment, with one that can apply.
    SetWindowLongPtrW(page, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(screen.get()));
    LRESULT result = 0;
    screen->handleMessage(page, WM_INITDIALOG, 0, 0, result);
    screen->applyNow();
    // The apply request is not there yet when applyNow returns. It arrives only once the message
    // queue is drained, so the running handler finishes before the sheet applies.
    EXPECT_EQ(sheetScreen->messages, (std::vector<UINT>{kPageUnchanged}));
    platform::testing::drainMessages();
    EXPECT_EQ(sheetScreen->messages, (std::vector<UINT>{kPageUnchanged, kSheetApply}));
    // The page window outlives this local screen, so its pointer is taken out before the screen is
    // destroyed.
    SetWindowLongPtrW(page, GWLP_USERDATA, 0);
}

}  // namespace
