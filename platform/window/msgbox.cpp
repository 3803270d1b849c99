// Message boxes: real dialog windows on the calling thread (so hooks see their WM_NCCREATE and
// subclasses their WM_INITDIALOG), answered at once with the scripted answer (IDOK when none
// is left) and recorded with the rectangle they ended with.
#include <algorithm>

#include "platform/memory/extents.h"
#include "platform/testing/Recorder.h"
#include "platform/text/codepage.h"
#include "platform/window/DialogTemplate.h"
#include "platform/window/Window.h"

namespace platform::window {

namespace {

// Builds a dialog template in memory from the text, caption and button set, creates a real window
// from it, and closes it by sending the click for an answer chosen beforehand. MessageBoxA
// converts its strings and forwards to MessageBoxW, which takes the answer, lets showBox run the
// window and records the result. The answer returned is the one taken at the start, not one read
// back from the dialog.
struct BoxButton {
    int id;
    const wchar_t* text;
};

std::vector<BoxButton> buttonsOf(UINT type) {
    // The low four bits select the buttons, the rest being icon and other flags: MB_YESNO with
    // MB_ICONQUESTION is 0x24, which masks to 4, MB_YESNO.
    switch (type & 0xF) {
        case MB_OKCANCEL:
            return {{IDOK, L"OK"}, {IDCANCEL, L"Cancel"}};
        case MB_ABORTRETRYIGNORE:
            return {{IDABORT, L"&Abort"}, {IDRETRY, L"&Retry"}, {IDIGNORE, L"&Ignore"}};
        case MB_YESNOCANCEL:
            return {{IDYES, L"&Yes"}, {IDNO, L"&No"}, {IDCANCEL, L"Cancel"}};
        case MB_YESNO:
            return {{IDYES, L"&Yes"}, {IDNO, L"&No"}};
        case MB_RETRYCANCEL:
            return {{IDRETRY, L"&Retry"}, {IDCANCEL, L"Cancel"}};
        default:
            return {{IDOK, L"OK"}};
    }
}

INT_PTR CALLBACK boxProc(HWND box, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG)
        return TRUE;
    // Closes on any control's click with that control's id, without checking that the box has such
    // a button.
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        EndDialog(box, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

// The text's size in dialog units, measured with the dialog font and wrapped at 300 units.
SIZE textUnits(const std::wstring& text) {
    HDC hdc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(hdc, guiFont());
    LONG width = 0;
    // 450 pixels are the 300 units, at 6 pixels to 4 horizontal units.
    std::vector<std::wstring> lines = wrapText(hdc, text, 450);
    for (const std::wstring& line : lines)
        width = std::max(width, textSize(hdc, line).cx);
    // The old font goes back first, as a font should not be left selected in a context being
    // deleted.
    SelectObject(hdc, old);
    DeleteDC(hdc);
    // The width rounds up and gets 2 units to spare, so the text does not wrap again in its
    // control: 90 pixels give 365 / 6 = 60, plus 2. Each line is 8 units high.
    return SIZE{(width * 4 + 5) / 6 + 2, LONG(lines.size()) * 8};
}

std::vector<BYTE> boxTemplate(const std::wstring& text, const std::wstring& caption, UINT type) {
    constexpr short kMargin = 7, kButtonWidth = 50, kButtonHeight = 14, kGap = 4;
    const std::vector<BoxButton> buttons = buttonsOf(type);
    const SIZE t = textUnits(text);
    // Three buttons take 3 * 50 + 2 * 4 = 158 units, so the box is at least 172 wide with its
    // margins.
    const short buttonsWidth = short(buttons.size() * kButtonWidth + (buttons.size() - 1) * kGap);
    const short cx = short(std::max<LONG>(t.cx, buttonsWidth) + 2 * kMargin);
    const short cy = short(kMargin + t.cy + kMargin + kButtonHeight + kMargin);
    DialogTemplateWriter::Header h;
    h.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    h.exStyle = (type & MB_TOPMOST) ? WS_EX_TOPMOST : 0;
    h.cx = cx;
    h.cy = cy;
    h.title = caption;
    h.pointSize = 8;
    h.face = L"MS Shell Dlg";
    DialogTemplateWriter w(h);
    // 0x82 is the static control's class and 0xFFFF the usual id for a control nobody looks up.
    // SS_NOPREFIX shows an ampersand in the text as it is.
    w.addItem(WS_CHILD | WS_VISIBLE | SS_NOPREFIX, 0,
              RECT{kMargin, kMargin, kMargin + short(t.cx), kMargin + short(t.cy)}, 0xFFFF, 0x82,
              text);
    // The row of buttons is aligned to the right margin.
    short x = short(cx - kMargin - buttonsWidth);
    const short y = short(cy - kMargin - kButtonHeight);
    for (size_t i = 0; i < buttons.size(); ++i) {
        // The first button opens the group and is the default one, whatever default the type asks
        // for.
        const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) |
                            (i == 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        w.addItem(style, 0, RECT{x, y, short(x + kButtonWidth), short(y + kButtonHeight)},
                  DWORD(buttons[i].id), 0x80, buttons[i].text);
        x = short(x + kButtonWidth + kGap);
    }
    return w.bytes();
}

void centreOnScreen(HWND box) {
    RECT r{}, screen{};
    GetWindowRect(box, &r);
    GetWindowRect(GetDesktopWindow(), &screen);
    const LONG width = r.right - r.left, height = r.bottom - r.top;
    // On a 1024 by 768 screen a 200 by 100 box goes to 412, 334. Size and stacking order stay as
    // they are.
    SetWindowPos(box, nullptr, (screen.right - width) / 2, (screen.bottom - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
}

// Shows the box as a window, has it answered and answers where it stood.
RECT showBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type,
             int answer) {
    std::vector<BYTE> tmpl = boxTemplate(text, caption, type);
    // The registration is keyed by the vector's data pointer, so tmpl must not be resized until it
    // is unregistered after creation.
    registerExtent(tmpl.data(), tmpl.size());
    // Centred before WM_INITDIALOG, as Windows places a box: a hook may move it from there.
    struct Centring {
        static INT_PTR CALLBACK proc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
            if (message == WM_INITDIALOG)
                centreOnScreen(box);
            return boxProc(box, message, wParam, lParam);
        }
    };
    HWND box =
        createDialog(nullptr, tmpl.data(), owner ? rootOf(owner) : nullptr, &Centring::proc, 0);
    unregisterExtent(tmpl.data());
    RECT rect{};
    if (!box)
        return rect;
    ShowWindow(box, SW_SHOW);
    // Taken before the answer is sent, because handling it may destroy the box and leave nothing
    // to measure.
    GetWindowRect(box, &rect);
    // Goes through the window's procedure, so a subclass sees the click too. If the box has no
    // button with this id, the handle is null but boxProc still ends the dialog.
    send(box, WM_COMMAND, MAKEWPARAM(WORD(answer), BN_CLICKED),
         reinterpret_cast<LPARAM>(GetDlgItem(box, answer)));
    if (IsWindow(box)) {
        // Measured again in case the box moved while handling the click.
        GetWindowRect(box, &rect);
        DestroyWindow(box);
    }
    return rect;
}

}  // namespace

}  // namespace platform::window

extern "C" int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    const std::wstring body = text ? text : L"", title = caption ? caption : L"Error";
    // Taken before the box is shown: if a hook opens another box meanwhile, that one gets the next
    // answer and is recorded first.
    const int answer = platform::takeMessageBoxAnswer();
    const RECT rect = platform::window::showBox(owner, body, title, type, answer);
    platform::recordMessageBox(platform::MessageBoxRecord{owner, body, title, type, rect});
    return answer;
}

extern "C" int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    const std::wstring wideText = platform::multiByteToWide(text ? text : "");
    // A null caption is passed on as null so that MessageBoxW supplies its default title;
    // converting it to an empty string would lose that.
    if (!caption)
        return MessageBoxW(owner, wideText.c_str(), nullptr, type);
    return MessageBoxW(owner, wideText.c_str(), platform::multiByteToWide(caption).c_str(), type);
}
