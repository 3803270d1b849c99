#include "driver/ui/mono/gui/dll/controls/GuiComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "common/script/Command.h"
#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/controls/ControlIdPool.h"
#include "driver/ui/mono/gui/dll/controls/PropertyPageWindow.h"
#include "driver/ui/mono/gui/dll/coordinators/MemberCommand.h"
#include "driver/ui/mono/gui/dll/tests/ScreenDouble.h"
#include "platform/testing/TempRoot.h"

using guitest::ScreenDouble;
using guitest::StandInDialog;
using guitest::SubScreenDouble;

namespace {

// A push button as the plainest component with a window.
class Probe : public GuiComponent {
  public:
    // The box starts at 10,10 and is 40 wide and 12 high, so its right and bottom edges lie at 50
    // and 22. The rectangle and hit tests rely on these numbers.
    Probe(const std::wstring& name, HWND parent, std::shared_ptr<ControlIdPool> pool = nullptr,
          uint16_t id = 1001)
        : GuiComponent(name, GeometryRecord{10, 10, 40, 12, 0}, id, parent, {}, std::move(pool),
                       nullptr) {}
    HWND createWindow() override {
        // A null result leaves the component without a handle even after show, which is how the
        // case without a window is produced.
        return withWindow ? createChildWindow(L"Button", L"", WS_CHILD | WS_VISIBLE, 0) : nullptr;
    }
    std::wstring getTypeName() const override { return L"Probe"; }
    bool withWindow = true;
};

// The flag is set after construction but has to be set before show. The base constructor could not
// reach Probe's createWindow in any case, since the object is not yet a Probe while it runs.
std::shared_ptr<Probe> probe(HWND parent, bool withWindow = true) {
    auto made = makeSharedChecked(new Probe(L"probe", parent));
    made->withWindow = withWindow;
    return made;
}

class ComponentBase : public ::testing::Test {
  protected:
    platform::testing::TempRoot root;
    ScreenDouble screen;
    // Declared after screen because it keeps a pointer to it; members are destroyed in reverse
    // order, so the dialog goes first.
    StandInDialog dialog{&screen};
};

TEST_F(ComponentBase, DisplayStatesFollowActivation) {
    enum Step { kHidden, kDisabled, kEnabled, kShow, kActivate, kDeactivate };
    // visible and enabled are what Windows reports for the handle; isEnabled and isHidden are the
    // component's own answers. They part while a component is inactive: after show, deactivate and
    // setEnabled the window is neither visible nor enabled, yet isEnabled is true. A later
    // activate brings the window in line with the stored state.
    const struct {
        const char* what;
        bool withWindow;
        std::vector<Step> steps;
        bool visible, enabled, isEnabled, isHidden;
    } cases[] = {
        {"hidden before show", true, {kHidden, kShow}, false, false, false, true},
        {"disabled before show", true, {kDisabled, kShow}, true, false, false, false},
        {"enabled while inactive", true, {kShow, kDeactivate, kEnabled}, false, false, true, false},
        {"enabled, then activated",
         true,
         {kShow, kDeactivate, kEnabled, kActivate},
         true,
         true,
         true,
         false},
        {"state set while inactive",
         true,
         {kShow, kDeactivate, kDisabled, kActivate},
         true,
         false,
         false,
         false},
        {"no window", false, {kShow, kEnabled}, false, false, false, true},
    };
    for (const auto& c : cases) {
        auto component = probe(dialog.window(), c.withWindow);
        // The order of the steps is what is being tested, since the same calls in another order
        // may end in a different state.
        for (Step step : c.steps) {
            switch (step) {
                case kHidden:
                    component->setHidden();
                    break;
                case kDisabled:
                    component->setDisabled(false);
                    break;
                case kEnabled:
                    component->setEnabled();
                    break;
                case kShow:
                    component->show();
                    break;
                case kActivate:
                    component->activate();
                    break;
                case kDeactivate:
                    component->deactivate();
                    break;
            }
        }
        HWND window = component->getHandle();
        EXPECT_EQ(window != nullptr, c.withWindow) << c.what;
        // The check for a handle comes first, so the case without a window yields false instead of
        // asking Windows about a null handle.
        EXPECT_EQ(window && IsWindowVisible(window), c.visible) << c.what;
        EXPECT_EQ(window && IsWindowEnabled(window), c.enabled) << c.what;
        EXPECT_EQ(component->isEnabled(), c.isEnabled) << c.what;
        EXPECT_EQ(component->isHidden(), c.isHidden) << c.what;
        if (!c.withWindow) {
            EXPECT_FALSE(component->setFocus()) << c.what;
        }
    }
}

TEST_F(ComponentBase, ShowQueuesTheWindowForErasingAndTakesTheNameAsCaption) {
    // Has to be switched on before show, because show itself queues the first rectangle.
    screen.keepRepaintLists = true;
    auto component = probe(dialog.window());
    component->show();
    ASSERT_EQ(screen.queuedWithErase().size(), 1u);
    const RECT r = screen.queuedWithErase().front();
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right, 50);
    EXPECT_TRUE(screen.queuedWithoutErase().empty());
    // Without erasing, the rectangle goes to the other list, which was still empty after show.
    component->invalidate(false);
    EXPECT_EQ(screen.queuedWithoutErase().size(), 1u);
    EXPECT_EQ(component->caption(), L"probe");
    wchar_t text[16] = {};
    GetWindowTextW(component->getHandle(), text, 16);
    EXPECT_STREQ(text, L"probe");
    // Every edge counts for hitTest; a hidden component has the empty rectangle.
    EXPECT_TRUE(component->hitTest(50, 22));
    // One step past the right edge at 50 is already a miss, while the corner 50,22 itself still
    // hits.
    EXPECT_FALSE(component->hitTest(51, 22));
    component->setHidden();
    const RECT empty = component->getRect();
    EXPECT_EQ(empty.right, 0);
}

