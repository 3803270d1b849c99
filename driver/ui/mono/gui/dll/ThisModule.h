// The module the screen framework is linked into (the user-interface module or the hook
// plug-in), for the calls that want the instance of the code they call back.
#pragma once

#include <windows.h>

HMODULE thisModule();
