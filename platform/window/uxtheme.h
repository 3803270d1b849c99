// What the visual-style calls recorded of a window, for the window system and its tests.
#pragma once

#include <string>

#include <windows.h>

namespace platform::window {

// The application name SetWindowTheme gave the window; empty when none.
std::wstring windowTheme(HWND window);
// The flags EnableThemeDialogTexture left on the window; 0 when none.
DWORD dialogTexture(HWND window);

}  // namespace platform::window
