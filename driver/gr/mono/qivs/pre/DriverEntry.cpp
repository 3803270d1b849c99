/*
 * Answers the engine's start-up queries: whether the module runs in user mode, and which DDI
 * version and function table it offers. Refusals set the last error and return FALSE.
 */
#include "driver/gr/mono/qivs/pre/DriverEntry.h"

#include "driver/gr/mono/qivs/pre/DdiFunctions.h"

BOOL queryDriverInfo(DWORD mode, PVOID buffer, DWORD bufferSize, PDWORD needed) {
    if (mode != DRVQUERY_USERMODE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Set before the size check, so a caller with too small a buffer still learns the size.
    if (needed)
        *needed = sizeof(DWORD);
    if (!buffer || bufferSize < sizeof(DWORD)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    *static_cast<DWORD*>(buffer) = TRUE;  // the module runs in user mode
    return TRUE;
}

BOOL enableDriver(ULONG engineVersion, ULONG size, DRVENABLEDATA* data) {
    if (engineVersion < DDI_DRIVER_VERSION_NT5) {
        SetLastError(ERROR_BAD_DRIVER_LEVEL);
        return FALSE;
    }
    if (size < sizeof(DRVENABLEDATA) || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    data->iDriverVersion = DDI_DRIVER_VERSION_NT5_01_SP1;
    data->c = ddiTableCount();
    // The table itself is handed out, not a copy.
    data->pdrvfn = const_cast<DRVFN*>(ddiTable());
    return TRUE;
}
