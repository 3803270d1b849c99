// An object that adds the driver's pages to one common property sheet: the user-interface
// module's pages, or the built-in sheet's.
#pragma once

#include <compstui.h>
#include <windows.h>

class GuiIF {
  public:
    virtual ~GuiIF() = default;
    // device: 1 for the device sheet, 0 for the document sheet.
    virtual bool addPages(int32_t device, HANDLE sheet, PFNCOMPROPSHEET callback) = 0;
    // True when the pages tell their applies but never a reset: what was not applied by the
    // time the sheet closes was cancelled.
    virtual bool tellsApplyOnly() const { return false; }
};

// The receiver of a property sheet's notifications (applied or reset).
class LiteDelegateIF;
