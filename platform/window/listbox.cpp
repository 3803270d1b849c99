// "ListBox": a list of texts with item data and one selection. LBN_SELCHANGE reports a
// selection the user made (a click or an arrow key), never one set by LB_SETCURSEL.
#include <algorithm>

#include "platform/window/ItemList.h"
#include "platform/window/Window.h"

namespace platform::window {

namespace {

// Per-window state, fetched through stateOf by the helpers that need it. Messages and user input
// change it, then changed() passes the position to the scroll bar and asks for a repaint. `top` is
// the index of the first row drawn, and conversions between a row and a y coordinate go through
// it.
struct ListBoxState : ControlState {
    ItemList list;
    int top = 0;
    std::vector<INT> tabStops;  // dialog units
    LONG horizontalExtent = 0;
    bool focused = false;
};

// Counts whole rows only, and at least one. With zero, ensureVisible would compute index + 1 for
// `top` and push the wanted row out of view.
int visibleRows(HWND h) {
    return std::max<int>(1, int(clientRectOf(h).bottom / kItemHeight));
}

void updateBar(HWND h) {
    ListBoxState& s = stateOf<ListBoxState>(h);
    WindowPtr w = findWindow(h);
    if (!w || !(w->style & WS_VSCROLL))
        return;
    ScrollState& bar = w->bars[SB_VERT];
    bar.min = 0;
    // The range covers item indexes and the page covers rows: 20 items with 6 visible rows give
    // max 19 and page 6, so the last bar position is 14, the same limit scrolled() clamps to. An
    // empty list gives 0, not -1.
    bar.max = std::max(0, s.list.count() - 1);
    bar.page = UINT(visibleRows(h));
    bar.pos = s.top;
    w->frameDirty = true;
}

void changed(HWND h) {
    updateBar(h);
    invalidate(h, nullptr, true);
}

// Moves `top` by the least that brings the row in. With top 5 and 5 rows, index 12 gives 12 - 5 +
// 1 = 8, so rows 8 to 12 show. It does not touch the bar or repaint, so callers follow it with
// changed().
void ensureVisible(HWND h, int index) {
    ListBoxState& s = stateOf<ListBoxState>(h);
    const int rows = visibleRows(h);
    if (index < s.top)
        s.top = index;
    else if (index >= s.top + rows)
        s.top = index - rows + 1;
    s.top = std::max(0, s.top);
}

void userSelect(HWND h, int index) {
    ListBoxState& s = stateOf<ListBoxState>(h);
    // Drops a click below the last row, and the -1 that the Down key computes for an empty list.
    if (index < 0 || index >= s.list.count())
        return;
    // Must be compared before the store below. Choosing the selected row again still scrolls to it
    // and repaints, but sends no notice.
    const bool differs = s.list.selected != index;
    s.list.selected = index;
    ensureVisible(h, index);
    changed(h);
    // Sent last, so a parent that asks for LB_GETCURSEL while handling it gets the new index.
    if (differs && (styleOf(h) & LBS_NOTIFY))
        notifyParent(h, LBN_SELCHANGE);
}

std::vector<INT> tabPixels(const ListBoxState& s) {
    std::vector<INT> px;
    // A stop of 40 dialog units becomes 40 * 6 / 4 = 60 pixels.
    for (INT du : s.tabStops)
        px.push_back(MulDiv(du, 6, 4));
    return px;
}

void drawItem(HDC hdc, const ListBoxState& s, const ListItem& item, RECT row, bool useTabs) {
    if (!useTabs) {
        drawLabel(hdc, item.text, RECT{row.left + 2, row.top, row.right, row.bottom}, 0, true,
                  true);
        return;
    }
    // Each tab moves to its stop (every 32 dialog units without stops).
    std::vector<INT> stops = tabPixels(s);
    LONG x = row.left + 2;
    size_t start = 0, stop = 0;
    // `<=` allows a pass with `start` at the end of the text, as for an empty text or one ending
    // in a tab; find then returns npos and the loop ends.
    while (start <= item.text.size()) {
        size_t tab = item.text.find(L'\t', start);
        std::wstring run = item.text.substr(start, tab == std::wstring::npos ? tab : tab - start);
        drawLabel(hdc, run, RECT{x, row.top, row.right, row.bottom}, 0, true, true);
        if (tab == std::wstring::npos)
            break;
        // Stops count from the row's left edge, and each tab uses one up. Once they run out, the
        // next run starts 48 pixels after the end of this one.
        const LONG next = stop < stops.size() ? row.left + 2 + stops[stop++]
                                              : x + textSize(hdc, run).cx + MulDiv(32, 6, 4);
        // Keeps runs from overlapping: if this one ends at 80 and its stop is at 62, the next
        // starts at 80.
        x = std::max(next, x + textSize(hdc, run).cx);
        start = tab + 1;
    }
}

void paintList(HWND h) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(h, &ps);
    if (!hdc)
        return;
    ListBoxState& s = stateOf<ListBoxState>(h);
    RECT r = clientRectOf(h);
    HBRUSH back = controlBrush(h, hdc, WM_CTLCOLORLISTBOX);
    FillRect(hdc, &r, back);
    WindowPtr w = findWindow(h);
    HGDIOBJ oldFont = SelectObject(hdc, w && w->font ? w->font : guiFont());
    const bool tabs = (styleOf(h) & LBS_USETABSTOPS) != 0;
    for (int i = s.top; i < s.list.count(); ++i) {
        RECT row{0, (i - s.top) * kItemHeight, r.right, (i - s.top + 1) * kItemHeight};
        // A row cut by the lower edge is still drawn; the loop ends at the first one that starts
        // below it.
        if (row.top >= r.bottom)
            break;
        const bool selected = i == s.list.selected;
        if (selected)
            fillColor(hdc, row, sysColor(COLOR_HIGHLIGHT));
        SetTextColor(hdc, selected ? sysColor(COLOR_HIGHLIGHTTEXT) : sysColor(COLOR_WINDOWTEXT));
        drawItem(hdc, s, s.list.items[size_t(i)], row, tabs);
        if (selected && s.focused)
            DrawFocusRect(hdc, &row);
    }
    SelectObject(hdc, oldFont);
    EndPaint(h, &ps);
}

// A row scrolled out of view still gets a rectangle, outside the client area: with top 3, index 1
// starts at -2 * kItemHeight.
LRESULT itemRect(HWND h, WPARAM index, LPARAM out) {
    ListBoxState& s = stateOf<ListBoxState>(h);
    auto* r = reinterpret_cast<RECT*>(out);
    if (!s.list.valid(index) || !r)
        return LB_ERR;
    const LONG width = clientRectOf(h).right;
    *r = RECT{0, (int(index) - s.top) * kItemHeight, width, (int(index) - s.top + 1) * kItemHeight};
    return 0;
}

// `handled` tells listBoxProc whether to go on to the window messages. The result cannot tell it,
// because 0 and -1 are real answers here.
LRESULT listMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    ListBoxState& s = stateOf<ListBoxState>(h);
    handled = true;
    const auto* text = reinterpret_cast<const wchar_t*>(lParam);
    switch (message) {
        case LB_ADDSTRING: {
            const int at = s.list.add(text ? text : L"", (styleOf(h) & LBS_SORT) != 0);
            changed(h);
            return at;
        }
        case LB_INSERTSTRING: {
            const int at = s.list.insert(int(wParam), text ? text : L"");
            changed(h);
            return at;
        }
        case LB_DELETESTRING: {
            const int left = s.list.remove(wParam);
            changed(h);
            return left;
        }
        case LB_RESETCONTENT:
            s.list.clear();
            // Reset before changed(), which copies `top` into the scroll bar.
            s.top = 0;
            changed(h);
            return 0;
        case LB_GETCOUNT:
            return s.list.count();
        case LB_SETCURSEL:
            // An invalid index clears the selection, just as -1 does.
            s.list.selected = s.list.valid(wParam) ? int(wParam) : -1;
            if (s.list.selected >= 0)
                ensureVisible(h, s.list.selected);
            changed(h);
            return s.list.selected >= 0 || int(wParam) == -1 ? s.list.selected : LB_ERR;
        case LB_GETCURSEL:
            return s.list.selected;
        case LB_GETTEXT:
            return s.list.copyText(wParam, lParam);
        case LB_GETTEXTLEN:
            return s.list.valid(wParam) ? LRESULT(s.list.items[size_t(int(wParam))].text.size())
                                        : LB_ERR;
        case LB_GETITEMDATA:
            return s.list.valid(wParam) ? s.list.items[size_t(int(wParam))].data : LB_ERR;
        case LB_SETITEMDATA:
            if (!s.list.valid(wParam))
                return LB_ERR;
            s.list.items[size_t(int(wParam))].data = lParam;
            return 0;
        case LB_FINDSTRINGEXACT:
            return s.list.count() ? s.list.findExact(int(wParam), text ? text : L"") : LB_ERR;
        case LB_SETTABSTOPS: {
            const auto* stops = reinterpret_cast<const INT*>(lParam);
            // A null pointer gives an empty range, which clears the stops whatever the count says.
            s.tabStops.assign(stops, stops ? stops + wParam : stops);
            invalidate(h, nullptr, true);
            return TRUE;
        }
        case LB_SETHORIZONTALEXTENT:
            s.horizontalExtent = LONG(wParam);
            return 0;
        case LB_GETHORIZONTALEXTENT:
            return s.horizontalExtent;
        case LB_GETTOPINDEX:
            return s.top;
        case LB_SETTOPINDEX:
            if (!s.list.valid(wParam))
                return LB_ERR;
            s.top = int(wParam);
            changed(h);
            return 0;
        case LB_GETITEMHEIGHT:
            return kItemHeight;
        case LB_GETITEMRECT:
            return itemRect(h, wParam, lParam);
        default:
            handled = false;
            return 0;
    }
}

