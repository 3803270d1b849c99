/*
 * Builds the lists of saved settings sets and the button that adds one. The page list is wired
 * during build: it reads the preview source from a configuration picture, creates its coordinator,
 * then hands it the labels, the list and commands for two buttons. The management list is built in
 * two steps, so its agent keeps the manager as a member and link adds the controls later. The
 * register button extends the dialog-opening button by placing a second command behind the first.
 * The items work on the shortcut model that the screen context supplies.
 */
#include "driver/ui/mono/gui/dll/agents/ShortcutAgents.h"

#include <cstdint>
#include <vector>

#include "driver/ui/mono/gui/dll/InputValidator.h"
#include "driver/ui/mono/gui/dll/ScreenEnvironment.h"
#include "driver/ui/mono/gui/dll/controls/GuiContainer.h"
#include "driver/ui/mono/gui/dll/controls/ListViewComponent.h"
#include "driver/ui/mono/gui/dll/controls/StaticComponent.h"
#include "driver/ui/mono/gui/dll/coordinators/CommandInvoker.h"
#include "driver/ui/mono/gui/dll/coordinators/ConfigImageCoordinator.h"
#include "driver/ui/mono/gui/dll/shortcut/ShortcutCoordinator.h"
#include "driver/ui/mono/gui/dll/shortcut/ShortcutManager.h"
#include "driver/ui/mono/gui/dll/shortcut/ShortcutRegister.h"

namespace {

// "name" a third of the width, "comment" the rest.
std::vector<ListViewColumn> setColumns(int32_t width) {
    // The second column takes the remainder instead of two thirds, so integer division loses no
    // unit: a width of 200 gives 66 and 134, which add up to 200 again.
    return {ListViewColumn{L"name", width / 3}, ListViewColumn{L"comment", width - width / 3}};
}

// The component of the item a parameter names, when that item has the type asked for.
std::shared_ptr<GuiComponent> referencedItem(const std::shared_ptr<DI::Set::Hash>& params,
                                             const wchar_t* key, const wchar_t* typePattern) {
    // The cast is unchecked, so the type pattern must match controls and nothing else. The null
    // default passes through the cast and means that no fitting item was found.
    return std::static_pointer_cast<GuiComponent>(params->getObject(key, nullptr, typePattern));
}

// The command invoker of a referenced button.
std::shared_ptr<CommandInvoker> invokerOf(const std::shared_ptr<DI::Set::Hash>& params,
                                          const wchar_t* key, const wchar_t* typePattern) {
    const std::shared_ptr<GuiComponent> button = referencedItem(params, key, typePattern);
    // The static cast relies on the type name asked for just here; change the two together. A
    // missing button gives null, which callers test before use.
    return std::static_pointer_cast<CommandInvoker>(
        button ? button->findCoordinator(L"CommandInvoker", L"") : nullptr);
}

// The size serves twice: for the coordinator's previews and for the list's icons. The other two
// values are the icon spacing.
struct IconLayout {
    int32_t size = 0;
    int32_t horizontal = 0;
    int32_t vertical = 0;
};

IconLayout iconLayoutOf(const std::shared_ptr<DI::Set::Hash>& params) {
    IconLayout layout;
    // Without the hash the three values stay 0, and a key missing inside it gives 0 as well.
    if (const std::shared_ptr<DI::Set::Hash> hash = params->getHash(L"icon_layout")) {
        layout.size = hash->getInteger(L"size", 0);
        layout.horizontal = hash->getInteger(L"horizontal", 0);
        layout.vertical = hash->getInteger(L"vertical", 0);
    }
    return layout;
}

// The previews are drawn by the renderer of the configuration picture the list names.
void previewSource(const std::shared_ptr<DI::Set::Hash>& params, std::wstring& configFileUri,
                   std::wstring& dllName) {
    const std::shared_ptr<GuiComponent> image =
        referencedItem(params, L"outputimage", L"Gui::ConfigImage");
    const auto coordinator = std::static_pointer_cast<ConfigImageCoordinator>(
        image ? image->findCoordinator(L"ConfigImageCoordinator", L"") : nullptr);
    // Returning here leaves both output strings as the caller passed them, so a list that names no
    // configuration picture goes on with empty strings.
    if (!coordinator)
        return;
    configFileUri = coordinator->getConfigFileUri();
    dllName = coordinator->getDllName();
}

// A screen without a validator leaves the list unchecked. Both callers test the list for null
// before they come here.
void checkListTexts(const ScreenContext& context, const std::shared_ptr<ListViewComponent>& list) {
    if (const std::shared_ptr<InputValidator> validator = context.getInputValidator())
        validator->addListCheck(list);
}

}  // namespace

