// "msctls_updown32": two arrow buttons that step a position within a range. Each step asks the
// parent with UDN_DELTAPOS (NMUPDOWN: the position and the proposed change; a nonzero answer
// keeps the position), then moves and reports WM_VSCROLL (WM_HSCROLL with UDS_HORZ) with
// SB_THUMBPOSITION and SB_ENDSCROLL. UDS_ALIGNRIGHT / UDS_ALIGNLEFT put the control on that edge
// of its buddy and narrow the buddy by its width; UDS_ARROWKEYS lets the buddy's up and down
// keys step it.
#include <algorithm>
#include <map>
#include <mutex>
#include <string>

#include "platform/window/CommonControls.h"

namespace platform::window {

namespace {

constexpr LONG kArrowWidth = 17;  // the client width beside a buddy: a scroll bar's

struct UpDownState : ControlState {
    int low = 100, high = 0;  // the documented default: the up arrow lowers the value
    int pos = 0;
    HWND buddy = nullptr;
    int pressed = 0;  // +1 the up (right) button, -1 the down (left) one, while held
};

UpDownState& upDown(HWND h) {
    return stateOf<UpDownState>(h);
}

// The buddies whose keys an up-down control takes (UDS_ARROWKEYS): their own procedures.
struct Buddy {
    HWND upDown;
    WNDPROC proc;
};
std::mutex& buddyMutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}
std::map<HWND, Buddy>& buddies() {
    static auto* b = new std::map<HWND, Buddy>;
    return *b;
}

bool findBuddy(HWND buddy, Buddy& out) {
    std::lock_guard<std::mutex> lock(buddyMutex());
    auto it = buddies().find(buddy);
    if (it == buddies().end())
        return false;
    out = it->second;
    return true;
}

int clampPos(const UpDownState& s, int value) {
    return std::clamp(value, std::min(s.low, s.high), std::max(s.low, s.high));
}

void showInBuddy(HWND h) {
    UpDownState& s = upDown(h);
    if (s.buddy && (styleOf(h) & UDS_SETBUDDYINT))
        SetWindowTextW(s.buddy, std::to_wstring(s.pos).c_str());
}

// One step of the up (+1) or down (-1) button, as the user makes it.
void step(HWND h, int direction) {
    UpDownState& s = upDown(h);
    // The up button moves towards the high end of the range, whichever way round it is.
    const int delta = s.high >= s.low ? direction : -direction;
    NMUPDOWN nm{};
    nm.iPos = s.pos;
    nm.iDelta = delta;
    if (notifyCode(h, UDN_DELTAPOS, &nm.hdr))
        return;
    UpDownState& after = upDown(h);
    const int lo = std::min(after.low, after.high), hi = std::max(after.low, after.high);
    int next = after.pos + nm.iDelta;
    if (styleOf(h) & UDS_WRAP)
        next = next > hi ? lo : (next < lo ? hi : next);
    after.pos = std::clamp(next, lo, hi);
    showInBuddy(h);
    WindowPtr w = findWindow(h);
    if (!w || !isChild(*w))
        return;
    const UINT bar = (styleOf(h) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
    send(w->parent, bar, MAKEWPARAM(SB_THUMBPOSITION, WORD(after.pos)),
         reinterpret_cast<LPARAM>(h));
    send(w->parent, bar, MAKEWPARAM(SB_ENDSCROLL, WORD(after.pos)), reinterpret_cast<LPARAM>(h));
}

LRESULT CALLBACK buddyProc(HWND buddy, UINT message, WPARAM wParam, LPARAM lParam) {
    Buddy b{};
    if (!findBuddy(buddy, b))
        return DefWindowProcW(buddy, message, wParam, lParam);
    if (message == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN) &&
        IsWindowEnabled(b.upDown)) {
        step(b.upDown, wParam == VK_UP ? 1 : -1);
        return 0;
    }
    if (message == WM_GETDLGCODE)
        return CallWindowProcW(b.proc, buddy, message, wParam, lParam) | DLGC_WANTARROWS;
    if (message == WM_NCDESTROY) {
        std::lock_guard<std::mutex> lock(buddyMutex());
        buddies().erase(buddy);
    }
    return CallWindowProcW(b.proc, buddy, message, wParam, lParam);
}

// Gives a buddy its own procedure back (when no one subclassed it after us) and forgets it.
void releaseBuddy(HWND h, HWND buddy) {
    Buddy b{};
    if (!buddy || !findBuddy(buddy, b) || b.upDown != h)
        return;
    if (GetWindowLongPtrW(buddy, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&buddyProc)) {
        SetWindowLongPtrW(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(b.proc));
        std::lock_guard<std::mutex> lock(buddyMutex());
        buddies().erase(buddy);
    } else {
        std::lock_guard<std::mutex> lock(buddyMutex());
        buddies()[buddy].upDown = nullptr;  // still in the chain: it passes everything on
    }
}

void takeKeys(HWND h, HWND buddy) {
    Buddy b{};
    if (findBuddy(buddy, b)) {
        std::lock_guard<std::mutex> lock(buddyMutex());
        buddies()[buddy].upDown = h;
        return;
    }
    auto old = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&buddyProc)));
    std::lock_guard<std::mutex> lock(buddyMutex());
    buddies()[buddy] = Buddy{h, old};
}

