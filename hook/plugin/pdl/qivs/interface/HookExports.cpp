// The plug-in's process entry point and its three exports.
#include <windows.h>

#include <type_traits>

#include "common/include/HookInterface.h"
#include "hook/plugin/pdl/qivs/interface/HookEvents.h"
#include "hook/plugin/pdl/qivs/interface/PluginModule.h"

// Turns thread notifications off, installs the fault translator, then sets up the module lock;
// TRUE for every reason.
QIVS_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    // Windows calls this under the loader lock, so attach and detach must not load libraries or
    // wait for other threads. Thread reasons fall through to the return.
    if (reason == DLL_PROCESS_ATTACH)
        PluginModule::instance().attach(instance);
    else if (reason == DLL_PROCESS_DETACH)
        PluginModule::instance().detach();
    return TRUE;
}

QIVS_EXPORT HookHandle ActivateHook(HMODULE hostInstance, void* hostValue, DriverContext* context,
                                    PrinterHandle* printer, const wchar_t* name,
                                    const wchar_t* language, int32_t* status) {
    return HookEvents::activate(hostInstance, hostValue, context, printer, name, language, status);
}

// The handle comes from ActivateHook and is dead once this returns.
QIVS_EXPORT void InActivateHook(HookHandle hook) {
    HookEvents::inactivate(hook);
}

// The flags are passed on, but eventList does not read them.
QIVS_EXPORT int32_t GetEventHookFuncList(int32_t flags, EventHookFuncList* list) {
    return HookEvents::eventList(flags, list);
}

// Ties the exports to the function types declared for the host, so a changed parameter or return
// type fails the build instead of a call at run time.
static_assert(std::is_same<decltype(&ActivateHook), ActivateHookProc>::value, "ActivateHook");
static_assert(std::is_same<decltype(&InActivateHook), InActivateHookProc>::value, "InActivateHook");
static_assert(std::is_same<decltype(&GetEventHookFuncList), GetEventHookFuncListProc>::value,
              "GetEventHookFuncList");
