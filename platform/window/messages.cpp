// Messages: sent at once on the caller's thread, posted into the window's thread queue, the
// default window procedure, and the notifications controls send their parents.
#include <algorithm>

#include "platform/system/mmtimer.h"
#include "platform/window/Window.h"

namespace platform::window {

// Carries messages to window procedures by two routes. send calls the procedure directly and then
// runs the hooks with its result; PostMessageW only queues, and drainPosted later hands the queued
// messages to dispatch, which runs no such hooks. A window without a procedure falls to
// DefWindowProcW, which may itself send to the parent and so climb the chain of child windows. A
// handle that no longer names a window yields 0 at each of these points.
LRESULT send(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowPtr w = findWindow(h);
    if (!w)
        return 0;
    WNDPROC proc = w->proc;
    LRESULT result =
        proc ? proc(h, message, wParam, lParam) : DefWindowProcW(h, message, wParam, lParam);
    runCallWndProcRetHooks(h, message, wParam, lParam, result);
    return result;
}

LRESULT dispatch(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowPtr w = findWindow(h);
    if (!w)
        return 0;
    WNDPROC proc = w->proc;
    return proc ? proc(h, message, wParam, lParam) : DefWindowProcW(h, message, wParam, lParam);
}

// The parent has handled the WM_COMMAND by the time this returns, so it may have changed or
// destroyed the control. Windows that are not children notify nobody.
void notifyParent(HWND control, WORD code) {
    WindowPtr w = findWindow(control);
    if (!w || !isChild(*w))
        return;
    send(w->parent, WM_COMMAND, MAKEWPARAM(WORD(w->id), code), reinterpret_cast<LPARAM>(control));
}

// Returns how many messages were taken from the queue, without the timers, and counts those whose
// window has gone. The limit matters because a handler may post again, which would otherwise keep
// the loop going.
size_t drainPosted(size_t limit) {
    // The thread's loop is where its multimedia timers fire.
    runDueTimers();
    size_t run = 0;
    while (run < limit) {
        PostedMessage m{};
        {
            // The lock covers only the removal. It is released before dispatch so that the handler
            // does not run under it, and the message is already off the queue if the handler
            // drains it again.
            std::lock_guard<std::recursive_mutex> lock(tableMutex());
            ThreadState& s = thisThread();
            if (s.posted.empty())
                break;
            m = s.posted.front();
            s.posted.pop_front();
        }
        ++run;
        dispatch(m.window, m.message, m.wParam, m.lParam);
    }
    return run;
}

}  // namespace platform::window

using namespace platform::window;

namespace {

LRESULT copyText(const std::wstring& text, WPARAM size, LPARAM buffer) {
    auto* out = reinterpret_cast<wchar_t*>(buffer);
    if (!out || size == 0)
        return 0;
    // size counts the terminating null: "Hello" with a size of 4 copies "Hel" and returns 3. The
    // test for 0 above keeps this subtraction from wrapping round.
    const size_t n = std::min(text.size(), size_t(size) - 1);
    std::copy(text.begin(), text.begin() + LONG_PTR(n), out);
    out[n] = 0;
    return LRESULT(n);
}

LRESULT defaultCtlColor(HDC hdc, UINT message) {
    const bool white = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
    const int index = white ? COLOR_WINDOW : COLOR_BTNFACE;
    SetBkColor(hdc, sysColor(index));
    SetTextColor(hdc, sysColor(COLOR_WINDOWTEXT));
    // The caller paints the background with the returned brush, which matches the background
    // colour just set for the text.
    return reinterpret_cast<LRESULT>(sysBrush(index));
}

// What a child passes on to its parent when its own procedure leaves it to the default.
bool passedToParent(UINT message) {
    return message == WM_MOUSEWHEEL || message == WM_HELP;
}

}  // namespace

