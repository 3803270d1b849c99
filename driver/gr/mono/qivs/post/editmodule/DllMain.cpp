// The process entry point of QIVSed. The module keeps no process-wide state of its own: each
// document's edit-module object and post-processor instance live from the document's start to
// its end.
#include <windows.h>

QIVS_EXPORT BOOL DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
