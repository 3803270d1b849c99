// Dialog boxes from in-memory templates: creation with their controls, the dialog class's
// window procedure (DefDlgProcW), the dialog manager's keys and focus walk, EndDialog and the
// fixed dialog base units.
#include <algorithm>

#include "platform/memory/extents.h"
#include "platform/window/DialogTemplate.h"
#include "platform/window/Window.h"

namespace platform::window {

namespace {

// Dialog base units of the one stand-in dialog font, fixed rather than measured from glyphs.
constexpr int kBaseX = 6, kBaseY = 13;

// Per-dialog data, owned by the window through its state pointer. A defId of 0 means that no
// default button is known, and result counts only once ended is set, so EndDialog and dialogEnded
// have to treat the two as a pair.
struct DialogState : ControlState {
    HFONT font = nullptr;
    bool ownsFont = false;
    bool ended = false;
    INT_PTR result = 0;
    WORD defId = 0;
    HWND lastFocus = nullptr;
};

// Yields null for a dead handle, for a window with no state yet and, through the dynamic_cast, for
// a control whose state is of another type. Messages can arrive during createWindow, before
// createDialog attaches the state, so callers have to check for null.
DialogState* dialogState(HWND h) {
    WindowPtr w = findWindow(h);
    if (!w)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(tableMutex());
    return dynamic_cast<DialogState*>(w->state.get());
}

// The two edges are converted, not the size, so rounding can vary with position: one unit of width
// at x = 0 spans pixels 0 to 2, at x = 1 pixels 2 to 3.
RECT mapUnits(short x, short y, short cx, short cy) {
    RECT r{x, y, x + cx, y + cy};
    MapDialogRect(nullptr, &r);
    return r;
}

// Messages whose answer a dialog procedure returns itself instead of through DWLP_MSGRESULT.
bool answersDirectly(UINT message) {
    return isCtlColor(message) || message == WM_INITDIALOG;
}

void focusControl(HWND control) {
    if (!control)
        return;
    SetFocus(control);
    if (send(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
        send(control, EM_SETSEL, 0, -1);
}

void collectTabStops(HWND container, std::vector<HWND>& out) {
    for (HWND c : childrenOf(container)) {
        WindowPtr child = findWindow(c);
        if (!child || !(child->style & WS_VISIBLE) || (child->style & WS_DISABLED))
            continue;
        // A WS_EX_CONTROLPARENT child is replaced by its own tab stops and is never a stop itself;
        // a hidden or disabled one is skipped with everything inside it.
        if (child->exStyle & WS_EX_CONTROLPARENT)
            collectTabStops(c, out);
        else if (child->style & WS_TABSTOP)
            out.push_back(c);
    }
}

HFONT templateFont(const DialogTemplate& t, bool& owned) {
    owned = false;
    if (!t.hasFont)
        return guiFont();
    // Every face maps to the one dialog face of the engine's font table.
    owned = true;
    // Points become pixels at 96 dpi, and the minus sign asks CreateFontW for character height
    // rather than cell height: 8 points give -11, from 8 * 96 / 72 = 10.67 rounded.
    return CreateFontW(-MulDiv(t.pointSize, 96, 72), 0, 0, 0, t.weight ? t.weight : FW_NORMAL,
                       t.italic, 0, 0, t.charset, 0, 0, 0, 0,
                       t.face.empty() ? L"MS Shell Dlg" : t.face.c_str());
}

RECT dialogRect(const DialogTemplate& t, DWORD style, DWORD exStyle, HWND owner) {
    RECT client = mapUnits(t.x, t.y, t.cx, t.cy);
    // Only the size of the adjusted rectangle is used: its negative left and top would shift the
    // window. The template's position thus places the outer corner, while its size describes the
    // client area.
    RECT r{0, 0, client.right - client.left, client.bottom - client.top};
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    LONG width = r.right - r.left, height = r.bottom - r.top;
    POINT at{client.left, client.top};
    if (!(style & WS_CHILD)) {
        RECT area{};
        if (style & DS_CENTER) {
            GetWindowRect(owner ? owner : GetDesktopWindow(), &area);
            at = POINT{area.left + (area.right - area.left - width) / 2,
                       area.top + (area.bottom - area.top - height) / 2};
        } else if (owner) {
            POINT o{0, 0};
            ClientToScreen(owner, &o);
            at.x += o.x;
            at.y += o.y;
        }
    }
    return RECT{at.x, at.y, at.x + width, at.y + height};
}

bool createItems(HWND dialog, const DialogTemplate& t, HINSTANCE instance, HFONT font) {
    for (const DialogItem& item : t.items) {
        const std::wstring cls = itemClassName(item.cls);
        const std::wstring title = item.title.isOrdinal ? L"" : item.title.name;
        HWND control = createWindow(item.exStyle, cls, title, item.style | WS_CHILD,
                                    mapUnits(item.x, item.y, item.cx, item.cy), dialog, nullptr,
                                    LONG_PTR(item.id), instance, const_cast<BYTE*>(item.data));
        if (!control && !(t.style & 0x10))  // DS_NOFAILCREATE
            return false;
        if (control)
            send(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    return true;
}

void rememberDefaultButton(HWND dialog, DialogState& s) {
    // The first match wins. The button type is a number in the low style bits, so it is compared
    // under the mask: a plain bit test for BS_DEFPUSHBUTTON (1) would also accept BS_AUTOCHECKBOX
    // (3).
    for (HWND c : childrenOf(dialog))
        if (isClass(c, L"Button") && (styleOf(c) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            s.defId = WORD(GetDlgCtrlID(c));
            return;
        }
}

}  // namespace

bool isDialog(HWND h) {
    return isClass(h, L"#32770");
}

// Climbs through child windows and keeps the last dialog seen, so a control on a page nested in
// another dialog yields the outer one. The climb ends after the first window that is not a child,
// and the result is null if no dialog was met.
HWND dialogOf(HWND control) {
    HWND found = nullptr;
    for (HWND h = control; h;) {
        WindowPtr w = findWindow(h);
        if (!w)
            break;
        if (isDialog(h))
            found = h;
        if (!isChild(*w))
            break;
        h = w->parent;
    }
    return found;
}

// The walk wraps at both ends: with stops A, B, C, forward from C gives A and backward from A
// gives C. A start that matches no stop, even through its parents, gives the first stop, or the
// last one going backward.
HWND nextTabStop(HWND dialog, HWND from, bool backward) {
    std::vector<HWND> stops;
    collectTabStops(dialog, stops);
    if (stops.empty())
        return nullptr;
    auto it = std::find(stops.begin(), stops.end(), from);
    // A control's own child (an extended combo box's inner box) stands for the control.
    for (HWND up = from; it == stops.end() && up && up != dialog; up = GetParent(up))
        it = std::find(stops.begin(), stops.end(), up);
    if (it == stops.end())
        return backward ? stops.back() : stops.front();
    if (backward)
        return it == stops.begin() ? stops.back() : *(it - 1);
    return it + 1 == stops.end() ? stops.front() : *(it + 1);
}

void dialogKey(HWND dialog, HWND focus, UINT vk, bool& handled) {
    handled = false;
    const LRESULT code = focus ? send(focus, WM_GETDLGCODE, vk, 0) : 0;
    if (code & DLGC_WANTALLKEYS)
        return;
    switch (vk) {
        case VK_TAB:
            if (code & DLGC_WANTTAB)
                return;
            focusControl(nextTabStop(dialog, focus, false));
            handled = true;
            return;
        case VK_RETURN: {
            WORD id = IDOK;
            if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
                id = WORD(GetDlgCtrlID(focus));
            } else {
                const LRESULT def = send(dialog, DM_GETDEFID, 0, 0);
                if (HIWORD(def) == DC_HASDEFID)
                    id = LOWORD(def);
            }
            HWND button = GetDlgItem(dialog, id);
            // A disabled button swallows Enter: no command is sent, yet the key counts as handled.
            // An id with no control still sends its command, with a null lParam.
            if (!button || IsWindowEnabled(button))
                send(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
            handled = true;
            return;
        }
        case VK_ESCAPE:
            send(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
            handled = true;
            return;
        default:
            return;
    }
}

namespace {

LRESULT defaultDialogMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    DialogState* s = dialogState(h);
    switch (message) {
        case WM_ERASEBKGND: {
            auto hdc = reinterpret_cast<HDC>(wParam);
            HBRUSH brush = reinterpret_cast<HBRUSH>(
                send(h, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(h)));
            RECT r = clientRectOf(h);
            FillRect(hdc, &r, brush ? brush : sysBrush(COLOR_BTNFACE));
            return 1;
        }
        case WM_CLOSE:
            send(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(h, IDCANCEL)));
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(s ? s->font : nullptr);
        case WM_SETFONT:
            if (s)
                s->font = reinterpret_cast<HFONT>(wParam);
            return DefWindowProcW(h, message, wParam, lParam);
        case WM_NEXTDLGCTL:
            if (LOWORD(lParam))
                focusControl(reinterpret_cast<HWND>(wParam));
            else
                focusControl(nextTabStop(h, GetFocus(), wParam != 0));
            return 0;
        case DM_GETDEFID:
            return s && s->defId ? MAKELRESULT(s->defId, DC_HASDEFID) : 0;
        case DM_SETDEFID:
            if (s)
                s->defId = WORD(wParam);
            return TRUE;
        case WM_SETFOCUS:
            focusControl(s && IsWindow(s->lastFocus) ? s->lastFocus
                                                     : nextTabStop(h, nullptr, false));
            return 0;
        case WM_NCDESTROY:
            if (s && s->ownsFont)
                DeleteObject(s->font);
            return 0;
        default:
            return DefWindowProcW(h, message, wParam, lParam);
    }
}

}  // namespace

LRESULT CALLBACK dialogProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(h, DWLP_DLGPROC));
    if (proc) {
        const INT_PTR answered = proc(h, message, wParam, lParam);
        // The procedure may have destroyed the dialog, and then neither DWLP_MSGRESULT nor the
        // default handling has a window to work on.
        if (!findWindow(h))
            return answered;
        if (answered)
            return answersDirectly(message) ? answered : GetWindowLongPtrW(h, DWLP_MSGRESULT);
    }
    return defaultDialogMessage(h, message, wParam, lParam);
}

HWND createDialog(HINSTANCE instance, const void* tmpl, HWND owner, DLGPROC proc, LPARAM param) {
    DialogTemplate t;
    if (!tmpl || !parseDialogTemplate(tmpl, readableFrom(tmpl), t)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    DWORD style = t.style, exStyle = t.exStyle;
    if (style & DS_MODALFRAME)
        exStyle |= WS_EX_DLGMODALFRAME;
    if (style & DS_CONTEXTHELP)
        exStyle |= WS_EX_CONTEXTHELP;
    if (style & DS_CONTROL) {
        // A DS_CONTROL dialog becomes a page inside its owner: frame styles give way to WS_CHILD,
        // and WS_EX_CONTROLPARENT lets collectTabStops reach its controls from the outer dialog.
        style = (style & ~(WS_CAPTION | WS_SYSMENU | WS_POPUP)) | WS_CHILD;
        exStyle |= WS_EX_CONTROLPARENT;
    }
    if ((style & WS_CHILD) && !findWindow(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    const std::wstring cls =
        t.cls.isOrdinal || t.cls.name.empty() ? std::wstring(L"#32770") : t.cls.name;
    // Created hidden, so that the controls, the font and WM_INITDIALOG are done before the user
    // sees anything; ShowWindow follows at the end if the template asks for it.
    HWND dialog =
        createWindow(exStyle, cls, t.title, style & ~WS_VISIBLE,
                     dialogRect(t, style, exStyle, owner), (style & WS_CHILD) ? owner : nullptr,
                     (style & WS_CHILD) ? nullptr : owner, 0, instance, nullptr);
    if (!dialog)
        return nullptr;
    // Set after creation, so messages sent during createWindow bypass the caller's procedure. The
    // state has to be attached before WM_SETFONT, whose default handler stores the font in it.
    SetWindowLongPtrW(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    auto state = std::make_unique<DialogState>();
    DialogState* s = state.get();
    s->font = templateFont(t, s->ownsFont);
    findWindow(dialog)->state = std::move(state);
    send(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(s->font), FALSE);
    if (!createItems(dialog, t, instance, s->font)) {
        DestroyWindow(dialog);
        // Set after DestroyWindow so that the teardown cannot replace the error code.
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    rememberDefaultButton(dialog, *s);
    HWND first = nextTabStop(dialog, nullptr, false);
    // A true answer asks for the default focus; false means the procedure set the focus itself.
    // The procedure may also have destroyed windows, hence the IsWindow checks.
    if (send(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && IsWindow(first))
        focusControl(first);
    if (IsWindow(dialog) && (t.style & WS_VISIBLE))
        ShowWindow(dialog, SW_SHOW);
    return IsWindow(dialog) ? dialog : nullptr;
}

bool dialogEnded(HWND dialog, INT_PTR& result) {
    DialogState* s = dialogState(dialog);
    // A dialog that no longer exists counts as ended, so the modal loop cannot wait for it
    // forever; result then keeps the caller's value.
    if (!s)
        return true;
    result = s->result;
    return s->ended;
}

void rememberFocus(HWND dialog, HWND control) {
    if (DialogState* s = dialogState(dialog))
        s->lastFocus = control;
}

}  // namespace platform::window

using namespace platform::window;

extern "C" LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return dialogProc(dialog, message, wParam, lParam);
}

extern "C" HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate,
                                           HWND owner, DLGPROC dialogProc, LPARAM initParam) {
    return createDialog(instance, dialogTemplate, owner, dialogProc, initParam);
}

extern "C" INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate,
                                           HWND owner, DLGPROC dialogProc, LPARAM initParam) {
    HWND ownerRoot = owner ? rootOf(owner) : nullptr;
    // Modality applies to the top-level window, so a child passed as owner is replaced by its
    // root. The root is enabled again only if it was enabled before, so a nested box does not
    // unlock a window that an outer one has disabled.
    const bool reenable = ownerRoot && IsWindowEnabled(ownerRoot);
    HWND dialog = createDialog(instance, dialogTemplate, ownerRoot, dialogProc, initParam);
    if (!dialog)
        return -1;
    if (reenable)
        EnableWindow(ownerRoot, FALSE);
    // A modal box shows whether or not its template has WS_VISIBLE.
    INT_PTR result = 0;
    if (!dialogEnded(dialog, result))
        ShowWindow(dialog, SW_SHOW);
    runModal(
        dialog, [dialog, &result] { return dialogEnded(dialog, result); },
        [dialog] {
            bool handled = false;
            dialogKey(dialog, nullptr, VK_ESCAPE, handled);
        });
    dialogEnded(dialog, result);
    // Enabled before the dialog is destroyed, since Win32 does not hand activation to a disabled
    // window and would pass it to some other one.
    if (reenable)
        EnableWindow(ownerRoot, TRUE);
    if (IsWindow(dialog))
        DestroyWindow(dialog);
    return result;
}

extern "C" BOOL EndDialog(HWND dialog, INT_PTR result) {
    DialogState* s = dialogState(dialog);
    if (!s) {
        SetLastError(ERROR_WINDOW_NOT_DIALOG);
        return FALSE;
    }
    // Just marks the end and stores the value; the window is destroyed in DialogBoxIndirectParamW
    // after its loop sees the mark.
    s->ended = true;
    s->result = result;
    return TRUE;
}

extern "C" BOOL MapDialogRect(HWND, LPRECT rect) {
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // MulDiv rounds to the nearest pixel: from the origin, 50 units across become 75 pixels (50 *
    // 6 / 4) and 14 units down become 23 (14 * 13 / 8 = 22.75).
    rect->left = MulDiv(rect->left, kBaseX, 4);
    rect->right = MulDiv(rect->right, kBaseX, 4);
    rect->top = MulDiv(rect->top, kBaseY, 8);
    rect->bottom = MulDiv(rect->bottom, kBaseY, 8);
    return TRUE;
}

extern "C" LONG GetDialogBaseUnits() {
    return MAKELONG(kBaseX, kBaseY);
}
