/*
 * Holds a command chain by its head: create may supply it, setCommand starts or extends it, and
 * execute starts it there and ignores the outcome.
 */
#include "driver/ui/mono/gui/dll/coordinators/CommandInvoker.h"

#include <stdexcept>

#include "common/script/Command.h"
#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/controls/GuardedCreate.h"

std::shared_ptr<CommandInvoker> CommandInvoker::create(const std::wstring& name,
                                                       const std::shared_ptr<Application>& model,
                                                       const std::shared_ptr<Command>& command) {
    return guardedCreate([&] {
        auto invoker = makeSharedChecked(new CommandInvoker(name, model));
        invoker->command_ = command;
        // Attached last, when the command is already in place.
        invoker->attach();
        return invoker;
    });
}

void CommandInvoker::execute() {
    try {
        if (command_)
            command_->execute();
    } catch (...) {
    }
}

void CommandInvoker::setCommand(const std::shared_ptr<Command>& command) {
    try {
        // The exception is caught in this same method, so an empty command leaves the chain
        // unchanged and the caller is not told.
        if (!command)
            throw std::invalid_argument("command is NULL");
        if (!command_)
            command_ = command;
        else
            command_->append(command);
    } catch (...) {
    }
}
