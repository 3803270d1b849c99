/*
 * Carries a text value between a feature of the model and an edit-box accessor. setAccessor has to
 * come before setupComponent, which does nothing without an accessor; it applies the item's limits
 * first and the current text last. After that checkInput takes an edited text to the model, while
 * showValue and revertInput overwrite the box.
 */
#include "driver/ui/mono/gui/dll/coordinators/StringCoordinator.h"

#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/controls/GuardedCreate.h"
#include "driver/ui/mono/gui/dll/coordinators/StringAccessor.h"

namespace {

bool isString(const CDB_Item_S& item) {
    return item.kind && std::wstring(item.kind) == L"string";
}

std::wstring currentOf(const CDB_Item_S& item) {
    return item.currentValue ? item.currentValue : L"";
}

}  // namespace

std::shared_ptr<StringCoordinator> StringCoordinator::create(
    const std::wstring& name, const std::shared_ptr<Application>& model, HWND window) {
    return guardedCreate([&] {
        auto coordinator = makeSharedChecked(new StringCoordinator(name, model, window));
        coordinator->registerFeature(true);
        return coordinator;
    });
}

void StringCoordinator::setAccessor(const std::shared_ptr<StringAccessor>& accessor) {
    if (!accessor_)
        accessor_ = accessor;
}

void StringCoordinator::setupComponent() {
    if (!model() || !accessor_)
        return;
    const CDB_Item_S* item = model()->getItemInfo(name());
    if (!item || !isString(*item))
        return;
    // The cast relies on the isString test above. An item without a record leaves the limits
    // untouched and still gets its text.
    const auto* limits = static_cast<const CDB_String_S*>(item->kindRecord);
    if (limits) {
        accessor_->setLengthLimits(static_cast<uint32_t>(limits->minLength),
                                   static_cast<uint32_t>(limits->maxLength));
        accessor_->setCharacterClasses(limits->charType ? limits->charType : L"");
        accessor_->setRequired(limits->required != 0);
    }
    accessor_->setText(currentOf(*item));
}

int32_t StringCoordinator::checkInput() {
    if (!accessor_)
        return Unchanged;
    const std::wstring text = accessor_->getText();
    // A text equal to the saved value never reaches setValue, so leaving an unedited box causes no
    // write; a missing model is answered the same way.
    if (text == savedValue() || !model())
        return Unchanged;
    return model()->setValue(name(), text, false) ? Written : Refused;
}

void StringCoordinator::showValue(const CDB_Item_S& item) {
    if (!accessor_ || !isString(item))
        return;
    const bool blank = item.disabled != 0 && item.valueFixed == 0;
    accessor_->setText(blank ? std::wstring() : currentOf(item));
}

void StringCoordinator::revertInput() {
    if (accessor_)
        accessor_->setText(savedValue());
}