// The window's own procedure, as a subclassed window passes messages on to it.
std::vector<UINT> g_ownProcedure;
// The procedure that recordingProcedure replaced. It must be set before that one has to pass a
// message on.
WNDPROC g_buttonProcedure = nullptr;
// Notes each message before it is handled. The answer 42 to WM_USER + 1 is one a plain button
// would not give, so a sender that gets 42 has been answered from here. CallWindowProcW is used
// for the rest because the stored value may be a special handle instead of a callable address.
LRESULT CALLBACK recordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    g_ownProcedure.push_back(message);
    if (message == WM_USER + 1)
        return 42;
    return CallWindowProcW(g_buttonProcedure, window, message, wParam, lParam);
}

class Recorder {
  public:
    // The answer is set by the test through result; whether it matters depends on how the command
    // was made.
    bool record(const MemberArguments&) {
        heard.push_back(label);
        return result;
    }
    std::vector<std::string> heard;
    std::string label;
    bool result = true;
};

// The condition of a message action: the command runs for messages on which this answers true.
bool isUser1(UINT message, WPARAM, LPARAM) {
    return message == WM_USER + 1;
}

TEST_F(ComponentBase, MessageActionsRunAfterTheWindowsOwnProcedure) {
    auto component = probe(dialog.window());
    component->show();
    HWND window = component->getHandle();
    // The recorder must be in place before the first action is added, so that the component ends
    // up in front of it and passes messages on to it. Placed later, it would sit in front of the
    // component and would still hear suppressed messages.
    g_buttonProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&recordingProcedure)));
    g_ownProcedure.clear();

    auto first = std::make_shared<Recorder>();
    first->label = "first";
    first->result = false;  // answers of actions change nothing
    auto second = std::make_shared<Recorder>();
    second->label = "second";
    second->heard = {};
    component->addMessageAction(&isUser1, makeReportingMemberCommand(first, &Recorder::record));
    component->addMessageAction(&isUser1, makeReportingMemberCommand(second, &Recorder::record));
    // The sender gets the answer of the window's own procedure, although the first action answered
    // false, and that false does not keep the second action from running.
    EXPECT_EQ(SendMessageW(window, WM_USER + 1, 0, 0), 42);
    EXPECT_EQ(first->heard.size(), 1u);
    EXPECT_EQ(second->heard.size(), 1u);
    EXPECT_EQ(g_ownProcedure, std::vector<UINT>{WM_USER + 1});

    // Suppressed: the own procedure never hears it and the answer is 0; the actions still run.
    component->suppressMessage(WM_USER + 1);
    EXPECT_EQ(SendMessageW(window, WM_USER + 1, 0, 0), 0);
    EXPECT_EQ(g_ownProcedure.size(), 1u);
    EXPECT_EQ(second->heard.size(), 2u);

    // Destroyed: the own procedure is back before the window goes.
    component.reset();
    EXPECT_FALSE(IsWindow(window));
    // Other messages may pass during destruction as well, so the list is searched for this one and
    // not compared as a whole.
    EXPECT_NE(std::find(g_ownProcedure.begin(), g_ownProcedure.end(), UINT(WM_DESTROY)),
              g_ownProcedure.end());
}

