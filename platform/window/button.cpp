// "Button": push buttons, check boxes, radio buttons, group boxes and owner-drawn buttons.
// A click is a press and a release inside the button; BN_CLICKED follows it, and the space
// bar and BM_CLICK make the same click from the keyboard.
#include "platform/window/Window.h"

namespace platform::window {

namespace {

struct ButtonState : ControlState {
    UINT check = BST_UNCHECKED;
    bool pushed = false;
    bool focused = false;
};

DWORD kindOf(HWND h) {
    return styleOf(h) & BS_TYPEMASK;
}

bool isRadio(DWORD kind) {
    return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
}

bool isCheck(DWORD kind) {
    return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE ||
           kind == BS_AUTO3STATE;
}

// The buttons of h's group: from the WS_GROUP sibling at or before it up to the next one.
std::vector<HWND> groupOf(HWND h) {
    // Of siblings A (WS_GROUP), B, C (WS_GROUP), D, the group of B is A and B. Without any
    // WS_GROUP before it the group starts at the first sibling. It holds every kind of window, not
    // just buttons, and is empty for a window that is gone or is no child.
    std::vector<HWND> group;
    WindowPtr w = findWindow(h);
    if (!w || !isChild(*w))
        return group;
    const std::vector<HWND> kids = childrenOf(w->parent);
    size_t at = 0;
    while (at < kids.size() && kids[at] != h)
        ++at;
    size_t start = at;
    while (start > 0 && !(styleOf(kids[start]) & WS_GROUP))
        --start;
    for (size_t i = start; i < kids.size(); ++i) {
        if (i > start && (styleOf(kids[i]) & WS_GROUP))
            break;
        group.push_back(kids[i]);
    }
    return group;
}

void setCheck(HWND h, UINT check) {
    ButtonState& s = stateOf<ButtonState>(h);
    // Repaints only on a change, and tells the parent nothing; the notification belongs to
    // clicked.
    if (s.check != check) {
        s.check = check;
        invalidate(h, nullptr, true);
    }
}

// The common end of mouse, space bar and BM_CLICK. The automatic kinds change their check before
// the parent is notified, so its BN_CLICKED handler already reads the new state; the other kinds
// leave the change to the parent. A three-state box goes 0, 1, 2 and back to 0.
void clicked(HWND h) {
    const DWORD kind = kindOf(h);
    ButtonState& s = stateOf<ButtonState>(h);
    if (kind == BS_AUTOCHECKBOX)
        setCheck(h, s.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    else if (kind == BS_AUTO3STATE)
        setCheck(h, (s.check + 1) % 3);
    else if (kind == BS_AUTORADIOBUTTON) {
        // The class is tested as well as the kind, because the same low style bits mean something
        // else in a window of another class.
        for (HWND other : groupOf(h))
            if (other != h && isClass(other, L"Button") && kindOf(other) == BS_AUTORADIOBUTTON)
                setCheck(other, BST_UNCHECKED);
        setCheck(h, BST_CHECKED);
    }
    notifyParent(h, BN_CLICKED);
}

void setPushed(HWND h, bool pushed) {
    ButtonState& s = stateOf<ButtonState>(h);
    if (s.pushed != pushed) {
        s.pushed = pushed;
        invalidate(h, nullptr, true);
    }
}

void ownerDraw(HWND h, HDC hdc, const RECT& client) {
    ButtonState& s = stateOf<ButtonState>(h);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = UINT(GetDlgCtrlID(h));
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = (s.focused ? ODS_FOCUS : 0) | (s.pushed ? ODS_SELECTED : 0) |
                    (IsWindowEnabled(h) ? 0 : ODS_DISABLED);
    dis.hwndItem = h;
    dis.hDC = hdc;
    dis.rcItem = client;
    // The parent draws while this call runs: dis is on the stack and the HDC belongs to the
    // BeginPaint of paintButton, so neither may be kept.
    send(GetParent(h), WM_DRAWITEM, WPARAM(dis.CtlID), reinterpret_cast<LPARAM>(&dis));
}

void drawMark(HDC hdc, RECT box, DWORD kind, UINT check) {
    fillColor(hdc, box, sysColor(COLOR_WINDOW));
    frameColor(hdc, box, sysColor(COLOR_BTNSHADOW));
    if (check == BST_UNCHECKED)
        return;
    // In the 13-pixel box the mark is a 7-pixel square for a check box and 5 pixels for a radio
    // button; the indeterminate state differs only by its grey.
    RECT mark{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3};
    const COLORREF c =
        check == BST_INDETERMINATE ? sysColor(COLOR_GRAYTEXT) : sysColor(COLOR_WINDOWTEXT);
    if (isRadio(kind))
        mark = RECT{box.left + 4, box.top + 4, box.right - 4, box.bottom - 4};
    fillColor(hdc, mark, c);
}

void paintButton(HWND h) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(h, &ps);
    if (!hdc)
        return;
    RECT r = clientRectOf(h);
    const DWORD kind = kindOf(h);
    ButtonState& s = stateOf<ButtonState>(h);
    WindowPtr w = findWindow(h);
    const std::wstring text = w ? w->text : L"";
    if (kind == BS_OWNERDRAW) {
        ownerDraw(h, hdc, r);
        // This early return needs its own EndPaint; no font has been selected yet, so there is
        // none to restore.
        EndPaint(h, &ps);
        return;
    }
    HBRUSH back = controlBrush(h, hdc, WM_CTLCOLORBTN);
    HGDIOBJ oldFont = SelectObject(hdc, w && w->font ? w->font : guiFont());
    SetTextColor(hdc, IsWindowEnabled(h) ? sysColor(COLOR_BTNTEXT) : sysColor(COLOR_GRAYTEXT));
    if (kind == BS_GROUPBOX) {
        // Only the frame and the caption: the controls inside paint themselves.
        const int th = textHeight(hdc);
        // The top line runs through the middle of the caption, at 8 for text 16 high. The label
        // filled over it afterwards breaks the line, with 2 pixels free on each side of the text,
        // so the frame must come first.
        frameColor(hdc, RECT{r.left, r.top + th / 2, r.right, r.bottom}, sysColor(COLOR_BTNSHADOW));
        SIZE ts = textSize(hdc, withoutMnemonics(text));
        RECT label{r.left + 8, r.top, r.left + 8 + ts.cx + 4, r.top + th};
        if (!text.empty()) {
            FillRect(hdc, &label, back);
            drawLabel(hdc, text, RECT{label.left + 2, label.top, label.right, label.bottom}, 0,
                      false, false);
        }
    } else if (isCheck(kind) || isRadio(kind)) {
        FillRect(hdc, &r, back);
        const LONG box = 13;
        // Centres the box vertically: in a button 20 high, (20 - 13) / 2 puts it 3 pixels down.
        const LONG top = r.top + (r.bottom - r.top - box) / 2;
        drawMark(hdc, RECT{r.left, top, r.left + box, top + box}, kind, s.check);
        RECT label{r.left + box + 4, r.top, r.right, r.bottom};
        drawLabel(hdc, text, label, 0, true, false);
        if (s.focused)
            DrawFocusRect(hdc, &label);
    } else {
        fillColor(hdc, r, sysColor(COLOR_BTNFACE));
        const bool isDefault = kind == BS_DEFPUSHBUTTON;
        frameColor(hdc, r, isDefault ? sysColor(COLOR_HIGHLIGHT) : sysColor(COLOR_BTNSHADOW));
        if (s.pushed)
            drawEdge3d(hdc, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, true);
        drawLabel(hdc, text, r, 1, true, false);
        if (s.focused) {
            RECT f{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
            DrawFocusRect(hdc, &f);
        }
    }
    // Puts the previous font back while the HDC is still valid, before EndPaint gives it up.
    SelectObject(hdc, oldFont);
    EndPaint(h, &ps);
}

// Tells the dialog code what kind of button this is, above all which one is the default push
// button. Check boxes fall through to plain DLGC_BUTTON, and a group box answers as static text.
LRESULT dialogCode(HWND h) {
    const DWORD kind = kindOf(h);
    if (kind == BS_DEFPUSHBUTTON)
        return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    if (kind == BS_PUSHBUTTON || kind == BS_OWNERDRAW)
        return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    if (isRadio(kind))
        return DLGC_BUTTON | DLGC_RADIOBUTTON;
    if (kind == BS_GROUPBOX)
        return DLGC_STATIC;
    return DLGC_BUTTON;
}

void focusChanged(HWND h, bool focused) {
    ButtonState& s = stateOf<ButtonState>(h);
    s.focused = focused;
    // Drops a press that is still under way, so a space bar or mouse button let go after the focus
    // has left makes no click.
    if (!focused)
        setPushed(h, false);
    invalidate(h, nullptr, true);
    if (styleOf(h) & BS_NOTIFY)
        notifyParent(h, focused ? BN_SETFOCUS : BN_KILLFOCUS);
}

void release(HWND h, LPARAM lParam) {
    ButtonState& s = stateOf<ButtonState>(h);
    if (GetCapture() == h)
        ReleaseCapture();
    // Taken before setPushed, since s refers to the live state and would read false afterwards.
    // Capture and pushed look are both gone by the time clicked calls the parent, which may open a
    // dialog there.
    const bool wasPushed = s.pushed;
    setPushed(h, false);
    // The capture brings the release here even when the mouse was dragged off; such a point, say x
    // = -5, is outside the client rectangle and cancels the click.
    if (wasPushed && inRect(clientRectOf(h), pointOf(lParam)))
        clicked(h);
}

}  // namespace

LRESULT CALLBACK buttonProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCHITTEST:
            // Lets the mouse through to what lies beneath the frame, as the group box itself takes
            // no clicks.
            return kindOf(h) == BS_GROUPBOX ? HTTRANSPARENT : HTCLIENT;
        case WM_GETDLGCODE:
            return dialogCode(h);
        case WM_PAINT:
            paintButton(h);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            // These buttons report the second press of a double click instead of starting a new
            // one. For the rest it counts as an ordinary press, so two quick clicks give two
            // BN_CLICKED.
            if (message == WM_LBUTTONDBLCLK &&
                ((styleOf(h) & BS_NOTIFY) || isRadio(kindOf(h)) || kindOf(h) == BS_OWNERDRAW)) {
                notifyParent(h, BN_DOUBLECLICKED);
                return 0;
            }
            if (kindOf(h) == BS_GROUPBOX)
                return 0;
            SetFocus(h);
            SetCapture(h);
            setPushed(h, true);
            return 0;
        case WM_LBUTTONUP:
            release(h, lParam);
            return 0;
        case WM_KEYDOWN:
            // Key repeat while the space bar is held changes nothing, as setPushed ignores an
            // equal state.
            if (wParam == VK_SPACE)
                setPushed(h, true);
            return 0;
        case WM_KEYUP:
            // Needs a press seen by this button: a space bar pressed elsewhere and released here
            // does nothing.
            if (wParam == VK_SPACE && stateOf<ButtonState>(h).pushed) {
                setPushed(h, false);
                clicked(h);
            }
            return 0;
        case WM_SETFOCUS:
            focusChanged(h, true);
            return 0;
        case WM_KILLFOCUS:
            focusChanged(h, false);
            return 0;
        case BM_GETCHECK:
            return stateOf<ButtonState>(h).check;
        case BM_SETCHECK:
            // Values above 2 count as checked, so 5 is stored as BST_CHECKED.
            setCheck(h, UINT(wParam) > BST_INDETERMINATE ? BST_CHECKED : UINT(wParam));
            return 0;
        case BM_GETSTATE: {
            ButtonState& s = stateOf<ButtonState>(h);
            // The three parts use separate bits: checked (1), pushed (4) and focused (8) together
            // give 13.
            return s.check | (s.pushed ? BST_PUSHED : 0) | (s.focused ? BST_FOCUS : 0);
        }
        case BM_SETSTATE:
            setPushed(h, wParam != 0);
            return 0;
        case BM_SETSTYLE: {
            WindowPtr w = findWindow(h);
            if (w)
                w->style = (w->style & ~0xFFFFu) | (DWORD(wParam) & 0xFFFF);
            if (LOWORD(lParam))
                invalidate(h, nullptr, true);
            return 0;
        }
        case BM_CLICK:
            clicked(h);
            return 0;
        default:
            return controlDefault(h, message, wParam, lParam);
    }
}

}  // namespace platform::window
