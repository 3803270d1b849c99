// The module's entry point: it records the module's own handle, through which the module finds
// its archive, its log settings and the device library beside it, and gives back libxml2's
// state when the module goes.
#include <windows.h>

#include <libxml/parser.h>

#include "driver/capsdb/capsdb/ModuleHandle.h"

QIVS_EXPORT BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    switch (reason) {
        case DLL_PROCESS_ATTACH:
            setModuleHandle(module);
            return TRUE;
        case DLL_PROCESS_DETACH:
            xmlCleanupParser();
            return TRUE;
        default:
            // libxml2 frees a thread's own state when the thread ends.
            return FALSE;
    }
}
