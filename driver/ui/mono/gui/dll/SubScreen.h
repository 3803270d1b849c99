// What the window components need of a sub-screen: the window that hosts it, through which a
// change of its page reaches the property page above it.
#pragma once

#include <windows.h>

#include "driver/ui/mono/gui/dll/Screen.h"

class SubScreen : public Screen {
  public:
    std::wstring getTypeName() const override { return L"SubScreen"; }
    virtual HWND getHostWindow() = 0;
};
