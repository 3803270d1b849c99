/*
 * Builds the groups for typed features: plain, masked and range entries, entries typed twice, and
 * spin boxes. Each build follows one path: settle the geometry, create the labelled group, create
 * the coordinator, create the control around that coordinator, then wrap the control in an
 * accessor and give accessor and group back to the coordinator. The order matters because the
 * control takes the coordinator at creation while the accessor needs the finished control. The
 * group becomes the agent's component in the last step, so an early return or an exception leaves
 * it unset.
 */
#include "driver/ui/mono/gui/dll/agents/EditBoxAgents.h"

#include <boost/lexical_cast.hpp>

#include <algorithm>

#include "common/foundation/JsonPath.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/LocalStorageReadOnly.h"
#include "common/script/DIContainer.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/InputValidator.h"
#include "driver/ui/mono/gui/dll/ScreenEnvironment.h"
#include "driver/ui/mono/gui/dll/agents/ListAgents.h"
#include "driver/ui/mono/gui/dll/controls/ConfirmationEditBoxComponent.h"
#include "driver/ui/mono/gui/dll/controls/EditBoxAccessor.h"
#include "driver/ui/mono/gui/dll/controls/EditBoxComponent.h"
#include "driver/ui/mono/gui/dll/controls/GuiContainer.h"
#include "driver/ui/mono/gui/dll/controls/RangeEditBoxComponent.h"
#include "driver/ui/mono/gui/dll/controls/StaticComponent.h"
#include "driver/ui/mono/gui/dll/controls/UpDownBoxAccessor.h"
#include "driver/ui/mono/gui/dll/controls/UpDownBoxComponent.h"
#include "driver/ui/mono/gui/dll/coordinators/RangeCoordinator.h"
#include "driver/ui/mono/gui/dll/coordinators/StringCoordinator.h"

namespace {

constexpr int32_t kLineHeight = 22;
constexpr int32_t kConfirmationGap = 40;
constexpr int32_t kLowestLimit = 1;
constexpr int32_t kHighestLimit = 999999999;
// ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN.
constexpr int32_t kMultiLineStyle = 0x10C4;

// A one-line box is 22 units high whatever the layout says.
GeometryRecord oneLine(const std::shared_ptr<DI::Set::Hash>& params) {
    GeometryRecord geometry = geometryOf(params, kLineHeight);
    // The argument above is only a default, so a height given by the layout is overwritten here.
    geometry.height = kLineHeight;
    return geometry;
}

}  // namespace

std::shared_ptr<GuiContainer> TypedEntryAgentFactory::labelledGroup(
    const std::shared_ptr<DI::Set::Hash>& params, const std::wstring& name,
    const GeometryRecord& box) {
    return CreateGroup(params, name, GetLabelLayout(params, name, box), LabelGroup);
}

void TypedEntryAgentFactory::addIcons(const std::shared_ptr<DI::Set::Hash>& params,
                                      const std::wstring& name, const GeometryRecord& box,
                                      const std::shared_ptr<GuiContainer>& group) {
    group->addChild(CreateBalloonIcon(params, box, 2, false, name, L""));
    group->addChild(CreateFeatureIcon(params, name, nullptr));
}

void TypedEntryAgentFactory::validate(const ScreenContext& context,
                                      const std::shared_ptr<EditBoxComponent>& box) {
    // A context without a validator is accepted; the box then simply goes unregistered.
    if (const std::shared_ptr<InputValidator> validator = context.getInputValidator())
        validator->addEditBox(box);
}

// Plain and range entries.

std::shared_ptr<AgentFactory> EditBoxAgentFactory::createComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    // Both creators make the same class and differ only in this flag, which makeBox reads to
    // choose the control.
    return createAgent<EditBoxAgentFactory>(
        "Bad Allocation in EditBoxAgentFactory::createComponent", name, params,
        [](EditBoxAgentFactory& agent) { agent.rangeMode = false; });
}

