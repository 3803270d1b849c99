/*
 * Chooses a command chain by the current value of the item called name(). The value is read from
 * the model at each execution and not cached, so onValueChanged has nothing to do.
 */
#include "driver/ui/mono/gui/dll/coordinators/CommandSwitcher.h"

#include <stdexcept>

#include "common/script/Command.h"
#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/controls/GuardedCreate.h"

std::shared_ptr<CommandSwitcher> CommandSwitcher::create(
    const std::wstring& name, const std::shared_ptr<Application>& model) {
    return guardedCreate([&] {
        auto switcher = makeSharedChecked(new CommandSwitcher(name, model));
        switcher->attach();
        return switcher;
    });
}

void CommandSwitcher::execute() {
    try {
        const CDB_Item_S* item = model() ? model()->getItemInfo(name()) : nullptr;
        if (!item)
            return;
        // A null value is looked up as the empty string, which may have an entry of its own.
        auto found = commands_.find(item->currentValue ? item->currentValue : L"");
        if (found == commands_.end())
            found = commands_.find(L"otherwise");
        if (found != commands_.end())
            found->second->execute();
    } catch (...) {
    }
}

void CommandSwitcher::setCommand(const std::wstring& value,
                                 const std::shared_ptr<Command>& command) {
    try {
        // Tested before commands_[value] can create an entry, so the map holds no empty commands
        // and execute can call the one it finds without a check.
        if (!command)
            throw std::invalid_argument("command is NULL");
        auto& entry = commands_[value];
        if (!entry)
            entry = command;
        else
            entry->append(command);
    } catch (...) {
    }
}
