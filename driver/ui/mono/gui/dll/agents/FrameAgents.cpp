/*
 * Builds the page parts that embed another screen, and plain group boxes. A frame shows one fixed
 * layout in a sub-screen, while a menu list pairs a tab control or icon list with a sub-screen
 * whose layout the coordinator chooses. In both cases the sub-screen is created first, given to
 * the host screen, handed to a SubScreenCoordinator and finally linked to the page by a message
 * interceptor in the group. The host's tab texture flag is shared state: a tab menu switches it
 * on, and sub-screens built under that host copy it. Group boxes use none of this and only choose
 * between a framed and an unframed group.
 */
#include "driver/ui/mono/gui/dll/agents/FrameAgents.h"

#include <commctrl.h>

#include "common/script/ResourceResolver.h"
#include "driver/ui/mono/gui/dll/DeviceSettingsScreen.h"
#include "driver/ui/mono/gui/dll/ScreenEnvironment.h"
#include "driver/ui/mono/gui/dll/SubScreen.h"
#include "driver/ui/mono/gui/dll/SubScreenMsgInterceptor.h"
#include "driver/ui/mono/gui/dll/controls/GuiContainer.h"
#include "driver/ui/mono/gui/dll/controls/IconMenuAccessor.h"
#include "driver/ui/mono/gui/dll/controls/ListViewComponent.h"
#include "driver/ui/mono/gui/dll/controls/TabAccessor.h"
#include "driver/ui/mono/gui/dll/controls/TabComponent.h"
#include "driver/ui/mono/gui/dll/coordinators/SubScreenCoordinator.h"

namespace {

// The type pattern is what backs the unchecked cast. The result can be null, so callers test it
// before use.
std::shared_ptr<Screen> hostOf(const std::shared_ptr<DI::Set::Hash>& params) {
    return std::static_pointer_cast<Screen>(params->getObject(L"screen", nullptr, L"Screen::.*"));
}

// The host adopts the sub-screen unless it has one already; the tab texture follows the host's.
void adopt(GuiAgentFactory& agent, Screen& host, const std::shared_ptr<SubScreen>& sub) {
    agent.hold(sub);
    host.setSubScreen(sub);
    if (host.usesTabTexture())
        sub->enableTabTexture();
}

// The coordinator choosing the layout the sub-screen shows.
void chooseLayouts(GuiAgentFactory& agent, const std::wstring& name, ScreenContext& context,
                   const std::shared_ptr<SubScreen>& sub, const std::vector<std::wstring>& names,
                   const std::wstring& initial) {
    agent.hold(SubScreenCoordinator::create(name, context.getApplication(), context.window, sub,
                                            names, initial));
}

// The interceptor handing the page's messages to the sub-screen joins the group.
void intercept(GuiAgentFactory& agent, const std::shared_ptr<GuiContainer>& group,
               const std::wstring& name, HWND window, const std::shared_ptr<SubScreen>& sub) {
    // The interceptor is optional: if it cannot be created, the group stays as it is.
    if (auto interceptor = agent.hold(SubScreenMsgInterceptor::create(name, window, sub)))
        group->addChild(interceptor);
}

// The frame's sub-screen shows one layout, and its group has the label above the area.
template <class MakeSubScreen>
std::shared_ptr<GuiContainer> buildFrame(GuiAgentFactory& agent, const std::wstring& name,
                                         const std::shared_ptr<DI::Set::Hash>& params,
                                         const std::wstring& layout, MakeSubScreen makeSubScreen) {
    // The caller's function decides only which kind of sub-screen is made; adoption, label,
    // coordinator and interceptor are the same for both kinds of frame.
    const GeometryRecord area = geometryOf(params);
    const std::shared_ptr<ScreenContext> context = contextOf(params);
    const std::shared_ptr<Screen> host = hostOf(params);
    // Leaving here, before anything is created, keeps the host untouched when it or the context is
    // missing.
    if (!context || !host)
        return nullptr;
    std::shared_ptr<SubScreen> sub = makeSubScreen(*context, area, host);
    if (!sub)
        return nullptr;
    // From here on the host knows the sub-screen, even if creating the group fails below.
    adopt(agent, *host, sub);
    std::shared_ptr<GuiContainer> group = agent.CreateGroup(
        params, name, agent.GetLabelLayout(params, name, area), GuiAgentFactory::LabelGroup);
    // The single layout is both the whole list and the initial choice, so there is nothing else to
    // switch to.
    chooseLayouts(agent, name, *context, sub, {layout}, layout);
    // The interceptor lives in the group, so without a group there is none, and the null group is
    // returned as the result.
    if (group)
        intercept(agent, group, name, context->window, sub);
    return group;
}

}  // namespace

