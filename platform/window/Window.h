// Internals of the window system: the window records, the per-thread state (focus, capture,
// posted messages, modal loops), the built-in classes and the helpers the units share.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <windows.h>

namespace platform::window {

// A control's own state, kept with its window.
struct ControlState {
    virtual ~ControlState() = default;
};

// A standard scroll bar of a window (WS_HSCROLL, WS_VSCROLL) or a "SCROLLBAR" control's.
struct ScrollState {
    int min = 0, max = 100;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
    bool tracking = false;
};

struct WindowClass {
    const wchar_t* name;
    WNDPROC proc;
    int extraBytes;
};

struct Window {
    HWND handle = nullptr;
    const WindowClass* cls = nullptr;
    WNDPROC proc = nullptr;
    DWORD style = 0, exStyle = 0;
    // The window rectangle: in the parent's client coordinates for a child, else on the
    // screen.
    RECT rect{};
    HWND parent = nullptr;       // children only
    HWND owner = nullptr;        // top-level windows
    std::vector<HWND> children;  // z-order, top (first in tab order) first
    DWORD thread = 0;
    HINSTANCE instance = nullptr;
    LONG_PTR id = 0;
    LONG_PTR userData = 0;
    std::vector<BYTE> extra;
    std::wstring text;
    HFONT font = nullptr;
    bool created = false;     // WM_NCCREATE answered
    bool destroying = false;  // WM_DESTROY sent
    // Painting: the part of the client area waiting for WM_PAINT (client coordinates).
    bool paintPending = false;
    bool erasePending = false;
    bool frameDirty = true;
    RECT update{};
    HBITMAP surface = nullptr;  // top-level windows: the 32-bit picture of the window
    ScrollState bars[2];        // SB_HORZ, SB_VERT
    std::unique_ptr<ControlState> state;
};

using WindowPtr = std::shared_ptr<Window>;

// The table of windows; its lock is never held while a window procedure runs.
std::recursive_mutex& tableMutex();
WindowPtr findWindow(HWND h);
// Every live window, top-level ones in creation order.
std::vector<WindowPtr> allWindows();
WindowPtr desktop();
// Top-level windows, topmost first.
std::vector<HWND> topLevelOrder();
// The top-level window a window belongs to (itself when top-level).
HWND rootOf(HWND h);
bool isChild(const Window& w);
bool reallyVisible(HWND h);  // it and every ancestor have WS_VISIBLE
// The window and every window below it, parents before children, siblings bottom first.
std::vector<HWND> paintOrder(HWND root);
// A window's children in z-order, as they are now (empty for no window).
std::vector<HWND> childrenOf(HWND h);

// Geometry.
RECT frameInsets(DWORD style, DWORD exStyle);
RECT clientInWindow(const Window& w);  // the client area in window coordinates
RECT windowOnScreen(HWND h);
POINT clientOriginOnScreen(HWND h);
// The rectangle of a window within its top-level window's picture.
RECT windowInRoot(HWND h);

// Classes.
const WindowClass* findClass(const std::wstring& name);
// The common controls' classes (commctrl.h).
const WindowClass* findCommonClass(const std::wstring& name);
// Adds a class of the system's own; cls lives as long as the process (a static of its unit).
void registerBuiltInClass(const WindowClass& cls);
const WindowClass* dialogClass();
bool isClass(HWND h, const wchar_t* name);

// Per-thread state.
struct PostedMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
struct ThreadState {
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    std::vector<HWND> modal;  // innermost last
    std::deque<PostedMessage> posted;
    std::deque<std::function<void()>> steps;
};
// The calling thread's state; ThreadState of another thread through withThread.
ThreadState& thisThread();
void withThread(DWORD thread, const std::function<void(ThreadState&)>& fn);

// Messages.
LRESULT send(HWND h, UINT message, WPARAM wParam, LPARAM lParam);
// Hands a queued or input message to the window procedure (no WH_CALLWNDPROCRET: it was not
// sent).
LRESULT dispatch(HWND h, UINT message, WPARAM wParam, LPARAM lParam);
void notifyParent(HWND control, WORD code);
// Runs the thread's posted messages, at most limit of them; the number run.
size_t drainPosted(size_t limit);
void runCallWndProcRetHooks(HWND h, UINT message, WPARAM wParam, LPARAM lParam, LRESULT result);
// True when a WH_MOUSE hook of the thread swallowed the message.
bool mouseHooksSwallow(UINT message, HWND target, POINT screen, DWORD mouseData);

// Windows.
HWND createWindow(DWORD exStyle, const std::wstring& className, const std::wstring& text,
                  DWORD style, RECT rect, HWND parent, HWND owner, LONG_PTR id, HINSTANCE instance,
                  LPVOID param);
void setText(HWND h, const std::wstring& text);
HFONT guiFont();

// Painting.
void invalidate(HWND h, const RECT* clientRect, bool erase);
void invalidateFrame(HWND h);
// Paints what waits in the window and below it, in at most rounds passes.
void paintPending(HWND h, int rounds);
void surfaceChanged(HWND root);
void releaseSurface(Window& w);
COLORREF sysColor(int index);
HBRUSH sysBrush(int index);
// The brush a control paints its background with: its parent's WM_CTLCOLOR* answer.
HBRUSH controlBrush(HWND control, HDC hdc, UINT ctlColorMessage);

// Drawing helpers of the controls.
// Text with "&" mnemonics (unless noPrefix), aligned in the rectangle (DT-like: 0 left,
// 1 centre, 2 right), vertically centred when centreV.
void drawLabel(HDC hdc, const std::wstring& text, RECT r, int align, bool centreV, bool noPrefix);
void drawEdge3d(HDC hdc, RECT r, bool sunken);
void fillColor(HDC hdc, const RECT& r, COLORREF c);
void frameColor(HDC hdc, const RECT& r, COLORREF c);
std::wstring withoutMnemonics(const std::wstring& text);
int textHeight(HDC hdc);
SIZE textSize(HDC hdc, const std::wstring& text);
// The text broken into lines at "\n" and, where a line is wider than width, at spaces.
std::vector<std::wstring> wrapText(HDC hdc, const std::wstring& text, LONG width);
void drawScrollBar(HDC hdc, RECT r, bool vertical, const ScrollState& s, bool enabled);

// Dialogs.
bool isDialog(HWND h);
void dialogKey(HWND dialog, HWND focus, UINT vk, bool& handled);
HWND nextTabStop(HWND dialog, HWND from, bool backward);
HWND dialogOf(HWND control);
HWND createDialog(HINSTANCE instance, const void* tmpl, HWND owner, DLGPROC proc, LPARAM param);
bool dialogEnded(HWND dialog, INT_PTR& result);
void rememberFocus(HWND dialog, HWND control);

// Modal loops.
// Runs the loop of a modal window until ended() is true; never blocks (see winuser.h).
void runModal(HWND window, const std::function<bool()>& ended, const std::function<void()>& escape);

// Records.
struct ModalEndRecord {
    HWND window;
    std::wstring caption;
    bool scripted;  // false: no script was left, so the loop ended it as Escape would
};
void recordModalEnd(const ModalEndRecord& r);

// Control window procedures.
LRESULT CALLBACK buttonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK staticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK editProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK listBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK comboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK scrollBarProc(HWND, UINT, WPARAM, LPARAM);
// The common controls (commctrl.h).
LRESULT CALLBACK upDownProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK comboBoxExProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK listViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK treeViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK tabControlProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK dialogProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK desktopProc(HWND, UINT, WPARAM, LPARAM);

// What every control leaves to the system: it paints its own background (WM_ERASEBKGND does
// nothing), repaints when enabled or disabled, and the rest goes to DefWindowProcW.
LRESULT controlDefault(HWND h, UINT message, WPARAM wParam, LPARAM lParam);
inline bool isCtlColor(UINT message) {
    return message >= WM_CTLCOLOREDIT && message <= WM_CTLCOLORSTATIC;
}

// The state of a control, made on first use.
template <typename T>
T& stateOf(HWND h) {
    WindowPtr w = findWindow(h);
    static T none;
    if (!w)
        return none = T{};
    std::lock_guard<std::recursive_mutex> lock(tableMutex());
    if (!w->state)
        w->state = std::make_unique<T>();
    T* s = dynamic_cast<T*>(w->state.get());
    return s ? *s : (none = T{});
}

inline DWORD styleOf(HWND h) {
    WindowPtr w = findWindow(h);
    return w ? w->style : 0;
}
inline RECT clientRectOf(HWND h) {
    RECT r{};
    GetClientRect(h, &r);
    return r;
}
inline bool inRect(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
inline POINT pointOf(LPARAM l) {
    return POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
}

}  // namespace platform::window
