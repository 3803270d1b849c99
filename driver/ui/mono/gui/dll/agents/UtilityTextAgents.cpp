/*
 * Builds three kinds of text that differ in where their content comes from. Two of them put the
 * text in a group and let a configuration coordinator reach it through an accessor: one for a
 * single string, one for a list of entries. The third has neither group nor accessor; a value
 * monitor is given the text directly, and the text itself becomes the component. All three take
 * their rectangle and their text control from the same two helpers, and set the style word in
 * between.
 */
#include "driver/ui/mono/gui/dll/agents/UtilityTextAgents.h"

#include <algorithm>
#include <vector>

#include "driver/ui/mono/gui/dll/ScreenEnvironment.h"
#include "driver/ui/mono/gui/dll/agents/ListAgents.h"
#include "driver/ui/mono/gui/dll/agents/ScreenKeys.h"
#include "driver/ui/mono/gui/dll/controls/EnumTextAccessor.h"
#include "driver/ui/mono/gui/dll/controls/GuiContainer.h"
#include "driver/ui/mono/gui/dll/controls/TextAccessor.h"
#include "driver/ui/mono/gui/dll/controls/TextComponent.h"
#include "driver/ui/mono/gui/dll/coordinators/PickOneConfigCoordinator.h"
#include "driver/ui/mono/gui/dll/coordinators/StringConfigCoordinator.h"
#include "driver/ui/mono/gui/dll/coordinators/ValueMonitor.h"

namespace {

// Scrolling without visible bars; the enumerating text puts its own style together instead.
constexpr int32_t kAutoScroll = ES_AUTOVSCROLL | ES_AUTOHSCROLL;

// The read-only text all three types show, Enter and Esc bound to the screen's OK and Cancel
// when the item names a screen.
std::shared_ptr<TextComponent> makeText(GuiAgentFactory& agent, const std::wstring& name,
                                        const std::shared_ptr<DI::Set::Hash>& params,
                                        const GeometryRecord& geometry, ScreenContext& context) {
    // The agent holds both key commands itself, besides passing them to the text.
    const ScreenKeyCommands keys = screenKeyCommands(params);
    agent.hold(keys.enter);
    agent.hold(keys.escape);
    return agent.hold(TextComponent::create(name, geometry, context.window,
                                            context.getControlIdPool(), context.metaData,
                                            keys.enter, keys.escape, false, L""));
}

}  // namespace

GeometryRecord utilityTextGeometry(const std::shared_ptr<DI::Set::Hash>& params) {
    // The default covers an absent height, and the test below covers a layout that states -1
    // itself. Any other height is kept, so 60 stays 60.
    GeometryRecord geometry = geometryOf(params, 22);
    if (geometry.height == -1)
        geometry.height = 22;
    return geometry;
}

std::shared_ptr<AgentFactory> TextConfigAgentFactory::createComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createAgent<TextConfigAgentFactory>(
        "Bad Allocation in TextConfigAgentFactory::createComponent", name, params);
}

// Shows the text at the address and never writes it: the text reports nothing back.
void TextConfigAgentFactory::build(const std::wstring& name,
                                   const std::shared_ptr<DI::Set::Hash>& params) {
    withScreenContext(name, params, [&](ScreenContext& context) {
        GeometryRecord geometry = utilityTextGeometry(params);
        // Replaces the style word of the geometry instead of adding to it, so a style set earlier
        // does not survive.
        geometry.style = kAutoScroll | (params->getBoolean(L"centering", false) ? ES_CENTER : 0);
        const std::wstring resourceUri = params->getString(L"resource_uri", L"");
        // The group gets a default geometry where the input agents compute a label layout, so no
        // label position is read from the parameters.
        std::shared_ptr<GuiContainer> container =
            CreateGroup(params, name, GeometryRecord{}, LabelGroup);
        // The input rules are fixed here instead of being read from the layout, since the user
        // types nothing: nocheck, minimum 0, maximum -1, not required.
        auto coordinator = hold(StringConfigCoordinator::create(
            name, context.getApplication(), context.window, context.getLocalStorage(), resourceUri,
            L"nocheck", 0, -1, false, L""));
        // Unlike an edit box, the text is created without the coordinator. The connection runs one
        // way, from the coordinator through the accessor to the text.
        std::shared_ptr<TextComponent> text = makeText(*this, name, params, geometry, context);
        // Creation may fail for any of the three; the agent then ends without a component.
        if (!container || !coordinator || !text)
            return;
        container->addChild(text);
        coordinator->setAccessor(hold(std::make_shared<TextAccessor>(text)));
        coordinator->setWholeGui(container);
        setComponent(container);
    });
}

