/*
 * Builds push buttons in two steps: the shared build calls the type's buildButton, which makes the
 * command and may choose the control id, style and balloon mode, and then assembles a group from
 * those fields. The four standard buttons pass through buildStandard, which wraps the command from
 * their screenCommand in an invoker. The dialog button makes an invoker for one dialog or a
 * switcher for several, and the plain button an invoker without a command of its own. The
 * component is set last, so a step that returns early leaves the item without a button.
 */
#include "driver/ui/mono/gui/dll/agents/ButtonAgents.h"

#include <prsht.h>
#include <windows.h>

#include "common/foundation/StringUtil.h"
#include "common/script/ComponentRegistry.h"
#include "common/script/LayoutRepository.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/InputValidator.h"
#include "driver/ui/mono/gui/dll/ScreenEnvironment.h"
#include "driver/ui/mono/gui/dll/SubDialog.h"
#include "driver/ui/mono/gui/dll/controls/GuiContainer.h"
#include "driver/ui/mono/gui/dll/controls/PushButtonComponent.h"
#include "driver/ui/mono/gui/dll/coordinators/CommandInvoker.h"
#include "driver/ui/mono/gui/dll/coordinators/CommandSwitcher.h"
#include "driver/ui/mono/gui/dll/coordinators/NoValueItemCoordinator.h"

namespace {

// The standard buttons do not show a balloon.
template <class Agent>
std::shared_ptr<AgentFactory> createStandard(const char* failureText, const std::wstring& name,
                                             const std::shared_ptr<DI::Set::Hash>& params) {
    // addBalloon acts only on the automatic and manual modes, so with this one it adds nothing.
    return createAgent<Agent>(failureText, name, params, [](Agent& agent) {
        agent.setBalloonMode(ButtonAgentFactory::NoBalloon);
    });
}

// The cast is unchecked, so the pattern must admit screens only. The result is null when the
// parameters hold no matching screen.
std::shared_ptr<Screen> screenOf(const std::shared_ptr<DI::Set::Hash>& params,
                                 const wchar_t* pattern) {
    return std::static_pointer_cast<Screen>(params->getObject(L"screen", nullptr, pattern));
}

}  // namespace

// ---- The shared builder ---------------------------------------------------------------------

void ButtonAgentFactory::build(const std::wstring& name,
                               const std::shared_ptr<DI::Set::Hash>& params) {
    buildQuietly([&] {
        GeometryRecord geometry = geometryOf(params, 22);
        const std::shared_ptr<ScreenContext> context = contextOf(params);
        if (!context) {
            traceMissingContext(name);
            return;
        }
        // This has to come before the button is created: it fills command, controlId and
        // buttonStyle, which are read below, and may change balloonMode.
        if (!buildButton(name, params))
            return;
        std::shared_ptr<GuiContainer> group =
            CreateGroup(params, name, GeometryRecord{}, LabelGroup);
        if (!group)
            return;
        geometry.style = buttonStyle;
        group->addChild(hold(PushButtonComponent::create(name, geometry, context->window, command,
                                                         context->getControlIdPool(),
                                                         context->metaData, controlId)));
        addBalloon(name, params, context, geometry, group);
        // The button was given a pointer to the same command object, so a chain attached now still
        // reaches it.
        addActions(params);
        group->addChild(CreateFeatureIcon(params, name, nullptr));
        setComponent(group);
    });
}

void ButtonAgentFactory::addBalloon(const std::wstring& name,
                                    const std::shared_ptr<DI::Set::Hash>& params,
                                    const std::shared_ptr<ScreenContext>& context,
                                    const GeometryRecord& geometry,
                                    const std::shared_ptr<GuiContainer>& group) {
    if (balloonMode == AutoBalloon) {
        const std::shared_ptr<Application> model = context->getApplication();
        // An item the application does not know gets neither balloon nor coordinator; the button
        // itself is still built.
        if (!model || model->getItemInfo(name) == nullptr)
            return;
        auto coordinator = hold(NoValueItemCoordinator::create(name, model, context->window));
        group->addChild(CreateBalloonIcon(params, geometry, 2, false, name, L""));
        // The balloon is added even when no coordinator could be made; only the link to the group
        // depends on it.
        if (coordinator)
            coordinator->setGui(group);
    } else if (balloonMode == ManualBalloon) {
        // Integer division drops the half: height 22 gives 5 / 2 = 2, the value the automatic mode
        // uses, and height 31 gives 7.
        group->addChild(
            CreateBalloonIcon(params, geometry, (geometry.height - 17) / 2, false, name, L""));
    }
}

