// The module's process entry point: the module-wide state is made at process attach (the module
// refuses to load when it cannot be) and each thread's cache is deleted when the thread ends.
#include <windows.h>

#include "common/foundation/StructuredException.h"
#include "driver/ui/mono/ddi/interface/InterfaceModule.h"

namespace {

BOOL attachProcess(HINSTANCE instance) {
    StructuredException::installTranslator();
    try {
        InterfaceModule::instance().attach(instance);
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
            InterfaceModule::instance().detachThread();
            return TRUE;
        case DLL_PROCESS_DETACH:
            InterfaceModule::instance().detachProcess();
            return TRUE;
        default:
            return TRUE;
    }
}
