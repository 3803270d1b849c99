/*
 * Builds two kinds of list, each placed in a labelled or plain group that becomes the agent's
 * component. The create functions go through createAgent, which sets the view kind where there is
 * one and then calls build. A build lays out the label and group, creates a coordinator for the
 * data, then the control that shows it, and finally connects the control back to the coordinator.
 * The component is set last, so a build that stops early leaves the agent without one. Without a
 * screen context nothing is built.
 */
#include "driver/ui/mono/gui/dll/agents/ListAgents.h"

#include "common/foundation/JsonPath.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/LocalStorageReadOnly.h"
#include "driver/ui/mono/gui/dll/ScreenEnvironment.h"
#include "driver/ui/mono/gui/dll/agents/ScreenKeys.h"
#include "driver/ui/mono/gui/dll/controls/GuiContainer.h"
#include "driver/ui/mono/gui/dll/controls/ListViewAccessor.h"
#include "driver/ui/mono/gui/dll/controls/ListViewComponent.h"
#include "driver/ui/mono/gui/dll/controls/TextComponent.h"
#include "driver/ui/mono/gui/dll/controls/TextListAccessor.h"
#include "driver/ui/mono/gui/dll/controls/TreeViewAccessor.h"
#include "driver/ui/mono/gui/dll/controls/TreeViewComponent.h"
#include "driver/ui/mono/gui/dll/coordinators/ConfigListCoordinator.h"
#include "driver/ui/mono/gui/dll/coordinators/ExtensionListCoordinator.h"

namespace {

const char kConfigListFailure[] = "Bad Allocation in ConfigListAgentFactory::createTreeComponent";
const char kExtensionListFailure[] =
    "Bad Allocation in ExtensionListAgentFactory::createTreeComponent";

}  // namespace

// A missing storage, archive or settings document gives an empty list, so callers cannot tell
// "nothing is private" from "settings not found".
std::vector<std::wstring> privateFeatures(const ScreenContext& context) {
    const std::shared_ptr<LocalStorage> storage = context.getLocalStorage();
    const std::shared_ptr<LocalStorage::ReadOnly> archive =
        storage ? storage->getReadOnly() : nullptr;
    const Json::Value* settings =
        archive ? archive->getDocument(L"gui/main", L"fixed_settings") : nullptr;
    if (!settings)
        return {};
    // The settings are reached through a raw pointer, read here while the archive is still held;
    // the result owns its strings and can outlive both.
    return JsonPath::getStringArray(*settings, L".private_features");
}

// The three public create functions differ only in the kind they pass here, and they share one
// failure text, which names createTreeComponent whichever kind was being built.
std::shared_ptr<AgentFactory> ConfigListAgentFactory::createOfKind(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params, int32_t kind) {
    // createAgent runs this setter before build, which matters because build picks the control,
    // the label and the entry format from viewKind.
    return createAgent<ConfigListAgentFactory>(
        kConfigListFailure, name, params,
        [kind](ConfigListAgentFactory& agent) { agent.viewKind = kind; });
}

std::shared_ptr<AgentFactory> ConfigListAgentFactory::createTreeComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createOfKind(name, params, TreeKind);
}

std::shared_ptr<AgentFactory> ConfigListAgentFactory::createTextComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createOfKind(name, params, TextKind);
}

std::shared_ptr<AgentFactory> ConfigListAgentFactory::createListViewComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createOfKind(name, params, ListViewKind);
}

void ConfigListAgentFactory::build(const std::wstring& name,
                                   const std::shared_ptr<DI::Set::Hash>& params) {
    withScreenContext(name, params,
                      [&](ScreenContext& context) { buildWithContext(name, params, context); });
}

