// Painting: each top-level window owns a 32-bit engine surface; a window's DC is its clipped
// part of it. Invalid areas wait until a paint pass sends WM_PAINT; the frame (borders,
// caption, standard scroll bars) is drawn by the system before the client.
#include <algorithm>
#include <map>

#include "platform/core/faults.h"
#include "platform/core/root.h"
#include "platform/gdi/Dc.h"
#include "platform/window/Window.h"

namespace platform::window {

namespace {

// Collects invalid areas per window and turns them into drawing on the root window's one bitmap.
// invalidate() merges areas into a window's update rectangle; paintPending() draws dirty frames
// and sends WM_PAINT; BeginPaint() takes the update away and hands out a DC limited to it. The DCs
// come from makeDc(), with origin and clip from visibleRegion(), and end in ReleaseDC(). This
// table, under its own mutex, holds the live window DCs and the window locked by
// LockWindowUpdate(); the update state of windows is changed under tableMutex().
struct PaintTable {
    std::mutex mutex;
    std::map<HDC, HWND> dcs;
    HWND locked = nullptr;
};

PaintTable& paintTable() {
    // Made on first use and never deleted, so it stays usable while other statics are destroyed. A
    // reset drops only the update lock; the entries in dcs stay.
    static PaintTable* t = [] {
        auto* made = new PaintTable;
        registerResetHook([made] {
            std::lock_guard<std::mutex> lock(made->mutex);
            made->locked = nullptr;
        });
        return made;
    }();
    return *t;
}

// True when h is the locked window or a child somewhere below it. The locked handle is copied out
// first, so the table's mutex is not held while findWindow() runs.
bool underLock(HWND h) {
    HWND locked;
    {
        PaintTable& t = paintTable();
        std::lock_guard<std::mutex> lock(t.mutex);
        locked = t.locked;
    }
    // The depth limit ends the climb even if parent links formed a ring; with no lock set the loop
    // does not start.
    for (int depth = 0; locked && h && depth < 1000; ++depth) {
        if (h == locked)
            return true;
        WindowPtr w = findWindow(h);
        // Only child windows inherit the lock: the climb stops at the first window that is not a
        // child, whatever its parent field holds.
        if (!w || !isChild(*w))
            return false;
        h = w->parent;
    }
    return false;
}

std::shared_ptr<gdi::BitmapObject> bitmapOf(HBITMAP h) {
    return std::dynamic_pointer_cast<gdi::BitmapObject>(gdi::lookupObject(h));
}

// The bitmap is made on first need and its size is fixed then, so a change of the root's size has
// to go through surfaceChanged() to get a new one.
HBITMAP ensureSurface(HWND root) {
    WindowPtr w = findWindow(root);
    if (!w)
        return nullptr;
    if (w->surface)
        return w->surface;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // At least one pixel each way, because a DIB section cannot be made with a zero side.
    info.bmiHeader.biWidth = std::max<LONG>(1, w->rect.right - w->rect.left);
    // A negative height makes the rows run top-down: a 300 by 200 window gets 300 and -200, and
    // row 0 is its top line.
    info.bmiHeader.biHeight = -std::max<LONG>(1, w->rect.bottom - w->rect.top);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    w->surface = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    return w->surface;
}

RECT offsetRect(RECT r, LONG dx, LONG dy) {
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// Rectangles that only touch, such as 0..10 and 10..20, have no overlap. An empty result is given
// as all zeros rather than as an inverted rectangle.
RECT intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (r.right <= r.left || r.bottom <= r.top)
        return RECT{0, 0, 0, 0};
    return r;
}

bool emptyRect(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// The bounding box of both, so it can cover ground that neither has. An empty side is skipped,
// since {0,0,0,0} would otherwise stretch the result to the origin.
RECT unite(const RECT& a, const RECT& b) {
    if (emptyRect(a))
        return b;
    if (emptyRect(b))
        return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

RECTL toRectl(const RECT& r) {
    return RECTL{r.left, r.top, r.right, r.bottom};
}

// The visible part of a window in its own coordinates (whole: window coordinates, else
// client coordinates), on the root's picture: inside every ancestor's client area, without
// its clipped children and siblings.
gdi::Region visibleRegion(HWND h, bool whole, POINT& originInRoot) {
    gdi::Region region;
    WindowPtr w = findWindow(h);
    if (!w)
        return region;
    RECT inRoot = windowInRoot(h);
    RECT client = clientInWindow(*w);
    RECT area = whole ? inRoot : offsetRect(client, inRoot.left, inRoot.top);
    // The origin is fixed before any clipping, so coordinates stay relative to the window even
    // when its left or top is cut off. A child starting at x = -5 keeps the origin -5, and its
    // visible part begins at 5.
    originInRoot = POINT{area.left, area.top};
    // Ancestors' client areas, in root coordinates.
    for (HWND up = isChild(*w) ? w->parent : nullptr; up;) {
        WindowPtr a = findWindow(up);
        if (!a)
            break;
        RECT aRoot = windowInRoot(up);
        RECT aClient = offsetRect(clientInWindow(*a), aRoot.left, aRoot.top);
        area = intersect(area, aClient);
        // The first ancestor that is not a child still clips, then the climb ends.
        up = isChild(*a) ? a->parent : nullptr;
    }
    // A window that is not a child has no ancestors to clip it, so it is held to the bounds of its
    // own surface.
    if (!isChild(*w)) {
        RECT whole{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
        area = intersect(area, whole);
    }
    // A locked window gets an empty region, which keeps drawing through its DCs off the surface.
    // The origin is already set for the caller.
    if (emptyRect(area) || underLock(h))
        return region;
    region.unite(toRectl(offsetRect(area, -originInRoot.x, -originInRoot.y)));
    std::vector<HWND> kids, siblings;
    {
        // The lists are copied under the lock and walked after it is released, so another thread
        // changing them cannot disturb the loops below.
        std::lock_guard<std::recursive_mutex> lock(tableMutex());
        if (w->style & WS_CLIPCHILDREN)
            kids = w->children;
        if ((w->style & WS_CLIPSIBLINGS) && isChild(*w)) {
            WindowPtr p = findWindow(w->parent);
            if (p)
                for (HWND s : p->children) {
                    // The child list is read as topmost first: with a, b, c, only a is cut out of
                    // b, because c lies beneath it.
                    if (s == h)
                        break;
                    siblings.push_back(s);
                }
        }
    }
    for (HWND other : kids)
        if (styleOf(other) & WS_VISIBLE) {
            RECT r = windowInRoot(other);
            region.subtract(toRectl(offsetRect(r, -originInRoot.x, -originInRoot.y)));
        }
    for (HWND other : siblings)
        if (styleOf(other) & WS_VISIBLE) {
            RECT r = windowInRoot(other);
            region.subtract(toRectl(offsetRect(r, -originInRoot.x, -originInRoot.y)));
        }
    return region;
}

// A limit is given in the DC's own coordinates, client or window according to whole. The caller
// ends the DC with ReleaseDC(), which finds it by the table entry made here. Null means the root
// has no surface.
HDC makeDc(HWND h, bool whole, const RECT* limit) {
    HWND root = rootOf(h);
    HBITMAP surface = ensureSurface(root);
    if (!surface)
        return nullptr;
    POINT origin{0, 0};
    gdi::Region region = visibleRegion(h, whole, origin);
    if (limit)
        region.intersect(toRectl(*limit));
    auto* dc = new gdi::Dc;
    HDC hdc = gdi::addDc(dc);
    dc->windowDc = true;
    dc->bitmap = bitmapOf(surface);
    dc->origin = POINTL{origin.x, origin.y};
    // Clip and origin are worked out here, once, from the window's position and neighbours at this
    // moment.
    dc->systemClip = region;
    dc->clip = region;
    static ULONG uniq = 0x60000000;
    dc->clipUniq = ++uniq;
    PaintTable& t = paintTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.dcs[hdc] = h;
    return hdc;
}

void drawCaptionButton(HDC hdc, RECT r, const wchar_t* glyph) {
    fillColor(hdc, r, sysColor(COLOR_BTNFACE));
    drawEdge3d(hdc, r, false);
    drawLabel(hdc, glyph, r, 1, true, true);
}

void drawCaption(HDC hdc, const Window& w, LONG width, LONG frame) {
    // With width 300 and frame 3 the bar spans 3..297 across and 3..26 down. The first button then
    // takes 274..295 by 5..24, two pixels inside the bar.
    RECT bar{frame, frame, width - frame, frame + 23};
    fillColor(hdc, bar, sysColor(COLOR_ACTIVECAPTION));
    RECT button{bar.right - 2 - 21, bar.top + 2, bar.right - 2, bar.bottom - 2};
    if (w.style & WS_SYSMENU) {
        drawCaptionButton(hdc, button, L"x");
        // Moving by 23 leaves a gap of two pixels beside a button 21 wide.
        button = offsetRect(button, -23, 0);
    }
    // As on Windows, the caption buttons come with the system menu.
    if ((w.style & WS_SYSMENU) && (w.exStyle & WS_EX_CONTEXTHELP))
        drawCaptionButton(hdc, button, L"?");
    HGDIOBJ old = SelectObject(hdc, guiFont());
    SetTextColor(hdc, sysColor(COLOR_CAPTIONTEXT));
    // The title ends before the next free button place, here at 247 with a system menu and at 270
    // without, whether or not the help button is drawn.
    RECT title{bar.left + 6, bar.top, button.left - 4, bar.bottom};
    drawLabel(hdc, w.text, title, 0, true, true);
    SelectObject(hdc, old);
}

void drawFrame(HWND h) {
    WindowPtr w = findWindow(h);
    if (!w)
        return;
    HDC hdc = makeDc(h, true, nullptr);
    if (!hdc)
        return;
    const LONG width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
    // Caption and scroll bars are masked out so that the insets hold just the border and edges;
    // those parts are drawn separately further down.
    RECT in = frameInsets(w->style & ~(WS_VSCROLL | WS_HSCROLL | WS_CAPTION), w->exStyle);
    RECT outer{0, 0, width, height};
    if (in.left > 0) {
        // This fills the whole window, client area included, so the frame has to be drawn before
        // the client paints.
        fillColor(hdc, outer, sysColor(COLOR_BTNFACE));
        if (w->exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE)) {
            const LONG edge = (w->exStyle & WS_EX_CLIENTEDGE) ? 2 : 1;
            // The edge lies directly around the area inside the insets: with an inset of 5 and a
            // client edge of 2 it starts at 3. The outer line is drawn only if some border is left
            // beyond the edges, here 5 - 2 = 3.
            RECT e{in.left - edge, in.top - edge, width - in.right + edge,
                   height - in.bottom + edge};
            drawEdge3d(hdc, e, true);
        }
        if (in.left - ((w->exStyle & WS_EX_CLIENTEDGE) ? 2 : 0) -
                ((w->exStyle & WS_EX_STATICEDGE) ? 1 : 0) >
            0)
            frameColor(hdc, outer, sysColor(COLOR_WINDOWFRAME));
    }
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so both must be set; a plain border alone
    // would pass a simple bit test.
    if ((w->style & WS_CAPTION) == WS_CAPTION)
        drawCaption(hdc, *w, width, in.left);
    RECT client = clientInWindow(*w);
    const bool enabled = !(w->style & WS_DISABLED);
    // The bars lie just outside the client rectangle, 17 pixels thick. When both are present, the
    // square where they meet belongs to neither and is filled below.
    if (w->style & WS_VSCROLL)
        drawScrollBar(hdc, RECT{client.right, client.top, client.right + 17, client.bottom}, true,
                      w->bars[SB_VERT], enabled);
    if (w->style & WS_HSCROLL)
        drawScrollBar(hdc, RECT{client.left, client.bottom, client.right, client.bottom + 17},
                      false, w->bars[SB_HORZ], enabled);
    if ((w->style & WS_VSCROLL) && (w->style & WS_HSCROLL))
        fillColor(hdc, RECT{client.right, client.bottom, client.right + 17, client.bottom + 17},
                  sysColor(COLOR_BTNFACE));
    ReleaseDC(h, hdc);
}

struct SysColorEntry {
    int index;
    COLORREF color;
};

// The stand-in's one colour scheme.
constexpr SysColorEntry kSysColors[] = {
    {COLOR_SCROLLBAR, RGB(200, 200, 200)},
    {COLOR_BACKGROUND, RGB(0, 0, 0)},
    {COLOR_ACTIVECAPTION, RGB(153, 180, 209)},
    {COLOR_WINDOW, RGB(255, 255, 255)},
    {COLOR_WINDOWFRAME, RGB(100, 100, 100)},
    {COLOR_WINDOWTEXT, RGB(0, 0, 0)},
    {COLOR_CAPTIONTEXT, RGB(0, 0, 0)},
    {COLOR_HIGHLIGHT, RGB(0, 120, 215)},
    {COLOR_HIGHLIGHTTEXT, RGB(255, 255, 255)},
    {COLOR_BTNFACE, RGB(240, 240, 240)},
    {COLOR_BTNSHADOW, RGB(160, 160, 160)},
    {COLOR_GRAYTEXT, RGB(109, 109, 109)},
    {COLOR_BTNTEXT, RGB(0, 0, 0)},
    {COLOR_BTNHIGHLIGHT, RGB(255, 255, 255)},
    {COLOR_3DDKSHADOW, RGB(105, 105, 105)},
    {COLOR_3DLIGHT, RGB(227, 227, 227)},
};

}  // namespace

// An index without an entry gives black.
COLORREF sysColor(int index) {
    for (const SysColorEntry& e : kSysColors)
        if (e.index == index)
            return e.color;
    return RGB(0, 0, 0);
}

// One brush for each index, made on first request and shared by later callers. If creation fails
// the entry stays null, and the next call tries again.
HBRUSH sysBrush(int index) {
    static std::mutex mutex;
    static std::map<int, HBRUSH> brushes;
    std::lock_guard<std::mutex> lock(mutex);
    HBRUSH& b = brushes[index];
    if (!b) {
        b = CreateSolidBrush(sysColor(index));
        // A system brush outlives every DeleteObject of it.
        if (auto o = gdi::lookupObject(b))
            o->stock = true;
    }
    return b;
}

// Asks the parent of a child control, or the window itself if it is not a child, for the
// background brush. The handler may also set text colours in hdc, so call this before drawing
// text. A null answer falls back to the default procedure.
HBRUSH controlBrush(HWND control, HDC hdc, UINT ctlColorMessage) {
    WindowPtr w = findWindow(control);
    HWND to = w && isChild(*w) ? w->parent : control;
    auto brush = reinterpret_cast<HBRUSH>(send(to, ctlColorMessage, reinterpret_cast<WPARAM>(hdc),
                                               reinterpret_cast<LPARAM>(control)));
    if (!brush)
        brush = reinterpret_cast<HBRUSH>(DefWindowProcW(
            to, ctlColorMessage, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(control)));
    return brush;
}

// A null rectangle means the whole client area. An area wholly outside the client changes nothing,
// not even the erase flag.
void invalidate(HWND h, const RECT* clientRect, bool erase) {
    WindowPtr w = findWindow(h);
    if (!w)
        return;
    RECT client = clientRectOf(h);
    RECT r = clientRect ? intersect(*clientRect, client) : client;
    if (emptyRect(r))
        return;
    std::vector<HWND> kids;
    {
        std::lock_guard<std::recursive_mutex> lock(tableMutex());
        // The old rectangle counts only while a paint is pending. Pending {0,0,10,10} joined with
        // {40,40,50,50} becomes {0,0,50,50}.
        w->update = w->paintPending ? unite(w->update, r) : r;
        w->paintPending = true;
        // Once a caller has asked for erasing, a later call without it does not take that back;
        // BeginPaint() clears it.
        w->erasePending = w->erasePending || erase;
        if (!(w->style & WS_CLIPCHILDREN))
            kids = w->children;
    }
    // Without WS_CLIPCHILDREN the parent paints over its children, so they paint again.
    for (HWND c : kids) {
        WindowPtr child = findWindow(c);
        if (!child || !(child->style & WS_VISIBLE))
            continue;
        RECT overlap = intersect(r, child->rect);
        if (emptyRect(overlap))
            continue;
        RECT cc = clientInWindow(*child);
        // From the parent's client coordinates to the child's. For a child at 20,30 with its
        // client inset by 2,2, the overlap {20,30,60,50} becomes {-2,-2,38,18}, which the
        // recursive call trims to the client.
        RECT inChild =
            offsetRect(overlap, -(child->rect.left + cc.left), -(child->rect.top + cc.top));
        // Set before the call, because an overlap that touches only the child's border is empty in
        // client terms and invalidate() would return without marking anything.
        child->frameDirty = true;
        invalidate(c, &inChild, erase);
    }
}

void invalidateFrame(HWND h) {
    WindowPtr w = findWindow(h);
    if (!w)
        return;
    w->frameDirty = true;
    invalidate(h, nullptr, true);
}

// Handlers may invalidate windows already passed, so the tree is walked again until a round finds
// nothing to do or the rounds run out.
void paintPending(HWND h, int rounds) {
    for (int round = 0; round < rounds; ++round) {
        bool any = false;
        for (HWND each : paintOrder(h)) {
            // Looked up afresh for each entry, since a handler that ran earlier may have destroyed
            // the window. Hidden and locked windows are passed over with their flags kept for a
            // later pass.
            WindowPtr w = findWindow(each);
            if (!w || !reallyVisible(each) || underLock(each))
                continue;
            if (w->frameDirty) {
                // Cleared before drawing, so that a request arriving meanwhile is kept for the
                // next round.
                w->frameDirty = false;
                drawFrame(each);
                any = true;
            }
            // Nothing here clears this flag; BeginPaint() does. A handler that never gets there is
            // sent WM_PAINT again in each remaining round.
            if (w->paintPending) {
                any = true;
                send(each, WM_PAINT, 0, 0);
            }
        }
        if (!any)
            return;
    }
}

void surfaceChanged(HWND root) {
    WindowPtr w = findWindow(root);
    if (!w)
        return;
    // The next DC makes a bitmap of the new size without the old pixels, so every window in the
    // tree must draw both frame and client again.
    releaseSurface(*w);
    for (HWND each : paintOrder(root))
        invalidateFrame(each);
}

void releaseSurface(Window& w) {
    if (w.surface) {
        DeleteObject(w.surface);
        // The null makes ensureSurface() create a new bitmap and a second release do nothing.
        w.surface = nullptr;
    }
}

}  // namespace platform::window

using namespace platform::window;

extern "C" HDC GetDC(HWND window) {
    // Tests reach the callers' "no device context" paths through this switch.
    if (platform::faults::hit("GetDC", L"")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // No window stands for the screen, served here by the desktop window's client area.
    if (!window)
        return makeDc(desktop()->handle, false, nullptr);
    if (!findWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return makeDc(window, false, nullptr);
}

// The window argument is ignored; the table decides. A DC that did not come from makeDc(), or was
// released before, gives 0 and is left alone.
extern "C" int ReleaseDC(HWND, HDC hdc) {
    PaintTable& t = paintTable();
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        auto it = t.dcs.find(hdc);
        if (it == t.dcs.end())
            return 0;
        // Taking the entry out under the lock lets only one of two competing callers go on to
        // delete the DC.
        t.dcs.erase(it);
    }
    platform::gdi::Dc* dc = platform::gdi::dcOf(hdc);
    if (dc) {
        platform::gdi::removeDc(dc);
        delete dc;
    }
    return 1;
}

extern "C" HDC BeginPaint(HWND window, LPPAINTSTRUCT paint) {
    WindowPtr w = findWindow(window);
    if (!w || !paint) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    *paint = PAINTSTRUCT{};
    RECT update{};
    bool erase = false;
    {
        // The update is taken and cleared in one step, before the background is erased, so areas
        // invalidated from here on start a new update instead of being lost.
        std::lock_guard<std::recursive_mutex> lock(tableMutex());
        if (w->paintPending)
            update = w->update;
        erase = w->erasePending;
        w->paintPending = false;
        w->erasePending = false;
        w->update = RECT{};
    }
    // With nothing pending the update is empty, and the DC's clip is empty with it.
    HDC hdc = makeDc(window, false, &update);
    paint->hdc = hdc;
    paint->rcPaint = update;
    paint->fErase = TRUE;
    if (erase && hdc)
        paint->fErase =
            send(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) ? FALSE : TRUE;
    return hdc;
}

extern "C" BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
    if (!paint)
        return FALSE;
    // The update was already cleared in BeginPaint(), so areas invalidated during the paint stay
    // pending.
    ReleaseDC(window, paint->hdc);
    return TRUE;
}

extern "C" BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    // No window means every top-level window, redrawn with frame and background; rect and erase
    // are not used.
    if (!window) {
        for (HWND top : topLevelOrder())
            invalidateFrame(top);
        return TRUE;
    }
    if (!findWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    invalidate(window, rect, erase != FALSE);
    return TRUE;
}

extern "C" BOOL UpdateWindow(HWND window) {
    if (!findWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // One round only, run before this returns: an area invalidated behind the walk waits for a
    // later pass.
    paintPending(window, 1);
    return TRUE;
}

extern "C" BOOL LockWindowUpdate(HWND window) {
    PaintTable& t = paintTable();
    HWND unlocked = nullptr;
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        // One window can be locked at a time. Locking the same one again succeeds, another is
        // refused, and null releases the lock.
        if (window && t.locked && t.locked != window)
            return FALSE;
        unlocked = window ? nullptr : t.locked;
        t.locked = window;
    }
    // Painting was skipped and DCs were empty while the lock held, so the window is drawn anew.
    if (unlocked)
        invalidateFrame(unlocked);
    return TRUE;
}

namespace {

HBRUSH realBrush(HBRUSH brush) {
    // A system colour index plus one stands for that colour's brush.
    const auto value = reinterpret_cast<uintptr_t>(brush);
    // COLOR_WINDOW + 1 is 6 and gives the brush of index 5. Larger values are taken as real
    // handles.
    if (value > 0 && value <= 31)
        return sysBrush(int(value - 1));
    return brush;
}

void patRect(HDC hdc, const RECT& r, HBRUSH brush) {
    // The caller's brush goes back afterwards, so filling leaves the DC's selection unchanged.
    HGDIOBJ old = SelectObject(hdc, brush);
    PatBlt(hdc, r.left, r.top, r.right - r.left, r.bottom - r.top, PATCOPY);
    SelectObject(hdc, old);
}

}  // namespace

extern "C" int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    if (!rect || !brush)
        return 0;
    patRect(hdc, *rect, realBrush(brush));
    return 1;
}

extern "C" int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    if (!rect || !brush)
        return 0;
    const RECT& r = *rect;
    HBRUSH b = realBrush(brush);
    // Four strips one pixel thick inside the rectangle: {0,0,10,5} gets rows 0 and 4 and columns 0
    // and 9. Corners are painted twice, which PATCOPY allows as it ignores the old pixel.
    patRect(hdc, RECT{r.left, r.top, r.right, r.top + 1}, b);
    patRect(hdc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, b);
    patRect(hdc, RECT{r.left, r.top, r.left + 1, r.bottom}, b);
    patRect(hdc, RECT{r.right - 1, r.top, r.right, r.bottom}, b);
    return 1;
}

extern "C" BOOL DrawFocusRect(HDC hdc, const RECT* rect) {
    if (!rect)
        return FALSE;
    // Every other pixel of the outline inverted, as the dotted focus outline is drawn by XOR.
    auto invert = [hdc](int x, int y) {
        COLORREF c = GetPixel(hdc, x, y);
        // Pixels that cannot be read, such as those outside the clip, are skipped. Inverting twice
        // gives the first colour back, so a second call with the same rectangle removes the
        // outline.
        if (c != CLR_INVALID)
            SetPixel(hdc, x, y, (~c) & 0xFFFFFF);
    };
    const RECT& r = *rect;
    for (LONG x = r.left; x < r.right; x += 2) {
        invert(x, r.top);
        invert(x, r.bottom - 1);
    }
    // The rows at top and bottom - 1 are left out because the first loop did them; inverting a
    // corner again would undo it.
    for (LONG y = r.top + 2; y < r.bottom - 1; y += 2) {
        invert(r.left, y);
        invert(r.right - 1, y);
    }
    return TRUE;
}

extern "C" DWORD GetSysColor(int index) {
    return sysColor(index);
}

extern "C" HBRUSH GetSysColorBrush(int index) {
    return sysBrush(index);
}
