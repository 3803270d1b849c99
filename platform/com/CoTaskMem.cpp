// Task memory over the C heap.
#include <cstdlib>

#include <combaseapi.h>
#include <windows.h>

#include "platform/core/faults.h"
#include "platform/module/module.h"

// Task memory is plain malloc memory here, and the module table offers both functions under
// ole32.dll.
extern "C" LPVOID CoTaskMemAlloc(SIZE_T size) {
    if (platform::faults::hit("CoTaskMemAlloc", L""))
        return nullptr;
    // malloc(0) may return null, which a caller would read as failure, so zero asks for one byte.
    return std::malloc(size ? size : 1);
}

extern "C" void CoTaskMemFree(LPVOID memory) {
    std::free(memory);
}

namespace {

platform::SystemModuleRegistrar g_ole32(
    L"ole32.dll", {{"CoTaskMemAlloc", reinterpret_cast<void*>(&CoTaskMemAlloc)},
                   {"CoTaskMemFree", reinterpret_cast<void*>(&CoTaskMemFree)}});

}  // namespace
