// "Static": text (with "&" mnemonics unless SS_NOPREFIX), frames and rectangles, sunken edges
// and owner-drawn statics (WM_DRAWITEM to the parent). Without SS_NOTIFY a static lets the
// mouse through to its parent.
#include "platform/window/Window.h"

namespace platform::window {

namespace {

void ownerDrawStatic(HWND h, HDC hdc, const RECT& client) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_STATIC;
    dis.CtlID = UINT(GetDlgCtrlID(h));
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = (GetFocus() == h ? ODS_FOCUS : 0) | (IsWindowEnabled(h) ? 0 : ODS_DISABLED);
    dis.hwndItem = h;
    dis.hDC = hdc;
    dis.rcItem = client;
    // The parent draws during this call, so the DC must still be between BeginPaint and EndPaint
    // when it is sent.
    send(GetParent(h), WM_DRAWITEM, WPARAM(dis.CtlID), reinterpret_cast<LPARAM>(&dis));
}

void drawStaticText(HWND h, HDC hdc, RECT r, DWORD style) {
    WindowPtr w = findWindow(h);
    if (!w)
        return;
    HGDIOBJ oldFont = SelectObject(hdc, w->font ? w->font : guiFont());
    SetTextColor(hdc, IsWindowEnabled(h) ? sysColor(COLOR_WINDOWTEXT) : sysColor(COLOR_GRAYTEXT));
    // SS_LEFT, SS_CENTER and SS_RIGHT are 0, 1 and 2 and serve directly as the alignment; a larger
    // type value is drawn left-aligned.
    const int align = int(style & SS_TYPEMASK) <= int(SS_RIGHT) ? int(style & SS_TYPEMASK) : 0;
    const bool noPrefix = (style & SS_NOPREFIX) != 0;
    const int lineHeight = textHeight(hdc);
    std::vector<std::wstring> lines = wrapText(hdc, w->text, r.right - r.left);
    // Vertical centring applies only if the text still fits on one line after wrapping; several
    // lines start at the top.
    const bool centreV = (style & SS_CENTERIMAGE) && lines.size() == 1;
    RECT line = r;
    for (const std::wstring& text : lines) {
        line.bottom = centreV ? r.bottom : line.top + lineHeight;
        drawLabel(hdc, text, line, align, centreV, noPrefix);
        line.top += lineHeight;
        // Stops when the next line would begin below the client area; a line partly visible is
        // still drawn. With a height of 40 and lines of 16, the tops 0, 16 and 32 are drawn and 48
        // ends the loop.
        if (line.top >= r.bottom)
            break;
    }
    SelectObject(hdc, oldFont);
}

void paintStatic(HWND h) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(h, &ps);
    if (!hdc)
        return;
    RECT r = clientRectOf(h);
    const DWORD style = styleOf(h);
    const DWORD kind = style & SS_TYPEMASK;
    // An owner-drawn static leaves early: neither the background nor the sunken edge is painted
    // here, and the early return needs its own EndPaint.
    if (kind == SS_OWNERDRAW) {
        ownerDrawStatic(h, hdc, r);
        EndPaint(h, &ps);
        return;
    }
    HBRUSH back = controlBrush(h, hdc, WM_CTLCOLORSTATIC);
    switch (kind) {
        case SS_BLACKRECT:
            fillColor(hdc, r, sysColor(COLOR_WINDOWFRAME));
            break;
        case SS_BLACKFRAME:
            FillRect(hdc, &r, back);
            frameColor(hdc, r, sysColor(COLOR_WINDOWFRAME));
            break;
        default:
            FillRect(hdc, &r, back);
            drawStaticText(h, hdc, r, style);
            break;
    }
    // The edge comes last so that the background and the text do not cover it.
    if (style & SS_SUNKEN)
        drawEdge3d(hdc, r, true);
    EndPaint(h, &ps);
}

}  // namespace

LRESULT CALLBACK staticProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCHITTEST:
            return (styleOf(h) & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        case WM_PAINT:
            paintStatic(h);
            return 0;
        case WM_LBUTTONUP:
            // The style is tested again because a message sent directly to the window does not
            // pass through the hit test.
            if (styleOf(h) & SS_NOTIFY)
                notifyParent(h, STN_CLICKED);
            return 0;
        default:
            return controlDefault(h, message, wParam, lParam);
    }
}

}  // namespace platform::window
