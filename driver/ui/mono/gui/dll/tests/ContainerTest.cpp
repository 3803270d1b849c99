/*
 * Builds small trees of real controls under the fixture's window and checks how containers and
 * their children affect each other. A group box's frame follows what is still visible inside it,
 * and the focus climbs to the parent when a container has nothing further to offer. The later
 * tests drive controls by clicks and messages: a button whose command disables it, a toggle icon
 * that steps its value, and a balloon icon that appears while its group is disabled. A tree is put
 * together first and then shown through its root, and state changes come after that.
 */
#include "driver/ui/mono/gui/dll/controls/GuiContainer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/controls/BalloonIconComponent.h"
#include "driver/ui/mono/gui/dll/controls/PushButtonComponent.h"
#include "driver/ui/mono/gui/dll/controls/ToggleIconComponent.h"
#include "driver/ui/mono/gui/dll/coordinators/CommandInvoker.h"
#include "driver/ui/mono/gui/dll/coordinators/MemberCommand.h"
#include "driver/ui/mono/gui/dll/coordinators/ValueAccessor.h"
#include "driver/ui/mono/gui/dll/tests/ControlMachine.h"

namespace {

// A derived container: its own type name keeps its parent a leaf.
class Panel : public GuiContainer {
  public:
    explicit Panel(HWND parent)
        : GuiContainer(L"panel", GeometryRecord{}, kNoId, parent, nullptr, nullptr, Plain, L"") {}
    std::wstring getTypeName() const override { return L"Panel"; }
};

class Containers : public guitest::ControlMachine {
  protected:
    std::shared_ptr<GuiContainer> groupBox(const wchar_t* name, int32_t y) {
        return GuiContainer::createGroupBox(name, GeometryRecord{5, y, 150, 40}, window(), ids,
                                            &metaData, GuiContainer::GroupBox, name);
    }
    std::shared_ptr<PushButtonComponent> button(const wchar_t* name, int32_t x, int32_t y,
                                                std::weak_ptr<Coordinator> coordinator = {}) {
        // The coordinator comes in as a weak_ptr, so a caller that supplies one holds it in a
        // variable of its own for as long as the button is used.
        return PushButtonComponent::create(name, GeometryRecord{x, y, 40, 14}, window(),
                                           coordinator, ids, &metaData, GuiComponent::kNoId);
    }
    static bool frameShown(const std::shared_ptr<GuiContainer>& box) {
        // A control without a window counts as not shown. IsWindowVisible is also false when a
        // parent window is hidden, so the fixture's window has to be visible for a true result.
        return box->getHandle() && IsWindowVisible(box->getHandle());
    }
};

TEST_F(Containers, FramesFollowWhatIsVisibleInside) {
    auto root = GuiContainer::create(L"root", window());
    auto simple = groupBox(L"simple", 5);
    simple->addChild(button(L"one", 10, 15));
    auto outer = groupBox(L"outer", 50);
    auto left = GuiContainer::create(L"left", window());
    auto right = GuiContainer::create(L"right", window());
    left->addChild(button(L"two", 10, 60));
    right->addChild(button(L"three", 60, 60));
    outer->addChild(left);
    outer->addChild(right);
    root->addChild(simple);
    root->addChild(outer);
    root->show();
    // simple holds only a button and is a leaf; outer holds two plain containers and is not, so
    // its frame depends on what is visible within them.
    EXPECT_TRUE(simple->isLeaf());
    EXPECT_FALSE(outer->isLeaf());
    EXPECT_TRUE(frameShown(simple));
    EXPECT_TRUE(frameShown(outer));

    simple->setHidden();
    EXPECT_FALSE(frameShown(simple));
    simple->setEnabled();
    EXPECT_TRUE(frameShown(simple));
    simple->deactivate();
    EXPECT_FALSE(frameShown(simple));

    // One visible side is enough to keep the outer frame. It goes when left and right are both
    // inactive, and right's return brings it back.
    left->deactivate();
    EXPECT_TRUE(frameShown(outer));
    right->deactivate();
    EXPECT_FALSE(frameShown(outer));
    right->activate();
    EXPECT_TRUE(frameShown(outer));

    // Hidden as a whole, the frame stays hidden while what is inside follows its items.
    outer->deactivate();
    left->setEnabled();
    right->setDisabled(false);
    EXPECT_FALSE(frameShown(outer));
    // The frame is checked after activate and one more state change inside, which shows that
    // hiding the whole leaves no lasting mark.
    outer->activate();
    right->setEnabled();
    EXPECT_TRUE(frameShown(outer));

    // A plain container has no window and is never enabled; the focus still reaches its child.
    EXPECT_EQ(left->getHandle(), nullptr);
    EXPECT_TRUE(right->isHidden());
    EXPECT_FALSE(right->isEnabled());
    EXPECT_TRUE(right->setFocus());

    auto leafParent = GuiContainer::create(L"p", window());
    leafParent->addChild(std::make_shared<Panel>(window()));
    EXPECT_TRUE(leafParent->isLeaf());
}

TEST_F(Containers, TheFocusWalksForwardAndWrapsAtTheRoot) {
    auto root = GuiContainer::create(L"root", window());
    auto first = button(L"first", 5, 5);
    auto nested = GuiContainer::create(L"nested", window());
    auto inner = button(L"inner", 50, 5);
    auto after = button(L"after", 95, 5);
    nested->addChild(inner);
    root->addChild(first);
    root->addChild(nested);
    root->addChild(after);
    root->show();

    // inner is the last child of nested, so the search climbs to root and goes on behind nested.
    EXPECT_TRUE(nested->focusNext(inner));
    EXPECT_EQ(GetFocus(), after->getHandle());
    // after is the last child of root, so the search starts over at first. Asking the button
    // itself, as below, gives the same result by way of its parent.
    EXPECT_TRUE(root->focusNext(after));
    EXPECT_EQ(GetFocus(), first->getHandle());
    EXPECT_TRUE(after->focusNext(nullptr));
    EXPECT_EQ(GetFocus(), first->getHandle());

    // Searches go through the tree.
    EXPECT_EQ(root->findComponent(L"", L"inner"), inner);
    EXPECT_EQ(root->findComponent(L"GuiContainer", L""), nested);
    EXPECT_EQ(root->findNameByWindow(after->getHandle()), L"after");
    // The rectangle spans the children, from first's left edge at 5 to after's right edge at 95 +
    // 40 = 135.
    const RECT all = root->getRect();
    EXPECT_EQ(all.left, 5);
    EXPECT_EQ(all.right, 135);
}

// What a push button's command does to the button.
struct Disabler {
    // Disables the button from within its own click. The count rises either way, so a test can
    // tell that the command ran even when it changes nothing.
    void run() {
        if (disable)
            target->setDisabled(false);
        ++runs;
    }
    // Filled in last: the button is created with the invoker, and the invoker with this object, so
    // the button does not exist yet when this object is made.
    std::shared_ptr<GuiComponent> target;
    bool disable = true;
    int runs = 0;
};

TEST_F(Containers, AButtonThatDisablesItselfMovesTheFocusOn) {
    for (bool disable : {true, false}) {
        auto disabler = std::make_shared<Disabler>();
        disabler->disable = disable;
        auto invoker =
            CommandInvoker::create(L"run", nullptr, makeMemberCommand(disabler, &Disabler::run));
        auto root = GuiContainer::create(L"root", window());
        auto clicked = button(L"clicked", 5, 5, invoker);
        auto next = button(L"next", 50, 5);
        disabler->target = clicked;
        root->addChild(clicked);
        root->addChild(next);
        screen.root = root;
        root->show();
        platform::testing::click(clicked->getHandle());
        EXPECT_EQ(disabler->runs, 1) << disable;
        // A disabled button cannot keep the focus, so it moves to the next sibling; otherwise the
        // click leaves it on the clicked button.
        EXPECT_EQ(GetFocus(), disable ? next->getHandle() : clicked->getHandle()) << disable;
        // Lets go of this round's tree before the next round builds controls with the same names.
        screen.root.reset();
    }
}

class StepCounter : public ValueAccessor {
  public:
    void selectNext() override { ++steps; }
    int steps = 0;
};

TEST_F(Containers, AToggleIconStepsItsFeatureOnEachClickWhileEnabled) {
    auto target = std::make_shared<StepCounter>();
    auto icon = ToggleIconComponent::create(L"orientation", GeometryRecord{20, 20, 16, 16},
                                            window(), {}, ids, &metaData, storage, target, true);
    screen.root = icon;
    icon->show();
    // System cursors are shared, so loading the hand gives the same handle each time and cursors
    // can be compared by handle.
    HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
    platform::testing::click(icon->getHandle());
    platform::testing::click(icon->getHandle());
    EXPECT_EQ(target->steps, 2);
    EXPECT_EQ(platform::testing::currentCursor(), hand);

    // Over it, the hand is set on every mouse message, which stays unhandled; WM_SETCURSOR is
    // answered TRUE.
    const LPARAM inside = MAKELPARAM(25, 25);
    for (UINT message : {UINT(WM_MOUSEMOVE), UINT(WM_RBUTTONDOWN), UINT(WM_LBUTTONDBLCLK)}) {
        // Cleared before each message, so a hand found afterwards was set by this message and not
        // by an earlier one.
        SetCursor(nullptr);
        LRESULT result = 0;
        EXPECT_FALSE(icon->handleMessage(window(), message, 0, inside, result)) << message;
        EXPECT_EQ(platform::testing::currentCursor(), hand) << message;
    }
    LRESULT result = 0;
    EXPECT_TRUE(icon->handleMessage(window(), WM_SETCURSOR, 0, 0, result));
    EXPECT_EQ(result, TRUE);

    // Once disabled, the icon ignores both the button release and WM_SETCURSOR: the steps stay at
    // 2 and the cleared cursor does not become the hand.
    icon->setDisabled(false);
    SetCursor(nullptr);
    EXPECT_FALSE(icon->handleMessage(window(), WM_LBUTTONUP, 0, inside, result));
    EXPECT_FALSE(icon->handleMessage(window(), WM_SETCURSOR, 0, 0, result));
    EXPECT_EQ(target->steps, 2);
    EXPECT_NE(platform::testing::currentCursor(), hand);
}

TEST_F(Containers, ABalloonShowsWhileItsGroupIsDisabledAndFollowsItsTarget) {
    auto group = GuiContainer::create(L"group", window());
    auto balloon = BalloonIconComponent::create(L"balloon", GeometryRecord{100, 0, 14, 14},
                                                window(), {}, ids, &metaData, storage, false);
    auto target = button(L"target", 5, 40);
    group->addChild(target);
    group->addChild(balloon);
    balloon->setBalloonTarget(target);
    group->show();
    group->setEnabled();
    EXPECT_TRUE(balloon->isHidden());
    // The icon goes against its group: disabling the group brings it up, and it reports itself
    // enabled although its group is not.
    group->setDisabled(false);
    EXPECT_TRUE(IsWindowVisible(balloon->getHandle()));
    EXPECT_TRUE(balloon->isEnabled());
    // This balloon was created with false as the last argument, so hideIcon and showIcon change
    // nothing and the group's state alone decides.
    balloon->hideIcon();
    EXPECT_TRUE(IsWindowVisible(balloon->getHandle()));
    group->setEnabled();
    EXPECT_FALSE(IsWindowVisible(balloon->getHandle()));
    balloon->showIcon();
    EXPECT_FALSE(IsWindowVisible(balloon->getHandle()));
    // With true as the argument the icon stays hidden, unlike the same call with false.
    group->setDisabled(true);
    EXPECT_FALSE(IsWindowVisible(balloon->getHandle()));

    // Target rows 40..54: the icon's top becomes (40 + 54 - 14) / 2 = 40; x stays.
    group->setDisabled(false);
    // The icon was created with its top at 0, so the 40 found below comes from following the
    // target.
    SendMessageW(target->getHandle(), WM_SIZE, 0, 0);
    RECT r{};
    GetWindowRect(balloon->getHandle(), &r);
    // GetWindowRect gives screen coordinates; mapping two points converts both corners to the
    // client coordinates in which the geometry records are written.
    MapWindowPoints(nullptr, window(), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.left, 100);

    // Manual: its coordinator decides.
    auto manual = BalloonIconComponent::create(L"manual", GeometryRecord{120, 0, 14, 14}, window(),
                                               {}, ids, &metaData, storage, true);
    manual->show();
    // For the other balloon this call would show the icon and setEnabled would hide it. Here
    // neither does, and the last hideIcon or showIcon holds.
    manual->setDisabled(false);
    manual->hideIcon();
    EXPECT_FALSE(IsWindowVisible(manual->getHandle()));
    manual->showIcon();
    manual->setEnabled();
    EXPECT_TRUE(IsWindowVisible(manual->getHandle()));
}

}  // namespace
