// The module's exports besides DllMain: the engine's first two queries and the driver's end.
#include <winddi.h>
#include <windows.h>

#include "driver/gr/mono/qivs/pre/DriverEntry.h"

extern "C" {

QIVS_EXPORT BOOL WINAPI DrvQueryDriverInfo(DWORD mode, PVOID buffer, DWORD bufferSize,
                                           PDWORD needed) {
    return queryDriverInfo(mode, buffer, bufferSize, needed);
}

QIVS_EXPORT BOOL WINAPI DrvEnableDriver(ULONG engineVersion, ULONG size, DRVENABLEDATA* data) {
    return enableDriver(engineVersion, size, data);
}

QIVS_EXPORT void WINAPI DrvDisableDriver() {}

}  // extern "C"
