// The graphics module's process-wide state, made at process attach and shared by every PDEV:
// its module handle, the module-wide lock handed to the settings-model objects, and the
// per-thread settings cache.
#pragma once

#include <memory>

#include <windows.h>

#include "common/foundation/CriticalSectionLock.h"

class TlsAccess;

class GraphicsModule {
  public:
    static GraphicsModule& instance();

    // Raises when the cache has no TLS index; the module then refuses to load.
    void attach(HINSTANCE module);
    void detachThread();
    void detachProcess();

    HMODULE module() const { return module_; }
    CriticalSectionLock* lock() { return &lock_; }
    const std::shared_ptr<TlsAccess>& tlsAccess() const { return tlsAccess_; }

  private:
    GraphicsModule() = default;

    HMODULE module_ = nullptr;
    CriticalSectionLock lock_;
    std::shared_ptr<TlsAccess> tlsAccess_;
};
