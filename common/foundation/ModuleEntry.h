// The process entry point of a module whose state is one object (Module::instance()) with
// attach, detachThread and detachProcess: the state is made at process attach, and the module
// refuses to load when it cannot be; each thread's cache goes when the thread ends.
#pragma once

#include <windows.h>

#include "common/foundation/StructuredException.h"

template <typename Module>
BOOL moduleEntry(HINSTANCE instance, DWORD reason) {
    switch (reason) {
        case DLL_PROCESS_ATTACH:
            StructuredException::installTranslator();
            try {
                Module::instance().attach(instance);
                return TRUE;
            } catch (...) {
                return FALSE;
            }
        case DLL_THREAD_DETACH:
            Module::instance().detachThread();
            return TRUE;
        case DLL_PROCESS_DETACH:
            Module::instance().detachProcess();
            return TRUE;
        default:
            return TRUE;
    }
}
