/*
 * Answers window calls without any windows: no window is active, and a message succeeds only when
 * sent to HWND_BROADCAST.
 */
#include <windows.h>

extern "C" HWND GetActiveWindow() {
    return nullptr;
}

extern "C" LRESULT SendMessageTimeoutA(HWND window, UINT, WPARAM, LPARAM, UINT, UINT,
                                       PDWORD_PTR result) {
    if (result)
        *result = 0;
    if (window != HWND_BROADCAST) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return 1;
}