std::shared_ptr<AgentFactory> EditBoxAgentFactory::createRangeComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createAgent<EditBoxAgentFactory>(
        "Bad Allocation in EditBoxAgentFactory::createComponent", name, params,
        [](EditBoxAgentFactory& agent) { agent.rangeMode = true; });
}

bool EditBoxAgentFactory::isPrivateFeature(const ScreenContext& context, const std::wstring& name) {
    // The list is fetched on each call, and names must match in full, case included.
    const std::vector<std::wstring> names = privateFeatures(context);
    return std::find(names.begin(), names.end(), name) != names.end();
}

int32_t EditBoxAgentFactory::limitFrom(const ScreenContext& context, const std::wstring& item,
                                       int32_t fallback) {
    // An empty name means the layout names no limit item, so the model is not asked.
    if (item.empty())
        return fallback;
    const std::shared_ptr<Application> model = context.getApplication();
    const CDB_Item_S* record = model ? model->getItemInfo(item) : nullptr;
    // The fallback covers only a missing model or an unknown item. A known item with a null value
    // becomes empty text, which lexical_cast rejects just as it rejects "12 " or 2147483648, one
    // more than int32_t holds.
    if (record == nullptr)
        return fallback;
    // Throws for a value that is no number: the box is then not built.
    return boost::lexical_cast<int32_t>(
        std::wstring(record->currentValue ? record->currentValue : L""));
}

std::shared_ptr<EditBoxComponent> EditBoxAgentFactory::makeBox(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params,
    const GeometryRecord& geometry, const ScreenContext& context,
    const std::shared_ptr<Coordinator>& coordinator) {
    // With neither "min_item" nor "max_item" the range is 1 to 999999999. "mask" and the private
    // list are not consulted in this mode.
    if (rangeMode) {
        const int32_t lowest =
            limitFrom(context, params->getString(L"min_item", L""), kLowestLimit);
        const int32_t highest =
            limitFrom(context, params->getString(L"max_item", L""), kHighestLimit);
        return RangeEditBoxComponent::create(name, geometry, context.window, coordinator,
                                             context.getControlIdPool(), context.metaData, lowest,
                                             highest);
    }
    // The private list is read only when the layout does not ask for masking, so "mask" set to
    // false cannot unmask a private feature.
    bool mask = params->getBoolean(L"mask", false);
    if (!mask)
        mask = isPrivateFeature(context, name);
    return EditBoxComponent::create(name, geometry, context.window, coordinator,
                                    context.getControlIdPool(), context.metaData, mask);
}

void EditBoxAgentFactory::build(const std::wstring& name,
                                const std::shared_ptr<DI::Set::Hash>& params) {
    // The default of -1 marks a layout without a height. Such an entry becomes a one-line box 22
    // units high, while a given height, even 22, is kept and selects the multi-line style.
    GeometryRecord geometry = geometryOf(params, -1);
    if (geometry.height == -1)
        geometry.height = kLineHeight;
    else
        geometry.style = kMultiLineStyle;
    withScreenContext(name, params, [&](ScreenContext& context) {
        std::shared_ptr<GuiContainer> group = labelledGroup(params, name, geometry);
        if (!group)
            return;
        auto coordinator =
            hold(StringCoordinator::create(name, context.getApplication(), context.window));
        // A limit that is no number throws from here, before the box exists and before the group
        // is set as component.
        auto box = hold(makeBox(name, params, geometry, context, coordinator));
        if (!box)
            return;
        group->addChild(box);
        auto accessor = hold(std::make_shared<EditBoxAccessor>(box));
        // The box is kept even when no coordinator could be made; only the tie to the feature is
        // left out.
        if (coordinator) {
            coordinator->setAccessor(accessor);
            coordinator->setGui(group);
        }
        addIcons(params, name, geometry, group);
        validate(context, box);
        setComponent(group);
    });
}

// Entries typed twice.

std::shared_ptr<AgentFactory> ConfirmEditBoxAgentFactory::createComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createAgent<ConfirmEditBoxAgentFactory>(
        "Bad Allocation in ConfirmEditBoxAgentFactory::createComponent", name, params);
}

