// The common controls' start and what they share. Their classes are the machine's own, so
// InitCommonControlsEx only checks its record.
#include "platform/core/text.h"
#include "platform/window/CommonControls.h"

namespace platform::window {

namespace {

const WindowClass kCommonClasses[] = {
    {WC_TREEVIEWW, treeViewProc, 0},     {WC_TABCONTROLW, tabControlProc, 0},
    {WC_LISTVIEWW, listViewProc, 0},     {UPDOWN_CLASSW, upDownProc, 0},
    {WC_COMBOBOXEXW, comboBoxExProc, 0},
};

}  // namespace

// The pointer leads into a static table, so it stays valid and the caller must not free it. Case
// is ignored in the name; an unknown one gives null.
const WindowClass* findCommonClass(const std::wstring& name) {
    for (const WindowClass& c : kCommonClasses)
        if (equalsNoCase(name, c.name))
            return &c;
    return nullptr;
}

// Fills in the header and returns the parent's answer, or 0 when the control is no child window.
// header may be the start of a larger notification structure, since the parent gets its address.
LRESULT notifyCode(HWND control, UINT code, NMHDR* header) {
    WindowPtr w = findWindow(control);
    if (!w || !isChild(*w) || !header)
        return 0;
    header->hwndFrom = control;
    header->idFrom = UINT_PTR(w->id);
    header->code = code;
    return send(w->parent, WM_NOTIFY, WPARAM(w->id), reinterpret_cast<LPARAM>(header));
}

LRESULT notifyCode(HWND control, UINT code) {
    NMHDR header{};
    return notifyCode(control, code, &header);
}

// focused is updated before the parent is told, so a handler that calls back into the control
// meets the new state.
void focusChanged(HWND h, UINT message, bool& focused) {
    focused = message == WM_SETFOCUS;
    invalidate(h, nullptr, true);
    notifyCode(h, focused ? NM_SETFOCUS : NM_KILLFOCUS);
}

HFONT fontOf(HWND h) {
    WindowPtr w = findWindow(h);
    return w && w->font ? w->font : guiFont();
}

}  // namespace platform::window

extern "C" BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
    // Only the record's size is checked; the classes asked for are not looked at.
    if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}
