// The common controls' start: their classes are the machine's own, so only the record is checked.
#include <commctrl.h>
#include <windows.h>

extern "C" BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
    if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}
