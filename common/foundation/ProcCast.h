// An export's address as its own function type:
//   auto f = procCast<int (*)(int)>(GetProcAddress(module, "f"));
// (a direct cast from FARPROC draws -Wcast-function-type).
#pragma once

#include <windows.h>

template <typename F>
F procCast(FARPROC proc) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(proc));
}
