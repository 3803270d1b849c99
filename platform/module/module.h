// The virtual system modules of the stand-in: tables of exports the platform provides itself.
#pragma once

#include <initializer_list>
#include <mutex>
#include <string>

#include <windows.h>

#include "platform/testing/SystemModules.h"

namespace platform {

struct VirtualExport {
    const char* name;
    void* address;
};

// Registers the exports of a system module (name without case, with or without ".dll";
// ".drv" names are given whole, as "winspool.drv"). Several calls for one name add to it. The
// export names are kept, not copied: they live as long as the process (literals).
// Services register from a static initialiser of the platform library:
//   static platform::SystemModuleRegistrar reg(L"wtsapi32.dll", {{"WTSQuerySessionInformationW",
//       reinterpret_cast<void*>(&WTSQuerySessionInformationW)}});
void registerSystemModule(const std::wstring& name, std::initializer_list<VirtualExport> exports);

struct SystemModuleRegistrar {
    SystemModuleRegistrar(const std::wstring& name, std::initializer_list<VirtualExport> exports) {
        registerSystemModule(name, exports);
    }
};

bool systemModuleVersion(const std::wstring& module, DWORD& versionMS, DWORD& versionLS);

// True for the handle of a virtual system module.
bool isSystemModuleHandle(HMODULE module);

// The loader's lock, which the entry points run under and the image views are built under.
std::recursive_mutex& loaderMutex();

// The Linux path of a module mapped into the process at base (loaded by us or not); false for
// anything else, a virtual system module among them.
bool hostPathOfBase(HMODULE base, std::string& out);

// The name (as registered, "user32.dll") of the virtual system module that exports a function
// of that name at that address; null when none does. Under the loader's lock.
const std::wstring* systemModuleExporting(const std::string& function, const void* address);

// Drops what the image views kept of a module that is being unloaded (imagehlp.cpp).
void forgetImageViews(HMODULE base);

// Calls every attached module's DllMain with DLL_THREAD_DETACH on the calling thread, which is
// ending.
void notifyThreadDetach();

}  // namespace platform
