
/*
 * Keeps the last error code per thread, so threads never overwrite each other's.
 */
#include <windows.h>

#include "platform/core/export.h"

namespace {
thread_local DWORD t_lastError = ERROR_SUCCESS;
}

extern "C" QIVS_PLATFORM_API DWORD GetLastError() {
    return t_lastError;
}

extern "C" QIVS_PLATFORM_API void SetLastError(DWORD code) {
    t_lastError = code;
}
