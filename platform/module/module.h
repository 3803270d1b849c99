// Modules: LoadLibrary over dlopen, and the virtual system modules (kernel32.dll,
// spoolss.dll, wtsapi32.dll, ...) whose exports the platform layer provides itself.
#pragma once

#include <initializer_list>
#include <string>

#include "platform/core/types.h"

typedef LONG_PTR(WINAPI* FARPROC)();

extern "C" {
HMODULE LoadLibraryW(LPCWSTR fileName);
HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE reserved, DWORD flags);
HMODULE LoadLibraryA(LPCSTR fileName);
BOOL FreeLibrary(HMODULE module);
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
HMODULE GetModuleHandleW(LPCWSTR moduleName);
BOOL GetModuleHandleExW(DWORD flags, LPCWSTR moduleName, HMODULE* module);
}

constexpr DWORD DONT_RESOLVE_DLL_REFERENCES = 0x00000001;
constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x00000002;
constexpr DWORD LOAD_WITH_ALTERED_SEARCH_PATH = 0x00000008;
constexpr DWORD LOAD_LIBRARY_AS_IMAGE_RESOURCE = 0x00000020;
constexpr DWORD LOAD_LIBRARY_SEARCH_SYSTEM32 = 0x00000800;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT = 0x00000002;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x00000004;

// DllMain reasons.
constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;
constexpr DWORD DLL_THREAD_ATTACH = 2;
constexpr DWORD DLL_THREAD_DETACH = 3;

namespace platform {

struct VirtualExport {
    const char* name;
    void* address;
};

// Registers the exports of a system module (name without case, with or without ".dll";
// ".drv" names are given whole, as "winspool.drv"). Several calls for one name add to it.
// Services register from a static initialiser of the platform library:
//   static platform::SystemModuleRegistrar reg(L"wtsapi32.dll", {{"WTSQuerySessionInformationW",
//       reinterpret_cast<void*>(&WTSQuerySessionInformationW)}});
void registerSystemModule(const std::wstring& name, std::initializer_list<VirtualExport> exports);

struct SystemModuleRegistrar {
    SystemModuleRegistrar(const std::wstring& name, std::initializer_list<VirtualExport> exports) {
        registerSystemModule(name, exports);
    }
};

// Test switches, undone when a test's machine is reset: an export or a whole module goes
// missing (LoadLibrary then fails with ERROR_MOD_NOT_FOUND, GetProcAddress with
// ERROR_PROC_NOT_FOUND), or the module reports another file version.
void removeSystemExport(const std::wstring& module, const char* exportName);
void removeSystemModule(const std::wstring& module);
void setSystemModuleVersion(const std::wstring& module, DWORD versionMS, DWORD versionLS);
bool systemModuleVersion(const std::wstring& module, DWORD& versionMS, DWORD& versionLS);

// The Windows system folder of the stand-in machine ("C:\Windows\System32").
std::wstring systemDirectory();

}  // namespace platform
