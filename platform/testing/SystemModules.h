// Switches on the machine's virtual system modules (kernel32.dll, spoolss.dll, wtsapi32.dll,
// ...), undone when a test's machine is reset.
#pragma once

#include <string>
#include <vector>

#include <windef.h>

namespace platform {

// An export or a whole module goes
// missing (LoadLibrary then fails with ERROR_MOD_NOT_FOUND, GetProcAddress with
// ERROR_PROC_NOT_FOUND), or the module reports another file version.
void removeSystemExport(const std::wstring& module, const char* exportName);
void removeSystemModule(const std::wstring& module);
void setSystemModuleVersion(const std::wstring& module, DWORD versionMS, DWORD versionLS);
// The Windows system folder of the stand-in machine ("C:\Windows\System32").
std::wstring systemDirectory();
// Every name LoadLibrary was given without a folder, in order, since the process started (not
// undone by a reset): on Windows such a load may take a file of that name from the
// application's folder.
std::vector<std::wstring> bareLibraryRequests();

}  // namespace platform
