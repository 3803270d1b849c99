// "ComboBox" (drop-down lists above all): a selection field and a list that drops below it.
// A click on the field drops the list (CBN_DROPDOWN first); a click on an item chooses it
// (CBN_SELENDOK, CBN_CLOSEUP, then CBN_SELCHANGE when it differs); CB_SETCURSEL notifies
// nobody.
#include <algorithm>

#include "platform/window/ItemList.h"
#include "platform/window/Window.h"

namespace platform::window {

namespace {

constexpr LONG kFieldHeight = 21;
constexpr LONG kButtonWidth = 17;

// list.selected is the chosen item's index, or -1 for none; showSelection keeps a copy of that
// item's text as the window's text.
struct ComboState : ControlState {
    ItemList list;
    bool dropped = false;
    bool focused = false;
    LONG droppedWidth = 0;   // 0: the field's width
    LONG droppedHeight = 0;  // the height the box was made with, field included
};

// Copies the selected item's text, or an empty string when there is none, into the window's text,
// which paintCombo draws. Code that changes the selection or removes items has to call this, or
// the field goes on showing the old text.
void showSelection(HWND h) {
    ComboState& s = stateOf<ComboState>(h);
    WindowPtr w = findWindow(h);
    if (w) {
        std::lock_guard<std::recursive_mutex> lock(tableMutex());
        w->text = s.list.selected >= 0 ? s.list.items[size_t(s.list.selected)].text : L"";
    }
    invalidate(h, nullptr, true);
}

// The field and the list together, in screen coordinates. The height counts from the field's top
// and leaves room for at least one item: a field 21 high with droppedHeight 0 gives 21 +
// kItemHeight.
RECT droppedRect(HWND h) {
    ComboState& s = stateOf<ComboState>(h);
    RECT field{};
    GetWindowRect(h, &field);
    const LONG width = std::max(s.droppedWidth, field.right - field.left);
    const LONG height = std::max(s.droppedHeight, field.bottom - field.top + kItemHeight);
    return RECT{field.left, field.top, field.left + width, field.top + height};
}

// The parent hears CBN_DROPDOWN while dropped is still false, so it can fill the list before it
// shows. A list already down sends no second notice.
void drop(HWND h) {
    ComboState& s = stateOf<ComboState>(h);
    if (s.dropped)
        return;
    notifyParent(h, CBN_DROPDOWN);
    s.dropped = true;
    // The list lies below the window's own rectangle; without the capture, clicks on it would not
    // arrive as this box's WM_LBUTTONDOWN.
    SetCapture(h);
    invalidate(h, nullptr, true);
}

// chose only decides whether CBN_SELENDOK goes out before CBN_CLOSEUP. dropped is cleared first,
// so a closeUp started by the capture's release or by the parent's handling of a notice ends at
// the guard.
void closeUp(HWND h, bool chose) {
    ComboState& s = stateOf<ComboState>(h);
    if (!s.dropped)
        return;
    s.dropped = false;
    if (GetCapture() == h)
        ReleaseCapture();
    if (chose)
        notifyParent(h, CBN_SELENDOK);
    notifyParent(h, CBN_CLOSEUP);
    invalidate(h, nullptr, true);
}

// The common path of clicks, arrow keys and the wheel. An index outside the list changes nothing,
// though a click there still closes it. CBN_SELCHANGE goes last, when selection and text are up to
// date; choosing item 2 while 2 is selected does not send it.
void userChoose(HWND h, int index, bool closing) {
    ComboState& s = stateOf<ComboState>(h);
    if (index < 0 || index >= s.list.count()) {
        if (closing)
            closeUp(h, false);
        return;
    }
    const bool differs = s.list.selected != index;
    s.list.selected = index;
    showSelection(h);
    if (closing)
        closeUp(h, true);
    if (differs)
        notifyParent(h, CBN_SELCHANGE);
}

// The first click only drops the list; the next one chooses or closes. Screen coordinates are
// needed to compare with droppedRect and GetWindowRect.
void clickedAt(HWND h, POINT client) {
    ComboState& s = stateOf<ComboState>(h);
    if (!s.dropped) {
        SetFocus(h);
        drop(h);
        return;
    }
    POINT screen = client;
    ClientToScreen(h, &screen);
    RECT field{}, list = droppedRect(h);
    GetWindowRect(h, &field);
    // The first kItemHeight pixels below the field are item 0, the next ones item 1. A click in
    // the room below the last item gives an index userChoose rejects, which closes the list
    // without a choice.
    if (screen.y >= field.bottom && inRect(list, screen))
        userChoose(h, (screen.y - field.bottom) / kItemHeight, true);
    else
        closeUp(h, false);
}

// An owner-drawn box leaves its field to the parent (WM_DRAWITEM, ODS_COMBOBOXEDIT).
void drawField(HWND h, HDC hdc, RECT field, bool highlight) {
    ComboState& s = stateOf<ComboState>(h);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_COMBOBOX;
    dis.CtlID = UINT(GetDlgCtrlID(h));
    // With nothing selected, -1 becomes 0xFFFFFFFF here and itemData is 0; the parent has to test
    // for that before using the index.
    dis.itemID = UINT(s.list.selected);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = ODS_COMBOBOXEDIT | (highlight ? ODS_SELECTED | ODS_FOCUS : 0) |
                    (IsWindowEnabled(h) ? 0 : ODS_DISABLED);
    dis.hwndItem = h;
    dis.hDC = hdc;
    dis.rcItem = field;
    dis.itemData = s.list.selected >= 0 ? ULONG_PTR(s.list.items[size_t(s.list.selected)].data) : 0;
    send(GetParent(h), WM_DRAWITEM, WPARAM(dis.CtlID), reinterpret_cast<LPARAM>(&dis));
}

void paintCombo(HWND h) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(h, &ps);
    if (!hdc)
        return;
    ComboState& s = stateOf<ComboState>(h);
    RECT r = clientRectOf(h);
    fillColor(hdc, r, IsWindowEnabled(h) ? sysColor(COLOR_WINDOW) : sysColor(COLOR_BTNFACE));
    frameColor(hdc, r, sysColor(COLOR_BTNSHADOW));
    // In a client area of 100 by 21 the button is {83, 1, 99, 20} and the field below it in the
    // code {2, 2, 82, 19}.
    RECT button{r.right - kButtonWidth, r.top + 1, r.right - 1, r.bottom - 1};
    fillColor(hdc, button, sysColor(COLOR_BTNFACE));
    drawEdge3d(hdc, button, s.dropped);
    drawLabel(hdc, L"v", button, 1, true, true);
    RECT field{r.left + 2, r.top + 2, button.left - 1, r.bottom - 2};
    WindowPtr w = findWindow(h);
    HGDIOBJ oldFont = SelectObject(hdc, w && w->font ? w->font : guiFont());
    const bool highlight = s.focused && !s.dropped && s.list.selected >= 0;
    if (highlight)
        fillColor(hdc, field, sysColor(COLOR_HIGHLIGHT));
    // Font and colours are set before the owner-draw branch, so a parent answering WM_DRAWITEM can
    // draw with what the DC already holds.
    SetTextColor(hdc, highlight            ? sysColor(COLOR_HIGHLIGHTTEXT)
                      : IsWindowEnabled(h) ? sysColor(COLOR_WINDOWTEXT)
                                           : sysColor(COLOR_GRAYTEXT));
    if (styleOf(h) & CBS_OWNERDRAWFIXED)
        drawField(h, hdc, field, highlight);
    else if (w)
        drawLabel(hdc, w->text, RECT{field.left + 2, field.top, field.right, field.bottom}, 0, true,
                  true);
    if (s.focused && !s.dropped)
        DrawFocusRect(hdc, &field);
    SelectObject(hdc, oldFont);
    EndPaint(h, &ps);
}

void created(HWND h, const CREATESTRUCTW* cs) {
    ComboState& s = stateOf<ComboState>(h);
    // Kept before the window shrinks: a box made 200 high becomes a field of 21 with a
    // droppedHeight of 200. A CBS_SIMPLE box keeps its full height.
    s.droppedHeight = cs ? cs->cy : 0;
    if ((styleOf(h) & 0x3) != CBS_SIMPLE) {
        WindowPtr w = findWindow(h);
        if (w)
            w->rect.bottom = w->rect.top + kFieldHeight;
    }
}

// Answers the CB_ messages listed here; for the rest handled comes back false and comboBoxProc
// goes on with the message.
LRESULT comboMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    ComboState& s = stateOf<ComboState>(h);
    handled = true;
    const auto* text = reinterpret_cast<const wchar_t*>(lParam);
    switch (message) {
        case CB_ADDSTRING:
            return s.list.add(text ? text : L"", (styleOf(h) & CBS_SORT) != 0);
        case CB_INSERTSTRING:
            return s.list.insert(int(wParam), text ? text : L"");
        case CB_DELETESTRING: {
            const int left = s.list.remove(wParam);
            showSelection(h);
            return left;
        }
        case CB_RESETCONTENT:
            s.list.clear();
            showSelection(h);
            return 0;
        case CB_GETCOUNT:
            return s.list.count();
        case CB_SETCURSEL:
            s.list.selected = s.list.valid(wParam) ? int(wParam) : -1;
            showSelection(h);
            return s.list.selected >= 0 ? s.list.selected : CB_ERR;
        case CB_GETCURSEL:
            return s.list.selected;
        case CB_GETLBTEXT:
            return s.list.copyText(wParam, lParam);
        case CB_GETLBTEXTLEN:
            return s.list.valid(wParam) ? LRESULT(s.list.items[size_t(int(wParam))].text.size())
                                        : CB_ERR;
        case CB_GETITEMDATA:
            return s.list.valid(wParam) ? s.list.items[size_t(int(wParam))].data : CB_ERR;
        case CB_SETITEMDATA:
            if (!s.list.valid(wParam))
                return CB_ERR;
            s.list.items[size_t(int(wParam))].data = lParam;
            return 0;
        case CB_FINDSTRINGEXACT:
            return s.list.count() ? s.list.findExact(int(wParam), text ? text : L"") : CB_ERR;
        case CB_GETITEMHEIGHT:
            return int(wParam) == -1 ? kFieldHeight - 6 : kItemHeight;
        // A width below the field's is raised to it: 50 asked of a field 120 wide stores and
        // returns 120.
        case CB_SETDROPPEDWIDTH: {
            RECT field{};
            GetWindowRect(h, &field);
            s.droppedWidth = std::max<LONG>(LONG(wParam), field.right - field.left);
            return s.droppedWidth;
        }
        case CB_GETDROPPEDWIDTH: {
            RECT list = droppedRect(h);
            return list.right - list.left;
        }
        case CB_GETDROPPEDCONTROLRECT:
            if (auto* out = reinterpret_cast<RECT*>(lParam))
                *out = droppedRect(h);
            return TRUE;
        case CB_SHOWDROPDOWN:
            if (wParam)
                drop(h);
            else
                closeUp(h, false);
            return TRUE;
        case CB_GETDROPPEDSTATE:
            return s.dropped;
        default:
            handled = false;
            return 0;
    }
}

