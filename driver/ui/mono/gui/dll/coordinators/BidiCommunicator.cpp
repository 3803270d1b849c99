/*
 * Updates the model between two command chains while a dialog is open around the work. execute
 * opens the dialog modeless, runs id 0, the update and id 1 in that order, and then arranges the
 * closing. Without a model the dialog still opens and closes, but no command runs.
 */
#include "driver/ui/mono/gui/dll/coordinators/BidiCommunicator.h"

#include "common/script/Command.h"
#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/PropertySheetHost.h"
#include "driver/ui/mono/gui/dll/SubDialog.h"
#include "driver/ui/mono/gui/dll/controls/GuardedCreate.h"
#include "driver/ui/mono/gui/dll/coordinators/MemberCommand.h"

BidiCommunicator::BidiCommunicator(const std::wstring& name, std::shared_ptr<Application> model,
                                   HWND window, std::shared_ptr<SubDialog> dialog)
    : Coordinator(name, std::move(model), window, nullptr), dialog(std::move(dialog)) {}

std::shared_ptr<BidiCommunicator> BidiCommunicator::create(
    const std::wstring& name, const std::shared_ptr<Application>& model, HWND window,
    const std::shared_ptr<SubDialog>& dialog) {
    return guardedCreate([&] {
        auto communicator = makeSharedChecked(new BidiCommunicator(name, model, window, dialog));
        communicator->attach();
        return communicator;
    });
}

void BidiCommunicator::setCommand(int32_t id, const std::shared_ptr<Command>& command) {
    try {
        if (!command)
            return;
        auto found = commands.find(id);
        // Appending extends the stored chain in place, so runCommand needs a single execute per
        // id.
        if (found != commands.end() && found->second)
            found->second->append(command);
        else
            commands[id] = command;
    } catch (...) {
    }
}

// An id without a command does nothing. Exceptions stop here, so one thrown by the commands of id
// 0 does not keep execute from updating the model.
void BidiCommunicator::runCommand(int32_t id) {
    try {
        auto found = commands.find(id);
        if (found != commands.end() && found->second)
            found->second->execute();
    } catch (...) {
    }
}

void BidiCommunicator::execute() {
    try {
        if (dialog)
            dialog->openModeless();
        if (model()) {
            runCommand(0);
            model()->updateNow();
            runCommand(1);
        }
        if (dialog)
            closeDialog();
    } catch (...) {
    }
}

// The host closes the dialog once the sheet's apply completes; without one it closes now.
void BidiCommunicator::closeDialog() {
    // The host is held weakly; one that is already gone locks to an empty reference, and the
    // dialog closes at once. The dialog itself must be set, which execute checks before calling.
    std::shared_ptr<PropertySheetHost> host = sheetHost.lock();
    std::shared_ptr<Command> close = makeMemberCommand(dialog, &SubDialog::closeModeless);
    if (host && close)
        host->setCloseCommand(close);
    else
        dialog->closeModeless();
}
