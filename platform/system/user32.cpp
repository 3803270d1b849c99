// "user32.dll" as a virtual system module: the user32 calls the platform has so far, so that
// a module's import view lists them under that module.
#include <windows.h>

#include "platform/module/module.h"

namespace {

platform::SystemModuleRegistrar g_user32(L"user32.dll",
                                         {{"MessageBoxW", reinterpret_cast<void*>(&MessageBoxW)},
                                          {"MessageBoxA", reinterpret_cast<void*>(&MessageBoxA)}});

}  // namespace
