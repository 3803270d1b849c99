// Visual styles ("UxTheme.DLL", bound by name). The stand-in machine's styles are on unless
// the machine setting "ThemeActive" is 0; the tab control's body is the one themed part, a
// fixed texture.
#pragma once

#include <windef.h>

typedef HANDLE HTHEME;

// EnableThemeDialogTexture's flags.
constexpr DWORD ETDT_DISABLE = 0x01;
constexpr DWORD ETDT_ENABLE = 0x02;
constexpr DWORD ETDT_USETABTEXTURE = 0x04;
constexpr DWORD ETDT_ENABLETAB = ETDT_ENABLE | ETDT_USETABTEXTURE;

// Parts of the class "Tab".
constexpr int TABP_BODY = 10;

// GetThemePartSize's kinds of size.
enum THEMESIZE { TS_MIN = 0, TS_TRUE = 1, TS_DRAW = 2 };

extern "C" {
BOOL IsThemeActive();
// Null when styles are off or no class of the ";"-separated list is themed.
HTHEME OpenThemeData(HWND window, LPCWSTR classList);
HRESULT CloseThemeData(HTHEME theme);
HRESULT DrawThemeBackground(HTHEME theme, HDC hdc, int part, int state, const RECT* rect,
                            const RECT* clip);
HRESULT GetThemePartSize(HTHEME theme, HDC hdc, int part, int state, const RECT* rect,
                         THEMESIZE kind, SIZE* size);
HRESULT SetWindowTheme(HWND window, LPCWSTR appName, LPCWSTR idList);
HRESULT EnableThemeDialogTexture(HWND window, DWORD flags);
}
