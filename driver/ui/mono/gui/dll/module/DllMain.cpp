// The user-interface module's process entry point: it keeps the module's instance.
#include <windows.h>

#include "common/foundation/StructuredException.h"
#include "driver/ui/mono/gui/dll/module/PropertySheetEntry.h"

// The instance is stored at process attach, before a caller can reach the exports, because
// guiModuleInstance hands it to later library loads and window creation. An unknown reason answers
// FALSE.
QIVS_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    switch (reason) {
        case DLL_PROCESS_ATTACH:
            StructuredException::installTranslator();
            setGuiModuleInstance(instance);
            return TRUE;
        case DLL_PROCESS_DETACH:
        case DLL_THREAD_ATTACH:
        case DLL_THREAD_DETACH:
            return TRUE;
        default:
            return FALSE;
    }
}
