/*
 * Checks how frame, menu and group box agents turn layout parameters into windows on a host page.
 * A test fills a parameter hash, lets a factory make an agent, takes the agent's component and,
 * where needed, activates it and notifies the model. The results are read from the page: its
 * sub-screen with name, area and options, and the list of layouts built so far. Tests that loop
 * over cases with menus replace the page and its window each time, because a page goes on
 * answering with its first sub-screen.
 */
#include "driver/ui/mono/gui/dll/agents/FrameAgents.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <commctrl.h>

#include "common/script/ResourceResolver.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/DeviceSettingsScreen.h"
#include "driver/ui/mono/gui/dll/ScreenEnvironment.h"
#include "driver/ui/mono/gui/dll/SubScreen.h"
#include "driver/ui/mono/gui/dll/controls/GuiContainer.h"
#include "driver/ui/mono/gui/dll/controls/TabComponent.h"
#include "driver/ui/mono/gui/dll/tests/SubScreenTestSupport.h"

namespace {

using Params = std::shared_ptr<DI::Set::Hash>;

// Frames and menus on the host page of the sub-screen tests, whose layouts "a", "b", "fits",
// "taller" and "tall" are sub-screens.
class FrameAgents : public guitest::SubScreenHost {
  protected:
    // Builds the parameters shared by the factories: the script context, the screen as a typed
    // instance, and the position and size as integers. Tests add further entries to the same hash
    // before passing it on, as an optional entry left out selects the default.
    Params params(int32_t x, int32_t y, int32_t width, int32_t height) {
        Params p = std::make_shared<DI::Set::Hash>();
        p->add(std::make_shared<DI::InstanceValue>(host->createContext(), L"ScreenContext"),
               L"context");
        p->add(std::make_shared<DI::InstanceValue>(std::static_pointer_cast<Screen>(host),
                                                   L"Screen::PropertyPage"),
               L"screen");
        p->add(std::make_shared<DI::Integer>(x), L"x");
        p->add(std::make_shared<DI::Integer>(y), L"y");
        p->add(std::make_shared<DI::Integer>(width), L"width");
        p->add(std::make_shared<DI::Integer>(height), L"height");
        return p;
    }
    // Adds one integer after the texts, so each menu test also covers an entry that cannot be a
    // name. With two names the tab count of 2 proves that it was skipped.
    static std::shared_ptr<DI::Set::Array> names(std::vector<std::wstring> texts) {
        auto array = std::make_shared<DI::Set::Array>();
        for (const std::wstring& text : texts)
            array->add(std::make_shared<DI::String>(text), L"");
        array->add(std::make_shared<DI::Integer>(4), L"");  // no name: left out
        return array;
    }
    // The agent's group activated as the page's first activation does, and the page's model
    // notified.
    std::shared_ptr<GuiContainer> open(const std::shared_ptr<AgentFactory>& agent) {
        // Keeps the agent alive after this function returns, as the test goes on using the
        // component it made.
        agents.push_back(agent);
        // Casting a null component gives null again, so an agent that built nothing skips the
        // activation and the caller receives null.
        auto group = std::static_pointer_cast<GuiContainer>(agent->getComponent());
        if (group)
            group->activate();
        host->model()->notifyObservers();
        return group;
    }
    // The cast is unchecked and relies on the page holding a SubScreen or a class derived from it;
    // null stays null.
    std::shared_ptr<SubScreen> sub() { return std::static_pointer_cast<SubScreen>(host->sub()); }
    // An array lets one expectation compare and print all four numbers together.
    static std::array<int32_t, 4> area(const std::shared_ptr<SubScreen>& s) {
        const GeometryRecord& a = s->unitArea();
        return {a.x, a.y, a.width, a.height};
    }

