/*
 * Joins a Windows up-down control to a value box, partner_, whose text is the actual number. An
 * arrow click arrives as UDN_DELTAPOS, is added to the value box's number, written to both parts
 * and then reported to the coordinator. Messages not meant for the arrows go on to the value box.
 * Moving, activating and showing cover both parts, so that they stay together.
 */
#include "driver/ui/mono/gui/dll/controls/UpDownBoxComponent.h"

#include <algorithm>

#include <commctrl.h>

#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/controls/ControlIdPool.h"
#include "driver/ui/mono/gui/dll/controls/GuardedCreate.h"
#include "driver/ui/mono/gui/dll/controls/PairedRect.h"
#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"

std::shared_ptr<UpDownBoxComponent> UpDownBoxComponent::create(
    const std::wstring& name, const GeometryRecord& geometry, HWND parentWindow,
    std::weak_ptr<Coordinator> coordinator, const std::shared_ptr<ControlIdPool>& idPool,
    MetaDataIF* metaData) {
    return guardedCreate([&]() -> std::shared_ptr<UpDownBoxComponent> {
        // The style is the value box's.
        GeometryRecord own = geometry;
        own.style = 0;
        const uint16_t id = idPool ? idPool->allocate() : kNoId;
        auto box = makeSharedChecked(
            new UpDownBoxComponent(name, own, id, parentWindow, coordinator, idPool, metaData));
        // The value box takes the original geometry with its style and allocates an id of its own,
        // so the commands of the two parts can be told apart.
        box->partner_ = ValueEditBoxComponent::create(name, geometry, parentWindow, coordinator,
                                                      idPool, metaData);
        if (!box->partner_)
            return nullptr;
        return box;
    });
}

HWND UpDownBoxComponent::createWindow() {
    HWND window =
        createChildWindow(L"msctls_updown32", caption(),
                          WS_CHILD | WS_VISIBLE | WS_BORDER | UDS_ALIGNRIGHT | UDS_ARROWKEYS,
                          WS_EX_CLIENTEDGE | WS_EX_NOPARENTNOTIFY);
    // The arrows attach to the value box only if it already has a window. UDS_SETBUDDYINT is not
    // among the styles, so the control does not write the number into its buddy; setPos does that.
    if (window && partner_->getHandle())
        SendMessageW(window, UDM_SETBUDDY, reinterpret_cast<WPARAM>(partner_->getHandle()), 0);
    return window;
}

void UpDownBoxComponent::activate() {
    // The value box goes first because createWindow needs its handle to set the buddy.
    partner_->activate();
    GuiComponent::activate();
}

void UpDownBoxComponent::show() {
    try {
        GuiComponent::show();
        partner_->show();
        setCaption(L"");
        HWND window = getHandle();
        if (!window)
            return;
        SetWindowTextW(window, L"");
        // The control sits itself on the value box's right edge; x records where it ended.
        RECT r{};
        GetWindowRect(window, &r);
        // For example, a recorded width of 100 and arrows 18 pixels wide shift the recorded x by
        // 82.
        shiftRecordedPosition(width() - (r.right - r.left), 0);
    } catch (...) {
    }
}

void UpDownBoxComponent::moveBy(int32_t dx, int32_t dy) {
    GuiComponent::moveBy(dx, dy);
    partner_->moveBy(dx, dy);
}

RECT UpDownBoxComponent::getRect() {
    return unionOfRects(GuiComponent::getRect(), partner_->getRect());
}

bool UpDownBoxComponent::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                       LRESULT& result) {
    try {
        // A command for the arrows' id is taken only while they are enabled; otherwise it falls
        // through to the value box like the rest.
        if (message == WM_COMMAND && LOWORD(wParam) == getId() && isEnabled()) {
            onCommand(HIWORD(wParam));
            result = 0;
            return true;
        }
        if (message == WM_NOTIFY && wParam == getId() && lParam) {
            const auto* notice = reinterpret_cast<const NMUPDOWN*>(lParam);
            if (notice->hdr.code == UDN_DELTAPOS) {
                onDeltaPos(notice->iPos, notice->iDelta);
                result = 0;
                return true;
            }
        }
        return partner_->handleMessage(window, message, wParam, lParam, result);
    } catch (...) {
        return false;
    }
}

// The step starts from the number in the value box, not from the position in the notice, so text
// typed since the last click counts. With two decimals, 1.50 is 150 and a step of 1 makes it 151,
// or 1.51. The coordinator is run here because the value box does not run it for text it sets
// itself.
void UpDownBoxComponent::onDeltaPos(int32_t, int32_t delta) {
    try {
        // One step is one unit of the value box's fixed-point value; the box clamps.
        setPos(partner_->getIntValue() + delta);
        if (std::shared_ptr<Coordinator> target = coordinator())
            target->execute();
        partner_->selectAll();
    } catch (...) {
    }
}

void UpDownBoxComponent::setRange(int32_t a, int32_t b, int32_t decimals) {
    try {
        // An up-down control whose upper bound is below its lower one counts backwards, so the
        // bounds are sorted first: (100, 0) becomes 0 to 100.
        const int32_t low = std::min(a, b), high = std::max(a, b);
        if (getHandle())
            SendMessageW(getHandle(), UDM_SETRANGE32, static_cast<WPARAM>(low),
                         static_cast<LPARAM>(high));
        partner_->setRange(low, high, decimals);
    } catch (...) {
    }
}

int32_t UpDownBoxComponent::getIntValue() {
    return partner_->getIntValue();
}

void UpDownBoxComponent::setPos(int32_t value) {
    try {
        // Without a window only the arrows' position is skipped; the value box is still given the
        // number.
        if (getHandle())
            SendMessageW(getHandle(), UDM_SETPOS32, 0, static_cast<LPARAM>(value));
        partner_->setIntValue(value);
    } catch (...) {
    }
}
