#include "platform/system/system.h"

extern "C" HWND GetActiveWindow() {
    return nullptr;
}
