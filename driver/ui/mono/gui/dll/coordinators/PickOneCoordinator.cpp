/*
 * Carries a one-of-many choice between a model item and the control behind accessor_.
 * setupComponent seeds optionEntries_ from the item's option chain; showValue compares the current
 * options with that list, refills the control when they differ and then sets the current value. In
 * the other direction checkInput reads the control and passes a value that differs from the saved
 * one to writeLocked. Without an accessor nothing is shown or written.
 */
#include "driver/ui/mono/gui/dll/coordinators/PickOneCoordinator.h"

#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/Screen.h"
#include "driver/ui/mono/gui/dll/controls/GuardedCreate.h"
#include "driver/ui/mono/gui/dll/coordinators/ValueAccessor.h"

namespace {

// The cast is unchecked, so the item must have passed isPickOne first. A null record reads as an
// empty chain.
const CDB_PickOne_S* optionsOf(const CDB_Item_S& item) {
    return static_cast<const CDB_PickOne_S*>(item.kindRecord);
}

}  // namespace

std::shared_ptr<PickOneCoordinator> PickOneCoordinator::create(
    const std::wstring& name, const std::shared_ptr<Application>& model, HWND window) {
    return guardedCreate([&] {
        auto coordinator = makeSharedChecked(new PickOneCoordinator(name, model, window));
        coordinator->registerFeature(false);
        return coordinator;
    });
}

void PickOneCoordinator::setAccessor(const std::shared_ptr<ValueAccessor>& accessor) {
    if (!accessor_)
        accessor_ = accessor;
}

void PickOneCoordinator::setupComponent() {
    if (!model() || !isAvailable())
        return;
    const CDB_Item_S* item = model()->getItemInfo(name());
    if (!isPickOne(item))
        return;
    // Appended, not replaced: the next showValue then differs from the list and refills.
    for (const CDB_PickOne_S* option = optionsOf(*item); option; option = option->next)
        optionEntries_.push_back({option->name ? option->name : L"", true});
}

bool PickOneCoordinator::writeLocked(const std::wstring& value) {
    Screen* screen = Screen::of(window());
    if (!screen)
        return model()->setValue(name(), value, true);
    screen->lockWindowUpdate(true);
    // The lock is released however the write ends: a held lock would leave the page undrawn.
    bool accepted = false;
    try {
        accepted = model()->setValue(name(), value, true);
    } catch (...) {
        Screen::lockWindowUpdateOf(window(), false);
        throw;
    }
    // Released by window handle, not through the pointer fetched before the write, so this step
    // does not rely on that screen outliving setValue.
    Screen::lockWindowUpdateOf(window(), false);
    return accepted;
}

int32_t PickOneCoordinator::checkInput() {
    if (!accessor_)
        return Unchanged;
    const std::wstring value = accessor_->getValue();
    if (value == savedValue() || !model())
        return Unchanged;
    return writeLocked(value) ? Written : Refused;
}

void PickOneCoordinator::showValue(const CDB_Item_S& item) {
    const bool locked = item.disabled != 0 || item.locked != 0;
    // Compared before itemLocked_ is overwritten. The entries hold the options' own flags, not the
    // item's lock, so comparing entries alone would miss this change.
    const bool lockChanged = locked != itemLocked_;
    itemLocked_ = locked;
    if (!accessor_ || !isPickOne(&item))
        return;
    std::vector<OptionEntry> fresh;
    for (const CDB_PickOne_S* option = optionsOf(item); option; option = option->next)
        fresh.push_back(
            {option->name ? option->name : L"", option->disabled != 0 || option->locked != 0});
    // If B of {A, B} becomes locked, {B, true} differs from {B, false} and the list is refilled;
    // if just the current value moves from A to B, the list stays.
    if (fresh != optionEntries_ || lockChanged) {
        optionEntries_ = std::move(fresh);
        accessor_->clearItems();
        for (const OptionEntry& entry : optionEntries_)
            accessor_->addItem(entry.value, entry.disabled);
    }
    // Follows the refill, so the value meets the new options and not a list about to be cleared.
    accessor_->setValue(item.currentValue ? item.currentValue : L"");
}

void PickOneCoordinator::revertInput() {
    if (accessor_)
        accessor_->setValue(savedValue());
}
