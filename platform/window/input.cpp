// User input of the headless machine: the mouse (the capture first, then the window under the
// point), keys through the dialog manager to the focus window, typed text, and the wheel
// (the thread's WH_MOUSE hooks first); GetCursorPos answers where the mouse was put last.
#include <atomic>

#include <commctrl.h>

#include "platform/core/root.h"
#include "platform/testing/WindowScript.h"
#include "platform/window/Window.h"

using namespace platform::window;

namespace {

// Turns scripted user actions into the window messages they would cause, on the calling thread.
// Mouse actions become screen points that mouseAt delivers one message at a time, choosing the
// target afresh for each; key actions look up the focus again for each key. The cursor's place and
// shape sit behind one mutex, released before a message goes out, so a window procedure can call
// GetCursorPos or SetCursor.
struct Pointer {
    std::mutex mutex;
    POINT cursorPos{0, 0};
    HCURSOR cursor = nullptr;
};

Pointer& pointer() {
    static Pointer* p = [] {
        auto* made = new Pointer;
        platform::registerResetHook([made] {
            std::lock_guard<std::mutex> lock(made->mutex);
            made->cursorPos = POINT{0, 0};
            made->cursor = nullptr;
        });
        return made;
    }();
    return *p;
}

void putCursor(POINT screen) {
    Pointer& p = pointer();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.cursorPos = screen;
}

// A given client point is converted as it stands; null picks the middle of the client area, so a
// 101 by 40 area gives (50, 20) before the conversion.
POINT centreOnScreen(HWND h, POINT* client) {
    POINT pt{0, 0};
    if (client) {
        pt = *client;
    } else {
        RECT r = clientRectOf(h);
        pt = POINT{r.right / 2, r.bottom / 2};
    }
    ClientToScreen(h, &pt);
    return pt;
}

// Covers down, up and double-click of the left and right buttons; WM_MOUSEMOVE lies just below the
// range and the middle button above it.
bool buttonMessage(UINT message) {
    return message >= WM_LBUTTONDOWN && message <= WM_RBUTTONDBLCLK;
}

// One mouse message at a screen point, as the machine delivers it.
void mouseAt(UINT message, POINT screen, WPARAM keys) {
    // The position is stored first, so hooks and window procedures that ask GetCursorPos see this
    // message's point.
    putCursor(screen);
    HWND target = thisThread().capture;
    if (!target || !IsWindow(target))
        target = WindowFromPoint(screen);
    if (!target || target == GetDesktopWindow())
        return;
    if (mouseHooksSwallow(message, target, screen, 0))
        return;
    // Under capture the message goes out without WM_SETCURSOR and even to a disabled window.
    // Otherwise a disabled window still gets WM_SETCURSOR and moves, but no button messages.
    if (!thisThread().capture) {
        send(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
             MAKELPARAM(WORD(HTCLIENT), WORD(message)));
        if (buttonMessage(message) && !IsWindowEnabled(target))
            return;
    }
    POINT client = screen;
    ScreenToClient(target, &client);
    // Going through short keeps the sign of points outside a captured window: x = -3 is packed as
    // 0xFFFD.
    dispatch(target, message, keys, MAKELPARAM(WORD(short(client.x)), WORD(short(client.y))));
}

void sendHelp(HWND focus) {
    HELPINFO info{};
    info.cbSize = sizeof info;
    info.iContextType = HELPINFO_WINDOW;
    info.iCtrlId = GetDlgCtrlID(focus);
    info.hItemHandle = focus;
    GetCursorPos(&info.MousePos);
    send(focus, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
}

wchar_t charOfKey(UINT vk) {
    switch (vk) {
        case VK_RETURN:
            return L'\r';
        case VK_BACK:
            return L'\b';
        case VK_SPACE:
            return L' ';
        case VK_ESCAPE:
            return 0x1B;
        default:
            return 0;
    }
}

HWND keyTarget() {
    HWND focus = GetFocus();
    return focus && IsWindow(focus) ? focus : GetActiveWindow();
}

}  // namespace

namespace platform::testing {

void click(HWND window, POINT client) {
    if (!IsWindow(window))
        return;
    const POINT at = centreOnScreen(window, &client);
    mouseAt(WM_MOUSEMOVE, at, 0);
    mouseAt(WM_LBUTTONDOWN, at, MK_LBUTTON);
    // The button is no longer held, so the key flags are 0. If the press took the capture, this
    // release goes to the capturing window.
    mouseAt(WM_LBUTTONUP, at, 0);
}

void click(HWND window) {
    if (!IsWindow(window))
        return;
    RECT r = clientRectOf(window);
    click(window, POINT{r.right / 2, r.bottom / 2});
}

void doubleClick(HWND window) {
    if (!IsWindow(window))
        return;
    const POINT at = centreOnScreen(window, nullptr);
    mouseAt(WM_MOUSEMOVE, at, 0);
    mouseAt(WM_LBUTTONDOWN, at, MK_LBUTTON);
    mouseAt(WM_LBUTTONUP, at, 0);
    mouseAt(WM_LBUTTONDBLCLK, at, MK_LBUTTON);
    mouseAt(WM_LBUTTONUP, at, 0);
}

void rightClick(HWND window) {
    if (!IsWindow(window))
        return;
    const POINT at = centreOnScreen(window, nullptr);
    mouseAt(WM_MOUSEMOVE, at, 0);
    mouseAt(WM_RBUTTONDOWN, at, MK_RBUTTON);
    mouseAt(WM_RBUTTONUP, at, 0);
}

void pressKey(UINT vk) {
    HWND target = keyTarget();
    if (!target)
        return;
    // The dialog gets the key first; one it handles produces no WM_KEYDOWN, WM_CHAR or WM_KEYUP
    // here.
    if (HWND dialog = dialogOf(target)) {
        bool handled = false;
        dialogKey(dialog, GetFocus(), vk, handled);
        if (handled)
            return;
    }
    dispatch(target, WM_KEYDOWN, vk, 1);
    // The key-down may have destroyed the target, so it is checked again before each later
    // message.
    if (vk == VK_F1 && IsWindow(target))
        sendHelp(target);
    if (wchar_t c = charOfKey(vk); c && IsWindow(target))
        dispatch(target, WM_CHAR, WPARAM(c), 1);
    // Bits 30 and 31 mark a key that was down and is now released; the low 1 is the repeat count.
    if (IsWindow(target))
        dispatch(target, WM_KEYUP, vk, LPARAM(0xC0000001));
}

void typeText(const std::wstring& text) {
    for (wchar_t c : text) {
        if (c == L'\t') {
            pressKey(VK_TAB);
        } else if (c == L'\r' || c == L'\n') {
            pressKey(VK_RETURN);
        } else if (HWND target = keyTarget()) {
            // Ordinary characters arrive as WM_CHAR alone; the target is looked up per character,
            // since the one before may have moved the focus.
            dispatch(target, WM_CHAR, WPARAM(c), 1);
        }
    }
}

// The given window places the cursor but receives the wheel only when there is no focus or active
// window.
void turnWheel(HWND window, int delta) {
    if (!IsWindow(window))
        return;
    const POINT at = centreOnScreen(window, nullptr);
    putCursor(at);
    HWND target = keyTarget();
    if (!target)
        target = window;
    // The signed delta sits in the high word: 120 gives 0x00780000 and -120 gives 0xFF880000.
    const DWORD data = DWORD(WORD(short(delta))) << 16;
    if (mouseHooksSwallow(WM_MOUSEWHEEL, target, at, data))
        return;
    dispatch(target, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(short(delta))),
             MAKELPARAM(WORD(short(at.x)), WORD(short(at.y))));
}

void chooseItem(HWND box, int index) {
    if (!IsWindow(box))
        return;
    if (isClass(box, WC_COMBOBOXEXW))  // the user chooses in its inner box
        box = reinterpret_cast<HWND>(SendMessageW(box, CBEM_GETCOMBOCONTROL, 0, 0));
    if (isClass(box, L"ComboBox")) {
        click(box);
        RECT dropped{};
        SendMessageW(box, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
        const LONG item = LONG(SendMessageW(box, CB_GETITEMHEIGHT, 0, 0));
        RECT field{};
        GetWindowRect(box, &field);
        // Rows are counted down from the closed field's bottom edge: with 16-pixel items, index 2
        // is clicked 32 + 8 = 40 pixels below it.
        POINT at{dropped.left + 4, field.bottom + item * index + item / 2};
        ScreenToClient(box, &at);
        click(box, at);
        return;
    }
    RECT itemRect{};
    if (SendMessageW(box, LB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&itemRect)) ==
        LB_ERR)
        return;
    // An item scrolled out of the box is scrolled into it first, as the user would.
    RECT client{};
    GetClientRect(box, &client);
    if (itemRect.top < client.top || itemRect.bottom > client.bottom) {
        SendMessageW(box, LB_SETTOPINDEX, WPARAM(index), 0);
        // Scrolling moved the item, so its old rectangle would put the click in the wrong place.
        SendMessageW(box, LB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&itemRect));
    }
    click(box, POINT{itemRect.left + 2, (itemRect.top + itemRect.bottom) / 2});
}

