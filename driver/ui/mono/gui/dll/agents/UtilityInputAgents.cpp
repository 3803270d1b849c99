/*
 * Builds labelled groups around an edit box, a list box or a combo box and ties each control to a
 * configuration coordinator. The coordinator is made before the control, because the control is
 * created with it; the way back is an accessor that wraps the control and is handed to the
 * coordinator afterwards. The combo box agent inherits the list box agent's whole build and only
 * answers isComboBox differently. If the group, the coordinator or the control is missing, the
 * build ends without setting a component.
 */
#include "driver/ui/mono/gui/dll/agents/UtilityInputAgents.h"

#include <cstdint>
#include <vector>

#include "driver/ui/mono/gui/dll/InputValidator.h"
#include "driver/ui/mono/gui/dll/ScreenEnvironment.h"
#include "driver/ui/mono/gui/dll/controls/ComboBoxAccessor.h"
#include "driver/ui/mono/gui/dll/controls/ComboBoxComponent.h"
#include "driver/ui/mono/gui/dll/controls/EditBoxAccessor.h"
#include "driver/ui/mono/gui/dll/controls/EditBoxComponent.h"
#include "driver/ui/mono/gui/dll/controls/GuiContainer.h"
#include "driver/ui/mono/gui/dll/controls/ListBoxAccessor.h"
#include "driver/ui/mono/gui/dll/controls/ListBoxComponent.h"
#include "driver/ui/mono/gui/dll/coordinators/PickOneConfigCoordinator.h"
#include "driver/ui/mono/gui/dll/coordinators/StringConfigCoordinator.h"
#include "driver/ui/mono/gui/dll/coordinators/ValueAccessor.h"

namespace {

// ES_MULTILINE, ES_AUTOVSCROLL, ES_AUTOHSCROLL and ES_WANTRETURN: a box of a given height.
constexpr int32_t kMultiLine = ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN;
// Applies only when the layout gives no max; a layout may set a smaller or a larger one.
constexpr int32_t kDefaultMaxLength = 2048;

}  // namespace

std::shared_ptr<AgentFactory> EditBoxConfigAgentFactory::createComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createAgent<EditBoxConfigAgentFactory>(
        "Bad Allocation in EditBoxConfigAgentFactory::createComponent", name, params);
}

void EditBoxConfigAgentFactory::build(const std::wstring& name,
                                      const std::shared_ptr<DI::Set::Hash>& params) {
    withScreenContext(name, params,
                      [&](ScreenContext& context) { buildWithContext(name, params, context); });
}

void EditBoxConfigAgentFactory::buildWithContext(const std::wstring& name,
                                                 const std::shared_ptr<DI::Set::Hash>& params,
                                                 ScreenContext& context) {
    // The default of -1 marks an item without a height. Such an item becomes a box 22 high with
    // its style untouched, while any other height makes it multi-line: a layout that states 22
    // itself gets a multi-line box of the same size.
    GeometryRecord geometry = geometryOf(params, -1);
    if (geometry.height == -1)
        geometry.height = 22;
    else
        geometry.style = kMultiLine;
    // Goes to the edit box alone; the coordinator is not told of it.
    const bool mask = params->getBoolean(L"mask", false);
    std::shared_ptr<GuiContainer> container =
        CreateGroup(params, name, GetLabelLayout(params, name, geometry), LabelGroup);
    // The input rules belong to the coordinator, not to the edit box. An item that gives none gets
    // nocheck, a length range of 0 to 2048 and an optional value.
    auto coordinator = hold(StringConfigCoordinator::create(
        name, context.getApplication(), context.window, context.getLocalStorage(),
        params->getString(L"resource_uri", L""), params->getString(L"char_type", L"nocheck"),
        params->getInteger(L"min", 0), params->getInteger(L"max", kDefaultMaxLength),
        params->getBoolean(L"required", false), params->getString(L"ng_words_uri", L"")));
    auto edit = hold(EditBoxComponent::create(name, geometry, context.window, coordinator,
                                              context.getControlIdPool(), context.metaData, mask));
    // Tested only after all three have been created, and before any of them is connected to
    // another.
    if (!container || !coordinator || !edit)
        return;
    container->addChild(edit);
    // Closes the loop: the edit box already knows the coordinator from its creation, and now the
    // coordinator reaches the edit box.
    coordinator->setAccessor(hold(std::make_shared<EditBoxAccessor>(edit)));
    // A screen may have no validator; the edit box then works without being registered.
    if (const std::shared_ptr<InputValidator> validator = context.getInputValidator())
        validator->addEditBox(edit);
    if (std::shared_ptr<GuiComponent> balloon =
            CreateBalloonIcon(params, geometry, 2, false, name, L""))
        container->addChild(balloon);
    // Receives the group rather than the edit box, so that label and balloon belong to what the
    // coordinator handles.
    coordinator->setWholeGui(container);
    setComponent(container);
}

