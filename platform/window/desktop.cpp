// The desktop window (the screen) and the virtual "user32.dll" that names the window calls.
#include "platform/module/module.h"
#include "platform/window/Window.h"

namespace platform::window {

// The desktop's window procedure answers just the background erase and keeps no state of its own.
// Every other message goes to DefWindowProcW with its parameters unchanged, so a new desktop
// behaviour needs its own branch above that call.
LRESULT CALLBACK desktopProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND) {
        // The fill covers the whole client area, not just the part that needs repainting; the clip
        // region of the device context decides which pixels change. A fill limited to less than
        // the client area would leave old pixels behind wherever no other window draws over them.
        RECT r = clientRectOf(h);
        // For WM_ERASEBKGND the wParam carries the device context to paint on, lent by the sender,
        // so it is not released here. The brush also stays with sysBrush and must not be deleted
        // after the fill, unlike a brush from CreateSolidBrush, which its creator has to free.
        FillRect(reinterpret_cast<HDC>(wParam), &r, sysBrush(COLOR_BACKGROUND));
        // A nonzero answer tells the sender that the background is done. With 0, Win32 painting
        // treats it as still to be erased and reports that in the fErase member of PAINTSTRUCT.
        return 1;
    }
    return DefWindowProcW(h, message, wParam, lParam);
}

}  // namespace platform::window

namespace {

// One token gives both halves of an entry: QIVS_USER32(IsWindow) becomes the pair "IsWindow" and
// the address of IsWindow, so the two cannot drift apart. The # operator takes the name exactly as
// written, so the A or W suffix has to be spelled out for the text calls, as callers look them up
// by the suffixed name. The cast to void* drops the signature: whoever fetches the address has to
// cast it back to the right type, and no compiler check catches a mismatch.
#define QIVS_USER32(name) \
    { #name, reinterpret_cast < void*>(&name) }
// Being a namespace-scope object, the registrar hands over the table during static initialization,
// with no explicit call. The order between source files is not fixed there, so another static
// initializer cannot count on the table being registered yet. Declaring a window call is not
// enough to make it available by name through this table: it needs an entry here. Taking the
// address also needs a definition, so an entry for a missing function fails at link time instead
// of at lookup. MessageBox is listed in both its A and W forms, SendMessageTimeout just in its A
// form.
platform::SystemModuleRegistrar g_user32(L"user32.dll", {QIVS_USER32(CreateWindowExW),
                                                         QIVS_USER32(DestroyWindow),
                                                         QIVS_USER32(IsWindow),
                                                         QIVS_USER32(IsWindowVisible),
                                                         QIVS_USER32(IsWindowEnabled),
                                                         QIVS_USER32(GetWindowLongPtrW),
                                                         QIVS_USER32(SetWindowLongPtrW),
                                                         QIVS_USER32(GetWindowLongW),
                                                         QIVS_USER32(SetWindowLongW),
                                                         QIVS_USER32(ShowWindow),
                                                         QIVS_USER32(EnableWindow),
                                                         QIVS_USER32(SetFocus),
                                                         QIVS_USER32(GetFocus),
                                                         QIVS_USER32(SetCapture),
                                                         QIVS_USER32(ReleaseCapture),
                                                         QIVS_USER32(GetCapture),
                                                         QIVS_USER32(GetParent),
                                                         QIVS_USER32(GetWindow),
                                                         QIVS_USER32(EnumChildWindows),
                                                         QIVS_USER32(GetDesktopWindow),
                                                         QIVS_USER32(GetForegroundWindow),
                                                         QIVS_USER32(GetActiveWindow),
                                                         QIVS_USER32(GetWindowRect),
                                                         QIVS_USER32(GetClientRect),
                                                         QIVS_USER32(ScreenToClient),
                                                         QIVS_USER32(ClientToScreen),
                                                         QIVS_USER32(MapWindowPoints),
                                                         QIVS_USER32(WindowFromPoint),
                                                         QIVS_USER32(GetCursorPos),
                                                         QIVS_USER32(SetWindowPos),
                                                         QIVS_USER32(MoveWindow),
                                                         QIVS_USER32(AdjustWindowRect),
                                                         QIVS_USER32(AdjustWindowRectEx),
                                                         QIVS_USER32(SetWindowTextW),
                                                         QIVS_USER32(GetWindowTextW),
                                                         QIVS_USER32(GetWindowTextLengthW),
                                                         QIVS_USER32(GetClassNameW),
                                                         QIVS_USER32(GetDlgItem),
                                                         QIVS_USER32(GetDlgCtrlID),
                                                         QIVS_USER32(IsDlgButtonChecked),
                                                         QIVS_USER32(CheckDlgButton),
                                                         QIVS_USER32(SendDlgItemMessageW),
                                                         QIVS_USER32(SetDlgItemTextW),
                                                         QIVS_USER32(GetDlgItemTextW),
                                                         QIVS_USER32(SendMessageW),
                                                         QIVS_USER32(PostMessageW),
                                                         QIVS_USER32(CallWindowProcW),
                                                         QIVS_USER32(DefWindowProcW),
                                                         QIVS_USER32(DefDlgProcW),
                                                         QIVS_USER32(SendMessageTimeoutA),
                                                         QIVS_USER32(DialogBoxIndirectParamW),
                                                         QIVS_USER32(CreateDialogIndirectParamW),
                                                         QIVS_USER32(EndDialog),
                                                         QIVS_USER32(MapDialogRect),
                                                         QIVS_USER32(GetDialogBaseUnits),
                                                         QIVS_USER32(GetDC),
                                                         QIVS_USER32(ReleaseDC),
                                                         QIVS_USER32(BeginPaint),
                                                         QIVS_USER32(EndPaint),
                                                         QIVS_USER32(InvalidateRect),
                                                         QIVS_USER32(UpdateWindow),
                                                         QIVS_USER32(LockWindowUpdate),
                                                         QIVS_USER32(FillRect),
                                                         QIVS_USER32(FrameRect),
                                                         QIVS_USER32(DrawFocusRect),
                                                         QIVS_USER32(GetSysColor),
                                                         QIVS_USER32(GetSysColorBrush),
                                                         QIVS_USER32(GetTabbedTextExtentW),
                                                         QIVS_USER32(LoadImageW),
                                                         QIVS_USER32(LoadCursorW),
                                                         QIVS_USER32(SetCursor),
                                                         QIVS_USER32(SetScrollInfo),
                                                         QIVS_USER32(GetScrollInfo),
                                                         QIVS_USER32(SetWindowsHookExW),
                                                         QIVS_USER32(CallNextHookEx),
                                                         QIVS_USER32(UnhookWindowsHookEx),
                                                         QIVS_USER32(MessageBoxW),
                                                         QIVS_USER32(MessageBoxA),
                                                         QIVS_USER32(MessageBeep)});
#undef QIVS_USER32

}  // namespace
