/*
 * Maps the words "on" and "off" to the component's check state. Setting a value only changes the
 * box, while selectNext goes through toggle, which also runs the coordinator.
 */
#include "driver/ui/mono/gui/dll/controls/TwoStateButtonAccessor.h"

#include "driver/ui/mono/gui/dll/controls/TwoStateButtonComponent.h"

void TwoStateButtonAccessor::setValue(const std::wstring& value) {
    if (!component_)
        return;
    if (value == L"on" && !component_->isChecked())
        component_->check();
    else if (value == L"off" && component_->isChecked())
        component_->uncheck();
}

std::wstring TwoStateButtonAccessor::getValue() {
    return component_ && component_->isChecked() ? L"on" : L"off";
}

void TwoStateButtonAccessor::selectNext() {
    if (component_)
        component_->toggle();
}
