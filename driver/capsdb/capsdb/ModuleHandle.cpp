/*
 * Shares one module handle between threads through an atomic, null until set.
 */
#include "driver/capsdb/capsdb/ModuleHandle.h"

#include <atomic>

namespace {
std::atomic<HMODULE> ownHandle{nullptr};
}

HMODULE moduleHandle() {
    return ownHandle.load();
}

void setModuleHandle(HMODULE module) {
    ownHandle.store(module);
}
