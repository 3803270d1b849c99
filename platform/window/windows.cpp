// Windows and their data: the table, the built-in classes, creation and destruction, window
// longs, visibility, focus, relations, geometry and text.
#include <algorithm>
#include <map>

#include "platform/core/root.h"
#include "platform/core/text.h"
#include "platform/window/Window.h"

namespace platform::window {

namespace {

// The mutex is recursive because code that holds it calls helpers that lock again: createWindow,
// for one, calls rootOf and so lookup while it links a window in.
struct Table {
    std::recursive_mutex mutex;
    // Shared pointers, so a window that someone has looked up outlives its removal from the table.
    std::map<HWND, WindowPtr> windows;
    std::vector<HWND> topLevel;  // z-order, topmost first
    // Entries appear on first use. Map nodes do not move, so a reference from thisThread survives
    // later insertions, though not a reset.
    std::map<DWORD, ThreadState> threads;
    // Handles rise in steps of two from just above the desktop's. The reset hook leaves this
    // counter alone, so handles from before a reset are not given out again.
    uintptr_t next = 0x10012;
    HWND foreground = nullptr;
};

Table& table() {
    static Table* t = [] {
        auto* made = new Table;
        registerResetHook([made] {
            // Surfaces are released while the windows are still in the table; clearing it first
            // would leave no way to reach them.
            std::lock_guard<std::recursive_mutex> lock(made->mutex);
            for (auto& entry : made->windows)
                releaseSurface(*entry.second);
            made->windows.clear();
            made->topLevel.clear();
            made->threads.clear();
            made->foreground = nullptr;
        });
        return made;
    }();
    return *t;
}

// A fixed handle below the first value of Table::next, so no created window can share it.
constexpr uintptr_t kDesktopHandle = 0x10010;
constexpr LONG kScreenWidth = 1024, kScreenHeight = 768;

// The last number is the count of extra bytes each window of the class gets for its window longs.
const WindowClass kClasses[] = {
    {L"Button", buttonProc, 0},   {L"Static", staticProc, 0},     {L"Edit", editProc, 0},
    {L"ListBox", listBoxProc, 0}, {L"ComboBox", comboBoxProc, 0}, {L"SCROLLBAR", scrollBarProc, 0},
    {L"#32770", dialogProc, 48},  {L"#32769", desktopProc, 0},
};

// The lock covers only the search. The result keeps the window alive, but its fields are then read
// without the lock unless the caller takes it.
WindowPtr lookup(HWND h) {
    Table& t = table();
    std::lock_guard<std::recursive_mutex> lock(t.mutex);
    auto it = t.windows.find(h);
    return it == t.windows.end() ? nullptr : it->second;
}

// The lookup for calls that must report a bad handle; lookup itself leaves the last error
// untouched.
WindowPtr validWindow(HWND h) {
    WindowPtr w = lookup(h);
    if (!w)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

// Returns the live list, so the caller must hold the table lock for as long as it uses the
// reference. Owned windows count as top-level, because only parent is consulted. A parent that has
// left the table also leads to the top-level list.
std::vector<HWND>& siblingsOf(Table& t, const Window& w) {
    if (w.parent) {
        auto it = t.windows.find(w.parent);
        if (it != t.windows.end())
            return it->second->children;
    }
    return t.topLevel;
}

void unlinkFromParent(Table& t, Window& w) {
    std::vector<HWND>& list = siblingsOf(t, w);
    list.erase(std::remove(list.begin(), list.end(), w.handle), list.end());
}

// Goes through every thread, not just the current one, and drops messages still queued for the
// window so that none is delivered to a dead handle.
void clearThreadReferences(HWND h) {
    Table& t = table();
    std::lock_guard<std::recursive_mutex> lock(t.mutex);
    for (auto& entry : t.threads) {
        ThreadState& s = entry.second;
        if (s.focus == h)
            s.focus = nullptr;
        if (s.active == h)
            s.active = nullptr;
        if (s.capture == h)
            s.capture = nullptr;
        s.posted.erase(std::remove_if(s.posted.begin(), s.posted.end(),
                                      [h](const PostedMessage& m) { return m.window == h; }),
                       s.posted.end());
    }
    if (t.foreground == h)
        t.foreground = nullptr;
}

// Lists a window before its children, at every level. EnumChildWindows relies on this to drop the
// first entry, and destroyTree to go from the top down and back up. An unknown handle adds
// nothing.
void collectBelow(HWND h, std::vector<HWND>& out) {
    if (!lookup(h))
        return;
    out.push_back(h);
    for (HWND c : childrenOf(h))
        collectBelow(c, out);
}

}  // namespace

std::recursive_mutex& tableMutex() {
    return table().mutex;
}

WindowPtr findWindow(HWND h) {
    return lookup(h);
}

// A snapshot in handle order, with the desktop in it once that exists. It holds the windows alive,
// so a caller may destroy some while walking it, as DestroyWindow does.
std::vector<WindowPtr> allWindows() {
    Table& t = table();
    std::lock_guard<std::recursive_mutex> lock(t.mutex);
    std::vector<WindowPtr> out;
    for (auto& entry : t.windows)
        out.push_back(entry.second);
    return out;
}

// Made on first request, and again after a reset has emptied the table. It gets no creation
// messages and is never put in the top-level list, so walks over that list do not meet it.
WindowPtr desktop() {
    Table& t = table();
    std::lock_guard<std::recursive_mutex> lock(t.mutex);
    HWND h = reinterpret_cast<HWND>(kDesktopHandle);
    auto it = t.windows.find(h);
    if (it != t.windows.end())
        return it->second;
    auto w = std::make_shared<Window>();
    w->handle = h;
    w->cls = findClass(L"#32769");
    w->proc = desktopProc;
    w->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
    w->rect = RECT{0, 0, kScreenWidth, kScreenHeight};
    w->created = true;
    t.windows[h] = w;
    return w;
}

std::vector<HWND> topLevelOrder() {
    Table& t = table();
    std::lock_guard<std::recursive_mutex> lock(t.mutex);
    return t.topLevel;
}

// The style bit alone is not enough: a window with WS_CHILD but no parent is treated as top-level
// throughout.
bool isChild(const Window& w) {
    return (w.style & WS_CHILD) && w.parent;
}

HWND rootOf(HWND h) {
    // The bound ends the climb if the parent links ever form a loop. A missing window on the way
    // gives null rather than the last handle reached.
    for (int depth = 0; depth < 1000; ++depth) {
        WindowPtr w = lookup(h);
        if (!w)
            return nullptr;
        if (!isChild(*w))
            return h;
        h = w->parent;
    }
    return nullptr;
}

// Each window up to the first one that is not a child must have WS_VISIBLE. Owners do not count: a
// popup can be visible while its owner is hidden.
bool reallyVisible(HWND h) {
    for (int depth = 0; depth < 1000 && h; ++depth) {
        WindowPtr w = lookup(h);
        if (!w || !(w->style & WS_VISIBLE))
            return false;
        if (!isChild(*w))
            return true;
        h = w->parent;
    }
    return false;
}

std::vector<HWND> childrenOf(HWND h) {
    WindowPtr w = lookup(h);
    if (!w)
        return {};
    // The list is copied under the lock, so callers can send messages that add or remove children
    // while they loop.
    std::lock_guard<std::recursive_mutex> lock(tableMutex());
    return w->children;
}

std::vector<HWND> paintOrder(HWND root) {
    std::vector<HWND> out;
    if (!lookup(root))
        return out;
    out.push_back(root);
    const std::vector<HWND> kids = childrenOf(root);
    // The front of a child list is the top of the z-order, so it is walked backwards to paint the
    // topmost last. With children A and B, A in front, the result is the root, B and what is below
    // it, then A and what is below it.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        std::vector<HWND> below = paintOrder(*it);
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

// The fixed non-client metrics of the stand-in's one look: a caption of 23 pixels, dialog
// frames of 3, sizing frames of 4, borders of 1, client edges of 2, static edges of 1 and
// scroll bars of 17.
RECT frameInsets(DWORD style, DWORD exStyle) {
    LONG frame = 0;
    // Only one frame kind counts, the sizing frame first. The edges below are added on top of it.
    if (style & WS_THICKFRAME)
        frame = 4;
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        frame = 3;
    else if (style & WS_BORDER)
        frame = 1;
    if (exStyle & WS_EX_CLIENTEDGE)
        frame += 2;
    if (exStyle & WS_EX_STATICEDGE)
        frame += 1;
    RECT in{frame, frame, frame, frame};
    // WS_CAPTION is made of the border and dialog frame bits, so both must be present; a plain
    // test for non-zero would give every bordered window a caption. A style of WS_CAPTION and
    // WS_VSCROLL gives left 3, top 3 + 23 = 26, right 3 + 17 = 20 and bottom 3.
    if ((style & WS_CAPTION) == WS_CAPTION)
        in.top += 23;
    if (style & WS_VSCROLL)
        in.right += 17;
    if (style & WS_HSCROLL)
        in.bottom += 17;
    return in;
}

// Measured from the window's own top-left corner. The maximum keeps a window smaller than its
// frame from getting an inverted area: at width 10 with insets 3 and 20, right is 3 and not -10,
// so the client is empty.
RECT clientInWindow(const Window& w) {
    RECT in = frameInsets(w.style, w.exStyle);
    LONG width = w.rect.right - w.rect.left, height = w.rect.bottom - w.rect.top;
    RECT r{in.left, in.top, std::max(in.left, width - in.right),
           std::max(in.top, height - in.bottom)};
    return r;
}

POINT clientOriginOnScreen(HWND h) {
    WindowPtr w = lookup(h);
    if (!w)
        return POINT{0, 0};
    RECT onScreen = windowOnScreen(h);
    RECT client = clientInWindow(*w);
    return POINT{onScreen.left + client.left, onScreen.top + client.top};
}

// Child rectangles are relative to the parent's client area, so this and clientOriginOnScreen call
// each other up the chain until a window that is not a child ends it. For a captioned popup at
// (100, 100) with insets 3 and 26, a child at (10, 10) lies at (113, 136).
RECT windowOnScreen(HWND h) {
    WindowPtr w = lookup(h);
    if (!w)
        return RECT{};
    if (!isChild(*w))
        return w->rect;
    POINT origin = clientOriginOnScreen(w->parent);
    return RECT{w->rect.left + origin.x, w->rect.top + origin.y, w->rect.right + origin.x,
                w->rect.bottom + origin.y};
}

// Relative to the root's outer corner, frame included, not to its client area.
RECT windowInRoot(HWND h) {
    RECT mine = windowOnScreen(h);
    RECT root = windowOnScreen(rootOf(h));
    return RECT{mine.left - root.left, mine.top - root.top, mine.right - root.left,
                mine.bottom - root.top};
}

// Classes other units add (registerBuiltInClass), by their static initialisers.
std::vector<const WindowClass*>& addedClasses() {
    // Made on the first call, because an initialiser in another unit may run before the statics of
    // this one.
    static auto* added = new std::vector<const WindowClass*>;
    return *added;
}

// The table above comes first, so an added class with one of its names is never found. Names match
// without regard to case.
const WindowClass* findClass(const std::wstring& name) {
    for (const WindowClass& c : kClasses)
        if (equalsNoCase(name, c.name))
            return &c;
    for (const WindowClass* c : addedClasses())
        if (equalsNoCase(name, c->name))
            return c;
    return findCommonClass(name);
}

// Keeps only the address, so the class object must live as long as the program.
void registerBuiltInClass(const WindowClass& cls) {
    addedClasses().push_back(&cls);
}

const WindowClass* dialogClass() {
    return findClass(L"#32770");
}

bool isClass(HWND h, const wchar_t* name) {
    WindowPtr w = lookup(h);
    return w && w->cls && equalsNoCase(w->cls->name, name);
}

ThreadState& thisThread() {
    Table& t = table();
    // The lock covers finding or making the entry, not the caller's later use of it. Each thread
    // works on its own entry; to reach another's, use withThread.
    std::lock_guard<std::recursive_mutex> lock(t.mutex);
    return t.threads[GetCurrentThreadId()];
}

// The function runs with the table locked, so other threads wait until it returns. A thread not
// seen before gets an empty state first.
void withThread(DWORD thread, const std::function<void(ThreadState&)>& fn) {
    Table& t = table();
    std::lock_guard<std::recursive_mutex> lock(t.mutex);
    fn(t.threads[thread]);
}

// 8 points × 96 / 72 is 10.67, rounded to 11; the minus sign asks for that character height
// instead of a cell height. The font is made once and shared, so callers must not delete it.
HFONT guiFont() {
    // The one dialog face at 8 points on the 96-dpi screen.
    static HFONT font =
        CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"MS Shell Dlg");
    return font;
}

void setText(HWND h, const std::wstring& text) {
    WindowPtr w = lookup(h);
    if (!w)
        return;
    {
        // The lock is dropped before the frame is invalidated. No message is sent, so a window
        // procedure can store its text through here without being called again.
        std::lock_guard<std::recursive_mutex> lock(tableMutex());
        w->text = text;
    }
    if (!isChild(*w))
        invalidateFrame(h);
}

// Checks the class and parent, links the window into the table, then sends the creation messages.
// Linking comes first because the procedure may look its own handle up during WM_NCCREATE. The
// table is not locked while messages are sent.
HWND createWindow(DWORD exStyle, const std::wstring& className, const std::wstring& text,
                  DWORD style, RECT rect, HWND parent, HWND owner, LONG_PTR id, HINSTANCE instance,
                  LPVOID param) {
    const WindowClass* cls = findClass(className);
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    // A child needs a living parent, because the code below adds it to that parent's list.
    if ((style & WS_CHILD) && !lookup(parent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    auto w = std::make_shared<Window>();
    w->cls = cls;
    w->proc = cls->proc;
    w->style = style;
    w->exStyle = exStyle;
    w->rect = rect;
    w->thread = GetCurrentThreadId();
    w->instance = instance;
    // For other windows the same argument is a menu, so it is not kept as an id, though the
    // creation structure still carries it.
    w->id = (style & WS_CHILD) ? id : 0;
    w->extra.assign(size_t(cls->extraBytes), 0);
    Table& t = table();
    {
        std::lock_guard<std::recursive_mutex> lock(t.mutex);
        w->handle = reinterpret_cast<HWND>(t.next);
        t.next += 2;
        // A new child goes behind its siblings, while a new top-level window goes in front of the
        // others.
        if (style & WS_CHILD) {
            w->parent = parent;
            t.windows[parent]->children.push_back(w->handle);
        } else {
            // A control passed as owner stands for the window it sits in, so the owner is always a
            // root.
            w->owner = owner ? rootOf(owner) : nullptr;
            t.topLevel.insert(t.topLevel.begin(), w->handle);
        }
        t.windows[w->handle] = w;
    }
    HWND h = w->handle;
    // The structure's fields run in reverse of the call's arguments: height before width and y
    // before x. It lives on the stack, so a procedure may use the pointer only during the two
    // messages.
    CREATESTRUCTW cs{param,
                     instance,
                     reinterpret_cast<HMENU>(id),
                     (style & WS_CHILD) ? parent : owner,
                     int(rect.bottom - rect.top),
                     int(rect.right - rect.left),
                     int(rect.top),
                     int(rect.left),
                     LONG(style),
                     text.c_str(),
                     cls->name,
                     exStyle};
    // Zero from WM_NCCREATE or -1 from WM_CREATE refuses the window. The handle is looked up after
    // each message, as the handler may have destroyed it.
    bool ok = send(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) != 0;
    if (ok && lookup(h)) {
        // Set between the two messages: a window refused at WM_NCCREATE is later removed without
        // WM_DESTROY or WM_NCDESTROY, while one refused at WM_CREATE gets both.
        w->created = true;
        ok = send(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) != -1;
    }
    if (!ok || !lookup(h)) {
        DestroyWindow(h);
        // Set after DestroyWindow, which puts its own error in place when the handler has already
        // removed the window.
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    send(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rect.right - rect.left, rect.bottom - rect.top));
    if (style & WS_VISIBLE) {
        invalidate(h, nullptr, true);
        if (!(style & WS_CHILD)) {
            // Activation moves here but the focus does not; that takes a SetFocus call.
            thisThread().active = h;
            std::lock_guard<std::recursive_mutex> lock(t.mutex);
            t.foreground = h;
        }
    }
    return h;
}

}  // namespace platform::window

using namespace platform::window;

namespace {

RECT childRect(int x, int y, int width, int height) {
    return RECT{x, y, x + width, y + height};
}

// The handles are gathered before any message goes out, because handlers may change the tree. Each
// is therefore looked up again before use.
void destroyTree(HWND h) {
    std::vector<HWND> tree;
    collectBelow(h, tree);
    // WM_DESTROY from the top down, WM_NCDESTROY from the bottom up, as Windows sends them.
    for (HWND each : tree) {
        WindowPtr w = lookup(each);
        if (!w || w->destroying)
            continue;
        // Marked before the message, so a handler that calls DestroyWindow again does not cause a
        // second WM_DESTROY. IsWindow answers false from here on.
        w->destroying = true;
        if (w->created)
            send(each, WM_DESTROY, 0, 0);
    }
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        if (lookup(*it) && findWindow(*it)->created)
            send(*it, WM_NCDESTROY, 0, 0);
        // Done after the last message, so a focus, capture or posted message set up by that
        // handler is dropped too.
        clearThreadReferences(*it);
        Table& t = table();
        std::lock_guard<std::recursive_mutex> lock(t.mutex);
        // Searched again because the WM_NCDESTROY handler may already have removed the window.
        auto found = t.windows.find(*it);
        if (found == t.windows.end())
            continue;
        // Going from the bottom up means the parent is still in the table here, so the handle is
        // taken out of the right list.
        unlinkFromParent(t, *found->second);
        releaseSurface(*found->second);
        t.windows.erase(found);
    }
}

// Only windows of the calling thread qualify, as the result goes into that thread's state. A null
// handle gives false.
bool activatable(HWND h) {
    WindowPtr w = lookup(h);
    return w && !w->destroying && w->thread == GetCurrentThreadId() && (w->style & WS_VISIBLE) &&
           !(w->style & WS_DISABLED);
}

// For a root this covers focus anywhere inside it; for a child, only focus on the child itself.
bool holdsFocus(HWND h) {
    const HWND focus = thisThread().focus;
    return focus && (focus == h || rootOf(focus) == h);
}

HWND pickActive() {
    // The list is topmost first, so the frontmost usable window wins.
    for (HWND h : topLevelOrder())
        if (activatable(h))
            return h;
    return nullptr;
}

}  // namespace

extern "C" HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                                int x, int y, int width, int height, HWND parent, HMENU menu,
                                HINSTANCE instance, LPVOID param) {
    // Classes are found by name only, so an atom passed in place of a string pointer is refused.
    if (!className || IS_INTRESOURCE(className)) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    // The API has one argument for two relations: it is the parent for a child window and the
    // owner for any other.
    const bool child = (style & WS_CHILD) != 0;
    return createWindow(exStyle, className, windowName ? windowName : L"", style,
                        childRect(x, y, width, height), child ? parent : nullptr,
                        child ? nullptr : parent, reinterpret_cast<LONG_PTR>(menu), instance,
                        param);
}

extern "C" BOOL DestroyWindow(HWND window) {
    WindowPtr w = validWindow(window);
    if (!w || window == desktop()->handle)
        return FALSE;
    // Visibility, parent and rectangle are taken now, since destroyTree unlinks the window and
    // they are needed to repaint the place it leaves.
    const bool wasVisible = reallyVisible(window);
    const HWND parent = isChild(*w) ? w->parent : nullptr;
    const RECT was = w->rect;
    // Owned top-level windows go first.
    for (const WindowPtr& other : allWindows())
        if (other->owner == window && !isChild(*other))
            DestroyWindow(other->handle);
    const HWND owner = parent ? nullptr : w->owner;
    // Must be asked before destroyTree, which clears the focus along with the window's other
    // thread references.
    const bool heldFocus = holdsFocus(window);
    destroyTree(window);
    // The saved rectangle is in the parent's client coordinates, as child rectangles are, so it
    // can be passed on unchanged.
    if (parent && wasVisible)
        invalidate(parent, &was, true);
    // The active window is null here if it was the one destroyed. The owner is preferred if it can
    // be activated, then the topmost window of this thread that can.
    if (!parent && !thisThread().active)
        thisThread().active = activatable(owner) ? owner : pickActive();
    // As Windows activates the owner of a closed popup, the owner takes the focus back: a
    // dialog gives it to the control that held it.
    if (heldFocus && !thisThread().focus && thisThread().active)
        SetFocus(thisThread().active);
    return TRUE;
}

// Stricter than lookup: a window being destroyed is still in the table and receives messages but
// no longer counts as a window.
extern "C" BOOL IsWindow(HWND window) {
    WindowPtr w = lookup(window);
    return w && !w->destroying;
}

extern "C" BOOL IsWindowVisible(HWND window) {
    return reallyVisible(window);
}

// Looks at the window's own style only; a disabled parent does not change the answer.
extern "C" BOOL IsWindowEnabled(HWND window) {
    WindowPtr w = lookup(window);
    return w && !(w->style & WS_DISABLED);
}

namespace {

bool extraSlot(const Window& w, int index, size_t width) {
    // The sign is checked before the conversion to an unsigned size. With the dialog's 48 extra
    // bytes and a width of 8, index 40 is the last that fits, as 40 + 8 = 48, and 41 is refused.
    return index >= 0 && size_t(index) + width <= w.extra.size();
}

// The local structure has the layout of STYLESTRUCT, old style first. An unchanged style sends
// nothing.
void styleChanged(HWND h, int index, DWORD before, DWORD after) {
    if (before == after)
        return;
    struct {
        DWORD oldStyle, newStyle;
    } change{before, after};
    send(h, WM_STYLECHANGED, WPARAM(index), reinterpret_cast<LPARAM>(&change));
}

}  // namespace

extern "C" LONG_PTR GetWindowLongPtrW(HWND window, int index) {
    WindowPtr w = validWindow(window);
    if (!w)
        return 0;
    std::lock_guard<std::recursive_mutex> lock(tableMutex());
    switch (index) {
        case GWLP_WNDPROC:
            return reinterpret_cast<LONG_PTR>(w->proc);
        case GWLP_HINSTANCE:
            return reinterpret_cast<LONG_PTR>(w->instance);
        case GWLP_HWNDPARENT:
            // The one index serves both relations: a child answers its parent, any other window
            // its owner.
            return reinterpret_cast<LONG_PTR>(isChild(*w) ? w->parent : w->owner);
        case GWLP_ID:
            return w->id;
        case GWL_STYLE:
            return LONG_PTR(w->style);
        case GWL_EXSTYLE:
            return LONG_PTR(w->exStyle);
        case GWLP_USERDATA:
            return w->userData;
        default:
            break;
    }
    if (!extraSlot(*w, index, sizeof(LONG_PTR))) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    LONG_PTR v = 0;
    // Copied byte by byte, since the index need not be aligned for a pointer-sized value.
    std::copy(w->extra.begin() + index, w->extra.begin() + index + sizeof v,
              reinterpret_cast<BYTE*>(&v));
    return v;
}

extern "C" LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
    WindowPtr w = validWindow(window);
    if (!w)
        return 0;
    // Read through the getter, so each index returns its old value in the same form in which it is
    // queried.
    LONG_PTR old = GetWindowLongPtrW(window, index);
    switch (index) {
        case GWLP_WNDPROC:
            w->proc = reinterpret_cast<WNDPROC>(value);
            return old;
        case GWLP_HINSTANCE:
            w->instance = reinterpret_cast<HINSTANCE>(value);
            return old;
        case GWLP_ID:
            w->id = value;
            return old;
        case GWLP_USERDATA:
            w->userData = value;
            return old;
        case GWLP_HWNDPARENT:
            // Only an owner can be replaced this way; a child keeps its parent.
            if (!isChild(*w))
                w->owner = reinterpret_cast<HWND>(value);
            return old;
        case GWL_STYLE:
        case GWL_EXSTYLE: {
            DWORD& field = index == GWL_STYLE ? w->style : w->exStyle;
            const DWORD before = field;
            // Stored before WM_STYLECHANGED goes out, so a handler that queries the style sees the
            // new one. The reference stays good during the message because w holds the window.
            field = DWORD(value);
            styleChanged(window, index, before, field);
            invalidateFrame(window);
            return old;
        }
        default:
            break;
    }
    if (!extraSlot(*w, index, sizeof(LONG_PTR))) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    std::lock_guard<std::recursive_mutex> lock(tableMutex());
    std::copy(reinterpret_cast<const BYTE*>(&value), reinterpret_cast<const BYTE*>(&value) + 8,
              w->extra.begin() + index);
    return old;
}

