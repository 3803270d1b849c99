// The agents of the settings-set list, its management dialog and the register button, over the
// sheet's settings-set model.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <commctrl.h>
#include <windows.h>

#include "common/foundation/JsonPath.h"
#include "common/script/DIContainer.h"
#include "common/script/LayoutRepository.h"
#include "driver/ui/mono/gui/dll/DialogUnits.h"
#include "driver/ui/mono/gui/dll/ScreenEnvironment.h"
#include "driver/ui/mono/gui/dll/SubDialog.h"
#include "driver/ui/mono/gui/dll/agents/ButtonAgents.h"
#include "driver/ui/mono/gui/dll/agents/PrinterAgents.h"
#include "driver/ui/mono/gui/dll/agents/ScreenAgents.h"
#include "driver/ui/mono/gui/dll/agents/ShortcutAgents.h"
#include "driver/ui/mono/gui/dll/agents/UtilityInputAgents.h"
#include "driver/ui/mono/gui/dll/controls/GuiContainer.h"
#include "driver/ui/mono/gui/dll/controls/ListViewComponent.h"
#include "driver/ui/mono/gui/dll/shortcut/ShortcutCoordinator.h"
#include "driver/ui/mono/gui/dll/shortcut/ShortcutManager.h"
#include "driver/ui/mono/gui/dll/shortcut/ShortcutModel.h"
#include "driver/ui/mono/gui/dll/tests/ShortcutMachine.h"

