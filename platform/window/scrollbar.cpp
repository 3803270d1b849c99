// "SCROLLBAR" controls and the standard bars of WS_HSCROLL / WS_VSCROLL windows: range, page
// and position set by SetScrollInfo; a click on an arrow or the track sends the owner
// WM_VSCROLL / WM_HSCROLL (then SB_ENDSCROLL), a dragged thumb SB_THUMBTRACK with the track
// position and SB_THUMBPOSITION where it is let go. The bar never moves itself: its owner sets
// the new position.
#include <algorithm>

#include "platform/window/Window.h"

namespace platform::window {

namespace {

constexpr LONG kArrow = 17;

// The state of one bar, or null for an unknown window, an unknown bar value, or SB_CTL on a window
// of another class. A scroll bar control uses the SB_VERT slot even when it is horizontal, so its
// direction has to come from vertical().
ScrollState* barOf(HWND h, int bar) {
    WindowPtr w = findWindow(h);
    if (!w)
        return nullptr;
    if (bar == SB_CTL)
        return isClass(h, L"SCROLLBAR") ? &w->bars[SB_VERT] : nullptr;
    return bar == SB_HORZ || bar == SB_VERT ? &w->bars[bar] : nullptr;
}

bool vertical(HWND h) {
    return (styleOf(h) & SBS_VERT) != 0;
}

// The range is stored first because it limits the page, and the position is clamped last, even
// without SIF_POS, because a new range or page can push it out. With range 0 to 99 and page 10,
// top is 99 - 9 = 90, so a position of 95 becomes 90.
void applyInfo(ScrollState& s, const SCROLLINFO& info) {
    if (info.fMask & SIF_RANGE) {
        s.min = info.nMin;
        s.max = std::max(info.nMin, info.nMax);
    }
    if (info.fMask & SIF_PAGE)
        s.page = std::min<UINT>(info.nPage, UINT(s.max - s.min + 1));
    if (info.fMask & SIF_POS)
        s.pos = info.nPos;
    const int top = s.max - std::max(int(s.page) - 1, 0);
    // A range shrunk without a new page can put top below min; the inner max keeps the bounds of
    // std::clamp in order.
    s.pos = std::clamp(s.pos, s.min, std::max(s.min, top));
}

void readInfo(const ScrollState& s, SCROLLINFO& info) {
    if (info.fMask & SIF_RANGE) {
        info.nMin = s.min;
        info.nMax = s.max;
    }
    if (info.fMask & SIF_PAGE)
        info.nPage = s.page;
    if (info.fMask & SIF_POS)
        info.nPos = s.pos;
    if (info.fMask & SIF_TRACKPOS)
        info.nTrackPos = s.tracking ? s.trackPos : s.pos;
}

struct Geometry {
    LONG length, thumb, thumbAt, track;
};

// For a bar 200 long with range 0 to 99, page 10 and position 45: the arrows take 17 each, the
// track is 166, the thumb 166 * 10 / 100 = 16, and it starts at 17 + 150 * 45 / 90 = 92. A bar
// shorter than two arrows splits its length between them and has no track.
Geometry geometryOf(HWND h, const ScrollState& s) {
    RECT r = clientRectOf(h);
    Geometry g{};
    g.length = vertical(h) ? r.bottom : r.right;
    const LONG button = std::min(kArrow, g.length / 2);
    g.track = std::max<LONG>(0, g.length - 2 * button);
    const int range = s.max - s.min + 1;
    g.thumb = s.page ? std::max<LONG>(8, LONG(int64_t(g.track) * s.page / std::max(1, range))) : 17;
    g.thumb = std::min(g.thumb, g.track);
    const int span = std::max(1, range - int(std::max<UINT>(s.page, 1)));
    // During a drag the thumb is placed by trackPos, so a position the owner sets meanwhile does
    // not pull it away from the mouse.
    const int pos = std::clamp((s.tracking ? s.trackPos : s.pos) - s.min, 0, span);
    g.thumbAt = button + LONG(int64_t(g.track - g.thumb) * pos / span);
    return g;
}

void tellOwner(HWND h, WORD code, int pos) {
    WindowPtr w = findWindow(h);
    if (!w)
        return;
    const UINT message = vertical(h) ? WM_VSCROLL : WM_HSCROLL;
    // The message carries only the low 16 bits of the position; an owner with a larger range gets
    // the full value from GetScrollInfo with SIF_TRACKPOS.
    send(isChild(*w) ? w->parent : h, message, MAKEWPARAM(code, WORD(pos)),
         reinterpret_cast<LPARAM>(h));
}

struct BarState : ControlState {
    bool dragging = false;
    LONG grabOffset = 0;
};

void pressed(HWND h, POINT p) {
    ScrollState* s = barOf(h, SB_CTL);
    if (!s)
        return;
    const LONG at = vertical(h) ? p.y : p.x;
    Geometry g = geometryOf(h, *s);
    const LONG button = std::min(kArrow, g.length / 2);
    if (at < button) {
        tellOwner(h, SB_LINEUP, 0);
    } else if (at >= g.length - button) {
        tellOwner(h, SB_LINEDOWN, 0);
    } else if (at < g.thumbAt) {
        tellOwner(h, SB_PAGEUP, 0);
    } else if (at >= g.thumbAt + g.thumb) {
        tellOwner(h, SB_PAGEDOWN, 0);
    } else {
        BarState& b = stateOf<BarState>(h);
        b.dragging = true;
        // Where in the thumb the mouse took hold; trackPosAt subtracts it so that the thumb does
        // not jump to the pointer. SB_ENDSCROLL waits for the release in this branch.
        b.grabOffset = at - g.thumbAt;
        s->tracking = true;
        s->trackPos = s->pos;
        SetCapture(h);
        return;
    }
    tellOwner(h, SB_ENDSCROLL, 0);
}

// The inverse of the thumb placement in geometryOf. With the bar of 200 above and a grab offset of
// 5, the mouse at 112 gives offset 112 - 5 - 17 = 90 and position 90 * 90 / 150 = 54.
int trackPosAt(HWND h, const ScrollState& s, LONG at) {
    BarState& b = stateOf<BarState>(h);
    Geometry g = geometryOf(h, s);
    const LONG button = std::min(kArrow, g.length / 2);
    const LONG free = std::max<LONG>(1, g.track - g.thumb);
    const int span = std::max(0, s.max - s.min + 1 - int(std::max<UINT>(s.page, 1)));
    const LONG offset = std::clamp<LONG>(at - b.grabOffset - button, 0, free);
    return s.min + int(int64_t(offset) * span / free);
}

void dragged(HWND h, POINT p, bool released) {
    BarState& b = stateOf<BarState>(h);
    ScrollState* s = barOf(h, SB_CTL);
    if (!b.dragging || !s)
        return;
    s->trackPos = trackPosAt(h, *s, vertical(h) ? p.y : p.x);
    invalidate(h, nullptr, true);
    if (!released) {
        tellOwner(h, SB_THUMBTRACK, s->trackPos);
        return;
    }
    b.dragging = false;
    const int pos = s->trackPos;
    // Tracking is still on while the owner handles this, so GetScrollInfo reports the release
    // position as nTrackPos; cleared earlier, it would report the old position.
    tellOwner(h, SB_THUMBPOSITION, pos);
    s->tracking = false;
    if (GetCapture() == h)
        ReleaseCapture();
    tellOwner(h, SB_ENDSCROLL, 0);
}

void paintBar(HWND h) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(h, &ps);
    if (!hdc)
        return;
    ScrollState* s = barOf(h, SB_CTL);
    if (s)
        drawScrollBar(hdc, clientRectOf(h), vertical(h), *s, IsWindowEnabled(h) != 0);
    EndPaint(h, &ps);
}

}  // namespace