// Keeps the low 32 bits of the value, so on 64-bit Windows it suits styles, ids and small numbers
// but not pointers.
extern "C" LONG GetWindowLongW(HWND window, int index) {
    return LONG(GetWindowLongPtrW(window, index));
}

extern "C" LONG SetWindowLongW(HWND window, int index, LONG value) {
    // Styles are widened without the sign: WS_POPUP is 0x80000000 and would otherwise arrive with
    // its upper half filled with ones. Other values keep their sign, so an id of -1 stays -1.
    if (index == GWL_STYLE || index == GWL_EXSTYLE)
        return LONG(SetWindowLongPtrW(window, index, LONG_PTR(DWORD(value))));
    return LONG(SetWindowLongPtrW(window, index, value));
}

extern "C" BOOL ShowWindow(HWND window, int command) {
    WindowPtr w = validWindow(window);
    if (!w)
        return FALSE;
    const bool was = (w->style & WS_VISIBLE) != 0;
    // Every command other than SW_HIDE shows the window in the same way. The result is whether it
    // was visible before, not whether the call worked.
    const bool show = command != SW_HIDE;
    if (was == show)
        return was;
    // Sent before the style bit changes, so a handler still sees the old state.
    send(window, WM_SHOWWINDOW, show, 0);
    if (show) {
        w->style |= WS_VISIBLE;
        invalidate(window, nullptr, true);
        if (!isChild(*w)) {
            thisThread().active = window;
            std::lock_guard<std::recursive_mutex> lock(tableMutex());
            table().foreground = window;
        }
    } else {
        w->style &= ~WS_VISIBLE;
        if (isChild(*w))
            invalidate(w->parent, &w->rect, true);
        ThreadState& s = thisThread();
        // A hidden window must not keep the focus, whether it holds it itself or is the root of
        // the window that does.
        if (s.focus && (s.focus == window || rootOf(s.focus) == window))
            SetFocus(nullptr);
        // The visible bit is already cleared, so pickActive cannot choose this same window again.
        if (!isChild(*w) && s.active == window)
            s.active = pickActive();
    }
    return was;
}

