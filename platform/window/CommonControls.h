// What the common controls share: notifications to the parent and the font they draw with.
#pragma once

#include <commctrl.h>

#include "platform/window/Window.h"

namespace platform::window {

// Fills the record's NMHDR (the control, its id, the code) and sends it to the control's
// parent as WM_NOTIFY; the parent's answer (0 for a control without a parent).
LRESULT notifyCode(HWND control, UINT code, NMHDR* header);
// The same with a bare NMHDR.
LRESULT notifyCode(HWND control, UINT code);
// The control's font (WM_SETFONT), else the dialog font.
HFONT fontOf(HWND h);
// WM_SETFOCUS / WM_KILLFOCUS of a control that shows its focus and tells its parent
// (NM_SETFOCUS, NM_KILLFOCUS): the flag follows, the control repaints.
void focusChanged(HWND h, UINT message, bool& focused);

}  // namespace platform::window
