// The video window of "msvfw32.dll" (bound by name): a child window that plays an AVI movie
// and answers MCI commands sent as messages. Positions and lengths are in frames; the stand-in
// plays on the platform clock and shows a frame, not the pictures.
#pragma once

#include <mmsystem.h>
#include <windef.h>

constexpr DWORD MCIWNDF_NOAUTOSIZEWINDOW = 0x0001;
constexpr DWORD MCIWNDF_NOPLAYBAR = 0x0002;
constexpr DWORD MCIWNDF_NOAUTOSIZEMOVIE = 0x0004;
constexpr DWORD MCIWNDF_NOMENU = 0x0008;
constexpr DWORD MCIWNDF_NOERRORDLG = 0x4000;

#define MCIWND_WINDOW_CLASS L"MCIWndClass"

constexpr UINT MCIWNDM_GETPOSITIONA = 0x0400 + 102;
constexpr UINT MCIWNDM_GETEND = 0x0400 + 105;
constexpr UINT MCIWNDM_SETZOOM = 0x0400 + 108;
constexpr UINT MCIWNDM_GETZOOM = 0x0400 + 109;
constexpr UINT MCIWNDM_GET_DEST = 0x0400 + 142;
constexpr UINT MCIWNDM_PUT_DEST = 0x0400 + 143;
constexpr UINT MCIWNDM_GETPOSITIONW = 0x0400 + 202;

typedef HWND (*MCIWNDCREATEWPROC)(HWND parent, HINSTANCE instance, DWORD style, LPCWSTR file);

extern "C" {
// The window, even when the movie cannot be opened (it then plays nothing).
HWND MCIWndCreateW(HWND parent, HINSTANCE instance, DWORD style, LPCWSTR file);
}