void scrolled(HWND h, WORD code) {
    ListBoxState& s = stateOf<ListBoxState>(h);
    // `last` is the top row that still fills the page: 20 items and 6 rows give 14. A list shorter
    // than its page gives 0 and cannot scroll.
    const int rows = visibleRows(h), last = std::max(0, s.list.count() - rows);
    switch (code) {
        case SB_LINEUP:
            s.top -= 1;
            break;
        case SB_LINEDOWN:
            s.top += 1;
            break;
        case SB_PAGEUP:
            s.top -= rows;
            break;
        case SB_PAGEDOWN:
            s.top += rows;
            break;
        default:
            return;
    }
    s.top = std::clamp(s.top, 0, last);
    changed(h);
}

}  // namespace

LRESULT CALLBACK listBoxProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    bool handled = false;
    LRESULT r = listMessage(h, message, wParam, lParam, handled);
    if (handled)
        return r;
    ListBoxState& s = stateOf<ListBoxState>(h);
    switch (message) {
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_PAINT:
            paintList(h);
            return 0;
        case WM_SIZE:
            updateBar(h);
            return 0;
        case WM_LBUTTONDOWN:
            SetFocus(h);
            // A click in the third visible row with top 5 gives 5 + 2 = 7.
            userSelect(h, s.top + GET_Y_LPARAM(lParam) / kItemHeight);
            return 0;
        case WM_LBUTTONDBLCLK:
            if (styleOf(h) & LBS_NOTIFY)
                notifyParent(h, LBN_DBLCLK);
            return 0;
        case WM_KEYDOWN:
            // Without a selection (-1), Down gives 0 and Up gives max(0, -2) = 0, so either key
            // starts at the first row.
            if (wParam == VK_DOWN)
                userSelect(h, std::min(s.list.count() - 1, s.list.selected + 1));
            else if (wParam == VK_UP)
                userSelect(h, std::max(0, s.list.selected - 1));
            return 0;
        case WM_MOUSEWHEEL:
            scrolled(h, GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? SB_LINEUP : SB_LINEDOWN);
            return 0;
        case WM_VSCROLL:
            scrolled(h, LOWORD(wParam));
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // Stored before the repaint request, because paintList draws the focus rectangle from
            // it.
            s.focused = message == WM_SETFOCUS;
            invalidate(h, nullptr, true);
            if (styleOf(h) & LBS_NOTIFY)
                notifyParent(h, s.focused ? LBN_SETFOCUS : LBN_KILLFOCUS);
            return 0;
        default:
            return controlDefault(h, message, wParam, lParam);
    }
}

}  // namespace platform::window