std::shared_ptr<AgentFactory> FrameAgentFactory::createComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createAgent<FrameAgentFactory>("Bad Allocation in FrameAgentFactory::createComponent",
                                          name, params);
}

void FrameAgentFactory::build(const std::wstring& name,
                              const std::shared_ptr<DI::Set::Hash>& params) {
    buildQuietly([&] {
        const std::wstring shown = params->getString(L"subscreen_name", L"");
        const bool framed = params->getBoolean(L"frame_edge", true);
        // Without "subscreen_name" the item's own name serves as the layout name.
        setComponent(buildFrame(*this, name, params, shown.empty() ? name : shown,
                                [&](ScreenContext& context, const GeometryRecord& area,
                                    const std::shared_ptr<Screen>& host) {
                                    return std::make_shared<SubScreen>(
                                        context.makeScreenEnvironment(), area, host,
                                        context.getControlIdPool(),
                                        framed ? SubScreen::FrameEdge : 0, false);
                                }));
    });
}

std::shared_ptr<AgentFactory> DeviceFrameAgentFactory::createComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createAgent<DeviceFrameAgentFactory>(
        "Bad Allocation in DeviceFrameAgentFactory::createComponent", name, params);
}

void DeviceFrameAgentFactory::build(const std::wstring& name,
                                    const std::shared_ptr<DI::Set::Hash>& params) {
    buildQuietly([&] {
        const std::wstring extended = params->getString(L"extended_subscreen", L"");
        // The layout shown is always the item's own name here; "extended_subscreen" goes to the
        // device screen separately, as empty text when absent.
        setComponent(buildFrame(*this, name, params, name,
                                [&](ScreenContext& context, const GeometryRecord& area,
                                    const std::shared_ptr<Screen>& host) {
                                    return std::make_shared<DeviceSettingsScreen>(
                                        context.makeScreenEnvironment(), area, host,
                                        context.getControlIdPool(), extended);
                                }));
    });
}

std::shared_ptr<AgentFactory> MenuListAgentFactory::createIconMenuList(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    // The kind set here decides the control, the sub-screen's area and its options in build.
    return createAgent<MenuListAgentFactory>(
        "Bad Allocation in MenuListAgentFactory::createIconMenuList", name, params,
        [](MenuListAgentFactory& agent) { agent.menuKind = IconMenu; });
}

std::shared_ptr<AgentFactory> MenuListAgentFactory::createTabMenuList(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createAgent<MenuListAgentFactory>(
        "Bad Allocation in MenuListAgentFactory::createTabMenuList", name, params,
        [](MenuListAgentFactory& agent) { agent.menuKind = TabMenu; });
}

// A tab menu's sub-screen lies inside the tab control, below its row of tabs; an icon menu's
// takes "subscreen_area", else the menu's own rectangle.
GeometryRecord MenuListAgentFactory::subScreenArea(const std::shared_ptr<DI::Set::Hash>& params,
                                                   const GeometryRecord& menu) const {
    // A tab menu at 10, 20 sized 300 by 200 gives an area at 10, 42 sized 296 by 174: 22 units are
    // left for the tabs, and 4 stay free at the right and at the bottom.
    if (menuKind == TabMenu)
        return GeometryRecord{menu.x, menu.y + 22, menu.width - 4, menu.height - 26, 0};
    const std::shared_ptr<DI::Set::Hash> area = params->getHash(L"subscreen_area");
    if (!area)
        return GeometryRecord{menu.x, menu.y, menu.width, menu.height, 0};
    // Missing values place the area directly under the menu at the same width: a menu at y 10 and
    // 60 high puts it at y 70. The height has no such default and is 0 unless given.
    return GeometryRecord{
        area->getInteger(L"x", menu.x), area->getInteger(L"y", menu.y + menu.height),
        area->getInteger(L"width", menu.width), area->getInteger(L"height", 0), 0};
}