    std::vector<std::shared_ptr<AgentFactory>> agents;
};

// With no subscreen_name the agent's own name "a" picks the layout, and the edge is on by default.
// The area loses one unit on each side: x is 10 + 1 = 11 and the width 200 - 2 = 198, while y and
// height stay as given.
TEST_F(FrameAgents, AFrameShowsTheLayoutOfItsOwnNameUnlessNamed) {
    open(FrameAgentFactory::createComponent(L"a", params(10, 20, 200, 80)));
    ASSERT_NE(sub(), nullptr);
    EXPECT_EQ(sub()->getName(), L"a");
    EXPECT_EQ(sub()->options(), SubScreen::FrameEdge);
    EXPECT_EQ(area(sub()), (std::array<int32_t, 4>{11, 20, 198, 80}));
    EXPECT_EQ(built, (std::vector<std::wstring>{L"a"}));
}

// A Boolean false clears the edge, leaving options of 0, and subscreen_name replaces the agent's
// own name "first" with "b".
TEST_F(FrameAgents, FrameEdgeAndASecondFrame) {
    Params first = params(0, 0, 100, 50);
    first->add(std::make_shared<DI::Boolean>(false), L"frame_edge");
    first->add(std::make_shared<DI::String>(L"b"), L"subscreen_name");
    open(FrameAgentFactory::createComponent(L"first", first));
    auto firstSub = sub();
    ASSERT_NE(firstSub, nullptr);
    EXPECT_EQ(firstSub->options(), 0);
    EXPECT_EQ(firstSub->getName(), L"b");

    // Written as text, the edge keeps its default; the page still sends help and defaults to
    // the first sub-screen only.
    Params second = params(0, 60, 100, 50);
    second->add(std::make_shared<DI::String>(L"no"), L"frame_edge");
    auto group = open(FrameAgentFactory::createComponent(L"a", second));
    ASSERT_NE(group, nullptr);
    // The second frame did build its layout, as the list below shows, yet the page still answers
    // with the first.
    EXPECT_EQ(sub(), firstSub);
    EXPECT_EQ(built, (std::vector<std::wstring>{L"b", L"a"}));
}

// The frame_edge entry is set to false but the options still hold the edge, so this kind of frame
// does not follow that parameter.
TEST_F(FrameAgents, TheDeviceFrameIsADeviceSettingsScreenOfItsOwnName) {
    Params p = params(10, 20, 200, 80);
    p->add(std::make_shared<DI::Boolean>(false), L"frame_edge");
    auto group = open(DeviceFrameAgentFactory::createComponent(L"options", p));
    ASSERT_NE(group, nullptr);
    // Checked with a dynamic cast because sub() casts only to the base class and would not notice
    // a plain sub-screen.
    EXPECT_NE(std::dynamic_pointer_cast<DeviceSettingsScreen>(host->sub()), nullptr);
    EXPECT_EQ(sub()->options(), SubScreen::FrameEdge);
    EXPECT_EQ(sub()->getName(), L"options");
}

// The screen entry is present but is a string, which must count as no screen. The factories still
// return an agent, so getComponent() can be called on it; only the component is null. The menu
// gets an entirely empty hash.
TEST_F(FrameAgents, WithoutAScreenNothingIsBuilt) {
    Params p = std::make_shared<DI::Set::Hash>();
    p->add(std::make_shared<DI::InstanceValue>(host->createContext(), L"ScreenContext"),
           L"context");
    p->add(std::make_shared<DI::String>(L"page"), L"screen");
    EXPECT_EQ(FrameAgentFactory::createComponent(L"a", p)->getComponent(), nullptr);
    EXPECT_EQ(DeviceFrameAgentFactory::createComponent(L"a", p)->getComponent(), nullptr);
    EXPECT_EQ(MenuListAgentFactory::createTabMenuList(L"m", std::make_shared<DI::Set::Hash>())
                  ->getComponent(),
              nullptr);
    EXPECT_EQ(host->sub(), nullptr);
}

// The first name is shown at the start, and the second layout is built only once its tab is
// chosen.
TEST_F(FrameAgents, TheTabMenuHoldsItsSubScreenBelowItsTabs) {
    Params p = params(10, 20, 300, 200);
    p->add(names({L"a", L"b"}), L"subscreen_names");
    auto group = open(MenuListAgentFactory::createTabMenuList(L"menu", p));
    ASSERT_NE(group, nullptr);
    ASSERT_NE(sub(), nullptr);
    // From 10, 20, 300, 200 the sub-screen starts at x 11 and y 42, 22 units down to clear the
    // tabs. Its right edge is 11 + 294 = 305 of 310 and its bottom 42 + 174 = 216 of 220, so it
    // stays inside the menu.
    EXPECT_EQ(area(sub()), (std::array<int32_t, 4>{11, 42, 294, 174}));
    EXPECT_EQ(sub()->options(), 0);
    EXPECT_TRUE(host->usesTabTexture());
    EXPECT_TRUE(sub()->usesTabTexture());
    EXPECT_EQ(sub()->getName(), L"a");

    // Clicking the second tab switches the sub-screen.
    auto tab = group->findComponent(L"TabComponent", L"menu");
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(SendMessageW(tab->getHandle(), TCM_GETITEMCOUNT, 0, 0), 2);
    // Setting the tab from code sends no TCN_SELCHANGE, so the notification is built by hand and
    // given straight to the group.
    SendMessageW(tab->getHandle(), TCM_SETCURSEL, 1, 0);
    NMHDR change{tab->getHandle(), tab->getId(), UINT(TCN_SELCHANGE)};
    LRESULT result = 0;
    group->handleMessage(hostWindow->window(), WM_NOTIFY, tab->getId(), LPARAM(&change), result);
    EXPECT_EQ(sub()->getName(), L"b");
    EXPECT_EQ(built, (std::vector<std::wstring>{L"a", L"b"}));
}

// With an area of height 150 the sub-screen lies below the menu, at y 20 + 60 = 80. Without one it
// takes the menu's own y and height. The width is 300 - 2 = 298 in each case, and switching off
// restoredefaults changes the options from 7 to 3, which drops the bit of value 4.
TEST_F(FrameAgents, IconMenuAreasAndOptions) {
    const struct {
        bool area;
        bool restore;
        std::array<int32_t, 4> unitArea;
        int32_t options;
    } cases[] = {
        {true, true, {11, 80, 298, 150}, 7},
        {false, true, {11, 20, 298, 60}, 7},
        {false, false, {11, 20, 298, 60}, 3},
    };
    for (const auto& c : cases) {
        Params p = params(10, 20, 300, 60);
        p->add(names({L"a", L"b"}), L"subscreen_names");
        if (c.area) {
            // Only the height is given; the other three numbers have to come from the menu's own
            // geometry.
            auto hash = std::make_shared<DI::Set::Hash>();
            hash->add(std::make_shared<DI::Integer>(150), L"height");
            p->add(hash, L"subscreen_area");
        }
        if (!c.restore)
            p->add(std::make_shared<DI::Boolean>(false), L"restoredefaults");
        auto agent = MenuListAgentFactory::createIconMenuList(L"menu", p);
        auto group = std::static_pointer_cast<GuiContainer>(agent->getComponent());
        ASSERT_NE(group, nullptr);
        auto made = std::static_pointer_cast<SubScreen>(host->sub());
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(area(made), c.unitArea);
        EXPECT_EQ(made->options(), c.options);
        EXPECT_NE(group->findComponent(L"ListViewComponent", L"menu"), nullptr);
        // A new page for the next case's menu.
        hostWindow.reset();
        host = std::make_shared<guitest::TestScreen>(L"page", environment, journal);
        hostWindow = std::make_unique<guitest::ScreenWindow>(host.get());
    }
}

// The stored name counts only when the menu offers it: "b" is shown, while "zz" and an empty text
// fall back to the first name, "a".
TEST_F(FrameAgents, TheInitialMenuComesFromItsAddressWhenOffered) {
    const struct {
        const wchar_t* stored;
        const wchar_t* shown;
    } cases[] = {{L"b", L"b"}, {L"zz", L"a"}, {L"", L"a"}};
    for (const auto& c : cases) {
        // Stored before the menu is made, and again for each case, so the value of the case before
        // cannot decide.
        ResourceResolver(storage).setString(L"temp:.menu", c.stored);
        Params p = params(10, 20, 300, 60);
        p->add(names({L"a", L"b"}), L"subscreen_names");
        p->add(std::make_shared<DI::String>(L"temp:.menu"), L"initial_menu_uri");
        auto agent = MenuListAgentFactory::createIconMenuList(L"menu", p);
        // The sub-screen is already there once the factory returns, before the component is asked
        // for. Its name is checked only after open(), when the initial menu has been chosen.
        auto sub = std::static_pointer_cast<SubScreen>(host->sub());
        open(agent);
        EXPECT_EQ(sub->getName(), c.shown) << c.stored;
        agents.clear();
        // The window was given a plain pointer to the page, so it must go before the page is
        // replaced.
        hostWindow.reset();
        host = std::make_shared<guitest::TestScreen>(L"page", environment, journal);
        hostWindow = std::make_unique<guitest::ScreenWindow>(host.get());
    }
}

// A width of 0 or a label of false gives a group without a window of its own. The child must be
// held and activated all the same, since the group still decides when its contents appear.
TEST_F(FrameAgents, GroupBoxesFrameTheirChildrenOnlyWithASizeAndALabel) {
    const struct {
        int32_t width;
        bool label;
        bool framed;
    } cases[] = {{120, true, true}, {0, true, false}, {120, false, false}};
    for (const auto& c : cases) {
        Params p = params(5, 5, c.width, 40);
        if (!c.label)
            p->add(std::make_shared<DI::Boolean>(false), L"label");
        auto child = GuiContainer::create(L"child", hostWindow->window());
        auto children = std::make_shared<DI::Set::Array>();
        children->add(std::make_shared<DI::InstanceValue>(child, L"Gui::StaticText"), L"");
        p->add(children, L"@children");
        auto agent = GroupBoxAgentFactory::createComponent(L"box", p);
        auto group = std::static_pointer_cast<GuiContainer>(agent->getComponent());
        ASSERT_NE(group, nullptr);
        group->activate();
        EXPECT_EQ(group->getHandle() != nullptr, c.framed) << c.width << c.label;
        EXPECT_EQ(group->children().size(), 1u);
        EXPECT_TRUE(child->isActive());
    }
}

}  // namespace
