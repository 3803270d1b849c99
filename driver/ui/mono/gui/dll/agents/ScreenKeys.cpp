/*
 * Binds the screen's ok and cancel members as commands for an item's keys.
 */
#include "driver/ui/mono/gui/dll/agents/ScreenKeys.h"

#include "driver/ui/mono/gui/dll/Screen.h"
#include "driver/ui/mono/gui/dll/coordinators/MemberCommand.h"

ScreenKeyCommands screenKeyCommands(const std::shared_ptr<DI::Set::Hash>& params) {
    ScreenKeyCommands commands;
    // The pattern accepts any type under "Screen::", so pages, sub-screens and dialogs all serve.
    const auto screen =
        std::static_pointer_cast<Screen>(params->getObject(L"screen", nullptr, L"Screen::.*"));
    if (!screen)
        return commands;
    commands.enter = makeReportingMemberCommand(screen, &Screen::ok);
    commands.escape = makeMemberCommand(screen, &Screen::cancel);
    return commands;
}
