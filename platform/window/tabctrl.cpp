// "SysTabControl32": a row of tabs above a framed display area. A tab the user picks (a click,
// the left and right arrows) is announced with TCN_SELCHANGING (a nonzero answer keeps the
// old tab) and TCN_SELCHANGE; TCM_SETCURSEL changes the tab without a word.
#include <algorithm>

#include "platform/window/CommonControls.h"

namespace platform::window {

namespace {

constexpr LONG kRowHeight = 18;  // the tab row; the selected tab rises 2 pixels above it
constexpr LONG kPadding = 6;
constexpr LONG kMinWidth = 40;
// The display area inside the window: the frame and a margin.
constexpr LONG kMargin = 4;

struct Tab {
    std::wstring text;
    LPARAM param = 0;
    int image = -1;
};

// The state of one tab control. The value of current is -1 or an index into tabs, and code that
// inserts or removes tabs must adjust it.
struct TabState : ControlState {
    std::vector<Tab> tabs;
    int current = -1;
    bool focused = false;
    // The index is compared as a signed number, so the -1 that userPick may pass counts as invalid
    // rather than as a huge index.
    bool valid(WPARAM i) const { return int(i) >= 0 && int(i) < int(tabs.size()); }
};

TabState& tabsOf(HWND h) {
    return stateOf<TabState>(h);
}

// The tabs' rectangles in client coordinates, left to right from the window's left edge.
std::vector<RECT> tabRects(HWND h) {
    TabState& s = tabsOf(h);
    std::vector<RECT> out;
    HDC dc = GetDC(h);
    HGDIOBJ old = SelectObject(dc, fontOf(h));
    // The gap of 2 at the left and top leaves room for the selected tab, which drawTab enlarges by
    // that much.
    LONG x = 2;
    for (const Tab& t : s.tabs) {
        // A text 50 pixels wide gives a tab of 50 + 12 = 62, while one of 20 would give 32 and is
        // raised to 40. Placed in that order the tabs span 2 to 64 and 64 to 104.
        const LONG width = std::max(kMinWidth, textSize(dc, t.text).cx + 2 * kPadding);
        out.push_back(RECT{x, 2, x + width, kRowHeight});
        x += width;
    }
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    return out;
}

// TCM_ADJUSTRECT: a window rectangle to its display area (larger false) or back (true).
void adjust(BOOL larger, RECT* r) {
    if (!r)
        return;
    // A window of 0, 0, 200, 100 has the display area 4, 22, 196, 96. The opposite sign turns that
    // area back into the same window.
    const LONG sign = larger ? -1 : 1;
    r->left += sign * kMargin;
    r->top += sign * (kRowHeight + kMargin);
    r->right -= sign * kMargin;
    r->bottom -= sign * kMargin;
}

// The user picks a tab: the parent may refuse it.
void userPick(HWND h, int index) {
    TabState& s = tabsOf(h);
    // Arrow keys at either end arrive as -1 or the number of tabs and are dropped here, as is a
    // pick of the current tab, so the parent hears nothing.
    if (!s.valid(WPARAM(index)) || index == s.current)
        return;
    if (notifyCode(h, TCN_SELCHANGING))
        return;
    // The parent may have removed tabs while answering TCN_SELCHANGING, so the state is fetched
    // and the index checked once more.
    TabState& after = tabsOf(h);
    if (!after.valid(WPARAM(index)))
        return;
    // The new index is stored before TCN_SELCHANGE is sent, because the parent may ask for it with
    // TCM_GETCURSEL in its handler, as the property sheet does.
    after.current = index;
    invalidate(h, nullptr, true);
    notifyCode(h, TCN_SELCHANGE);
}

// The fields of the record its mask names.
void apply(Tab& t, const TCITEMW& item) {
    // A field not named in the mask keeps its old value, and so does the text when its pointer is
    // null.
    if ((item.mask & TCIF_TEXT) && item.pszText)
        t.text = item.pszText;
    if (item.mask & TCIF_PARAM)
        t.param = item.lParam;
    if (item.mask & TCIF_IMAGE)
        t.image = item.iImage;
}

LRESULT insertTab(HWND h, WPARAM index, const TCITEMW* item) {
    TabState& s = tabsOf(h);
    if (!item || int(index) < 0)
        return -1;
    Tab t;
    apply(t, *item);
    // An index past the end appends the tab; a negative one was refused above.
    const int at = std::min(int(index), int(s.tabs.size()));
    s.tabs.insert(s.tabs.begin() + at, t);
    // The same tab stays current when one is inserted at or before it: with current 1, an
    // insertion at 0 makes it 2.
    if (s.current >= at)
        ++s.current;
    else if (s.current < 0 && s.tabs.size() == 1)
        s.current = 0;  // the first tab is the current one
    invalidate(h, nullptr, true);
    return at;
}

BOOL getTab(HWND h, WPARAM index, TCITEMW* item) {
    TabState& s = tabsOf(h);
    if (!item || !s.valid(index))
        return FALSE;
    const Tab& t = s.tabs[index];
    if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        // The caller's buffer size includes the terminator, so a cchTextMax of 5 yields at most 4
        // characters and longer text is cut.
        const size_t count = std::min(t.text.size(), size_t(item->cchTextMax - 1));
        std::copy_n(t.text.begin(), count, item->pszText);
        item->pszText[count] = 0;
    }
    if (item->mask & TCIF_PARAM)
        item->lParam = t.param;
    if (item->mask & TCIF_IMAGE)
        item->iImage = t.image;
    return TRUE;
}

BOOL setTab(HWND h, WPARAM index, const TCITEMW* item) {
    TabState& s = tabsOf(h);
    if (!item || !s.valid(index))
        return FALSE;
    apply(s.tabs[index], *item);
    invalidate(h, nullptr, true);
    return TRUE;
}

BOOL deleteTab(HWND h, WPARAM index) {
    TabState& s = tabsOf(h);
    if (!s.valid(index))
        return FALSE;
    s.tabs.erase(s.tabs.begin() + LONG_PTR(index));
    // Removing the current tab leaves none selected, and no notification is sent. Removing an
    // earlier one moves the index down: with current 3, deleting tab 1 makes it 2.
    if (s.current == int(index))
        s.current = -1;
    else if (s.current > int(index))
        --s.current;
    invalidate(h, nullptr, true);
    return TRUE;
}

// Handles the TCM_ messages. The handled flag is needed because 0 is also a valid result, so the
// return value cannot tell the caller to go on with its own switch.
LRESULT tabMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    TabState& s = tabsOf(h);
    handled = true;
    switch (message) {
        case TCM_INSERTITEMW:
            return insertTab(h, wParam, reinterpret_cast<const TCITEMW*>(lParam));
        case TCM_GETITEMW:
            return getTab(h, wParam, reinterpret_cast<TCITEMW*>(lParam));
        case TCM_SETITEMW:
            return setTab(h, wParam, reinterpret_cast<const TCITEMW*>(lParam));
        case TCM_DELETEITEM:
            return deleteTab(h, wParam);
        case TCM_DELETEALLITEMS:
            s.tabs.clear();
            s.current = -1;
            invalidate(h, nullptr, true);
            return TRUE;
        case TCM_GETITEMCOUNT:
            return LRESULT(s.tabs.size());
        case TCM_GETCURSEL:
            return s.current;
        case TCM_SETCURSEL: {
            if (!s.valid(wParam))
                return -1;
            // The answer is the index selected before, or -1 if there was none; an invalid index
            // also gives -1 and changes nothing.
            const int was = s.current;
            s.current = int(wParam);
            invalidate(h, nullptr, true);
            return was;
        }
        case TCM_GETITEMRECT: {
            std::vector<RECT> rects = tabRects(h);
            auto* out = reinterpret_cast<RECT*>(lParam);
            if (!out || !s.valid(wParam))
                return FALSE;
            *out = rects[wParam];
            return TRUE;
        }
        case TCM_ADJUSTRECT:
            adjust(BOOL(wParam), reinterpret_cast<RECT*>(lParam));
            return 0;
        default:
            handled = false;
            return 0;
    }
}

