// The process entry point of QIVSed: remembers the module handle and makes the module-wide lock
// at attach, deletes the lock at detach. Each document's edit-module object and post-processor
// instance live from the document's start to its end.
#include <windows.h>

#include "driver/gr/mono/qivs/post/editmodule/editmodule.h"

QIVS_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        edit_module_attach(instance);
    } else if (reason == DLL_PROCESS_DETACH) {
        edit_module_detach();
    }
    return TRUE;
}
