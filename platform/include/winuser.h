// Windows and message boxes. Message boxes never block: the text, caption and style are
// recorded and the answer is the one a test scripted (IDOK by default).
#pragma once

#include <windef.h>

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONSTOP = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONASTERISK = 0x40;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_APPLMODAL = 0x0;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;
constexpr UINT MB_SETFOREGROUND = 0x10000;
constexpr UINT MB_TOPMOST = 0x40000;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

extern "C" {
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
// The same with text of the ANSI code page, recorded as the wide box is.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// The calling thread's active window; the stand-in machine has no windows yet, so null.
HWND GetActiveWindow();
// Messages to windows. The machine has no top-level windows, so a broadcast reaches nobody and
// succeeds at once with a zero result.
LRESULT SendMessageTimeoutA(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                            UINT timeout, PDWORD_PTR result);
}

#define HWND_BROADCAST (reinterpret_cast<HWND>(0xffff))
constexpr UINT WM_WININICHANGE = 0x001A;
constexpr UINT SMTO_NORMAL = 0x0000;
