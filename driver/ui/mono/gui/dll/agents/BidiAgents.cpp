/*
 * Builds a query dialog and the communicator that uses it, then gives the communicator the command
 * that applies the screen and, on a property page, the host of its sheet.
 */
#include "driver/ui/mono/gui/dll/agents/BidiAgents.h"

#include "driver/ui/mono/gui/dll/PropertyPage.h"
#include "driver/ui/mono/gui/dll/Screen.h"
#include "driver/ui/mono/gui/dll/ScreenEnvironment.h"
#include "driver/ui/mono/gui/dll/SubDialog.h"
#include "driver/ui/mono/gui/dll/coordinators/BidiCommunicator.h"

std::shared_ptr<AgentFactory> BidiAgentFactory::createComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createAgent<BidiAgentFactory>("Bad Allocation in BidiAgentFactory::createComponent",
                                         name, params);
}

void BidiAgentFactory::build(const std::wstring& name,
                             const std::shared_ptr<DI::Set::Hash>& params) {
    buildQuietly([&] {
        const std::shared_ptr<ScreenContext> context = contextOf(params);
        const auto screen =
            std::static_pointer_cast<Screen>(params->getObject(L"screen", nullptr, L"Screen::.*"));
        // The screen is required, because the communicator's command is a call on it.
        if (!screen)
            return;
        // A missing context does not stop the build: the environment is then a default one, and
        // the window and application are null.
        const ScreenEnvironment environment =
            context ? context->makeScreenEnvironment() : ScreenEnvironment();
        HWND window = context ? context->window : nullptr;
        auto dialog = hold(std::make_shared<SubDialog>(L"dialog_bidi", environment, window));
        auto communicator = hold(BidiCommunicator::create(
            name, context ? context->getApplication() : nullptr, window, dialog));
        if (!communicator)
            return;
        setObject(std::shared_ptr<Coordinator>(communicator));
        communicator->setCommand(1, hold(makeMemberCommand(screen, &Screen::applyNow)));
        // The type name is compared first because the static cast itself checks nothing.
        if (screen->getTypeName() == L"PropertyPage")
            communicator->setSheetHost(
                std::static_pointer_cast<PropertyPage>(screen)->getSheetHost());
    });
}