extern "C" LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowPtr w = findWindow(window);
    if (!w)
        return 0;
    switch (message) {
        case WM_NCCREATE: {
            const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            // A title may be a resource number in place of a pointer; reading that as a string
            // would crash.
            if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
                setText(window, cs->lpszName);
            // FALSE here would make window creation fail.
            return TRUE;
        }
        case WM_SETTEXT:
            setText(window, lParam ? reinterpret_cast<const wchar_t*>(lParam) : L"");
            if (isChild(*w))
                invalidate(window, nullptr, true);
            return TRUE;
        case WM_GETTEXT:
            return copyText(w->text, wParam, lParam);
        case WM_GETTEXTLENGTH:
            return LRESULT(w->text.size());
        case WM_SETFONT:
            // Only the handle is kept, so the font must outlive its use by the window.
            w->font = reinterpret_cast<HFONT>(wParam);
            if (LOWORD(lParam))
                invalidate(window, nullptr, true);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(w->font);
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // The empty pair marks the area as painted; without it the window would go on asking
            // for WM_PAINT.
            BeginPaint(window, &ps);
            EndPaint(window, &ps);
            return 0;
        }
        case WM_ERASEBKGND: {
            RECT r = clientRectOf(window);
            FillRect(reinterpret_cast<HDC>(wParam), &r,
                     sysBrush(isDialog(window) ? COLOR_BTNFACE : COLOR_WINDOW));
            return 1;
        }
        case WM_SETCURSOR:
            // The parent is asked first and a non-zero answer ends the matter. A parent that
            // leaves the message to this default asks its own parent in turn.
            if (isChild(*w) && send(w->parent, WM_SETCURSOR, wParam, lParam))
                return TRUE;
            if (LOWORD(lParam) == HTCLIENT)
                SetCursor(LoadCursorW(nullptr, IDC_ARROW));
            return FALSE;
        case WM_NCHITTEST:
            return HTCLIENT;
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        default:
            break;
    }
    // Tested outside the switch because a whole group of messages shares this answer.
    if (isCtlColor(message))
        return defaultCtlColor(reinterpret_cast<HDC>(wParam), message);
    // Climbs one parent at a time until a procedure handles the message or a window that is not a
    // child is reached.
    if (passedToParent(message) && isChild(*w))
        return send(w->parent, message, wParam, lParam);
    return 0;
}

namespace platform::window {

// Claims the background as erased without drawing, so a control using this must paint its whole
// area itself.
LRESULT controlDefault(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND:
            return 1;
        case WM_ENABLE:
            invalidate(h, nullptr, true);
            return 0;
        default:
            return DefWindowProcW(h, message, wParam, lParam);
    }
}

}  // namespace platform::window

extern "C" LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // send would also return 0 for a missing window; checking here adds the error code that tells
    // this from a procedure's own 0.
    if (!findWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return send(window, message, wParam, lParam);
}

extern "C" BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Without a window the message goes to the caller's own queue, otherwise to that of the thread
    // owning the window, whichever thread posts.
    DWORD thread = GetCurrentThreadId();
    if (window) {
        WindowPtr w = findWindow(window);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        thread = w->thread;
    }
    withThread(thread, [&](ThreadState& s) {
        s.posted.push_back(PostedMessage{window, message, wParam, lParam});
    });
    return TRUE;
}

extern "C" LRESULT CallWindowProcW(WNDPROC previous, HWND window, UINT message, WPARAM wParam,
                                   LPARAM lParam) {
    // Calls the procedure directly, so the hooks that send runs do not see this call. A null
    // previous procedure means the default one.
    if (!previous)
        return DefWindowProcW(window, message, wParam, lParam);
    return previous(window, message, wParam, lParam);
}

extern "C" LRESULT SendMessageTimeoutA(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                       UINT, UINT, PDWORD_PTR result) {
    // Cleared first so that the broadcast and failure paths leave a defined value.
    if (result)
        *result = 0;
    // A broadcast reports success without sending anything.
    if (window == HWND_BROADCAST)
        return 1;
    if (!findWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The flags and the timeout are unnamed and unused: the call lasts as long as the procedure
    // takes.
    LRESULT r = send(window, message, wParam, lParam);
    if (result)
        *result = DWORD_PTR(r);
    return 1;
}
