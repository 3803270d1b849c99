/*
 * Switches between registered groups of components when the model reports changed values.
 * onValueChanged reads the item, compares its value with current_, looks the group up in targets_
 * and hands it to switchTo, optionally refreshing the model afterwards.
 */
#include "driver/ui/mono/gui/dll/coordinators/DisplaySwitcher.h"

#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/controls/GuardedCreate.h"
#include "driver/ui/mono/gui/dll/controls/GuiComponent.h"

namespace {

const wchar_t kOtherwise[] = L"@otherwise";

}  // namespace

std::shared_ptr<DisplaySwitcher> DisplaySwitcher::create(const std::wstring& name,
                                                         const std::shared_ptr<Application>& model,
                                                         HWND window) {
    return guardedCreate([&] {
        auto made = makeSharedChecked(new DisplaySwitcher(name, model, window));
        made->attach();
        return made;
    });
}

void DisplaySwitcher::addTarget(const std::wstring& value,
                                const std::shared_ptr<GuiComponent>& group) {
    targets_.emplace(value, group);
}

bool DisplaySwitcher::setCurrent(const std::wstring& value) {
    if (value == current_)
        return false;
    current_ = value;
    return true;
}

// Empty groups stand for members the layout did not give as components: they are skipped.
void DisplaySwitcher::deactivateAll() {
    for (const auto& target : targets_)
        if (target.second)
            target.second->deactivate();
}

void DisplaySwitcher::switchTo(const std::shared_ptr<GuiComponent>& chosen) {
    // The others are hidden before the chosen group is shown. Comparing groups rather than values
    // keeps a group registered under several values from being deactivated when it is the chosen
    // one.
    for (const auto& target : targets_)
        if (target.second && target.second != chosen)
            target.second->deactivate();
    if (chosen)
        chosen->activate();
}

void DisplaySwitcher::onValueChanged() {
    try {
        const CDB_Item_S* item = model() ? model()->getItemInfo(name()) : nullptr;
        if (!item || item->hidden) {
            deactivateAll();
            return;
        }
        // A null value counts as empty. The new value is stored before the switch, so if the
        // refresh below leads back here with the same value, the call ends at this test.
        if (!setCurrent(item->currentValue ? item->currentValue : L""))
            return;
        auto found = targets_.find(current_);
        if (found == targets_.end())
            found = targets_.find(kOtherwise);
        // With no match and no "@otherwise" group the choice is null, which hides every group.
        switchTo(found != targets_.end() ? found->second : nullptr);
        if (refreshAfterSwitch_)
            model()->refresh(false, false);
    } catch (...) {
    }
}
