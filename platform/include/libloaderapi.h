// Modules: LoadLibrary over dlopen, and the virtual system modules (kernel32.dll,
// spoolss.dll, wtsapi32.dll, ...) whose exports the platform layer provides itself.
//
// - A module's handle is its load address, so GetModuleHandleExW(FROM_ADDRESS) of any address
//   inside it (found with dladdr) gives the same handle LoadLibrary returned. A virtual
//   module's handle is a distinct address of the platform's own; its file name is
//   "C:\Windows\System32\<name>".
// - A bare name is looked up in the system modules, then among the modules already loaded,
//   then as a file in the process's folder, the current folder and the system folder. A name
//   without extension gets ".dll"; a final "." means no extension.
// - Each LoadLibrary counts a reference; the module's exported
//   extern "C" BOOL DllMain(HINSTANCE, DWORD, LPVOID) gets DLL_PROCESS_ATTACH on the first and
//   DLL_PROCESS_DETACH when FreeLibrary drops the last. A FALSE answer to the attach is
//   followed by the detach, the module is unloaded and the load fails with
//   ERROR_DLL_INIT_FAILED. Data-file loads do not call DllMain. A thread that has set a
//   thread-local storage value (TlsSetValue) calls every attached module's DllMain with
//   DLL_THREAD_DETACH when it ends; other threads do not.
// - Files are opened with dlopen(RTLD_NOW | RTLD_LOCAL): a missing symbol fails the load
//   (ERROR_PROC_NOT_FOUND), a file that is not ELF gives ERROR_BAD_EXE_FORMAT. With
//   LOAD_WITH_ALTERED_SEARCH_PATH the module's DT_NEEDED libraries that lie in its own folder
//   are loaded from there first (recursively), so the dynamic linker binds them rather than
//   searching its own paths; without the flag the dynamic linker's rules apply (RUNPATH, then
//   the system's library folders).
// - GetProcAddress answers only the module's own exports, not those of its dependencies.
#pragma once

#include <windef.h>

typedef LONG_PTR(WINAPI* FARPROC)();

extern "C" {
HMODULE LoadLibraryW(LPCWSTR fileName);
HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE reserved, DWORD flags);
HMODULE LoadLibraryA(LPCSTR fileName);
HMODULE LoadLibraryExA(LPCSTR fileName, HANDLE reserved, DWORD flags);
BOOL FreeLibrary(HMODULE module);
// The module's DllMain gets no DLL_THREAD_ATTACH or DLL_THREAD_DETACH from now on.
BOOL DisableThreadLibraryCalls(HMODULE module);
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
// The program's own file (a null module) is the machine setting "ProgramFile" when it is set,
// so that a test can place the program on its machine.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
HMODULE GetModuleHandleW(LPCWSTR moduleName);
HMODULE GetModuleHandleA(LPCSTR moduleName);
BOOL GetModuleHandleExW(DWORD flags, LPCWSTR moduleName, HMODULE* module);
}

constexpr DWORD DONT_RESOLVE_DLL_REFERENCES = 0x00000001;
constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x00000002;
constexpr DWORD LOAD_WITH_ALTERED_SEARCH_PATH = 0x00000008;
constexpr DWORD LOAD_LIBRARY_AS_IMAGE_RESOURCE = 0x00000020;
constexpr DWORD LOAD_LIBRARY_SEARCH_SYSTEM32 = 0x00000800;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_PIN = 0x00000001;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT = 0x00000002;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x00000004;

// DllMain reasons.
constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;
constexpr DWORD DLL_THREAD_ATTACH = 2;
constexpr DWORD DLL_THREAD_DETACH = 3;
