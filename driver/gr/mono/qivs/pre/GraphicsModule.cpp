/*
 * Sets up the lock and the per-thread cache at process attach and releases them at detach, through
 * one instance built on first use.
 */
#include "driver/gr/mono/qivs/pre/GraphicsModule.h"

#include "driver/gr/mono/qivs/pre/GrException.h"
#include "driver/gr/mono/qivs/pre/TlsAccess.h"

GraphicsModule& GraphicsModule::instance() {
    static GraphicsModule module;
    return module;
}

void GraphicsModule::attach(HINSTANCE module) {
    module_ = module;
    if (!lock_.isEnabled())
        lock_.initialize();
    tlsAccess_ = TlsAccess::create();
    if (!tlsAccess_)
        throw GrException("TlsAlloc failed.\n");
}

void GraphicsModule::detachThread() {
    if (tlsAccess_)
        tlsAccess_->freeThread();
}

void GraphicsModule::detachProcess() {
    // The calling thread's cache data goes first, while the lock still exists.
    detachThread();
    if (lock_.isEnabled())
        lock_.destroy();
}