// Runs inside withScreenContext, so the context is present, and an exception other than an
// allocation failure ends the build quietly with no component set.
void ConfigListAgentFactory::buildWithContext(const std::wstring& name,
                                              const std::shared_ptr<DI::Set::Hash>& params,
                                              ScreenContext& context) {
    GeometryRecord geometry = geometryOf(params);
    const std::wstring listFileUri = params->getString(L"list_file_uri", L"");
    const std::wstring item = params->getString(L"item", L"");
    const std::vector<std::wstring> privates = privateFeatures(context);
    // The text kind never has a label.
    const GeometryRecord label =
        viewKind == TextKind ? GeometryRecord{} : GetLabelLayout(params, name, geometry);
    // The item's name doubles as the wording key that sizes the label. For the text kind the empty
    // rectangle makes CreateGroup return a plain container instead of a captioned frame.
    std::shared_ptr<GuiContainer> group = CreateGroup(params, name, label, LabelGroup);
    // The list view takes flat rows and the tree and text take nested entries; this flag tells the
    // coordinator so, and it must agree with the format passed to addEntry below.
    const bool serialized = viewKind == ListViewKind;
    std::shared_ptr<ConfigListCoordinator> coordinator = hold(ConfigListCoordinator::create(
        name, context.getApplication(), context.window, context.metaData, context.getLocalStorage(),
        listFileUri, serialized, privates));
    // Both can be null: CreateGroup swallows its own ordinary failures. Going on would dereference
    // them further down.
    if (!group || !coordinator)
        return;
    // The entry is registered before any accessor is attached. Without an "item" the coordinator
    // has just the list file URI to go by.
    if (!item.empty())
        coordinator->addEntry(item, {}, 0, serialized ? L"serialized" : L"nested");
    std::shared_ptr<GuiComponent> control;
    std::shared_ptr<SimpleAccessor> accessor;
    // Each branch keeps its control under the concrete type as well, because the matching accessor
    // is built from that type while the group needs only the common base.
    if (viewKind == TreeKind) {
        auto tree = TreeViewComponent::create(name, geometry, context.window, coordinator,
                                              context.getControlIdPool(), context.metaData);
        control = tree;
        accessor = std::make_shared<TreeViewAccessor>(tree);
    } else if (viewKind == TextKind) {
        const ScreenKeyCommands keys = screenKeyCommands(params);
        hold(keys.enter);
        hold(keys.escape);
        // The scroll styles must be in the geometry before create is called, since the record is
        // passed to it there. They let the edit control scroll automatically in both directions.
        geometry.style |= ES_AUTOVSCROLL | ES_AUTOHSCROLL;
        auto text =
            TextComponent::create(name, geometry, context.window, context.getControlIdPool(),
                                  context.metaData, keys.enter, keys.escape, true, L"");
        control = text;
        accessor = std::make_shared<TextListAccessor>(text, item.empty());
    } else {
        // A third goes to the item column and the rest to the value column. Subtracting instead of
        // computing two thirds keeps the rounding remainder: a width of 200 gives 66 and 134,
        // which add up to 200 again.
        const int32_t itemWidth = geometry.width / 3;
        auto list = ListViewComponent::create(
            name, geometry, context.window, coordinator, context.getControlIdPool(),
            context.metaData, context.getLocalStorage(), ListViewComponent::ReportView,
            {{L"item", itemWidth}, {L"value", geometry.width - itemWidth}});
        control = list;
        accessor = std::make_shared<ListViewAccessor>(list);
    }
    hold(control);
    hold(accessor);
    if (!control)
        return;
    // The group gets the control before it is published as the component, so whoever fetches the
    // component sees it complete.
    group->addChild(control);
    coordinator->setAccessor(accessor);
    setComponent(group);
}

std::shared_ptr<AgentFactory> ExtensionListAgentFactory::createTreeComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createAgent<ExtensionListAgentFactory>(kExtensionListFailure, name, params);
}

// Builds a report list with a name column followed by one column for each "infolist" key, in the
// order given. The same keys go to the coordinator, so its data and the columns follow one list.
void ExtensionListAgentFactory::build(const std::wstring& name,
                                      const std::shared_ptr<DI::Set::Hash>& params) {
    withScreenContext(name, params, [&](ScreenContext& context) {
        const GeometryRecord geometry = geometryOf(params);
        std::shared_ptr<GuiContainer> group =
            CreateGroup(params, name, GetLabelLayout(params, name, geometry), LabelGroup);
        const std::shared_ptr<DI::Set::Array> infolist = params->getArray(L"infolist");
        // A missing "infolist" is treated as an empty one, which leaves just the name column.
        const std::vector<std::wstring> keys =
            infolist ? infolist->getStrings(L"") : std::vector<std::wstring>();
        std::shared_ptr<ExtensionListCoordinator> coordinator =
            hold(ExtensionListCoordinator::create(name, context.getApplication(), context.window,
                                                  context.metaData, context.printerHandle, keys));
        // The added one stands for the name column and also keeps the divisor above zero when
        // there are no keys. Widths are equal and rounded down: 100 units with two keys give three
        // columns of 33, leaving one unit unused.
        const int32_t width = geometry.width / int32_t(keys.size() + 1);
        std::vector<ListViewColumn> columns{{L"name", width}};
        for (const std::wstring& key : keys)
            columns.push_back({key, width});
        std::shared_ptr<ListViewComponent> list = hold(ListViewComponent::create(
            name, geometry, context.window, coordinator, context.getControlIdPool(),
            context.metaData, context.getLocalStorage(), ListViewComponent::ReportView, columns));
        if (!group || !list)
            return;
        group->addChild(list);
        // Unlike the configuration list, this one is still shown when no coordinator could be
        // made; it is then simply not connected to one.
        if (coordinator)
            coordinator->setListView(list);
        setComponent(group);
    });
}