void drawTab(HWND h, HDC hdc, const Tab& t, RECT r, bool current, bool focused) {
    // The selected tab grows over its neighbours and one pixel into the frame below: 2, 2, 64, 18
    // becomes 0, 0, 66, 19. The extra row covers the frame's top line, so the tab joins the body.
    if (current)
        r = RECT{r.left - 2, r.top - 2, r.right + 2, r.bottom + 1};
    fillColor(hdc, r, sysColor(COLOR_BTNFACE));
    const COLORREF light = sysColor(COLOR_BTNHIGHLIGHT), dark = sysColor(COLOR_BTNSHADOW);
    fillColor(hdc, RECT{r.left, r.top, r.left + 1, r.bottom}, light);
    fillColor(hdc, RECT{r.left, r.top, r.right, r.top + 1}, light);
    fillColor(hdc, RECT{r.right - 1, r.top, r.right, r.bottom}, dark);
    SetTextColor(hdc, IsWindowEnabled(h) ? sysColor(COLOR_BTNTEXT) : sysColor(COLOR_GRAYTEXT));
    RECT text{r.left + 1, r.top + 1, r.right - 1, r.bottom};
    drawLabel(hdc, t.text, text, 1, true, false);
    if (current && focused) {
        RECT focus{text.left + 2, text.top + 2, text.right - 2, text.bottom - 2};
        DrawFocusRect(hdc, &focus);
    }
}