// Arrows move the selection at once, whether the list is down or not. From no selection (-1) both
// Down and Up land on item 0. At either end the index stays the same, so no CBN_SELCHANGE follows.
// In an empty list Down gives -1 and Up 0, both rejected by userChoose.
void keyDown(HWND h, WPARAM vk) {
    ComboState& s = stateOf<ComboState>(h);
    switch (vk) {
        case VK_DOWN:
            userChoose(h, std::min(s.list.count() - 1, s.list.selected + 1), false);
            return;
        case VK_UP:
            userChoose(h, std::max(0, s.list.selected - 1), false);
            return;
        case VK_F4:
            if (s.dropped)
                closeUp(h, true);
            else
                drop(h);
            return;
        // Both do nothing on a closed list. On an open one both keep the selection the arrows have
        // made and differ only in CBN_SELENDOK.
        case VK_RETURN:
        case VK_ESCAPE:
            closeUp(h, vk == VK_RETURN);
            return;
        default:
            return;
    }
}

}  // namespace

LRESULT CALLBACK comboBoxProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    bool handled = false;
    LRESULT r = comboMessage(h, message, wParam, lParam, handled);
    if (handled)
        return r;
    ComboState& s = stateOf<ComboState>(h);
    switch (message) {
        case WM_CREATE:
            created(h, reinterpret_cast<const CREATESTRUCTW*>(lParam));
            return 0;
        // An open list asks for all keys, so that Enter and Escape reach keyDown instead of
        // working a dialog's default buttons.
        case WM_GETDLGCODE:
            return s.dropped ? DLGC_WANTALLKEYS | DLGC_WANTARROWS
                             : DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_PAINT:
            paintCombo(h);
            return 0;
        case WM_LBUTTONDOWN:
            clickedAt(h, pointOf(lParam));
            return 0;
        case WM_KEYDOWN:
            keyDown(h, wParam);
            return 0;
        case WM_MOUSEWHEEL:
            keyDown(h, GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? VK_UP : VK_DOWN);
            return 0;
        case WM_SETFOCUS:
            s.focused = true;
            invalidate(h, nullptr, true);
            notifyParent(h, CBN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            s.focused = false;
            // Losing the focus closes an open list without a choice, so CBN_CLOSEUP reaches the
            // parent before CBN_KILLFOCUS.
            closeUp(h, false);
            invalidate(h, nullptr, true);
            notifyParent(h, CBN_KILLFOCUS);
            return 0;
        default:
            return controlDefault(h, message, wParam, lParam);
    }
}

}  // namespace platform::window
