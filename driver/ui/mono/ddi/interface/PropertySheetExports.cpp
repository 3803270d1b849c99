// The property-sheet entry points of the common property-sheet library.
#include <winddiui.h>
#include <windows.h>

// No property sheet is offered yet: both answer failure without making anything.
QIVS_EXPORT LONG DrvDocumentPropertySheets(PPROPSHEETUI_INFO, LPARAM) {
    return -1;
}

QIVS_EXPORT LONG DrvDevicePropertySheets(PPROPSHEETUI_INFO, LPARAM) {
    return -1;
}
