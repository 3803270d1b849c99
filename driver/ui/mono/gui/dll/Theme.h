// Visual-style effects, applied only where the common controls of version 6 are in use (the
// calling thread's activation context selects them) and the theme library can be bound.
#pragma once

#include <windows.h>

namespace Theme {

// The major version of the common controls the thread's context selects; 0 when unknown.
DWORD commonControlsMajorVersion();
// The tab texture behind the dialog; true when it was enabled.
bool enableDialogTabTexture(HWND window);
// The explorer look of list and tree views; true when it was set.
bool setExplorerTheme(HWND window);
// A brush that tiles the tab body's texture over the screen window, aligned to the tab
// control's display area; null when styles are off or anything fails. The caller owns it.
HBRUSH createTabBackgroundBrush(HWND tabControl, HWND screenWindow);

// Where the texture of a part that size is drawn in its bitmap so that its tiles line up
// with the display area (in the screen window's coordinates).
RECT tabDrawingRect(const RECT& displayArea, SIZE part);

}  // namespace Theme
