// The HTML Help viewer's entry point, bound from hhctrl.ocx at run time.
#pragma once

#include <windef.h>

#define HH_DISPLAY_TOPIC 0x0000

typedef HWND (*HtmlHelpWFunc)(HWND owner, LPCWSTR file, UINT command, DWORD_PTR data);
