/*
 * Couples a scroll bar control with a value box that is the source of the current position. A
 * scroll code, from the bar or made from a wheel turn, reaches onScroll, which takes the box's
 * value, moves it with positionFor, clamps it with limited and stores it in both controls through
 * setPosition. Messages that the value box handles go the other way, through setScrollPos to the
 * bar alone. scrollInfo_ keeps range, page and position between calls, so setRange and
 * setPageWindow shape later clamps.
 */
#include "driver/ui/mono/gui/dll/controls/ScrollBoxComponent.h"

#include <algorithm>

#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/controls/ControlIdPool.h"
#include "driver/ui/mono/gui/dll/controls/GuardedCreate.h"
#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"

namespace {

// The right and bottom edges count as inside, unlike in PtInRect.
bool inside(const RECT& r, POINT p) {
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

}  // namespace

std::shared_ptr<ScrollBoxComponent> ScrollBoxComponent::create(
    const std::wstring& name, const GeometryRecord& barGeometry,
    const GeometryRecord& valueGeometry, HWND parentWindow, std::weak_ptr<Coordinator> coordinator,
    const std::shared_ptr<ControlIdPool>& idPool, MetaDataIF* metaData) {
    // The return type is spelled out because the lambda returns both nullptr and a shared pointer.
    return guardedCreate([&]() -> std::shared_ptr<ScrollBoxComponent> {
        const uint16_t id = idPool ? idPool->allocate() : kNoId;
        auto box = makeSharedChecked(new ScrollBoxComponent(name, barGeometry, id, parentWindow,
                                                            coordinator, idPool, metaData));
        box->scrollInfo_.cbSize = sizeof(SCROLLINFO);
        box->partner_ = ValueEditBoxComponent::create(name, valueGeometry, parentWindow,
                                                      coordinator, idPool, metaData);
        // The other methods use partner_ unchecked, so a box without one must not leave create.
        if (!box->partner_)
            return nullptr;
        return box;
    });
}

HWND ScrollBoxComponent::createWindow() {
    return createChildWindow(L"SCROLLBAR", caption(), WS_CHILD | WS_VISIBLE, WS_EX_NOPARENTNOTIFY);
}

void ScrollBoxComponent::show() {
    try {
        GuiComponent::show();
        if (getHandle()) {
            // A local record gives the bar its first range; scrollInfo_, which the clamping uses,
            // is left alone. SIF_DISABLENOSCROLL greys the bar instead of hiding it when there is
            // nothing to scroll.
            SCROLLINFO initial{};
            initial.cbSize = sizeof(initial);
            initial.fMask = SIF_DISABLENOSCROLL | SIF_PAGE | SIF_RANGE;
            initial.nMin = 0;
            initial.nMax = 100;
            initial.nPage = 1;
            SetScrollInfo(getHandle(), SB_CTL, &initial, TRUE);
        }
        partner_->show();
        partner_->setQuiet(true);
        // Starting point for the distance that onScroll measures before it runs the coordinator.
        lastPosition_ = partner_->getIntValue();
    } catch (...) {
    }
}

void ScrollBoxComponent::activate() {
    GuiComponent::activate();
    partner_->activate();
}

void ScrollBoxComponent::setStyle(uint32_t bits, bool replace) {
    GuiComponent::setStyle(bits, replace);
    partner_->setStyle(bits, replace);
}

void ScrollBoxComponent::clearStyle(uint32_t bits) {
    GuiComponent::clearStyle(bits);
    partner_->clearStyle(bits);
}

// Wheel messages carry screen coordinates, which is also what GetWindowRect gives. The int16_t
// casts keep the sign for monitors left of or above the primary one. The window given to
// setPageWindow counts as part of the box.
bool ScrollBoxComponent::wheelOverBox(LPARAM lParam) {
    const POINT at{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
    RECT r{};
    if (getHandle() && GetWindowRect(getHandle(), &r) && inside(r, at))
        return true;
    return pageWindow_ && GetWindowRect(pageWindow_, &r) && inside(r, at);
}

bool ScrollBoxComponent::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                       LRESULT& result) {
    bool handled = false;
    try {
        const bool enabled = isEnabled();
        if (message == WM_COMMAND && LOWORD(wParam) == getId() && enabled) {
            onCommand(HIWORD(wParam));
            result = 0;
            handled = true;
        } else if ((message == WM_HSCROLL || message == WM_VSCROLL) && lParam && enabled &&
                   GetWindowLongPtrW(reinterpret_cast<HWND>(lParam), GWLP_ID) == getId()) {
            // For these messages lParam is the bar's handle; it is null when a window's own
            // standard scroll bar sends them.
            onScroll(LOWORD(wParam));
            result = 0;
            handled = true;
        } else if (message == WM_MOUSEWHEEL && enabled && wheelOverBox(lParam)) {
            const auto delta = static_cast<int16_t>(HIWORD(wParam));
            // Turning the wheel forward lowers the value, one step per message however large delta
            // is.
            onScroll(delta > 0 ? SB_PAGEUP : SB_PAGEDOWN);
            result = 0;
            handled = true;
        }
        // The value box is offered the message even when the bar has handled it, so its answer can
        // only add to handled.
        if (!partner_->handleMessage(window, message, wParam, lParam, result))
            return handled;
        // Typing moves the bar once the value box took the value.
        if (partner_->hasInvalidInput() == 0)
            setScrollPos(partner_->getIntValue());
        return true;
    } catch (...) {
        return handled;
    }
}

// First position of the last full page: with nMax 100 and nPage 10 it is 91, as 91 to 100 fill the
// page.
int32_t ScrollBoxComponent::lastPageStart() const {
    return scrollInfo_.nMax - static_cast<int32_t>(scrollInfo_.nPage) + 1;
}

// With range 0 to 100 and page 10, position 95 would end at 104 and becomes 91. The lower bound is
// applied last, so a page longer than the range gives nMin: page 200 gives -99 first, then 0.
int32_t ScrollBoxComponent::limited(int32_t position) const {
    if (position + static_cast<int32_t>(scrollInfo_.nPage) - 1 > scrollInfo_.nMax)
        position = lastPageStart();
    return std::max(position, scrollInfo_.nMin);
}

int32_t ScrollBoxComponent::positionFor(uint16_t code, int32_t current) {
    switch (code) {
        case SB_LINEUP:
        case SB_PAGEUP:
            return current - step_;
        case SB_LINEDOWN:
        case SB_PAGEDOWN:
            return current + step_;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: {
            if (!getHandle())
                return current;
            // The scroll message itself has room for only 16 bits of position; nTrackPos gives the
            // full 32-bit thumb position during a drag.
            SCROLLINFO track{};
            track.cbSize = sizeof(track);
            track.fMask = SIF_TRACKPOS;
            GetScrollInfo(getHandle(), SB_CTL, &track);
            return track.nTrackPos;
        }
        case SB_TOP:
            return scrollInfo_.nMin;
        case SB_BOTTOM:
            return lastPageStart();
        // Other codes, such as SB_ENDSCROLL, keep the current value.
        default:
            return current;
    }
}

void ScrollBoxComponent::onScroll(uint16_t code) {
    try {
        // A step of 0 means none was chosen, so about a twentieth of the range is used. Range 0 to
        // 100 with page 1 gives 100 / 20 = 5; range 0 to 10 gives 10 / 20 = 0 and falls back to 1.
        // The result stays until setRange sets another step.
        if (step_ == 0) {
            const int32_t page = static_cast<int32_t>(scrollInfo_.nPage);
            const bool wide = (scrollInfo_.nMax - page - scrollInfo_.nMin + 1) / 20 != 0;
            step_ = wide ? (scrollInfo_.nMax - page + 1) / 20 : 1;
        }
        const int32_t position = limited(positionFor(code, partner_->getIntValue()));
        setPosition(position);
        // lastPosition_ changes only when a move is reported, so small moves add up: with step 5
        // and last position 50, 53 is shown but not reported, and 55 is. An end is reported
        // however short the move, or the final value of a drag could be missed.
        const bool smallMove = std::abs(position - lastPosition_) < step_;
        const bool atEnd =
            position == scrollInfo_.nMin ||
            position + static_cast<int32_t>(scrollInfo_.nPage) == scrollInfo_.nMax + 1;
        if (smallMove && !atEnd)
            return;
        lastPosition_ = position;
        if (std::shared_ptr<Coordinator> target = coordinator())
            target->execute();
    } catch (...) {
    }
}

void ScrollBoxComponent::sendScrollInfo(UINT parts) {
    // Mask bits accumulate, so a range set before the window exists goes out with the first send
    // that finds a handle.
    scrollInfo_.fMask |= parts;
    if (getHandle())
        SetScrollInfo(getHandle(), SB_CTL, &scrollInfo_, TRUE);
}

void ScrollBoxComponent::setRange(int32_t a, int32_t b, int32_t step, int32_t decimals) {
    try {
        // A step of 0 leaves the choice to the next onScroll, which derives it from the range and
        // page of that moment.
        step_ = step;
        scrollInfo_.nMin = std::min(a, b);
        scrollInfo_.nMax = std::max(a, b);
        sendScrollInfo(SIF_RANGE);
        partner_->setRange(a, b, decimals);
    } catch (...) {
    }
}

void ScrollBoxComponent::setPageWindow(HWND window) {
    try {
        pageWindow_ = window;
        // Before the bar has a window only pageWindow_ is kept, for the wheel test; nPage stays as
        // it was.
        if (!getHandle())
            return;
        RECT r{};
        GetWindowRect(window, &r);
        // The page is the window's height in pixels, so the range is measured against pixels too.
        // The lower limit of 0 keeps a negative height from wrapping to a huge UINT.
        scrollInfo_.nPage = static_cast<UINT>(std::max<LONG>(r.bottom - r.top, 0));
        sendScrollInfo(SIF_PAGE);
    } catch (...) {
    }
}

int32_t ScrollBoxComponent::getIntValue() {
    return partner_->getIntValue();
}

// Leaves lastPosition_ alone and does not run the coordinator itself; onScroll decides about that
// after this call.
void ScrollBoxComponent::setPosition(int32_t position) {
    try {
        position = limited(position);
        setScrollPos(position);
        partner_->setIntValue(position);
    } catch (...) {
    }
}

void ScrollBoxComponent::setScrollPos(int32_t position) {
    try {
        // An unchanged position is not sent again, which spares a redraw. The value box is not
        // written here, so following its typed value does not loop back into it.
        if (!getHandle() || position == scrollInfo_.nPos)
            return;
        scrollInfo_.nPos = position;
        sendScrollInfo(SIF_POS);
    } catch (...) {
    }
}
