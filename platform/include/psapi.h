// Process status (the virtual module "psapi.dll").
//
// Machine setting "Processes": "id:image:owner;..." added to the processes always there (the
// idle process 0, "System" 4, "services.exe", "spoolsv.exe", the desktop shell "Explorer.EXE"
// owned by the explorer owner when there is one, and the calling process). The owner may be
// followed by the process's loaded modules, "id:image:owner|C:\dir\a.dll|C:\dir\b.dll"; a
// record with the id of a process always there only adds modules to it. A program given by a
// bare image name runs from the system folder.
#pragma once

#include <windef.h>

extern "C" {
BOOL EnumProcesses(DWORD* processIds, DWORD size, DWORD* bytesReturned);
BOOL EnumProcessModules(HANDLE process, HMODULE* modules, DWORD size, LPDWORD needed);
// The program's path for a null module.
DWORD GetModuleFileNameExA(HANDLE process, HMODULE module, LPSTR fileName, DWORD size);
DWORD GetModuleBaseNameW(HANDLE process, HMODULE module, LPWSTR baseName, DWORD size);
}
