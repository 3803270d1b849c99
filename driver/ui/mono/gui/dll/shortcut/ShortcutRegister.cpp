/*
 * Turns the name and comment typed into the sheet into a new settings set when its button is
 * pressed. The texts arrive through the storage's temporary document, and the shortcut model
 * creates, selects and stores the set. Each settings notification re-evaluates whether the button
 * is enabled.
 */
#include "driver/ui/mono/gui/dll/shortcut/ShortcutRegister.h"

#include "common/foundation/JsonPath.h"
#include "common/foundation/LocalStorage.h"
#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/controls/GuardedCreate.h"
#include "driver/ui/mono/gui/dll/shortcut/ShortcutModel.h"

ShortcutRegister::ShortcutRegister(const std::wstring& name,
                                   const std::shared_ptr<Application>& settings,
                                   std::shared_ptr<ShortcutModel> shortcuts)
    : Coordinator(name, settings, nullptr, nullptr), shortcuts_(std::move(shortcuts)) {}

std::shared_ptr<ShortcutRegister> ShortcutRegister::create(
    const std::wstring& name, const std::shared_ptr<Application>& settings,
    const std::shared_ptr<ShortcutModel>& shortcuts) {
    return guardedCreate([&] {
        auto coordinator = makeSharedChecked(new ShortcutRegister(name, settings, shortcuts));
        coordinator->attach();
        return coordinator;
    });
}

// Exceptions end here and do not reach the caller.
void ShortcutRegister::execute() {
    try {
        const std::shared_ptr<LocalStorage> storage =
            shortcuts_ ? shortcuts_->getLocalStorage() : nullptr;
        if (!storage)
            return;
        Json::Value& temporary = storage->getTempDocument();
        const std::wstring name = JsonPath::getString(temporary, L".shortcut_new_name");
        if (name.empty())
            return;
        const std::wstring comment = JsonPath::getString(temporary, L".shortcut_new_comment");
        // The typed texts are used up before the set is created, so a second press without new
        // input registers nothing.
        JsonPath::setString(temporary, L".shortcut_new_name", {}, L"");
        JsonPath::setString(temporary, L".shortcut_new_comment", {}, L"");
        // The order is needed: setCurrent works with the id just created, and store then saves the
        // new document and list.
        const std::wstring id = shortcuts_->createFromCurrent(name, comment);
        shortcuts_->setCurrent(id);
        shortcuts_->store();
        // The set is current now: the button need not wait for the next notification.
        updateControl();
    } catch (...) {
    }
}

void ShortcutRegister::updateControl() {
    try {
        if (shortcuts_)
            controls_.enable(L"register", shortcuts_->getCurrentKind() == ShortcutModel::Untitled);
    } catch (...) {
    }
}