void ButtonAgentFactory::addActions(const std::shared_ptr<DI::Set::Hash>& params) {
    const std::shared_ptr<DI::Set::Array> actions = params->getArray(L"actions");
    if (!actions)
        return;
    // The chain is built for a switcher too, but stays unattached there. The type name is compared
    // before the cast to CommandInvoker, which checks nothing itself.
    const std::shared_ptr<Command> chain = hold(ActionList::build(actions));
    // A switcher's commands are the dialogs it chooses; actions belong to invokers only.
    if (chain && command && command->getTypeName() == L"CommandInvoker")
        std::static_pointer_cast<CommandInvoker>(command)->setCommand(chain);
}

// ---- OK, Cancel, Help, restore defaults --------------------------------------------------

bool StandardButtonAgentFactory::buildStandard(const std::wstring& name,
                                               const std::shared_ptr<DI::Set::Hash>& params,
                                               const wchar_t* screenPattern) {
    // Both are needed: the screen is the target of the command, and the context supplies the
    // application for the invoker.
    const std::shared_ptr<ScreenContext> context = contextOf(params);
    const std::shared_ptr<Screen> screen = screenOf(params, screenPattern);
    if (!screen || !context)
        return false;
    // The derived agent supplies the operation here; the invoker then wraps it under the item's
    // name.
    const std::shared_ptr<Command> own = hold(screenCommand(screen));
    command = hold(CommandInvoker::create(name, context->getApplication(), own));
    return command != nullptr;
}

std::shared_ptr<AgentFactory> OkAgentFactory::createComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createStandard<OkAgentFactory>("Bad Allocation in OkAgentFactory::createComponent", name,
                                          params);
}

bool OkAgentFactory::buildButton(const std::wstring& name,
                                 const std::shared_ptr<DI::Set::Hash>& params) {
    // Only a Screen::Dialog is accepted, so on another kind of screen the item gets no OK button.
    if (!buildStandard(name, params, L"Screen::Dialog"))
        return false;
    controlId = IDOK;
    // The default style lets Enter press this button in a dialog box; the other agents leave the
    // style at 0.
    buttonStyle = BS_DEFPUSHBUTTON;
    return true;
}

std::shared_ptr<Command> OkAgentFactory::screenCommand(const std::shared_ptr<Screen>& screen) {
    return makeReportingMemberCommand(screen, &Screen::ok);
}

std::shared_ptr<AgentFactory> CancelAgentFactory::createComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createStandard<CancelAgentFactory>(
        "Bad Allocation in CancelAgentFactory::createComponent", name, params);
}

bool CancelAgentFactory::buildButton(const std::wstring& name,
                                     const std::shared_ptr<DI::Set::Hash>& params) {
    if (!buildStandard(name, params, L"Screen::Dialog"))
        return false;
    // Windows also sends IDCANCEL for the Esc key in a dialog box, so the key and the button share
    // one id.
    controlId = IDCANCEL;
    return true;
}

// Closing the dialog's window runs the same command, actions included.
std::shared_ptr<Command> CancelAgentFactory::screenCommand(const std::shared_ptr<Screen>& screen) {
    std::shared_ptr<Command> cancel = makeMemberCommand(screen, &Screen::cancel);
    // The dynamic cast gives null for a screen that is not a SubDialog; the button's command is
    // returned all the same.
    if (auto dialog = std::dynamic_pointer_cast<SubDialog>(screen))
        dialog->setCloseCommand(cancel);
    return cancel;
}

std::shared_ptr<AgentFactory> HelpAgentFactory::createComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createStandard<HelpAgentFactory>("Bad Allocation in HelpAgentFactory::createComponent",
                                            name, params);
}

bool HelpAgentFactory::buildButton(const std::wstring& name,
                                   const std::shared_ptr<DI::Set::Hash>& params) {
    if (!buildStandard(name, params, L"Screen::Dialog"))
        return false;
    controlId = IDHELP;
    return true;
}

std::shared_ptr<Command> HelpAgentFactory::screenCommand(const std::shared_ptr<Screen>& screen) {
    return makeMemberCommand(screen, &Screen::showHelp);
}

std::shared_ptr<AgentFactory> RestoreDefaultsAgentFactory::createComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createStandard<RestoreDefaultsAgentFactory>(
        "Bad Allocation in RestoreDefaultsAgentFactory::createComponent", name, params);
}

bool RestoreDefaultsAgentFactory::buildButton(const std::wstring& name,
                                              const std::shared_ptr<DI::Set::Hash>& params) {
    // The pattern admits every kind of screen, so this button is not limited to dialogs. controlId
    // is left at kNoId, since no standard id is chosen.
    return buildStandard(name, params, L"Screen::.*");
}

