// The module's process entry point: the module-wide state is made at process attach (the module
// refuses to load when it cannot be) and each thread's cache records go when the thread ends.
#include <windows.h>

#include "common/foundation/StructuredException.h"
#include "driver/gr/mono/qivs/pre/GraphicsModule.h"

namespace {

BOOL attachProcess(HINSTANCE instance) {
    StructuredException::installTranslator();
    try {
        GraphicsModule::instance().attach(instance);
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

}  // namespace

QIVS_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    switch (reason) {
        case DLL_PROCESS_ATTACH:
            return attachProcess(instance);
        case DLL_THREAD_DETACH:
            GraphicsModule::instance().detachThread();
            return TRUE;
        case DLL_PROCESS_DETACH:
            GraphicsModule::instance().detachProcess();
            return TRUE;
        default:
            return TRUE;
    }
}
