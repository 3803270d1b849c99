/*
 * Turns value-accessor calls into calls on a radio group, with an option's name serving as the
 * value; without a group the setters do nothing and the value reads as empty.
 */
#include "driver/ui/mono/gui/dll/controls/RadioButtonAccessor.h"

#include "driver/ui/mono/gui/dll/controls/RadioButtonContainer.h"

void RadioButtonAccessor::addItemByValue(const std::wstring& value, const std::wstring&,
                                         bool disabled) {
    addItem(value, disabled);
}

void RadioButtonAccessor::addItem(const std::wstring& value, bool disabled) {
    if (!group_)
        return;
    // Adding creates no button: it only sets the state of one the group already has.
    if (disabled)
        group_->disableOption(value);
    else
        group_->enableOption(value);
}

void RadioButtonAccessor::setValue(const std::wstring& value) {
    if (group_)
        group_->select(value);
}

std::wstring RadioButtonAccessor::getValue() {
    return group_ ? group_->getSelected() : std::wstring();
}

void RadioButtonAccessor::selectNext() {
    if (group_)
        group_->selectNext();
}
