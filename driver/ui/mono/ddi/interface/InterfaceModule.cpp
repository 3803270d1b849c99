/*
 * Holds the state the exports share, from attach to detachProcess. Before attach there is no slot,
 * so threadCache gives null and detachThread does nothing. Afterwards a thread gets its cache on
 * demand, and detachThread deletes the one of the thread it runs on.
 */
#include "driver/ui/mono/ddi/interface/InterfaceModule.h"

#include <new>

#include "driver/ui/mono/ddi/interface/BadAllocation.h"
#include "driver/ui/mono/ddi/interface/GenericTLS.h"
#include "driver/ui/mono/ddi/interface/ThreadCache.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBDll.h"

InterfaceModule& InterfaceModule::instance() {
    // Made on the first call in the process; its destructor runs at process exit.
    static InterfaceModule module;
    return module;
}

void InterfaceModule::attach(HINSTANCE instance) {
    handle_ = reinterpret_cast<HMODULE>(instance);
    lock_.initialize();
    tls_.reset(required(GenericTLS::create(), "GenericTLS"));
    capsDB_.reset(required(CapsDBDll::create(handle_), "CapsDBDll"));
}

void InterfaceModule::detachThread() {
    if (!tls_)
        return;
    delete static_cast<ThreadCache*>(tls_->get());
    tls_->set(nullptr);
}

void InterfaceModule::detachProcess() {
    // The cache goes while the slot that leads to it still exists.
    detachThread();
    lock_.destroy();
    capsDB_.reset();
    tls_.reset();
}

ThreadCache* InterfaceModule::threadCache(bool create) {
    if (!tls_)
        return nullptr;
    auto* cache = static_cast<ThreadCache*>(tls_->get());
    if (cache || !create)
        return cache;
    cache = new (std::nothrow) ThreadCache;
    // A cache the slot does not hold could not be found again, so it is deleted at once.
    if (cache && !tls_->set(cache)) {
        delete cache;
        cache = nullptr;
    }
    return cache;
}
