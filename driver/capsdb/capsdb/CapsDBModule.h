// The capability database module's own handle: its DllMain records it at process attach;
// the model store and DeviceCommDll read it.
#pragma once

#include <windows.h>

class CapsDBModule {
  public:
    static HMODULE handle();
    static void recordHandle(HMODULE module);
};
