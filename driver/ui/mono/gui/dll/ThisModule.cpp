/*
 * Finds the module that contains the address of thisModule itself, leaving its reference count
 * alone.
 */
#include "driver/ui/mono/gui/dll/ThisModule.h"

HMODULE thisModule() {
    HMODULE module = nullptr;
    GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&thisModule), &module);
    return module;
}
