// The capability database module's own handle, recorded when the module is attached; the
// model store finds its archive and the extension list through it.
#pragma once

#include <windows.h>

HMODULE moduleHandle();
void setModuleHandle(HMODULE module);
