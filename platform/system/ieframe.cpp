// ieframe.dll: whether the process runs in Internet Explorer's protected mode, which the
// machine setting "ProtectedModeProcess" (default 0) says for every process of the machine.
#include <windows.h>

#include "platform/core/root.h"
#include "platform/module/module.h"

extern "C" HRESULT IEIsProtectedModeProcess(BOOL* result) {
    if (!result)
        return E_INVALIDARG;
    *result = platform::machineSettingNumber(L"ProtectedModeProcess", 0) != 0 ? TRUE : FALSE;
    return S_OK;
}

namespace {

platform::SystemModuleRegistrar g_ieframe(L"ieframe.dll",
                                          {{"IEIsProtectedModeProcess",
                                            reinterpret_cast<void*>(&IEIsProtectedModeProcess)}});

}  // namespace
