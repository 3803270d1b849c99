// Telling the property sheet that a page changed: from any window of a screen, up through the
// sub-screens that host it, to the property page window. Pages shown in a sub-dialog belong to
// no property page and mark nothing changed.
#pragma once

#include <windows.h>

// The property page window the window's screen belongs to, or null.
HWND findPropertyPageWindow(HWND window);
// PSM_CHANGED to the property sheet with the page window; the message's answer, or 0 when the
// window belongs to no property page.
LRESULT notifyPageChanged(HWND window);
