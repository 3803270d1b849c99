/*
 * Joins two edit boxes in which the same text must be entered twice: this object is the first and
 * partner_ the second. Settings, moves, activation and messages are applied to both, so the pair
 * behaves as one control. hasInvalidInput compares the texts and then lets each box check its own.
 * create returns no object without a partner, which is why the other methods use partner_
 * unchecked.
 */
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
        // The partner shares the coordinator and the parent window but has its own name and
        // geometry, so "pin" is paired with "pin_confirmation".
        box->partner_ =
            EditBoxComponent::create(name + L"_confirmation", confirmationGeometry, parentWindow,
                                     coordinator, idPool, metaData, password);
        if (!box->partner_)
            return nullptr;
        return box;
    });
}

bool ConfirmationEditBoxComponent::handleMessage(HWND window, UINT message, WPARAM wParam,
                                                 LPARAM lParam, LRESULT& result) {
    // Both boxes are called before the answers are combined; a short-circuit would keep a message
    // handled by the first from the partner. The two share result, so a value written by the
    // partner replaces the first.
    const bool first = EditBoxComponent::handleMessage(window, message, wParam, lParam, result);
    const bool second = partner_->handleMessage(window, message, wParam, lParam, result);
    return first || second;
}

void ConfirmationEditBoxComponent::show() {
    EditBoxComponent::show();
    partner_->show();
}

void ConfirmationEditBoxComponent::moveBy(int32_t dx, int32_t dy) {
    EditBoxComponent::moveBy(dx, dy);
    partner_->moveBy(dx, dy);
}

void ConfirmationEditBoxComponent::activate() {
    EditBoxComponent::activate();
    partner_->activate();
}

void ConfirmationEditBoxComponent::setLengthLimits(uint32_t minimum, uint32_t maximum) {
    EditBoxComponent::setLengthLimits(minimum, maximum);
    partner_->setLengthLimits(minimum, maximum);
}

void ConfirmationEditBoxComponent::setCharacterClass(const std::wstring& classes) {
    EditBoxComponent::setCharacterClass(classes);
    partner_->setCharacterClass(classes);
}

void ConfirmationEditBoxComponent::setCheckEmpty(bool check) {
    EditBoxComponent::setCheckEmpty(check);
    partner_->setCheckEmpty(check);
}

RECT ConfirmationEditBoxComponent::getRect() {
    return unionOfRects(EditBoxComponent::getRect(), partner_->getRect());
}

// With limits of 4 to 8, a first text of 3 characters puts the focus on the first box and one of 4
// puts it on the partner, even when both texts agree.
bool ConfirmationEditBoxComponent::setFocus() {
    // The user is led to the box that still needs input.
    if (lengthOutsideLimits(getText().size()))
        return EditBoxComponent::setFocus();
    return partner_->setFocus();
}

// Only the confirmation is emptied; the text of the first box stays.
void ConfirmationEditBoxComponent::restoreDefaults() {
    partner_->setText(L"");
}

// Returns 0 for valid input, 1 when a box rejects its text or an exception occurs, and 2 when the
// texts differ. The comparison comes first, so two different texts give 2 even if one is also too
// short. The confirmation is then cleared for a new entry: "abcd" against "abce" gives 2 and
// leaves the partner empty.
int32_t ConfirmationEditBoxComponent::hasInvalidInput() {
    try {
        if (getText() != partner_->getText()) {
            partner_->setText(L"");
            return 2;
        }
        if (EditBoxComponent::hasInvalidInput() != 0)
            return 1;
        return partner_->hasInvalidInput() != 0 ? 1 : 0;
    } catch (...) {
        return 1;
    }
}