TEST_F(ComponentBase, AWindowWithoutItsComponentAnswersZero) {
    auto component = probe(dialog.window());
    component->show();
    HWND window = component->getHandle();
    // The component's procedure is put on the window by hand, without an action having been added.
    // A button captioned "probe" would answer 5 to the length query, so 0 shows that the message
    // was not passed on to it.
    SetWindowLongPtrW(window, GWLP_WNDPROC,
                      reinterpret_cast<LONG_PTR>(&GuiComponent::componentWindowProc));
    EXPECT_EQ(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0), 0);
}

TEST(MemberCommands, DeadTargetsAndFalseStepsEndTheChain) {
    auto first = std::make_shared<Recorder>();
    first->label = "first";
    auto last = std::make_shared<Recorder>();
    last->label = "last";
    // Counts the calls of both recorders together. The plain chain adds two; the reporting chain
    // adds one, for first, and ends before last, which makes three.
    auto heard = [&] { return first->heard.size() + last->heard.size(); };

    // The plain form answers true whatever the member says; the reporting form ends the chain.
    first->result = false;
    auto plain = makeMemberCommand(first, &Recorder::record);
    plain->append(makeMemberCommand(last, &Recorder::record));
    EXPECT_TRUE(plain->execute());
    EXPECT_EQ(heard(), 2u);
    auto reporting = makeReportingMemberCommand(first, &Recorder::record);
    reporting->append(makeMemberCommand(last, &Recorder::record));
    EXPECT_FALSE(reporting->execute());
    EXPECT_EQ(heard(), 3u);

    // A target that died makes the command fail without calling anything.
    auto gone = std::make_shared<Recorder>();
    auto orphan = makeMemberCommand(gone, &Recorder::record);
    gone.reset();
    EXPECT_FALSE(orphan->execute());

    // A null member calls nothing either.
    bool (Recorder::*none)(const MemberArguments&) = nullptr;
    // The target is alive, so the failure is due to the member alone. The null sits in a typed
    // variable because a bare nullptr would give the template no signature to deduce.
    EXPECT_FALSE(makeMemberCommand(first, none)->execute());
}

TEST(ControlIds, FreedIdsComeBackNewestFirstAndTheRangeEnds) {
    ControlIdPool pool;
    EXPECT_EQ(pool.allocate(), 1000);
    EXPECT_EQ(pool.allocate(), 1001);
    EXPECT_EQ(pool.allocate(), 1002);
    // Freed ids are handed out again last in, first out: after 1000 and then 1002 are freed, 1002
    // comes back first, and both come before the unused 1003.
    pool.free(1000);
    pool.free(1002);
    // 0xFFFF is the answer of an exhausted pool and not an id. Freeing it is ignored; otherwise
    // the next allocate would return it.
    pool.free(0xFFFF);
    EXPECT_EQ(pool.allocate(), 1002);
    EXPECT_EQ(pool.allocate(), 1000);

    ControlIdPool fresh;
    // The range runs from 1000 to 32767, which is 31768 ids, since 1000 + 31767 = 32767. The
    // assertion ends the test at the first mismatch instead of reporting thousands of them.
    for (int i = 0; i < 31768; ++i)
        ASSERT_EQ(fresh.allocate(), 1000 + i);
    EXPECT_EQ(fresh.allocate(), 0xFFFF);
}

