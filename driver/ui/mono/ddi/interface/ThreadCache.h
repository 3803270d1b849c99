// What one thread keeps between calls into the module: the objects of its last direct
// document-properties call and the last driver-default DEVMODE produced on it. Only its own
// thread touches it, so it takes no lock.
#pragma once

#include <array>
#include <memory>
#include <string>

#include <windows.h>

#include "common/foundation/DrvDevmode.h"

class DriverContext;
class Encrypt;
class PrinterHandle;
class PropertySheets;

// The last driver-default DEVMODE of the thread and the printer it was made for.
struct DefaultDevmodeCache_S {
    std::wstring printerName;
    std::array<BYTE, kDrvDevmodeSize> devmode{};
};

class ThreadCache {
  public:
    ThreadCache();
    ~ThreadCache();
    ThreadCache(const ThreadCache&) = delete;
    ThreadCache& operator=(const ThreadCache&) = delete;

    // Deletes the direct-call objects: the sheets with their context, then the printer name,
    // the printer handle and the translator. The default DEVMODE stays.
    void releaseDirectCall();

    // The cached default for the printer, or null.
    const DefaultDevmodeCache_S* defaultDevmodeFor(const std::wstring& printerName) const;
    // Replaces the default entry; on failure the thread is left without one.
    void storeDefaultDevmode(const std::wstring& printerName, const BYTE* devmode);

    std::unique_ptr<PropertySheets> sheets;
    std::unique_ptr<DriverContext> sheetsContext;
    std::unique_ptr<PrinterHandle> handle;
    std::wstring printerName;
    std::unique_ptr<Encrypt> translator;
    std::unique_ptr<DefaultDevmodeCache_S> defaultDevmode;
};