namespace {

using Params = std::shared_ptr<DI::Set::Hash>;

// A dialog whose openDialog plays the dialog the layout names.
class OpeningDialog : public SubDialog {
  public:
    explicit OpeningDialog(HWND owner) : SubDialog(L"page", ScreenEnvironment(), owner) {}
    // The name is noted first, then the scripted user acts. What the script stores is in place
    // when this returns, just as after a modal dialog has closed.
    void openDialog(const std::wstring& name) override {
        opened.push_back(name);
        if (play)
            play();
    }
    std::vector<std::wstring> opened;
    // Left empty, it stands for a dialog that is closed without storing anything.
    std::function<void()> play;
};

// Builds agents either singly, from a hand-made parameter hash, or together from a sample layout,
// and shows the resulting group in the test window. The models come from the base fixture; the
// context hands them to the agents. Notifications of the settings model bring the controls up to
// date, and dialogs that a button opens end up in the list of the opening dialog.
class ShortcutAgents : public guitest::ShortcutMachine {
  protected:
    void SetUp() override {
        ShortcutMachine::SetUp();
        if (HasFatalFailure())
            return;
        // The context below takes copies of the pointers, so the sheet is opened before it is
        // filled.
        ASSERT_NE(open(), nullptr);
        context->window = window();
        context->metaData = &wordingData;
        context->controlIds = ids;
        context->localStorage = storage;
        context->settingsModel = settings;
        context->shortcutModel = model;
        dialog = std::make_shared<OpeningDialog>(window());
    }
    // The shown group is let go first, then the agents and the layout, and the base fixture comes
    // last, so that no control is still held by this fixture when the base is taken down. A build
    // begun by buildSample is finished here, before its layout goes.
    void TearDown() override {
        screen.root.reset();
        agents.clear();
        if (layout && layout->getContainer())
            layout->getContainer()->finishBuild();
        layout.reset();
        layouts.reset();
        ShortcutMachine::TearDown();
    }
    // Each call gives a fresh hash, so a test can add keys without changing those of another. The
    // dialog goes in as its base Screen, the width is in dialog units.
    Params params(int32_t width = 300) {
        Params p = std::make_shared<DI::Set::Hash>();
        p->add(std::make_shared<DI::InstanceValue>(context, L"ScreenContext"), L"context");
        p->add(std::make_shared<DI::InstanceValue>(std::static_pointer_cast<Screen>(dialog),
                                                   L"Screen::Dialog"),
               L"screen");
        p->add(std::make_shared<DI::Integer>(5), L"x");
        p->add(std::make_shared<DI::Integer>(20), L"y");
        p->add(std::make_shared<DI::Integer>(width), L"width");
        p->add(std::make_shared<DI::Integer>(100), L"height");
        return p;
    }
    static void put(const Params& p, const wchar_t* key, const wchar_t* text) {
        p->add(std::make_shared<DI::String>(text), key);
    }
    // The two counts are passed as they are, zero included, so that a test can give a layout with
    // only one of them.
    static Params iconLayout(int32_t size, int32_t horizontal, int32_t vertical) {
        Params hash = std::make_shared<DI::Set::Hash>();
        hash->add(std::make_shared<DI::Integer>(size), L"size");
        hash->add(std::make_shared<DI::Integer>(horizontal), L"horizontal");
        hash->add(std::make_shared<DI::Integer>(vertical), L"vertical");
        return hash;
    }
    // The agent's group, shown in the dialog.
    std::shared_ptr<GuiComponent> shown(const std::shared_ptr<AgentFactory>& agent) {
        // The agent is kept beside its group until the test clears the list or ends. If the agent
        // makes no component, nothing is shown and the caller gets null.
        agents.push_back(agent);
        auto group = std::static_pointer_cast<GuiComponent>(agent->getComponent());
        if (group) {
            screen.root = group;
            group->show();
        }
        return group;
    }
    // Gives the list view inside the agent's group, not the group itself, or null if either is
    // missing.
    std::shared_ptr<GuiComponent> list(const Params& p) {
        auto group = shown(ShortcutAgentFactory::createComponent(L"presets", p));
        return group ? group->findComponent(L"ListViewComponent", L"presets") : nullptr;
    }
    // The view is changed in the loaded document, so it has to be set before the agent that reads
    // it is made.
    void setView(const wchar_t* view) {
        JsonPath::setString(*storage->getDocument(L"gui/main", L"documentproperties_defaults"),
                            L".shortcut_view", {}, view);
    }
    // SendMessage calls the window procedure at once and returns when it is done, so no message
    // loop is needed. The tests call this between a change in the model and a look at the list's
    // items.
    void pump() { SendMessageW(window(), WM_USER, 0, 0); }
    static LONG secondIconLeft(const std::shared_ptr<GuiComponent>& list) {
        // The message takes the wanted kind of rectangle in the left field and overwrites it with
        // the answer.
        RECT r{LVIR_BOUNDS, 0, 0, 0};
        SendMessageW(list->getHandle(), LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
        return r.left;
    }
    static int columnWidth(const std::shared_ptr<GuiComponent>& list, int column) {
        LVCOLUMNW info{};
        info.mask = LVCF_WIDTH;
        SendMessageW(list->getHandle(), LVM_GETCOLUMNW, WPARAM(column),
                     reinterpret_cast<LPARAM>(&info));
        return info.cx;
    }
    // A component that was not found counts as disabled, so a wrong name gives false and not a
    // crash.
    static bool enabled(const std::shared_ptr<GuiComponent>& component) {
        return component && IsWindowEnabled(component->getHandle());
    }
    // The notification is sent to the parent as the control would send it. Its header names no
    // row, so the set has to be selected first for the double click to mean it.
    void doubleClick(const std::shared_ptr<ListViewComponent>& list, const std::wstring& id) {
        list->selectValue(id);
        pump();
        NMHDR header{list->getHandle(), list->getId(), UINT(NM_DBLCLK)};
        SendMessageW(window(), WM_NOTIFY, list->getId(), reinterpret_cast<LPARAM>(&header));
    }
    // A sample layout built as the screen double's, with the agents it uses; the root shown.
    std::shared_ptr<GuiComponent> buildSample(const wchar_t* name, const wchar_t* screenType,
                                              const wchar_t* probe) {
        layouts = std::make_shared<LayoutRepository>(storage, L"gui/layout");
        // Type names as the layouts write them, each with the function that makes its agent. A
        // sample page using another agent type needs a further line here.
        const struct {
            const wchar_t* type;
            ComponentFactory create;
        } agentsOf[] = {
            {L"Screen::PropertyPage", PageAgentFactory::createComponent},
            {L"Screen::Dialog", DialogAgentFactory::createComponent},
            {L"Gui::ConfigImage", ConfigImageAgentFactory::createComponent},
            {L"Gui::PushButton::OpenDialog", OpenDialogAgentFactory::createComponent},
            {L"Gui::PushButton::Pure", PureButtonAgentFactory::createComponent},
            {L"Gui::PushButton::Ok", OkAgentFactory::createComponent},
            {L"Gui::PushButton::Cancel", CancelAgentFactory::createComponent},
            {L"Gui::PushButton::RegisterShortcut", ShortcutRegisterAgentFactory::createComponent},
            {L"Gui::ShortcutList", ShortcutAgentFactory::createComponent},
            {L"Gui::ShortcutList::Management", ShortcutManageAgentFactory::createComponent},
            {L"Gui::EditBox::Util", EditBoxConfigAgentFactory::createComponent},
        };
        // The factories are registered before the layout is loaded.
        for (const auto& agent : agentsOf)
            layouts->registerFactory(agent.type, agent.create);
        layout = layouts->load(name);
        if (!layout)
            return nullptr;
        const std::shared_ptr<DIContainer>& container = layout->getContainer();
        // One dialog object serves both kinds of screen; only the type name it is registered under
        // differs, so that a layout asking for a property page or for a dialog finds it.
        container->addInstance({L"screen", screenType, std::static_pointer_cast<Screen>(dialog)});
        container->addInstance({L"context", L"ScreenContext", context});
        // The build is opened after both instances are in the container and before the first
        // component is asked for. It stays open while the test runs, and TearDown finishes it.
        container->startBuild();
        auto root = std::static_pointer_cast<GuiComponent>(layout->getComponent(name));
        if (root) {
            screen.root = root;
            root->show();
        }
        // A missing probe is reported as a failure, but the root is still returned; callers have
        // to look up the controls they need and check them themselves.
        EXPECT_NE(root ? root->findComponent(L"", probe) : nullptr, nullptr) << probe;
        return root;
    }
    // Windows calls a window visible only if its parents are visible too, so the group must have
    // been shown before this is asked.
    static bool visible(const std::shared_ptr<GuiComponent>& component) {
        return component && IsWindowVisible(component->getHandle());
    }

    std::shared_ptr<ScreenContext> context = std::make_shared<ScreenContext>();
    std::shared_ptr<OpeningDialog> dialog;
    std::vector<std::shared_ptr<AgentFactory>> agents;
    std::shared_ptr<LayoutRepository> layouts;
    std::shared_ptr<Layout> layout;
};

TEST_F(ShortcutAgents, OnlyTheWordListGivesAReport) {
    // The comparison is exact: "List" with a capital is not the word and gives icons, like an
    // unknown or absent type. As LVS_ICON is 0, the style has to be masked before it is compared.
    const struct {
        const wchar_t* viewType;  // null: absent
        LONG_PTR view;
    } cases[] = {
        {L"list", LVS_REPORT}, {L"List", LVS_ICON}, {L"icons", LVS_ICON}, {nullptr, LVS_ICON}};
    for (const auto& c : cases) {
        Params p = params();
        if (c.viewType)
            put(p, L"view_type", c.viewType);
        auto presets = list(p);
        ASSERT_NE(presets, nullptr);
        EXPECT_EQ(GetWindowLongPtrW(presets->getHandle(), GWL_STYLE) & LVS_TYPEMASK, c.view)
            << (c.viewType ? c.viewType : L"(none)");
    }
}

TEST_F(ShortcutAgents, TheNameTakesAThirdOfTheWidth) {
    Params p = params(300);
    put(p, L"view_type", L"list");
    auto presets = list(p);
    ASSERT_NE(presets, nullptr);
    // Of 300 units the name gets 300 / 3 = 100 and the second column the remaining 200. Both are
    // scaled to pixels, since the control reports pixels.
    EXPECT_EQ(columnWidth(presets, 0), DialogUnits::scaleX(100));
    EXPECT_EQ(columnWidth(presets, 1), DialogUnits::scaleX(200));
}

TEST_F(ShortcutAgents, AnIconLayoutNeedsBothCounts) {
    std::vector<LONG> lefts;
    // The first entry is a null hash: no layout key at all, which gives the position the others
    // are measured against. The next two lack one count, the last has both.
    for (const Params& layoutHash :
         {Params(), iconLayout(40, 4, 0), iconLayout(40, 0, 3), iconLayout(40, 4, 2)}) {
        Params p = params();
        if (layoutHash)
            p->add(layoutHash, L"icon_layout");
        auto presets = list(p);
        ASSERT_NE(presets, nullptr);
        settings->notifyObservers();
        pump();
        // The position of the second icon is compared, so the list must hold at least two sets.
        ASSERT_GE(SendMessageW(presets->getHandle(), LVM_GETITEMCOUNT, 0, 0), 2);
        lefts.push_back(secondIconLeft(presets));
        agents.clear();
    }
    // A layout with one count at zero is treated as if there were none, so the icons keep their
    // usual spacing; only 4 by 2 moves the second icon.
    EXPECT_EQ(lefts[1], lefts[0]);
    EXPECT_EQ(lefts[2], lefts[0]);
    EXPECT_NE(lefts[3], lefts[0]);
}

TEST_F(ShortcutAgents, BothViewLabelsStandAtOnePlaceAndTheViewShowsOne) {
    // The agent makes both labels in either view, so both are looked up each time and only their
    // visibility may differ.
    for (const wchar_t* view : {L"list", L"icon"}) {
        setView(view);
        auto group = shown(ShortcutAgentFactory::createComponent(L"presets", params()));
        ASSERT_NE(group, nullptr);
        auto listLabel = group->findComponent(L"StaticComponent", L"presets_list");
        auto iconLabel = group->findComponent(L"StaticComponent", L"presets_icon");
        ASSERT_NE(listLabel, nullptr);
        ASSERT_NE(iconLabel, nullptr);
        settings->notifyObservers();
        RECT a{}, b{};
        GetWindowRect(listLabel->getHandle(), &a);
        GetWindowRect(iconLabel->getHandle(), &b);
        // Equal rectangles mean that one label would cover the other if both were shown.
        EXPECT_EQ(std::vector<LONG>({a.left, a.top, a.right, a.bottom}),
                  std::vector<LONG>({b.left, b.top, b.right, b.bottom}));
        EXPECT_EQ(visible(listLabel), std::wstring(view) == L"list") << view;
        EXPECT_EQ(visible(iconLabel), std::wstring(view) == L"icon") << view;
        agents.clear();
    }
}

TEST_F(ShortcutAgents, TheRegisterButtonStoresWhatItsDialogLeft) {
    Params p = params();
    p->add(std::make_shared<DI::Integer>(22), L"height");
    put(p, L"dialog_name", L"dialog_shortcut_register");
    auto group = shown(ShortcutRegisterAgentFactory::createComponent(L"register", p));
    ASSERT_NE(group, nullptr);
    auto button = group->findComponent(L"PushButtonComponent", L"register");
    ASSERT_NE(button, nullptr);
    EXPECT_NE(group->findComponent(L"BalloonIconComponent", L""), nullptr);
    // The button takes its state from a notification of the settings model, so one is sent before
    // the state is read.
    settings->notifyObservers();
    // The settings are the factory set "standard": nothing to register.
    EXPECT_FALSE(IsWindowEnabled(button->getHandle()));
    // This value takes the settings away from the factory set, so there is something to register
    // and the button becomes enabled.
    settings->change(L"layout", L"4pagespersheet");
    EXPECT_TRUE(IsWindowEnabled(button->getHandle()));
    // A click reaches the parent as WM_COMMAND with the button's id and handle; sending that
    // directly spares moving the mouse.
    const auto click = [&] {
        SendMessageW(window(), WM_COMMAND, MAKEWPARAM(button->getId(), BN_CLICKED),
                     reinterpret_cast<LPARAM>(button->getHandle()));
    };

    // A cancelled dialog restores the temporary values: the name is empty.
    const std::vector<std::wstring> before = model->getNames(true);
    click();
    EXPECT_EQ(dialog->opened, (std::vector<std::wstring>{L"dialog_shortcut_register"}));
    EXPECT_EQ(model->getNames(true), before);

    // From now on the dialog leaves a name and a comment in the temporary document, which the
    // button reads once openDialog has returned.
    dialog->play = [&] {
        JsonPath::setString(storage->getTempDocument(), L".shortcut_new_name", {}, L"Four up");
        JsonPath::setString(storage->getTempDocument(), L".shortcut_new_comment", {}, L"mine");
    };
    click();
    // One set more than before, and it is the current one. The temporary name is empty again, so
    // the next dialog does not start with it, and the button is disabled because the settings now
    // match a registered set.
    EXPECT_EQ(model->getNames(true).size(), before.size() + 1);
    EXPECT_EQ(name(model->getCurrentName()), L"Four up");
    EXPECT_EQ(temp(L".shortcut_new_name"), L"");
    EXPECT_FALSE(IsWindowEnabled(button->getHandle()));
}

TEST_F(ShortcutAgents, TheSamplePagesListPressesItsButtons) {
    auto group = buildSample(L"page_presets", L"Screen::PropertyPage", L"presets");
    ASSERT_NE(group, nullptr);
    auto presets = std::static_pointer_cast<ListViewComponent>(
        group->findComponent(L"ListViewComponent", L"presets"));
    ASSERT_NE(presets, nullptr);
    ASSERT_NE(group->findCoordinator(L"ConfigImageCoordinator", L"preset_preview"), nullptr);
    settings->notifyObservers();
    pump();
    // A double click acts through the page's buttons: on a stored set it opens the management
    // dialog.
    doubleClick(presets, L"papersaving");
    EXPECT_EQ(dialog->opened, (std::vector<std::wstring>{L"dialog_shortcut_manage"}));
    settings->change(L"layout", L"4pagespersheet");
    pump();
    // After the change the list also offers "untitled" for the unsaved settings, and a double
    // click on it leads to the register dialog instead.
    doubleClick(presets, L"untitled");
    EXPECT_EQ(dialog->opened.back(), L"dialog_shortcut_register");
}

TEST_F(ShortcutAgents, TheManagementDialogWiresTheButtonsAfterItsList) {
    auto root = buildSample(L"dialog_shortcut_manage", L"Screen::Dialog", L"preset_sets");
    ASSERT_NE(root, nullptr);
    // The buttons and edit boxes follow the list's selection, so the list is brought up to date
    // before their states are read.
    settings->notifyObservers();
    pump();
    std::vector<bool> states;
    // The states are gathered in this order, the edit boxes last: up, down, delete, import,
    // export, name, comment. The expected vector below must keep it.
    for (const wchar_t* name :
         {L"preset_up", L"preset_down", L"preset_delete", L"preset_import", L"preset_export"})
        states.push_back(enabled(root->findComponent(L"PushButtonComponent", name)));
    for (const wchar_t* name : {L"preset_name", L"preset_comment"})
        states.push_back(enabled(root->findComponent(L"EditBoxComponent", name)));
    // The first set, "standard", is selected: a factory set cannot be moved up, deleted or
    // renamed.
    EXPECT_EQ(states, (std::vector<bool>{false, true, false, true, true, false, false}));
}

}  // namespace
