// "Edit": one line or several, its text the window text. Typing inserts at the caret over the
// selection, up to the limit (then EN_MAXTEXT); every change sends EN_UPDATE before it shows
// and EN_CHANGE after, SetWindowTextW too.
#include <algorithm>

#include "platform/window/Window.h"

namespace platform::window {

namespace {

// Counts wchar_t units. Typing and EM_REPLACESEL are held to it; WM_SETTEXT stores its text
// without checking it.
constexpr size_t kDefaultLimit = 30000;

// Made by stateOf on the first message that needs it, so these defaults hold until then. selStart
// may lie after selEnd, because EM_SETSEL keeps the order it was given; code that needs a range
// takes the min and max of the two.
struct EditState : ControlState {
    size_t selStart = 0, selEnd = 0;  // selEnd is the caret
    size_t limit = kDefaultLimit;
    wchar_t password = 0;
    bool modified = false;
    // Tells "no character set" from "set to 0": once EM_SETPASSWORDCHAR has come, password decides
    // alone, and a 0 shows plain text even with ES_PASSWORD.
    bool passwordSet = false;
};

std::wstring textOf(HWND h) {
    WindowPtr w = findWindow(h);
    return w ? w->text : L"";
}

// The lock ends with this function, before callers notify the parent, since the table's lock must
// not be held while a window procedure runs.
void storeText(HWND h, const std::wstring& text) {
    WindowPtr w = findWindow(h);
    if (!w)
        return;
    std::lock_guard<std::recursive_mutex> lock(tableMutex());
    w->text = text;
}

// Call it after the text, selection and modified flag are stored: the parent may read the control
// while it handles either notification.
void changed(HWND h, bool fromUser) {
    notifyParent(h, EN_UPDATE);
    invalidate(h, nullptr, true);
    // A multi-line edit reports no EN_CHANGE for text set by WM_SETTEXT.
    if (fromUser || !(styleOf(h) & ES_MULTILINE))
        notifyParent(h, EN_CHANGE);
}

// Pulls both ends back to the text's length, e.g. 5 and 8 become 3 and 3 for a text of 3 units.
// replaceSelection relies on it, as std::wstring::replace throws when its start lies past the end.
void clampSelection(HWND h) {
    EditState& s = stateOf<EditState>(h);
    const size_t n = textOf(h).size();
    s.selStart = std::min(s.selStart, n);
    s.selEnd = std::min(s.selEnd, n);
}

// Replaces the selection with text, as far as the limit lets it; false when nothing fit.
bool replaceSelection(HWND h, const std::wstring& text, bool fromUser) {
    EditState& s = stateOf<EditState>(h);
    clampSelection(h);
    std::wstring all = textOf(h);
    const size_t from = std::min(s.selStart, s.selEnd), to = std::max(s.selStart, s.selEnd);
    // The selected units are about to go, so they count as free. With limit 10, 9 units of text
    // and 2 selected, 7 stay and 3 fit. When what stays already reaches the limit the room is 0,
    // which keeps the unsigned subtraction from wrapping.
    const size_t room =
        s.limit > all.size() - (to - from) ? s.limit - (all.size() - (to - from)) : 0;
    std::wstring put = text.substr(0, std::min(text.size(), room));
    if (put.size() < text.size())
        notifyParent(h, EN_MAXTEXT);
    // Nothing to insert and nothing selected: the text, the modified flag and the parent's change
    // notifications are left alone. An empty put over a selection goes on and deletes it.
    if (put.empty() && from == to)
        return false;
    all.replace(from, to - from, put);
    storeText(h, all);
    s.selStart = s.selEnd = from + put.size();
    s.modified = true;
    changed(h, fromUser);
    return !put.empty();
}

// The read-only and digit checks are made here for typed characters; EM_REPLACESEL goes straight
// to replaceSelection and passes neither.
void typed(HWND h, wchar_t c) {
    const DWORD style = styleOf(h);
    if (style & ES_READONLY)
        return;
    EditState& s = stateOf<EditState>(h);
    // Backspace without a selection first selects the unit before the caret, then deletes like any
    // selection. At position 0 the selection stays empty and replaceSelection does nothing.
    if (c == L'\b') {
        clampSelection(h);
        if (s.selStart == s.selEnd && s.selStart > 0)
            --s.selStart;
        replaceSelection(h, L"", true);
        return;
    }
    if (c == L'\r') {
        if ((style & ES_MULTILINE) && (style & ES_WANTRETURN))
            replaceSelection(h, L"\r\n", true);
        return;
    }
    // Drops the remaining control characters, such as Tab. Backspace and Enter are also below the
    // space, so they must be handled before this test.
    if (c < L' ')
        return;
    if ((style & ES_NUMBER) && (c < L'0' || c > L'9')) {
        MessageBeep(0xFFFFFFFF);
        return;
    }
    replaceSelection(h, std::wstring(1, c), true);
}

void keyDown(HWND h, WPARAM vk) {
    EditState& s = stateOf<EditState>(h);
    clampSelection(h);
    const size_t n = textOf(h).size();
    switch (vk) {
        case VK_DELETE:
            if (styleOf(h) & ES_READONLY)
                return;
            // Without a selection, Delete takes the unit after the caret by selecting it first; at
            // the end of the text nothing is selected and nothing changes.
            if (s.selStart == s.selEnd && s.selEnd < n)
                ++s.selEnd;
            replaceSelection(h, L"", true);
            return;
        // The movement keys drop the selection and count from the caret, not from the selection's
        // edge: with 2 to 5 selected, Left leaves the caret at 4. No repaint is asked for, as
        // paintEdit draws neither caret nor selection.
        case VK_LEFT:
            s.selStart = s.selEnd = s.selEnd > 0 ? s.selEnd - 1 : 0;
            return;
        case VK_RIGHT:
            s.selStart = s.selEnd = std::min(n, s.selEnd + 1);
            return;
        case VK_HOME:
            s.selStart = s.selEnd = 0;
            return;
        case VK_END:
            s.selStart = s.selEnd = n;
            return;
        default:
            return;
    }
}

void setSelection(HWND h, WPARAM start, LPARAM end) {
    EditState& s = stateOf<EditState>(h);
    const size_t n = textOf(h).size();
    // Going through int makes -1 negative whether it came as 0xFFFFFFFF or as a full 64-bit value.
    // A negative end means the end of the text, so 0 and -1 select everything.
    const auto from = LONG_PTR(int(start)), to = LONG_PTR(int(end));
    if (from < 0) {
        s.selStart = s.selEnd;  // no selection; the caret stays
        return;
    }
    s.selStart = std::min(size_t(from), n);
    s.selEnd = to < 0 ? n : std::min(size_t(to), n);
    invalidate(h, nullptr, true);
}

LRESULT getSelection(HWND h, WPARAM startOut, LPARAM endOut) {
    EditState& s = stateOf<EditState>(h);
    const DWORD from = DWORD(std::min(s.selStart, s.selEnd)),
                to = DWORD(std::max(s.selStart, s.selEnd));
    if (auto* p = reinterpret_cast<DWORD*>(startOut))
        *p = from;
    if (auto* p = reinterpret_cast<DWORD*>(endOut))
        *p = to;
    // The packed answer has 16 bits for each end, so larger positions are held at 65535; the
    // DWORDs behind the pointers get the full values.
    return MAKELRESULT(WORD(std::min<DWORD>(from, 0xFFFF)), WORD(std::min<DWORD>(to, 0xFFFF)));
}

std::wstring shown(HWND h) {
    EditState& s = stateOf<EditState>(h);
    std::wstring text = textOf(h);
    const wchar_t mask = s.passwordSet ? s.password : ((styleOf(h) & ES_PASSWORD) ? L'*' : 0);
    // One mask character replaces each unit, so the stored text is untouched and only the picture
    // hides it.
    if (mask)
        text.assign(text.size(), mask);
    return text;
}

void paintEdit(HWND h) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(h, &ps);
    if (!hdc)
        return;
    RECT r = clientRectOf(h);
    const DWORD style = styleOf(h);
    // A read-only edit asks its parent for the static colour as a disabled one does, but its text
    // turns grey only when it is disabled.
    const bool grey = (style & ES_READONLY) || !IsWindowEnabled(h);
    HBRUSH back = controlBrush(h, hdc, grey ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    FillRect(hdc, &r, back);
    WindowPtr w = findWindow(h);
    // Must come before textHeight and wrapText, which measure with the font selected in hdc.
    HGDIOBJ oldFont = SelectObject(hdc, w && w->font ? w->font : guiFont());
    SetTextColor(hdc, IsWindowEnabled(h) ? sysColor(COLOR_WINDOWTEXT) : sysColor(COLOR_GRAYTEXT));
    const int align = (style & ES_CENTER) ? 1 : (style & ES_RIGHT) ? 2 : 0;
    RECT text{r.left + 1, r.top + 1, r.right - 1, r.bottom};
    if (style & ES_MULTILINE) {
        const int lineHeight = textHeight(hdc);
        for (const std::wstring& line : wrapText(hdc, shown(h), text.right - text.left)) {
            drawLabel(hdc, line, RECT{text.left, text.top, text.right, text.top + lineHeight},
                      align, false, true);
            text.top += lineHeight;
        }
    } else {
        drawLabel(hdc, shown(h), text, align, true, true);
    }
    SelectObject(hdc, oldFont);
    EndPaint(h, &ps);
}

LRESULT dialogCode(HWND h) {
    LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    const DWORD style = styleOf(h);
    if ((style & ES_MULTILINE) && (style & ES_WANTRETURN))
        code |= DLGC_WANTALLKEYS;
    return code;
}

}  // namespace

LRESULT CALLBACK editProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_GETDLGCODE: {
            LRESULT code = dialogCode(h);
            // Escape and Tab stay the dialog's even where Enter is the edit's.
            if (wParam == VK_ESCAPE || wParam == VK_TAB)
                code &= ~DLGC_WANTALLKEYS;
            return code;
        }
        case WM_PAINT:
            paintEdit(h);
            return 0;
        case WM_CHAR:
            typed(h, wchar_t(wParam));
            return 0;
        case WM_KEYDOWN:
            keyDown(h, wParam);
            return 0;
        case WM_LBUTTONDOWN: {
            SetFocus(h);
            EditState& s = stateOf<EditState>(h);
            // The caret goes to the end of the text wherever the click fell, so text typed after a
            // click is appended.
            s.selStart = s.selEnd = textOf(h).size();
            return 0;
        }
        case WM_SETFOCUS:
            notifyParent(h, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            notifyParent(h, EN_KILLFOCUS);
            return 0;
        case WM_SETTEXT: {
            const auto* text = reinterpret_cast<const wchar_t*>(lParam);
            storeText(h, text ? text : L"");
            EditState& s = stateOf<EditState>(h);
            s.selStart = s.selEnd = 0;
            s.modified = false;
            changed(h, false);
            return TRUE;
        }
        case EM_GETSEL:
            return getSelection(h, wParam, lParam);
        case EM_SETSEL:
            setSelection(h, wParam, lParam);
            return 0;
        case EM_REPLACESEL: {
            const auto* text = reinterpret_cast<const wchar_t*>(lParam);
            replaceSelection(h, text ? text : L"", false);
            return 0;
        }
        case EM_LIMITTEXT:
            // 0 asks for the largest limit. Text already longer than a new limit is not cut; it
            // only leaves no room for more.
            stateOf<EditState>(h).limit = wParam ? size_t(wParam) : size_t(0x7FFFFFFE);
            return 0;
        case EM_GETLIMITTEXT:
            return LRESULT(stateOf<EditState>(h).limit);
        case EM_SETPASSWORDCHAR: {
            EditState& s = stateOf<EditState>(h);
            s.password = wchar_t(wParam);
            s.passwordSet = true;
            invalidate(h, nullptr, true);
            return 0;
        }
        case EM_GETPASSWORDCHAR: {
            EditState& s = stateOf<EditState>(h);
            return s.passwordSet ? s.password : ((styleOf(h) & ES_PASSWORD) ? L'*' : 0);
        }
        case EM_SETREADONLY: {
            WindowPtr w = findWindow(h);
            if (w)
                w->style = wParam ? (w->style | ES_READONLY) : (w->style & ~ES_READONLY);
            invalidate(h, nullptr, true);
            return TRUE;
        }
        case EM_GETMODIFY:
            return stateOf<EditState>(h).modified;
        case EM_SETMODIFY:
            stateOf<EditState>(h).modified = wParam != 0;
            return 0;
        default:
            return controlDefault(h, message, wParam, lParam);
    }
}

}  // namespace platform::window
