/*
 * Holds one layout name, current_, and keeps a menu and a sub-screen on it. onModelUpdate pushes
 * the name into both, and execute takes the menu's pick back, moving current_ only after the
 * sub-screen has validated.
 */
#include "driver/ui/mono/gui/dll/coordinators/SubScreenCoordinator.h"

#include <algorithm>
#include <new>

#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/SubScreen.h"
#include "driver/ui/mono/gui/dll/coordinators/ValueAccessor.h"

std::shared_ptr<SubScreenCoordinator> SubScreenCoordinator::create(
    const std::wstring& name, const std::shared_ptr<Application>& model, HWND owner,
    const std::shared_ptr<SubScreen>& target, const std::vector<std::wstring>& names,
    const std::wstring& current) {
    try {
        auto made = makeSharedChecked(new SubScreenCoordinator(name, model, owner));
        made->target_ = target;
        made->names_ = names;
        made->current_ = current;
        // Attaching comes last, so the object has its target and names before the model knows it.
        made->attach();
        return made;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return nullptr;
    }
}

void SubScreenCoordinator::setGui(const std::shared_ptr<ValueAccessor>& menu) {
    if (!menu_)
        menu_ = menu;
}

void SubScreenCoordinator::onModelUpdate() {
    try {
        if (!names_.empty() && std::find(names_.begin(), names_.end(), current_) == names_.end())
            current_ = names_.front();
        if (menu_) {
            // Updates can repeat, so the old entries go first or the menu would list them twice.
            menu_->clearItems();
            for (const std::wstring& entry : names_)
                menu_->addItem(entry, false);
            menu_->setValue(current_);
        }
        if (target_)
            target_->showScreen(current_);
    } catch (...) {
    }
}

void SubScreenCoordinator::execute() {
    try {
        if (!menu_)
            return;
        const std::wstring picked = menu_->getValue();
        // Picking the current entry again ends here, without a validation.
        if (picked == current_)
            return;
        if (target_ && target_->validate(true)) {
            current_ = picked;
            target_->showScreen(current_);
        } else {
            // Puts the menu back on the layout that is still current, also when there is no
            // target.
            menu_->setValue(current_);
        }
    } catch (...) {
    }
}