std::shared_ptr<Command> RestoreDefaultsAgentFactory::screenCommand(
    const std::shared_ptr<Screen>& screen) {
    return makeMemberCommand(screen, &Screen::restoreDefaults);
}

// ---- Opening a dialog ---------------------------------------------------------------------

std::shared_ptr<AgentFactory> OpenDialogAgentFactory::createComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createAgent<OpenDialogAgentFactory>(
        "Bad Allocation in OpenDialogAgentFactory::createComponent", name, params);
}

bool OpenDialogAgentFactory::buildButton(const std::wstring& name,
                                         const std::shared_ptr<DI::Set::Hash>& params) {
    const std::shared_ptr<ScreenContext> context = contextOf(params);
    const std::shared_ptr<Screen> screen = screenOf(params, L"Screen::.*");
    if (!screen || !context)
        return false;
    // When dialog_names is present it wins and dialog_name is not read. Each key gets its own open
    // command: an entry "A" with "dialog_a" registers under "A" a command that opens dialog_a.
    if (const std::shared_ptr<DI::Set::Hash> dialogs = params->getHash(L"dialog_names")) {
        // The switcher is created with the name in target, while the invoker below gets the
        // button's own name.
        auto switcher = hold(
            CommandSwitcher::create(params->getString(L"target", L""), context->getApplication()));
        command = switcher;
        for (const std::wstring& key : dialogs->getNames()) {
            const std::wstring dialog = dialogs->getString(key, L"");
            if (switcher)
                switcher->setCommand(key, openCommand(screen, dialog, params, context));
        }
    } else {
        const std::wstring dialog = params->getString(L"dialog_name", L"");
        command = hold(CommandInvoker::create(name, context->getApplication(),
                                              openCommand(screen, dialog, params, context)));
    }
    return command != nullptr;
}

std::shared_ptr<Command> OpenDialogAgentFactory::openCommand(
    const std::shared_ptr<Screen>& screen, const std::wstring& dialog,
    const std::shared_ptr<DI::Set::Hash>& params, const std::shared_ptr<ScreenContext>& context) {
    std::shared_ptr<Command> open =
        hold(makeMemberCommandWithArgument(screen, &Screen::openDialog, dialog));
    // The items are registered while the button is built, not when the dialog opens, so they count
    // even if the user does not open it.
    checkDialogItems(dialog, params, context);
    return open;
}

// The dialog's edit-box features are validated with this screen's own entries.
void OpenDialogAgentFactory::checkDialogItems(const std::wstring& dialog,
                                              const std::shared_ptr<DI::Set::Hash>& params,
                                              const std::shared_ptr<ScreenContext>& context) {
    // The layout must ask for this; by default no items are added.
    if (!params->getBoolean(L"check_dialog_items", false))
        return;
    const std::shared_ptr<LayoutRepository> layouts = context->getLayoutRepository();
    const std::shared_ptr<InputValidator> validator = context->getInputValidator();
    // The layout is loaded only for its item names; without it, or without a validator, the
    // command still opens the dialog.
    const std::shared_ptr<Layout> layout = layouts ? layouts->load(dialog) : nullptr;
    if (!layout || !validator)
        return;
    // For a switcher this runs once for each dialog, so the validator collects the items of all of
    // them, whichever is chosen later.
    for (const auto& item : layout->getEditBoxFeatures().items)
        validator->addCheckedItem(item.first);
}

// ---- A plain button -----------------------------------------------------------------------

std::shared_ptr<AgentFactory> PureButtonAgentFactory::createComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createAgent<PureButtonAgentFactory>(
        "Bad Allocation in PureButtonAgentFactory::createComponent", name, params);
}

bool PureButtonAgentFactory::buildButton(const std::wstring& name,
                                         const std::shared_ptr<DI::Set::Hash>& params) {
    const std::shared_ptr<ScreenContext> context = contextOf(params);
    if (!context)
        return false;
    // The invoker starts without a command; what the button does comes from the actions that
    // addActions attaches.
    command = hold(CommandInvoker::create(name, context->getApplication(), nullptr));
    const std::wstring mode = params->getString(L"balloon_mode", L"auto");
    // The words are matched exactly: "none" gives NoBalloon, but "None" or a misspelling gives
    // AutoBalloon.
    balloonMode = mode == L"manual" ? ManualBalloon : mode == L"none" ? NoBalloon : AutoBalloon;
    return command != nullptr;
}