// Elements of "subscreen_names" that are no text are left out.
void MenuListAgentFactory::build(const std::wstring& name,
                                 const std::shared_ptr<DI::Set::Hash>& params) {
    buildQuietly([&] {
        GeometryRecord menu = geometryOf(params);
        const std::shared_ptr<Screen> host = hostOf(params);
        const std::shared_ptr<ScreenContext> context = contextOf(params);
        if (!host || !context)
            return;
        // The address is not itself the layout name: it is resolved through the local storage, and
        // the resulting text names the initial layout. Without an address the initial name is
        // empty.
        const std::wstring address = params->getString(L"initial_menu_uri", L"");
        const std::wstring initial =
            address.empty() ? L"" : ResourceResolver(context->getLocalStorage()).getString(address);
        const std::shared_ptr<DI::Set::Array> listed = params->getArray(L"subscreen_names");
        // A missing list becomes an empty one, so the coordinator is still created.
        const std::vector<std::wstring> names =
            listed ? listed->getStrings(L"DI::String") : std::vector<std::wstring>();
        const bool restoreButton = params->getBoolean(L"restoredefaults", true);
        const int32_t iconsInARow = params->getInteger(L"icon_number", 5);
        // "restoredefaults" matters only for an icon menu; a tab menu's sub-screen gets no frame,
        // title bar or restore button.
        const int32_t options = menuKind == TabMenu
                                    ? 0
                                    : SubScreen::FrameEdge | SubScreen::TitleBar |
                                          (restoreButton ? SubScreen::RestoreButton : 0);
        auto sub = std::make_shared<SubScreen>(context->makeScreenEnvironment(),
                                               subScreenArea(params, menu), host,
                                               context->getControlIdPool(), options, false);
        hold(sub);
        // The texture is not copied at this point, as adopt would do, because a tab menu enables
        // it on the host only further down.
        host->setSubScreen(sub);
        std::shared_ptr<GuiContainer> group =
            CreateGroup(params, name, GetLabelLayout(params, name, menu), LabelGroup);
        auto coordinator = hold(SubScreenCoordinator::create(name, context->getApplication(),
                                                             context->window, sub, names, initial));
        // The sub-screen is already set on the host by now, but without both of these no menu
        // control is made and no component is set.
        if (!group || !coordinator)
            return;
        std::shared_ptr<GuiComponent> control;
        if (menuKind == TabMenu) {
            auto tab = hold(TabComponent::create(name, menu, context->window, coordinator,
                                                 context->getControlIdPool(), context->metaData));
            // The coordinator gets an accessor around the control, not the group as in the typed
            // entries.
            if (tab)
                coordinator->setGui(hold(std::make_shared<TabAccessor>(tab)));
            // This must come before the texture check below, or the tab menu's own sub-screen
            // would miss the texture.
            host->enableTabTexture();
            control = tab;
        } else {
            // The flag is added only now, so the group's label layout was worked out from the
            // unchanged rectangle and style.
            menu.style |= LVS_ALIGNLEFT;
            auto icons = hold(ListViewComponent::create(
                name, menu, context->window, coordinator, context->getControlIdPool(),
                context->metaData, context->getLocalStorage(), ListViewComponent::IconView, {}));
            if (icons) {
                coordinator->setGui(hold(std::make_shared<IconMenuAccessor>(icons)));
                // "icon_number", 5 by default, takes effect only here and is ignored for tabs.
                icons->setIconLayout(0, 0, iconsInARow, 1);
            }
            control = icons;
        }
        // If the control could not be created, the group is still completed and set, only without
        // a menu and without an anchor for the sub-screen.
        if (control) {
            group->addChild(control);
            sub->setZOrderAnchor(control);
        }
        // Checking the host covers both cases: a tab menu that has just enabled the texture, and
        // an icon menu on a host that already used it.
        if (host->usesTabTexture())
            sub->enableTabTexture();
        intercept(*this, group, name, context->window, sub);
        setComponent(group);
    });
}

std::shared_ptr<AgentFactory> GroupBoxAgentFactory::createComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createAgent<GroupBoxAgentFactory>(
        "Bad Allocation in GroupBoxAgentFactory::createComponent", name, params);
}

// Without a size, or with "label" false, the children are grouped without a frame.
void GroupBoxAgentFactory::build(const std::wstring& name,
                                 const std::shared_ptr<DI::Set::Hash>& params) {
    buildQuietly([&] {
        const GeometryRecord box = geometryOf(params);
        // Both sides must be positive: a box 100 wide and 0 high counts as having no size.
        const bool sized = box.width > 0 && box.height > 0;
        // An unsized box passes an empty record, so a position given by the layout is dropped
        // along with the size.
        setComponent(CreateGroup(params, name, sized ? box : GeometryRecord{},
                                 sized ? FrameGroup : LabelGroup));
    });
}
