/*
 * Links one driver item to one control in two passes. onModelUpdate finds out whether the model
 * knows the item, shows or hides the control and lets the derived class prepare it; onValueChanged
 * stores the current value and has it shown. In the other direction, execute passes the user's
 * input to checkInput and acts on the answer. Availability starts as false, so no value is shown
 * or written until a model update has found the name.
 */
#include "driver/ui/mono/gui/dll/coordinators/ValueCoordinator.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/controls/GuiComponent.h"
#include "driver/ui/mono/gui/dll/controls/PropertyPageWindow.h"

namespace {

bool contains(const std::vector<std::wstring>& names, const std::wstring& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

ValueCoordinator::ValueCoordinator(std::wstring name, std::shared_ptr<Application> model,
                                   HWND window, MetaDataIF* metaData)
    : Coordinator(std::move(name), std::move(model), window, metaData) {}

// Without a model the earlier answer is kept.
void ValueCoordinator::checkAvailability() {
    if (!model())
        return;
    available_ =
        contains(model()->getOptionNames(), name()) || contains(model()->getFeatureNames(), name());
}

void ValueCoordinator::showAvailability() {
    if (!component_)
        return;
    if (!available_) {
        component_->setHidden();
        component_->deactivate();
        return;
    }
    // An available item without a record is hidden like one marked hidden, but in both cases the
    // control is still activated, unlike that of an unavailable item.
    const CDB_Item_S* item = model() ? model()->getItemInfo(name()) : nullptr;
    if (item && !item->hidden)
        component_->setEnabled();
    else
        component_->setHidden();
    component_->activate();
}

void ValueCoordinator::onModelUpdate() {
    try {
        checkAvailability();
        showAvailability();
        // This runs even if the item is unavailable or no control has been set, so derived classes
        // must allow for both.
        setupComponent();
    } catch (...) {
    }
}

void ValueCoordinator::onValueChanged() {
    try {
        if (!available_ || !model()) {
            if (component_)
                component_->deactivate();
            return;
        }
        const CDB_Item_S* item = model()->getItemInfo(name());
        if (!item || item->hidden) {
            if (component_)
                component_->setHidden();
            return;
        }
        // Stored before showValue, so that a later revertInput goes back to the model's latest
        // value even if showing it fails. A null value is kept as an empty text.
        savedValue_ = item->currentValue ? item->currentValue : L"";
        if (component_) {
            if (item->disabled || item->locked)
                component_->setDisabled(false);
            else
                component_->setEnabled();
        }
        showValue(*item);
    } catch (...) {
    }
}

void ValueCoordinator::execute() {
    try {
        if (!available_)
            return;
        switch (checkInput()) {
            case Written:
                notifyPageChanged(window());
                break;
            case Refused:
                revertInput();
                break;
            default:
                break;
        }
    } catch (...) {
    }
}

void ValueCoordinator::setGui(const std::shared_ptr<GuiComponent>& component) {
    try {
        // The exception ends in the catch below, so a caller gets no sign that an empty component
        // was refused.
        if (!component)
            throw std::invalid_argument("whole_gui is NULL.");
        if (!component_)
            component_ = component;
    } catch (...) {
    }
}

void ValueCoordinator::registerFeature(bool routeThroughAdapter) {
    try {
        if (!model())
            return;
        attach();
        model()->watchFeature(name(), routeThroughAdapter);
    } catch (...) {
    }
}
