// The two queries the engine makes before anything else.
#pragma once

#include <winddi.h>
#include <windows.h>

BOOL queryDriverInfo(DWORD mode, PVOID buffer, DWORD bufferSize, PDWORD needed);
BOOL enableDriver(ULONG engineVersion, ULONG size, DRVENABLEDATA* data);
