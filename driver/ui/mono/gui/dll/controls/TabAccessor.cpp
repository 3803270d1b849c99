/*
 * Passes list operations on to a tab strip; without a component the changes do nothing and
 * getValue gives an empty string.
 */
#include "driver/ui/mono/gui/dll/controls/TabAccessor.h"

#include "driver/ui/mono/gui/dll/controls/TabComponent.h"

void TabAccessor::clearItems() {
    if (component_)
        component_->clearItems();
}

// A disabled entry gets no tab at all, rather than a greyed one.
void TabAccessor::addItemByValue(const std::wstring& value, const std::wstring& text,
                                 bool disabled) {
    if (component_ && !disabled)
        component_->addItemText(value, text);
}

void TabAccessor::addItem(const std::wstring& value, bool disabled) {
    if (component_ && !disabled)
        component_->addItemKey(value);
}

void TabAccessor::setValue(const std::wstring& value) {
    if (component_)
        component_->selectValue(value);
}

std::wstring TabAccessor::getValue() {
    return component_ ? component_->getSelectedValue() : std::wstring();
}
