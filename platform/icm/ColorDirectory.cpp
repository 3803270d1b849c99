// The folder of the machine's colour profiles (an export of "MSCMS.DLL").
#include <cstring>
#include <string>

#include <icm.h>
#include <windows.h>

#include "platform/core/export.h"
#include "platform/module/module.h"

// Answers a query for the local machine's colour profile folder with a fixed path, and registers
// the function under MSCMS.DLL during static initialisation.
extern "C" QIVS_PLATFORM_API BOOL GetColorDirectoryA(LPCSTR machineName, LPSTR buffer,
                                                     PDWORD size) {
    if (machineName || !size) {
        SetLastError(machineName ? ERROR_NOT_SUPPORTED : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string folder = "C:\\Windows\\System32\\spool\\drivers\\color";
    const DWORD needed = static_cast<DWORD>(folder.size() + 1);
    // A null buffer serves as a size query: it fails like a short one, but leaves in size the
    // bytes to allocate, here 39 characters and the terminating null, so 40.
    if (!buffer || *size < needed) {
        *size = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, folder.c_str(), needed);
    *size = needed;
    return TRUE;
}

namespace {

platform::SystemModuleRegistrar g_colorDirectory(L"MSCMS.DLL",
                                                 {{"GetColorDirectoryA",
                                                   reinterpret_cast<void*>(&GetColorDirectoryA)}});

}  // namespace
