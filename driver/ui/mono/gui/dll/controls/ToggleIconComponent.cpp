/*
 * An image that acts as a button: releasing the left mouse button over it moves a value accessor
 * on to its next value. handleMessage lets the image box go first, then checks the live cursor
 * position against the icon before it reacts. While the mouse is over the enabled icon, the hand
 * cursor shows that it can be clicked.
 */
#include "driver/ui/mono/gui/dll/controls/ToggleIconComponent.h"

#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/controls/ControlIdPool.h"
#include "driver/ui/mono/gui/dll/controls/GuardedCreate.h"
#include "driver/ui/mono/gui/dll/coordinators/ValueAccessor.h"

std::shared_ptr<ToggleIconComponent> ToggleIconComponent::create(
    const std::wstring& name, const GeometryRecord& geometry, HWND parentWindow,
    std::weak_ptr<Coordinator> coordinator, const std::shared_ptr<ControlIdPool>& idPool,
    MetaDataIF* metaData, const std::shared_ptr<LocalStorage>& storage,
    const std::shared_ptr<ValueAccessor>& target, bool transparent) {
    return guardedCreate([&] {
        const uint16_t id = drawId(idPool, metaData);
        return makeSharedChecked(new ToggleIconComponent(name, geometry, id, parentWindow,
                                                         coordinator, idPool, metaData, storage,
                                                         target, transparent));
    });
}

// target may be null; click then does nothing.
ToggleIconComponent::ToggleIconComponent(const std::wstring& name, const GeometryRecord& geometry,
                                         uint16_t id, HWND parentWindow,
                                         std::weak_ptr<Coordinator> coordinator,
                                         std::shared_ptr<ControlIdPool> idPool,
                                         MetaDataIF* metaData,
                                         std::shared_ptr<LocalStorage> storage,
                                         std::shared_ptr<ValueAccessor> target, bool transparent)
    : ImageBoxComponent(name, geometry, id, parentWindow, std::move(coordinator), std::move(idPool),
                        metaData, std::move(storage), Image{false, L"", transparent, 0}),
      target_(std::move(target)) {}

// Asks for the cursor position instead of reading lParam, because WM_SETCURSOR carries no
// coordinates. The point is converted to the parent's client area before the hit test; if either
// call fails, the cursor counts as elsewhere.
bool ToggleIconComponent::underCursor() {
    POINT point{};
    if (!GetCursorPos(&point) || !ScreenToClient(parentWindow(), &point))
        return false;
    return hitTest(point.x, point.y);
}

bool ToggleIconComponent::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                        LRESULT& result) {
    if (ImageBoxComponent::handleMessage(window, message, wParam, lParam, result))
        return true;
    try {
        // The range covers moves and the left and right buttons, but not the middle button or the
        // wheel.
        const bool mouse = message >= WM_MOUSEMOVE && message <= WM_RBUTTONDBLCLK;
        if ((message != WM_SETCURSOR && !mouse) || !isEnabled() || !underCursor())
            return false;
        if (message == WM_SETCURSOR) {
            // TRUE stops further cursor handling, so the window's default cursor does not replace
            // the hand. The hand itself is set by the mouse messages below.
            result = TRUE;
            return true;
        }
        if (message == WM_LBUTTONUP)
            click();
        setHandCursor();
    } catch (...) {
    }
    // Mouse messages are reported as not handled even after a click, so other handlers can still
    // see them.
    return false;
}

void ToggleIconComponent::click() {
    try {
        if (!target_)
            return;
        // The hand is set before the value changes, so it shows while selectNext is running.
        setHandCursor();
        target_->selectNext();
    } catch (...) {
    }
}

void ToggleIconComponent::setHandCursor() {
    // With a null instance LoadCursorW gives a shared system cursor, which must not be destroyed.
    SetCursor(LoadCursorW(nullptr, IDC_HAND));
}