TEST_F(ComponentBase, ADestroyedComponentGivesItsIdBack) {
    auto pool = std::make_shared<ControlIdPool>();
    const uint16_t id = pool->allocate();
    auto component = makeSharedChecked(new Probe(L"p", dialog.window(), pool, id));
    component.reset();
    // Had the id not been returned, the pool would go on to the next number. The component was not
    // shown, so giving the id back does not depend on a window.
    EXPECT_EQ(pool->allocate(), id);
}

TEST_F(ComponentBase, FindOperationsMatchNameAndTypeName) {
    auto component = probe(dialog.window());
    EXPECT_EQ(component->findComponent(L"", L""), component);
    // The type name comes first and the component's name second; here they differ in nothing but
    // the capital letter.
    EXPECT_EQ(component->findComponent(L"Probe", L"probe"), component);
    EXPECT_EQ(component->findComponent(L"", L"other"), nullptr);
    EXPECT_EQ(component->findComponent(L"GuiContainer", L""), nullptr);
    // Probe is built without a coordinator, so there is none to find.
    EXPECT_EQ(component->findCoordinator(L"", L""), nullptr);
}

// The property sheet: a window whose messages are recorded.
struct SheetMessage {
    UINT message;
    WPARAM wParam;
};
std::vector<SheetMessage> g_sheet;
// Swallows the messages and answers 7, so that a notice that reached the sheet can be told from
// the 0 returned when none was sent.
LRESULT CALLBACK sheetProcedure(HWND, UINT message, WPARAM wParam, LPARAM) {
    g_sheet.push_back({message, wParam});
    return 7;
}

TEST_F(ComponentBase, PageChangesReachThePropertySheet) {
    HWND sheet = CreateWindowExW(0, L"Static", L"sheet", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr,
                                 nullptr, nullptr);
    HWND page = CreateWindowExW(0, L"Static", L"", WS_CHILD, 0, 0, 200, 100, sheet, nullptr,
                                nullptr, nullptr);
    HWND inner = CreateWindowExW(0, L"Static", L"", WS_CHILD, 0, 0, 100, 50, page, nullptr, nullptr,
                                 nullptr);
    // As a popup it is owned by the sheet and is not a child of the page, so the way up from it
    // does not lead through the page.
    HWND dialogWindow = CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 100, 50, sheet, nullptr,
                                        nullptr, nullptr);
    ScreenDouble pageScreen(L"PropertyPage");
    SubScreenDouble subScreen(page);
    ScreenDouble subDialog(L"SubDialog");
    // The search reads the screen from the window's user data, and the type name given to the
    // double makes this one a property page. The sheet gets no screen.
    SetWindowLongPtrW(page, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&pageScreen));
    SetWindowLongPtrW(inner, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&subScreen));
    SetWindowLongPtrW(dialogWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&subDialog));
    SetWindowLongPtrW(sheet, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&sheetProcedure));
    // Drops whatever arrived while the windows were set up, so that the count below covers the
    // notices alone.
    g_sheet.clear();

    EXPECT_EQ(notifyPageChanged(page), 7);
    // Sent from the nested screen, the notice still carries the page's handle, because the search
    // climbs from inner to page first.
    EXPECT_EQ(notifyPageChanged(inner), 7);
    EXPECT_EQ(notifyPageChanged(dialogWindow), 0);
    EXPECT_EQ(notifyPageChanged(sheet), 0);  // no screen at all
    ASSERT_EQ(g_sheet.size(), 2u);
    for (const auto& heard : g_sheet) {
        EXPECT_EQ(heard.message, 0x468u);
        EXPECT_EQ(heard.wParam, reinterpret_cast<WPARAM>(page));
    }
    EXPECT_EQ(findPropertyPageWindow(inner), page);
    EXPECT_EQ(findPropertyPageWindow(dialogWindow), nullptr);
    DestroyWindow(dialogWindow);
    // The page and the inner window are children of the sheet and are destroyed with it, before
    // the doubles they point to go out of scope.
    DestroyWindow(sheet);
}

}  // namespace
