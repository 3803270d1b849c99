// Process status (the virtual module "psapi.dll").
//
// Machine setting "Processes": "id:image:owner;..." added to the processes always there (the
// idle process 0, "System" 4, "services.exe", "spoolsv.exe", the desktop shell "Explorer.EXE"
// owned by the explorer owner when there is one, and the calling process).
#pragma once

#include <windef.h>

extern "C" {
BOOL EnumProcesses(DWORD* processIds, DWORD size, DWORD* bytesReturned);
BOOL EnumProcessModules(HANDLE process, HMODULE* modules, DWORD size, LPDWORD needed);
DWORD GetModuleBaseNameW(HANDLE process, HMODULE module, LPWSTR baseName, DWORD size);
}