extern "C" BOOL EnableWindow(HWND window, BOOL enable) {
    WindowPtr w = validWindow(window);
    if (!w)
        return FALSE;
    const bool wasDisabled = (w->style & WS_DISABLED) != 0;
    // Nothing is sent or repainted when the state does not change, as when a disabled window is
    // disabled again.
    if (wasDisabled == !enable)
        return wasDisabled;
    if (enable) {
        w->style &= ~WS_DISABLED;
    } else {
        w->style |= WS_DISABLED;
        // Done after the style is set, so the WM_KILLFOCUS handler already sees the window as
        // disabled. Focus on one of its children is left where it is.
        if (thisThread().focus == window)
            SetFocus(nullptr);
    }
    send(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
    invalidate(window, nullptr, true);
    return wasDisabled;
}

// The old window hears WM_KILLFOCUS while it is still recorded as focused, then the record
// changes, then the new one hears WM_SETFOCUS. Asking for the window that already has the focus
// sends nothing, and null just takes the focus away.
extern "C" HWND SetFocus(HWND window) {
    if (window && !lookup(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    ThreadState& s = thisThread();
    HWND old = s.focus;
    if (old == window)
        return old;
    if (old && lookup(old))
        send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    s.focus = window;
    if (window) {
        HWND root = rootOf(window);
        // Focus brings activation with it: the root of the focused window becomes the thread's
        // active window.
        if (root)
            s.active = root;
        // Only a control inside a dialog is remembered. Recording the dialog itself would
        // overwrite the control it should return to.
        if (HWND dialog = dialogOf(window); dialog && dialog != window)
            rememberFocus(dialog, window);
        send(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    }
    return old;
}

extern "C" HWND GetFocus() {
    return thisThread().focus;
}

extern "C" HWND GetParent(HWND window) {
    WindowPtr w = validWindow(window);
    if (!w)
        return nullptr;
    if (isChild(*w))
        return w->parent;
    // A popup answers its owner, so a message box answers the window it was shown for.
    return (w->style & WS_POPUP) ? w->owner : nullptr;
}

extern "C" HWND GetWindow(HWND window, UINT command) {
    WindowPtr w = validWindow(window);
    if (!w)
        return nullptr;
    // Held to the end, because siblingsOf returns a reference into the table.
    std::lock_guard<std::recursive_mutex> lock(tableMutex());
    if (command == GW_CHILD)
        return w->children.empty() ? nullptr : w->children.front();
    if (command == GW_OWNER)
        return isChild(*w) ? nullptr : w->owner;
    const std::vector<HWND>& list = siblingsOf(table(), *w);
    auto it = std::find(list.begin(), list.end(), window);
    // The desktop ends here, as it is in no list.
    if (it == list.end())
        return nullptr;
    switch (command) {
        case GW_HWNDFIRST:
            return list.front();
        case GW_HWNDLAST:
            return list.back();
        // Lists run from the top of the z-order down, so next means the window just below and
        // previous the one just above.
        case GW_HWNDNEXT:
            return it + 1 == list.end() ? nullptr : *(it + 1);
        case GW_HWNDPREV:
            return it == list.begin() ? nullptr : *(it - 1);
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
    }
}

extern "C" BOOL EnumChildWindows(HWND parent, WNDENUMPROC callback, LPARAM lParam) {
    if (!callback)
        return FALSE;
    std::vector<HWND> tree;
    if (parent) {
        // The first entry is the parent itself, which is not one of its own children. A null
        // parent means every top-level window with all that is below it.
        collectBelow(parent, tree);
        if (!tree.empty())
            tree.erase(tree.begin());
    } else {
        for (HWND top : topLevelOrder())
            collectBelow(top, tree);
    }
    // The walk is over a copy, so each handle is checked again in case an earlier callback
    // destroyed it. A callback that returns false ends the walk, but the result is still TRUE.
    for (HWND h : tree)
        if (lookup(h) && !callback(h, lParam))
            break;
    return TRUE;
}

extern "C" HWND GetDesktopWindow() {
    return desktop()->handle;
}

extern "C" HWND GetForegroundWindow() {
    std::lock_guard<std::recursive_mutex> lock(tableMutex());
    return table().foreground;
}

extern "C" HWND GetActiveWindow() {
    ThreadState& s = thisThread();
    // The innermost modal window wins over the recorded active one.
    if (!s.modal.empty())
        return s.modal.back();
    return s.active && lookup(s.active) ? s.active : nullptr;
}

extern "C" BOOL GetWindowRect(HWND window, LPRECT rect) {
    if (!validWindow(window) || !rect)
        return FALSE;
    *rect = windowOnScreen(window);
    return TRUE;
}

extern "C" BOOL GetClientRect(HWND window, LPRECT rect) {
    WindowPtr w = validWindow(window);
    if (!w || !rect)
        return FALSE;
    RECT c = clientInWindow(*w);
    *rect = RECT{0, 0, c.right - c.left, c.bottom - c.top};
    return TRUE;
}

extern "C" BOOL ScreenToClient(HWND window, LPPOINT point) {
    if (!validWindow(window) || !point)
        return FALSE;
    POINT o = clientOriginOnScreen(window);
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

extern "C" BOOL ClientToScreen(HWND window, LPPOINT point) {
    if (!validWindow(window) || !point)
        return FALSE;
    POINT o = clientOriginOnScreen(window);
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

extern "C" int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    if ((from && !validWindow(from)) || (to && !validWindow(to)))
        return 0;
    // A null window stands for the screen, whose origin is (0, 0). From a client origin of (113,
    // 136) to one of (100, 100) each point moves by (13, 36).
    POINT a = from ? clientOriginOnScreen(from) : POINT{0, 0};
    POINT b = to ? clientOriginOnScreen(to) : POINT{0, 0};
    const LONG dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // A result of 0 is also what two equal origins give, so the error is cleared to set that apart
    // from a failure.
    SetLastError(ERROR_SUCCESS);
    return MAKELONG(WORD(short(dx)), WORD(short(dy)));
}

namespace {

bool transparentToMouse(HWND h) {
    WindowPtr w = lookup(h);
    // Hidden and disabled windows let the point through without being sent a message.
    if (!w || !(w->style & WS_VISIBLE) || (w->style & WS_DISABLED))
        return true;
    return send(h, WM_NCHITTEST, 0, 0) == HTTRANSPARENT;
}

HWND deepestAt(HWND h, POINT screen) {
    if (!lookup(h))
        return nullptr;
    // Children come topmost first, and the first that takes the point settles the matter: siblings
    // below it are not tried, even if nothing deeper is hit.
    for (HWND c : childrenOf(h)) {
        if (!inRect(windowOnScreen(c), screen) || transparentToMouse(c))
            continue;
        return deepestAt(c, screen);
    }
    return h;
}

}  // namespace

extern "C" HWND WindowFromPoint(POINT point) {
    for (HWND top : topLevelOrder()) {
        WindowPtr w = lookup(top);
        // A top-level rectangle is already in screen coordinates, so it can be compared with the
        // point directly.
        if (!w || !(w->style & WS_VISIBLE) || !inRect(w->rect, point))
            continue;
        return deepestAt(top, point);
    }
    return desktop()->handle;
}

namespace {

void restack(HWND window, HWND insertAfter) {
    Table& t = table();
    std::lock_guard<std::recursive_mutex> lock(t.mutex);
    auto found = t.windows.find(window);
    if (found == t.windows.end())
        return;
    Window& w = *found->second;
    // The two topmost markers change the style bit and, like HWND_TOP, also move the window to the
    // front of its list.
    if (insertAfter == HWND_TOPMOST)
        w.exStyle |= WS_EX_TOPMOST;
    else if (insertAfter == HWND_NOTOPMOST)
        w.exStyle &= ~WS_EX_TOPMOST;
    std::vector<HWND>& list = siblingsOf(t, w);
    // Taken out first so that the new position is counted without it. With A, B and C, putting A
    // after B leaves B and C, and then gives B, A, C.
    list.erase(std::remove(list.begin(), list.end(), window), list.end());
    if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
        list.insert(list.begin(), window);
    } else if (insertAfter == HWND_BOTTOM) {
        list.push_back(window);
    } else {
        auto after = std::find(list.begin(), list.end(), insertAfter);
        // A handle that is not among the siblings puts the window last.
        list.insert(after == list.end() ? list.end() : after + 1, window);
    }
}

}  // namespace

extern "C" BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy,
                             UINT flags) {
    WindowPtr w = validWindow(window);
    if (!w)
        return FALSE;
    const RECT before = w->rect;
    RECT after = before;
    if (!(flags & SWP_NOMOVE)) {
        // A move keeps the old width and height. They come from before, so the order of these four
        // lines does not matter.
        after.right = x + (before.right - before.left);
        after.bottom = y + (before.bottom - before.top);
        after.left = x;
        after.top = y;
    }
    if (!(flags & SWP_NOSIZE)) {
        // Builds on the corner set above, so moving and sizing combine: from (10, 10, 110, 60), a
        // move to (20, 30) with size 50 by 40 gives (20, 30, 70, 70). Negative sizes count as 0.
        after.right = after.left + std::max(0, cx);
        after.bottom = after.top + std::max(0, cy);
    }
    if (!(flags & SWP_NOZORDER))
        restack(window, insertAfter);
    const bool moved = after.left != before.left || after.top != before.top;
    const bool sized = (after.right - after.left) != (before.right - before.left) ||
                       (after.bottom - after.top) != (before.bottom - before.top);
    if (moved || sized) {
        const bool visible = reallyVisible(window);
        // Stored before any message goes out, so handlers that ask for the position get the new
        // one.
        w->rect = after;
        // The parent has to repaint the place the child has left, hence the old rectangle.
        if (isChild(*w) && visible)
            invalidate(w->parent, &before, true);
        if (!isChild(*w) && sized)
            surfaceChanged(window);
        invalidateFrame(window);
        send(window, WM_WINDOWPOSCHANGED, 0, 0);
        if (moved)
            send(window, WM_MOVE, 0, MAKELPARAM(after.left, after.top));
        if (sized) {
            // WM_SIZE carries the client size, which is smaller than the new window size by the
            // frame. It is read after WM_MOVE, whose handler may have changed the window again.
            RECT c = clientRectOf(window);
            send(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right, c.bottom));
        }
    }
    if (flags & SWP_FRAMECHANGED)
        invalidateFrame(window);
    // Showing comes last, so the window appears at its new place and size. If both flags are
    // given, showing wins.
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(window, SW_SHOW);
    else if (flags & SWP_HIDEWINDOW)
        ShowWindow(window, SW_HIDE);
    return TRUE;
}

extern "C" BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL) {
    // The flag matters: a null insertAfter is HWND_TOP and would otherwise raise the window.
    return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER);
}

