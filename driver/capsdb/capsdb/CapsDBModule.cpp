#include "driver/capsdb/capsdb/CapsDBModule.h"

#include "driver/capsdb/capsdb/ModuleHandle.h"

// One handle for the whole module: the model store reads it as moduleHandle().
HMODULE CapsDBModule::handle() {
    return moduleHandle();
}

void CapsDBModule::recordHandle(HMODULE module) {
    setModuleHandle(module);
}