LRESULT CALLBACK scrollBarProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            paintBar(h);
            return 0;
        case WM_LBUTTONDOWN:
            pressed(h, pointOf(lParam));
            return 0;
        case WM_MOUSEMOVE:
            dragged(h, pointOf(lParam), false);
            return 0;
        case WM_LBUTTONUP:
            dragged(h, pointOf(lParam), true);
            return 0;
        case SBM_SETSCROLLINFO:
            return SetScrollInfo(h, SB_CTL, reinterpret_cast<LPCSCROLLINFO>(lParam), BOOL(wParam));
        case SBM_GETSCROLLINFO:
            return GetScrollInfo(h, SB_CTL, reinterpret_cast<LPSCROLLINFO>(lParam));
        default:
            return controlDefault(h, message, wParam, lParam);
    }
}

}  // namespace platform::window

using namespace platform::window;

// Returns the position after clamping, which may differ from the one asked for. A failure also
// returns 0, so only the last error tells it from a bar at position 0.
extern "C" int SetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL redraw) {
    ScrollState* s = barOf(window, bar);
    if (!s || !info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    applyInfo(*s, *info);
    if (redraw) {
        if (bar == SB_CTL)
            invalidate(window, nullptr, true);
        else
            invalidateFrame(window);
    }
    return s->pos;
}

extern "C" BOOL GetScrollInfo(HWND window, int bar, LPSCROLLINFO info) {
    ScrollState* s = barOf(window, bar);
    if (!s || !info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    readInfo(*s, *info);
    return TRUE;
}