extern "C" BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL, DWORD exStyle) {
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The bars belong to the client's neighbourhood, not the frame AdjustWindowRect adds.
    RECT in = frameInsets(style & ~(WS_VSCROLL | WS_HSCROLL), exStyle);
    // Grows the wanted client rectangle outwards into a window rectangle. With WS_CAPTION, (0, 0,
    // 200, 100) becomes (-3, -26, 203, 103).
    rect->left -= in.left;
    rect->top -= in.top;
    rect->right += in.right;
    rect->bottom += in.bottom;
    return TRUE;
}

extern "C" BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) {
    return AdjustWindowRectEx(rect, style, menu, 0);
}

extern "C" BOOL SetWindowTextW(HWND window, LPCWSTR text) {
    if (!validWindow(window))
        return FALSE;
    // Goes through the window's procedure instead of setText, so a control can react to its new
    // text. Null means empty text.
    return send(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : L"")) != 0;
}

extern "C" int GetWindowTextW(HWND window, LPWSTR text, int size) {
    if (!text || size <= 0)
        return 0;
    // Terminated before the handle is checked, so a failed call leaves an empty string and not old
    // buffer contents.
    text[0] = 0;
    if (!validWindow(window))
        return 0;
    return int(send(window, WM_GETTEXT, WPARAM(size), reinterpret_cast<LPARAM>(text)));
}