std::shared_ptr<AgentFactory> EnumTextConfigAgentFactory::createComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createAgent<EnumTextConfigAgentFactory>(
        "Bad Allocation in EnumTextConfigAgentFactory::createComponent", name, params);
}

// One line an entry; nothing is selected or stored.
void EnumTextConfigAgentFactory::build(const std::wstring& name,
                                       const std::shared_ptr<DI::Set::Hash>& params) {
    withScreenContext(name, params, [&](ScreenContext& context) {
        GeometryRecord geometry = utilityTextGeometry(params);
        // Both scroll directions are on unless the layout turns them off, and each switch sets the
        // visible bar together with the automatic scrolling. With h_scroll false and v_scroll
        // absent, the style is a border, a vertical bar and vertical scrolling.
        geometry.style = WS_BORDER;
        if (params->getBoolean(L"h_scroll", true))
            geometry.style |= WS_HSCROLL | ES_AUTOHSCROLL;
        if (params->getBoolean(L"v_scroll", true))
            geometry.style |= WS_VSCROLL | ES_AUTOVSCROLL;
        // An absent array and an empty one both lead to the list at items_uri.
        const std::shared_ptr<DI::Set::Array> itemArray = params->getArray(L"items");
        const std::vector<std::wstring> items =
            itemArray ? itemArray->getStrings(L"") : std::vector<std::wstring>();
        const std::wstring itemsUri = params->getString(L"items_uri", L"");
        const bool referWordings = params->getBoolean(L"refer_wordings", true);
        std::shared_ptr<GuiContainer> container =
            CreateGroup(params, name, GeometryRecord{}, LabelGroup);
        // This is the coordinator the list box agent uses as well; here its accessor writes the
        // entries into a text instead of a list control.
        auto coordinator =
            hold(items.empty() ? PickOneConfigCoordinator::createWithItemsUri(
                                     name, context.getApplication(), context.window,
                                     context.getLocalStorage(), itemsUri, L"", referWordings)
                               : PickOneConfigCoordinator::createWithItems(
                                     name, context.getApplication(), context.window,
                                     context.getLocalStorage(), items, L"", referWordings));
        // The text does not receive the coordinator, so it has no way to report a choice.
        std::shared_ptr<TextComponent> text = makeText(*this, name, params, geometry, context);
        if (!container || !coordinator || !text)
            return;
        container->addChild(text);
        coordinator->setAccessor(hold(std::make_shared<EnumTextAccessor>(text)));
        coordinator->setWholeGui(container);
        setComponent(container);
    });
}

std::shared_ptr<AgentFactory> ValueTextAgentFactory::createComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createAgent<ValueTextAgentFactory>(
        "Bad Allocation in ValueTextAgentFactory::createComponent", name, params);
}

// The item is the one the description item is named after.
void ValueTextAgentFactory::build(const std::wstring& name,
                                  const std::shared_ptr<DI::Set::Hash>& params) {
    withScreenContext(name, params, [&](ScreenContext& context) {
        GeometryRecord geometry = utilityTextGeometry(params);
        geometry.style = kAutoScroll;
        const bool showName = params->getBoolean(L"show_item_name", true);
        // An item whose name is among the private features is shown masked. The names must match
        // exactly, and the decision is made once, at build, because the monitor takes it at its
        // creation.
        const std::vector<std::wstring> privates = privateFeatures(context);
        const bool masked = std::find(privates.begin(), privates.end(), name) != privates.end();
        // The agent's own name serves as the name of the settings item to watch.
        auto monitor = hold(ValueMonitor::create(name, context.getApplication(), context.metaData,
                                                 showName, masked));
        std::shared_ptr<TextComponent> text = makeText(*this, name, params, geometry, context);
        // Only the text is indispensable. Without a monitor it is still set as the component, but
        // nothing here fills it.
        if (!text)
            return;
        if (monitor)
            monitor->setGui(text);
        setComponent(text);
    });
}