// ---- The list on a page ---------------------------------------------------------------------

std::shared_ptr<AgentFactory> ShortcutAgentFactory::createComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createAgent<ShortcutAgentFactory>(
        "Bad Allocation in ShortcutAgentFactory::createComponent", name, params);
}

void ShortcutAgentFactory::build(const std::wstring& name,
                                 const std::shared_ptr<DI::Set::Hash>& params) {
    withScreenContext(name, params, [&](ScreenContext& context) {
        const GeometryRecord geometry = geometryOf(params);
        // The exact text "list" selects the report; a missing or different value gives the icon
        // view.
        const bool reportView = params->getString(L"view_type", L"") == L"list";
        const IconLayout icons = iconLayoutOf(params);
        std::shared_ptr<GuiContainer> group =
            CreateGroup(params, name, GeometryRecord{}, LabelGroup);
        std::wstring configFileUri, dllName;
        // Must run before the coordinator is created, since the two strings are passed to it by
        // that call.
        previewSource(params, configFileUri, dllName);
        auto coordinator = hold(ShortcutCoordinator::create(
            name, context.lock, context.getApplication(), context.window, context.metaData,
            context.getShortcutModel(), context.printerHandle, configFileUri, dllName, icons.size));
        // The labels need both objects, so this test stands before the loop. A later return for a
        // missing list also leaves the component unset, even though the labels are already in the
        // group.
        if (!group || !coordinator)
            return;
        // Both view labels stand at one place; the coordinator shows the one of its view.
        for (const std::wstring suffix : {L"_list", L"_icon"}) {
            // The suffix goes into the control's name and into the coordinator's key: for an item
            // "sets" the controls are "sets_list" and "sets_icon", and the keys are "label_list"
            // and "label_icon".
            auto label = hold(StaticComponent::create(
                name + suffix, GetLabelLayout(params, name + suffix, geometry), context.window,
                context.getControlIdPool(), context.metaData, StaticComponent::Label, L"", true));
            group->addChild(label);
            coordinator->addControl(L"label" + suffix, label);
        }
        const uint32_t view =
            reportView ? ListViewComponent::ReportView : ListViewComponent::IconView;
        // The coordinator is an argument here and so has to exist already. The columns are passed
        // for the icon view too, and info tips are asked for in both views.
        auto list = hold(ListViewComponent::create(
            name, geometry, context.window, coordinator, context.getControlIdPool(),
            context.metaData, context.getLocalStorage(), view | ListViewComponent::InfoTips,
            setColumns(geometry.width)));
        if (!list)
            return;
        // Both spacings have to be given. With size 64, horizontal 90 and vertical 0 the list
        // keeps its own layout, although the coordinator has already received the 64.
        if (icons.horizontal != 0 && icons.vertical != 0)
            list->setIconLayout(icons.size, icons.size, icons.horizontal, icons.vertical);
        group->addChild(list);
        coordinator->setGui(list);
        checkListTexts(context, list);
        // The coordinator presses the buttons through commands that run their invokers.
        if (auto manager = invokerOf(params, L"manager_button", L"Gui::PushButton::OpenDialog"))
            coordinator->setManagerButton(
                hold(makeMemberCommand(manager, &CommandInvoker::execute)));
        if (auto registration =
                invokerOf(params, L"register_button", L"Gui::PushButton::RegisterShortcut"))
            coordinator->setRegisterButton(
                hold(makeMemberCommand(registration, &CommandInvoker::execute)));
        setComponent(group);
    });
}

// ---- The management dialog's list -----------------------------------------------------------

std::shared_ptr<AgentFactory> ShortcutManageAgentFactory::createComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createAgent<ShortcutManageAgentFactory>(
        "Bad Allocation in ShortcutManageAgentFactory::createComponent", name, params);
}