extern "C" int GetWindowTextLengthW(HWND window) {
    if (!validWindow(window))
        return 0;
    return int(send(window, WM_GETTEXTLENGTH, 0, 0));
}

extern "C" int GetClassNameW(HWND window, LPWSTR name, int size) {
    WindowPtr w = validWindow(window);
    if (!w || !name || size <= 0)
        return 0;
    std::wstring n = w->cls->name;
    // One place is kept for the terminator: "Button" with a size of 4 gives "But" and returns 3.
    // The spelling is that of the class, not the one passed at creation.
    const size_t count = std::min(n.size(), size_t(size - 1));
    std::copy(n.begin(), n.begin() + count, name);
    name[count] = 0;
    return int(count);
}

extern "C" HWND GetDlgItem(HWND dialog, int id) {
    if (!validWindow(dialog))
        return nullptr;
    for (HWND c : childrenOf(dialog)) {
        WindowPtr child = lookup(c);
        // Only the low 16 bits are compared, so an id of -1 also matches 65535. The search covers
        // direct children, and where ids repeat the topmost one wins.
        if (child && WORD(child->id) == WORD(id))
            return c;
    }
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

extern "C" int GetDlgCtrlID(HWND window) {
    WindowPtr w = validWindow(window);
    return w && isChild(*w) ? int(w->id) : 0;
}

extern "C" UINT IsDlgButtonChecked(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    // A missing button gives 0, which is also the answer for an unchecked one.
    return button ? UINT(SendMessageW(button, BM_GETCHECK, 0, 0)) : 0;
}

extern "C" BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND button = GetDlgItem(dialog, id);
    if (!button)
        return FALSE;
    SendMessageW(button, BM_SETCHECK, check, 0);
    return TRUE;
}

extern "C" LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam,
                                       LPARAM lParam) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessageW(item, message, wParam, lParam) : 0;
}

extern "C" BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowTextW(item, text) : FALSE;
}

extern "C" UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int size) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) {
        // GetDlgItem fails before GetWindowTextW could clear the buffer, so it is emptied here.
        if (text && size > 0)
            text[0] = 0;
        return 0;
    }
    return UINT(GetWindowTextW(item, text, size));
}

extern "C" HWND SetCapture(HWND window) {
    ThreadState& s = thisThread();
    HWND old = s.capture;
    // A null or unknown handle ends the capture, and the previous holder is returned either way.
    s.capture = findWindow(window) ? window : nullptr;
    return old;
}

extern "C" BOOL ReleaseCapture() {
    thisThread().capture = nullptr;
    return TRUE;
}

extern "C" HWND GetCapture() {
    return thisThread().capture;
}
