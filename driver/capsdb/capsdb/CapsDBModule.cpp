#include "driver/capsdb/capsdb/CapsDBModule.h"

#include <atomic>

namespace {
std::atomic<HMODULE> gModule{nullptr};
}

HMODULE CapsDBModule::handle() {
    return gModule.load();
}

void CapsDBModule::recordHandle(HMODULE module) {
    gModule.store(module);
}