void ShortcutManageAgentFactory::build(const std::wstring& name,
                                       const std::shared_ptr<DI::Set::Hash>& params) {
    withScreenContext(name, params, [&](ScreenContext& context) {
        const GeometryRecord geometry = geometryOf(params);
        std::shared_ptr<GuiContainer> group =
            CreateGroup(params, name, GetLabelLayout(params, name, geometry), LabelGroup);
        // Kept in the member because link needs it after build has returned.
        manager = hold(ShortcutManager::create(name, context.getApplication(), context.window,
                                               context.metaData, context.getShortcutModel()));
        auto list = hold(ListViewComponent::create(
            name, geometry, context.window, manager, context.getControlIdPool(), context.metaData,
            context.getLocalStorage(), ListViewComponent::ReportView, setColumns(geometry.width)));
        // Stopping here leaves the manager set, so link still hands it the controls, though it has
        // no list view.
        if (!group || !list)
            return;
        group->addChild(list);
        if (manager)
            manager->setListView(list);
        checkListTexts(context, list);
        setComponent(group);
    });
}

void ShortcutManageAgentFactory::link(const std::shared_ptr<DI::Set::Hash>& params) {
    buildQuietly([&] {
        // The manager is null when build did not get as far as creating it, and then there is
        // nothing to wire.
        if (!manager || !params)
            return;
        // Each row holds the layout parameter, the key the manager knows the control by, and the
        // types accepted. Buttons must be push buttons, while the two edit items may be any
        // control under "Gui::".
        const struct {
            const wchar_t* parameter;
            const wchar_t* key;
            const wchar_t* typePattern;
        } controls[] = {{L"up_button", L"up", L"Gui::PushButton::.*"},
                        {L"down_button", L"down", L"Gui::PushButton::.*"},
                        {L"delete_button", L"delete", L"Gui::PushButton::.*"},
                        {L"import_button", L"import", L"Gui::PushButton::.*"},
                        {L"export_button", L"export", L"Gui::PushButton::.*"},
                        {L"name_edit", L"name", L"Gui::.*"},
                        {L"comment_edit", L"comment", L"Gui::.*"}};
        for (const auto& control : controls) {
            // A control the layout leaves out is skipped, so a dialog may offer just some of them.
            if (auto component = referencedItem(params, control.parameter, control.typePattern))
                manager->addControl(control.key, component);
        }
    });
}

// ---- The register button --------------------------------------------------------------------

std::shared_ptr<AgentFactory> ShortcutRegisterAgentFactory::createComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createAgent<ShortcutRegisterAgentFactory>(
        "Bad Allocation in ShortcutRegisterAgentFactory::createComponent", name, params,
        [](ShortcutRegisterAgentFactory& agent) { agent.setBalloonMode(ManualBalloon); });
}

// The register runs behind the dialog command, so a failed dialog command stores nothing.
bool ShortcutRegisterAgentFactory::buildButton(const std::wstring& name,
                                               const std::shared_ptr<DI::Set::Hash>& params) {
    // The base builds the button and its dialog command first. Its result is returned on every
    // path, so failing to attach the register does not make the button fail.
    const bool built = OpenDialogAgentFactory::buildButton(name, params);
    // The type name check is what makes the unchecked cast to CommandInvoker below valid.
    if (!built || !command || command->getTypeName() != L"CommandInvoker")
        return built;
    const std::shared_ptr<ScreenContext> context = contextOf(params);
    if (!context)
        return built;
    // Kept as a member so that build can give it the button, which is not available to this
    // method.
    shortcutRegister = hold(
        ShortcutRegister::create(name, context->getApplication(), context->getShortcutModel()));
    if (shortcutRegister)
        std::static_pointer_cast<CommandInvoker>(command)->setCommand(
            hold(makeMemberCommand(shortcutRegister, &ShortcutRegister::execute)));
    return built;
}

void ShortcutRegisterAgentFactory::build(const std::wstring& name,
                                         const std::shared_ptr<DI::Set::Hash>& params) {
    // The base build has to come first, because the component and the register tested below are
    // its results.
    ButtonAgentFactory::build(name, params);
    const auto button = std::static_pointer_cast<GuiComponent>(getComponent());
    // The register is null when the command was not a CommandInvoker; the button then remains
    // without it.
    if (button && shortcutRegister && shortcutRegister->getTypeName() == L"ShortcutRegister")
        shortcutRegister->addControl(L"register", button);
}
