#include "driver/ui/mono/gui/dll/controls/ConfirmationEditBoxComponent.h"

#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/controls/ControlIdPool.h"
#include "driver/ui/mono/gui/dll/controls/GuardedCreate.h"
#include "driver/ui/mono/gui/dll/controls/PairedRect.h"

std::shared_ptr<ConfirmationEditBoxComponent> ConfirmationEditBoxComponent::create(
    const std::wstring& name, const GeometryRecord& geometry,
    const GeometryRecord& confirmationGeometry, HWND parentWindow,
    std::weak_ptr<Coordinator> coordinator, const std::shared_ptr<ControlIdPool>& idPool,
    MetaDataIF* metaData, bool password) {
    return guardedCreate([&]() -> std::shared_ptr<ConfirmationEditBoxComponent> {
        const uint16_t id = idPool ? idPool->allocate() : kNoId;
        auto box = makeSharedChecked(new ConfirmationEditBoxComponent(
            name, geometry, id, parentWindow, coordinator, idPool, metaData, password));
        box->confirmation_ =
            EditBoxComponent::create(name + L"_confirmation", confirmationGeometry, parentWindow,
                                     coordinator, idPool, metaData, password);
        if (!box->confirmation_)
            return nullptr;
        return box;
    });
}

bool ConfirmationEditBoxComponent::handleMessage(HWND window, UINT message, WPARAM wParam,
                                                 LPARAM lParam, LRESULT& result) {
    const bool first = EditBoxComponent::handleMessage(window, message, wParam, lParam, result);
    const bool second = confirmation_->handleMessage(window, message, wParam, lParam, result);
    return first || second;
}

void ConfirmationEditBoxComponent::show() {
    EditBoxComponent::show();
    confirmation_->show();
}

void ConfirmationEditBoxComponent::moveBy(int32_t dx, int32_t dy) {
    EditBoxComponent::moveBy(dx, dy);
    confirmation_->moveBy(dx, dy);
}

void ConfirmationEditBoxComponent::activate() {
    EditBoxComponent::activate();
    confirmation_->activate();
}

void ConfirmationEditBoxComponent::deactivate() {
    EditBoxComponent::deactivate();
    confirmation_->deactivate();
}

void ConfirmationEditBoxComponent::setHidden() {
    EditBoxComponent::setHidden();
    confirmation_->setHidden();
}

void ConfirmationEditBoxComponent::setEnabled() {
    EditBoxComponent::setEnabled();
    confirmation_->setEnabled();
}

void ConfirmationEditBoxComponent::setDisabled(bool hide) {
    EditBoxComponent::setDisabled(hide);
    confirmation_->setDisabled(hide);
}

void ConfirmationEditBoxComponent::addMessageAction(MessageMatcher matcher,
                                                    const std::shared_ptr<Command>& command) {
    EditBoxComponent::addMessageAction(matcher, command);
    confirmation_->addMessageAction(matcher, command);
}

void ConfirmationEditBoxComponent::setLengthLimits(uint32_t minimum, uint32_t maximum) {
    EditBoxComponent::setLengthLimits(minimum, maximum);
    confirmation_->setLengthLimits(minimum, maximum);
}

void ConfirmationEditBoxComponent::setCharacterClass(const std::wstring& specification) {
    EditBoxComponent::setCharacterClass(specification);
    confirmation_->setCharacterClass(specification);
}

void ConfirmationEditBoxComponent::setCheckEmpty(bool check) {
    EditBoxComponent::setCheckEmpty(check);
    confirmation_->setCheckEmpty(check);
}

RECT ConfirmationEditBoxComponent::getRect() {
    return unionOfRects(EditBoxComponent::getRect(), confirmation_->getRect());
}

std::wstring ConfirmationEditBoxComponent::findNameByWindow(HWND window) {
    std::wstring found = EditBoxComponent::findNameByWindow(window);
    return found.empty() ? confirmation_->findNameByWindow(window) : found;
}

bool ConfirmationEditBoxComponent::setFocus() {
    // The user is led to the box that still needs input.
    if (lengthOutsideLimits(getText().size()))
        return EditBoxComponent::setFocus();
    return confirmation_->setFocus();
}

void ConfirmationEditBoxComponent::restoreDefaults() {
    confirmation_->setText(L"");
}

int32_t ConfirmationEditBoxComponent::hasInvalidInput() {
    try {
        if (getText() != confirmation_->getText()) {
            confirmation_->setText(L"");
            return 2;
        }
        if (EditBoxComponent::hasInvalidInput() != 0)
            return 1;
        return confirmation_->hasInvalidInput() != 0 ? 1 : 0;
    } catch (...) {
        return 1;
    }
}
