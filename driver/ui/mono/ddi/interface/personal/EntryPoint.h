// Binds an export of a module loaded at run time to its function type.
#pragma once

#include <windows.h>

template <typename F>
F bindEntryPoint(HMODULE module, const char* name) {
    // Through the generic function type, which any function pointer may be cast from.
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}
