/*
 * Passes list operations on to the combo box in component_; without one they do nothing, and
 * getValue gives an empty string.
 */
#include "driver/ui/mono/gui/dll/controls/ComboBoxAccessor.h"

#include "driver/ui/mono/gui/dll/controls/ComboBoxComponent.h"

void ComboBoxAccessor::clearItems() {
    if (component_)
        component_->clearItems();
}

// A disabled item is left out of the list rather than greyed, so a later setValue with its value
// falls back to the first item.
void ComboBoxAccessor::addItemByValue(const std::wstring& value, const std::wstring& text,
                                      bool disabled) {
    if (component_ && !disabled)
        component_->addItemText(value, text);
}

void ComboBoxAccessor::addItem(const std::wstring& value, bool disabled) {
    if (component_ && !disabled)
        component_->addItemKey(value);
}

void ComboBoxAccessor::setValue(const std::wstring& value) {
    if (component_)
        component_->selectValue(value);
}

std::wstring ComboBoxAccessor::getValue() {
    return component_ ? component_->getSelectedValue() : std::wstring();
}

void ComboBoxAccessor::selectNext() {
    if (component_)
        component_->selectNext();
}