// Beside the buddy, in the parent's coordinates: the buddy loses the control's width.
void align(HWND h, HWND buddy) {
    const DWORD style = styleOf(h);
    if (!(style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)))
        return;
    WindowPtr w = findWindow(h), b = findWindow(buddy);
    if (!w || !b)
        return;
    const RECT in = frameInsets(w->style, w->exStyle);
    const LONG width = kArrowWidth + in.left + in.right;
    RECT r{};
    GetWindowRect(buddy, &r);
    MapWindowPoints(nullptr, GetParent(buddy), reinterpret_cast<POINT*>(&r), 2);
    const LONG buddyWidth = std::max<LONG>(0, r.right - r.left - width);
    const bool right = (style & UDS_ALIGNRIGHT) != 0;
    const LONG buddyLeft = right ? r.left : r.left + width;
    const LONG x = right ? r.left + buddyWidth : r.left;
    SetWindowPos(buddy, nullptr, buddyLeft, r.top, buddyWidth, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(h, nullptr, x, r.top, width, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT setBuddy(HWND h, HWND buddy) {
    UpDownState& s = upDown(h);
    HWND old = s.buddy;
    if (old != buddy)
        releaseBuddy(h, old);
    s.buddy = IsWindow(buddy) ? buddy : nullptr;
    if (s.buddy) {
        if (styleOf(h) & UDS_ARROWKEYS)
            takeKeys(h, s.buddy);
        align(h, s.buddy);
        showInBuddy(h);
    }
    return reinterpret_cast<LRESULT>(old);
}

LRESULT upDownMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    UpDownState& s = upDown(h);
    handled = true;
    switch (message) {
        case UDM_SETRANGE32:
        case UDM_SETRANGE:
            s.low = message == UDM_SETRANGE ? short(HIWORD(lParam)) : int(wParam);
            s.high = message == UDM_SETRANGE ? short(LOWORD(lParam)) : int(lParam);
            s.pos = clampPos(s, s.pos);
            return 0;
        case UDM_GETRANGE32:
            if (auto* low = reinterpret_cast<int*>(wParam))
                *low = s.low;
            if (auto* high = reinterpret_cast<int*>(lParam))
                *high = s.high;
            return 0;
        case UDM_GETRANGE:
            return MAKELONG(WORD(s.high), WORD(s.low));
        case UDM_SETPOS32:
        case UDM_SETPOS: {
            const int old = s.pos;
            s.pos = clampPos(s, message == UDM_SETPOS ? short(LOWORD(lParam)) : int(lParam));
            showInBuddy(h);
            return old;
        }
        case UDM_GETPOS32:
            if (auto* error = reinterpret_cast<BOOL*>(lParam))
                *error = FALSE;
            return s.pos;
        case UDM_GETPOS:
            return MAKELONG(WORD(s.pos), 0);
        case UDM_SETBUDDY:
            return setBuddy(h, reinterpret_cast<HWND>(wParam));
        case UDM_GETBUDDY:
            return reinterpret_cast<LRESULT>(s.buddy);
        default:
            handled = false;
            return 0;
    }
}

// The up (or right) button is the first half of the control.
int buttonAt(HWND h, POINT p) {
    const RECT r = clientRectOf(h);
    if (styleOf(h) & UDS_HORZ)
        return p.x >= r.right / 2 ? 1 : -1;
    return p.y < r.bottom / 2 ? 1 : -1;
}

void drawArrow(HDC hdc, RECT r, int direction, bool horizontal, bool enabled) {
    const LONG cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    const COLORREF c = enabled ? sysColor(COLOR_BTNTEXT) : sysColor(COLOR_GRAYTEXT);
    for (LONG i = 0; i < 3; ++i) {
        const LONG d = direction > 0 ? i : 2 - i;
        RECT line = horizontal ? RECT{cx - 1 + i, cy - d, cx + i, cy + d + 1}
                               : RECT{cx - d, cy - 1 + i, cx + d + 1, cy + i};
        fillColor(hdc, line, c);
    }
}

void paintUpDown(HWND h) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(h, &ps);
    if (!hdc)
        return;
    const RECT r = clientRectOf(h);
    const bool horizontal = (styleOf(h) & UDS_HORZ) != 0;
    const RECT first = horizontal ? RECT{r.left, r.top, r.right / 2, r.bottom}
                                  : RECT{r.left, r.top, r.right, r.bottom / 2};
    const RECT second = horizontal ? RECT{r.right / 2, r.top, r.right, r.bottom}
                                   : RECT{r.left, r.bottom / 2, r.right, r.bottom};
    const int pressed = upDown(h).pressed;
    // Vertical: the up button first; horizontal: the left (down) one first.
    const int firstDirection = horizontal ? -1 : 1;
    for (const auto& [button, direction] : {std::pair<RECT, int>{first, firstDirection},
                                            std::pair<RECT, int>{second, -firstDirection}}) {
        fillColor(hdc, button, sysColor(COLOR_BTNFACE));
        drawEdge3d(hdc, button, pressed == direction);
        drawArrow(hdc, button, direction, horizontal, IsWindowEnabled(h) != FALSE);
    }
    EndPaint(h, &ps);
}

void pressed(HWND h, int button) {
    upDown(h).pressed = button;
    invalidate(h, nullptr, true);
}

}  // namespace

LRESULT CALLBACK upDownProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    bool handled = false;
    const LRESULT r = upDownMessage(h, message, wParam, lParam, handled);
    if (handled)
        return r;
    switch (message) {
        case WM_CREATE:
            if (styleOf(h) & UDS_AUTOBUDDY)
                setBuddy(h, GetWindow(h, GW_HWNDPREV));
            return 0;
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS;
        case WM_PAINT:
            paintUpDown(h);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            const int button = buttonAt(h, pointOf(lParam));
            pressed(h, button);
            step(h, button);
            return 0;
        }
        case WM_LBUTTONUP:
            pressed(h, 0);
            return 0;
        case WM_KEYDOWN:
            if ((styleOf(h) & UDS_ARROWKEYS) && (wParam == VK_UP || wParam == VK_DOWN))
                step(h, wParam == VK_UP ? 1 : -1);
            return 0;
        case WM_DESTROY:
            releaseBuddy(h, upDown(h).buddy);
            return 0;
        default:
            return controlDefault(h, message, wParam, lParam);
    }
}

}  // namespace platform::window