void paintTabs(HWND h) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(h, &ps);
    if (!hdc)
        return;
    TabState& s = tabsOf(h);
    RECT r = clientRectOf(h);
    // The tab row on the parent's background; of the body only its frame, so windows placed
    // over the display area (pages, sub-screens), above or below in z-order, stay in view.
    RECT row{r.left, r.top, r.right, kRowHeight};
    FillRect(hdc, &row, controlBrush(h, hdc, WM_CTLCOLORSTATIC));
    drawEdge3d(hdc, RECT{r.left, kRowHeight, r.right, r.bottom}, false);
    HGDIOBJ oldFont = SelectObject(hdc, fontOf(h));
    std::vector<RECT> rects = tabRects(h);
    for (size_t i = 0; i < s.tabs.size(); ++i)
        if (int(i) != s.current)
            drawTab(h, hdc, s.tabs[i], rects[i], false, false);
    // The current tab is drawn last because its enlarged rectangle overlaps the tabs beside it and
    // the frame.
    if (s.valid(WPARAM(s.current)))
        drawTab(h, hdc, s.tabs[size_t(s.current)], rects[size_t(s.current)], true, s.focused);
    SelectObject(hdc, oldFont);
    EndPaint(h, &ps);
}

void clicked(HWND h, POINT p) {
    std::vector<RECT> rects = tabRects(h);
    for (size_t i = 0; i < rects.size(); ++i)
        if (inRect(rects[i], p)) {
            // The focus moves before the pick, so the parent's handler for TCN_SELCHANGE can still
            // send it elsewhere, as selectPage does through focusPage.
            if (!(styleOf(h) & TCS_FOCUSNEVER))
                SetFocus(h);
            userPick(h, int(i));
            return;
        }
}

}  // namespace

LRESULT CALLBACK tabControlProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    bool handled = false;
    const LRESULT r = tabMessage(h, message, wParam, lParam, handled);
    if (handled)
        return r;
    switch (message) {
        case WM_GETDLGCODE:
            // In a dialog this makes the left and right arrows reach WM_KEYDOWN here instead of
            // moving the focus to another control.
            return DLGC_WANTARROWS;
        case WM_PAINT:
            paintTabs(h);
            return 0;
        case WM_LBUTTONDOWN:
            clicked(h, pointOf(lParam));
            return 0;
        case WM_KEYDOWN:
            // With no tab selected, current is -1: the right arrow then picks tab 0, and the left
            // arrow gives -2, which userPick drops.
            if (wParam == VK_LEFT || wParam == VK_RIGHT)
                userPick(h, tabsOf(h).current + (wParam == VK_LEFT ? -1 : 1));
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // Only the focus rectangle on the current tab depends on this flag, hence the repaint
            // on both messages.
            tabsOf(h).focused = message == WM_SETFOCUS;
            invalidate(h, nullptr, true);
            return 0;
        default:
            return controlDefault(h, message, wParam, lParam);
    }
}

}  // namespace platform::window