void ConfirmEditBoxAgentFactory::build(const std::wstring& name,
                                       const std::shared_ptr<DI::Set::Hash>& params) {
    const GeometryRecord first = oneLine(params);
    const std::shared_ptr<DI::Set::Hash> confirm = params->getHash(L"confirm");
    // Starting from a copy carries the first box's height and style over; "confirm" can change
    // only x, y and width.
    GeometryRecord second = first;
    if (confirm) {
        second.width = confirm->getInteger(L"width", first.width);
        // A first box at y 100 puts the second at y 140 unless "confirm" gives its own y.
        second.y = confirm->getInteger(L"y", first.y + kConfirmationGap);
        second.x = confirm->getInteger(L"x", first.x);
    } else {
        second.y = first.y + kConfirmationGap;
    }
    const bool mask = params->getBoolean(L"mask", false);
    withScreenContext(name, params, [&](ScreenContext& context) {
        // The second label's builders read the context from the "confirm" hash.
        if (confirm)
            confirm->add(std::make_shared<DI::InstanceValue>(contextOf(params), L"ScreenContext"),
                         L"context");
        std::shared_ptr<GuiContainer> group = labelledGroup(params, name, first);
        if (!group)
            return;
        auto coordinator =
            hold(StringCoordinator::create(name, context.getApplication(), context.window));
        // One component owns both boxes, so both share the coordinator, the mask setting and,
        // below, a single accessor.
        auto box = hold(ConfirmationEditBoxComponent::create(
            name, first, second, context.window, coordinator, context.getControlIdPool(),
            context.metaData, mask));
        if (!box)
            return;
        group->addChild(box);
        // The label is laid out against the second rectangle. Without "confirm" the item's own
        // parameters are used again, with only the rectangle differing.
        const GeometryRecord labelPlace = GetLabelLayout(confirm ? confirm : params, name, second);
        // The suffix keeps this label's name apart from the feature's own name, which the group
        // and the box already use.
        group->addChild(hold(StaticComponent::create(
            name + L"_confirmation", labelPlace, context.window, context.getControlIdPool(),
            context.metaData, StaticComponent::Label, L"", true)));
        auto accessor = hold(std::make_shared<EditBoxAccessor>(box));
        if (coordinator) {
            coordinator->setAccessor(accessor);
            coordinator->setGui(group);
        }
        validate(context, box);
        // The icons get the first rectangle only, so the pair has one balloon and one feature
        // icon.
        addIcons(params, name, first, group);
        setComponent(group);
    });
}

// Spin boxes.

std::shared_ptr<AgentFactory> SpinBoxAgentFactory::createComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createAgent<SpinBoxAgentFactory>(
        "Bad Allocation in SpinBoxAgentFactory::createComponent", name, params);
}

void SpinBoxAgentFactory::build(const std::wstring& name,
                                const std::shared_ptr<DI::Set::Hash>& params) {
    const GeometryRecord geometry = oneLine(params);
    withScreenContext(name, params, [&](ScreenContext& context) {
        std::shared_ptr<GuiContainer> group = labelledGroup(params, name, geometry);
        if (!group)
            return;
        // The feature is driven as a range here, not as a string, hence the different coordinator
        // and accessor; the wiring order is that of the text entries.
        auto coordinator =
            hold(RangeCoordinator::create(name, context.getApplication(), context.window));
        auto spin = hold(UpDownBoxComponent::create(name, geometry, context.window, coordinator,
                                                    context.getControlIdPool(), context.metaData));
        if (!spin)
            return;
        group->addChild(spin);
        auto accessor = hold(std::make_shared<UpDownBoxAccessor>(spin));
        if (coordinator) {
            coordinator->setAccessor(accessor);
            coordinator->setGui(group);
        }
        // Unlike the text entries, the spin box is not registered with the input validator.
        addIcons(params, name, geometry, group);
        setComponent(group);
    });
}