std::shared_ptr<AgentFactory> ListBoxConfigAgentFactory::createComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createAgent<ListBoxConfigAgentFactory>(
        "Bad Allocation in ListBoxConfigAgentFactory::createComponent", name, params);
}

// Needed although the base class has a function of the same name: the inherited one would create a
// list box agent, because the type is fixed in its template argument.
std::shared_ptr<AgentFactory> ComboBoxConfigAgentFactory::createComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createAgent<ComboBoxConfigAgentFactory>(
        "Bad Allocation in ComboBoxConfigAgentFactory::createComponent", name, params);
}

// Also runs for combo boxes, whose agent does not override it.
void ListBoxConfigAgentFactory::build(const std::wstring& name,
                                      const std::shared_ptr<DI::Set::Hash>& params) {
    withScreenContext(name, params,
                      [&](ScreenContext& context) { buildWithContext(name, params, context); });
}

// The entries are the layout's items, else the list at items_uri; the choice goes to
// store_uri.
void ListBoxConfigAgentFactory::buildWithContext(const std::wstring& name,
                                                 const std::shared_ptr<DI::Set::Hash>& params,
                                                 ScreenContext& context) {
    GeometryRecord geometry = geometryOf(params);
    // A combo box ignores the layout's height and is always 22 high; a list box keeps the height
    // it was given.
    if (isComboBox())
        geometry.height = 22;
    // An absent array and an empty one are treated alike, as no items.
    const std::shared_ptr<DI::Set::Array> itemArray = params->getArray(L"items");
    const std::vector<std::wstring> items =
        itemArray ? itemArray->getStrings(L"") : std::vector<std::wstring>();
    const std::wstring itemsUri = params->getString(L"items_uri", L"");
    const std::wstring storeUri = params->getString(L"store_uri", L"");
    const bool referWordings = params->getBoolean(L"refer_wordings", true);
    std::shared_ptr<GuiContainer> container =
        CreateGroup(params, name, GetLabelLayout(params, name, geometry), LabelGroup);
    const std::shared_ptr<Application> model = context.getApplication();
    const std::shared_ptr<LocalStorage> storage = context.getLocalStorage();
    // Items in the layout win: with the items A and B, items_uri is read from the parameters but
    // not used. With none, the coordinator gets the address instead. The store address and the
    // wording flag are passed in both cases.
    auto coordinator = hold(
        items.empty() ? PickOneConfigCoordinator::createWithItemsUri(
                            name, model, context.window, storage, itemsUri, storeUri, referWordings)
                      : PickOneConfigCoordinator::createWithItems(
                            name, model, context.window, storage, items, storeUri, referWordings));
    // Held by their base types so that the wiring after the branch is the same for both kinds of
    // control.
    std::shared_ptr<GuiComponent> control;
    std::shared_ptr<ValueAccessor> accessor;
    // Control and accessor must be of the same kind, so each branch makes both.
    if (isComboBox()) {
        auto combo =
            ComboBoxComponent::create(name, geometry, context.window, coordinator,
                                      context.getControlIdPool(), context.metaData, storage);
        control = combo;
        accessor = std::make_shared<ComboBoxAccessor>(combo);
    } else {
        auto list = ListBoxComponent::create(name, geometry, context.window, coordinator,
                                             context.getControlIdPool(), context.metaData);
        control = list;
        accessor = std::make_shared<ListBoxAccessor>(list);
    }
    hold(control);
    hold(accessor);
    // The accessor is not tested here, since both branches above assign one.
    if (!container || !coordinator || !control)
        return;
    container->addChild(control);
    // From here on the coordinator can reach the control; the control has had the coordinator
    // since its creation.
    coordinator->setAccessor(accessor);
    coordinator->setWholeGui(container);
    if (std::shared_ptr<GuiComponent> balloon =
            CreateBalloonIcon(params, geometry, 2, false, name, L""))
        container->addChild(balloon);
    setComponent(container);
}