// True means that help was asked for, not that the control answered. The root window must have
// both the context-help style and a system menu.
bool askContextHelp(HWND control) {
    HWND root = rootOf(control);
    if (!root || !(GetWindowLongPtrW(root, GWL_EXSTYLE) & WS_EX_CONTEXTHELP) ||
        !(GetWindowLongPtrW(root, GWL_STYLE) & WS_SYSMENU))
        return false;
    // The cursor moves first because sendHelp puts its position into HELPINFO.
    putCursor(centreOnScreen(control, nullptr));
    sendHelp(control);
    return true;
}

HCURSOR currentCursor() {
    Pointer& p = pointer();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.cursor;
}

}  // namespace platform::testing

extern "C" BOOL GetCursorPos(LPPOINT point) {
    if (!point)
        return FALSE;
    Pointer& p = pointer();
    std::lock_guard<std::mutex> lock(p.mutex);
    *point = p.cursorPos;
    return TRUE;
}

extern "C" HCURSOR SetCursor(HCURSOR cursor) {
    Pointer& p = pointer();
    std::lock_guard<std::mutex> lock(p.mutex);
    HCURSOR old = p.cursor;
    p.cursor = cursor;
    return old;
}

extern "C" HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
    // The system cursors are fixed handles of their ids; no module carries cursors.
    if (instance || !IS_INTRESOURCE(name)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const auto id = reinterpret_cast<uintptr_t>(name);
    if (id != 32512 && id != 32513 && id != 32649) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // Id 32512 (0x7F00) becomes handle 0x37F00, the same on each call.
    return reinterpret_cast<HCURSOR>(0x30000 + id);
}
