/*
 * Draws a clickable image as an owner-drawn button whose visibility runs opposite to the enabled
 * state it is given, unless manual mode leaves that choice to showIcon and hideIcon. Paint
 * requests come in through handleMessage and go on to onDrawItemMessage, where drawn_ carries the
 * state from one request to the next. Clicks reach the coordinator through onCommand. show and
 * setBalloonTarget register message actions that set the cursor and keep the icon centred on its
 * target.
 */
#include "driver/ui/mono/gui/dll/controls/BalloonIconComponent.h"

#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/controls/ControlIdPool.h"
#include "driver/ui/mono/gui/dll/controls/GuardedCreate.h"
#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"
#include "driver/ui/mono/gui/dll/coordinators/MemberCommand.h"

namespace {

// The range runs from WM_MOUSEMOVE through the left and right button messages, so moving,
// pressing, releasing and double-clicking with these buttons all set the hand cursor again.
bool isCursorMessage(UINT message, WPARAM, LPARAM) {
    return message == WM_SETCURSOR || (message >= WM_MOUSEMOVE && message <= WM_RBUTTONDBLCLK);
}

bool isSize(UINT message, WPARAM, LPARAM) {
    return message == WM_SIZE;
}

}  // namespace

std::shared_ptr<BalloonIconComponent> BalloonIconComponent::create(
    const std::wstring& name, const GeometryRecord& geometry, HWND parentWindow,
    std::weak_ptr<Coordinator> coordinator, const std::shared_ptr<ControlIdPool>& idPool,
    MetaDataIF* metaData, const std::shared_ptr<LocalStorage>& storage, bool manual) {
    return guardedCreate([&] {
        const uint16_t id = drawId(idPool, metaData);
        return makeSharedChecked(new BalloonIconComponent(
            name, geometry, id, parentWindow, coordinator, idPool, metaData, storage, manual));
    });
}

BalloonIconComponent::BalloonIconComponent(const std::wstring& name, const GeometryRecord& geometry,
                                           uint16_t id, HWND parentWindow,
                                           std::weak_ptr<Coordinator> coordinator,
                                           std::shared_ptr<ControlIdPool> idPool,
                                           MetaDataIF* metaData,
                                           std::shared_ptr<LocalStorage> storage, bool manual)
    : ImageBoxComponent(name, geometry, id, parentWindow, std::move(coordinator), std::move(idPool),
                        metaData, std::move(storage), Image{true, L"balloon", true, 1}),
      manual_(manual) {}

HWND BalloonIconComponent::createWindow() {
    // BS_OWNERDRAW makes Windows send WM_DRAWITEM to the parent instead of painting the button
    // itself; handleMessage depends on that message.
    return createChildWindow(
        L"Button", L"", WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_OWNERDRAW | BS_NOTIFY,
        WS_EX_NOPARENTNOTIFY);
}

void BalloonIconComponent::show() {
    ImageBoxComponent::show();
    try {
        auto me = std::static_pointer_cast<BalloonIconComponent>(self());
        addMessageAction(&isCursorMessage,
                         makeMemberCommand(me, &BalloonIconComponent::setHandCursor));
        // The button's own procedure would reset the cursor.
        suppressMessage(WM_SETCURSOR);
    } catch (...) {
    }
}

bool BalloonIconComponent::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                         LRESULT& result) {
    // GuiComponent is called directly, not through ImageBoxComponent; only a message it leaves
    // unhandled is examined as a draw request.
    if (GuiComponent::handleMessage(window, message, wParam, lParam, result))
        return true;
    if (message != WM_DRAWITEM || !lParam)
        return false;
    const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    // A parent receives WM_DRAWITEM for each of its owner-drawn controls, so the control id tells
    // whether this button is meant.
    if (item.CtlID != getId())
        return false;
    result = onDrawItemMessage(item) ? 1 : 0;
    return true;
}

// Every repaint first has the screen erase the area behind the button, then draws the image on
// the fresh background.
bool BalloonIconComponent::onDrawItemMessage(const DRAWITEMSTRUCT& item) {
    try {
        // The first request paints and sets the flag, the second clears it and only invalidates,
        // and the request which that brings about paints again. The flag must be cleared before
        // invalidating, or the following request would invalidate once more instead of painting.
        if (!drawn_) {
            drawn_ = true;
            onDrawItem(item.hDC);
            drawFocus(item);
        } else {
            drawn_ = false;
            invalidate(true);
        }
    } catch (...) {
    }
    return true;
}

void BalloonIconComponent::drawFocus(const DRAWITEMSTRUCT& item) {
    if (!(item.itemState & ODS_FOCUS))
        return;
    RECT client{};
    GetClientRect(getHandle(), &client);
    DrawFocusRect(item.hDC, &client);
}

// Codes other than a click are ignored, and a click without a coordinator has no effect.
void BalloonIconComponent::onCommand(uint16_t code) {
    try {
        std::shared_ptr<Coordinator> target = coordinator();
        if (code == BN_CLICKED && target)
            target->execute();
    } catch (...) {
    }
}

// The meaning is inverted: an enabled group needs no icon, so the image box is hidden. In manual
// mode the call changes nothing.
void BalloonIconComponent::setEnabled() {
    if (!manual_)
        ImageBoxComponent::setHidden();
}

// A request to hide is obeyed in both modes. Otherwise the automatic mode shows the icon by
// enabling the image box, while manual mode leaves it as it is.
void BalloonIconComponent::setDisabled(bool hide) {
    if (hide)
        ImageBoxComponent::setHidden();
    else if (!manual_)
        ImageBoxComponent::setEnabled();
}

void BalloonIconComponent::showIcon() {
    if (manual_)
        ImageBoxComponent::setEnabled();
}

void BalloonIconComponent::hideIcon() {
    if (manual_)
        ImageBoxComponent::setHidden();
}

void BalloonIconComponent::setBalloonTarget(const std::shared_ptr<GuiComponent>& component) {
    try {
        if (!component)
            return;
        // The shared pointer keeps the target alive as long as this icon refers to it. A null
        // component was turned away above, so an earlier target stays in place.
        balloonTarget_ = component;
        auto me = std::static_pointer_cast<BalloonIconComponent>(self());
        component->addMessageAction(&isSize,
                                    makeMemberCommand(me, &BalloonIconComponent::alignToTarget));
    } catch (...) {
    }
}

void BalloonIconComponent::setHandCursor() {
    SetCursor(LoadCursorW(nullptr, IDC_HAND));
}

void BalloonIconComponent::alignToTarget() {
    try {
        if (!balloonTarget_)
            return;
        const RECT r = balloonTarget_->getRect();
        // With a target from 100 to 140 and an icon 16 high, top is (100 + 140 - 16) / 2 = 112; an
        // icon at y 100 then moves down by 12. The horizontal position is never touched.
        const int32_t top = (r.top + r.bottom - height()) / 2;
        if (top != y())
            moveBy(0, top - y());
    } catch (...) {
    }
}
