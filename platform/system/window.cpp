#include <windows.h>

extern "C" HWND GetActiveWindow() {
    return nullptr;
}
