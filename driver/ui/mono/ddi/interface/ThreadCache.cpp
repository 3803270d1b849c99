/*
 * Releases a thread's direct-call objects in a fixed order and keeps a single default DEVMODE,
 * found again only by the exact printer name.
 */
#include "driver/ui/mono/ddi/interface/ThreadCache.h"

#include <cstring>
#include <new>

#include "common/foundation/DriverContext.h"
#include "common/foundation/PrinterHandle.h"
#include "driver/ui/mono/ddi/interface/BadAllocation.h"
#include "driver/ui/mono/ddi/interface/PropertySheets.h"
#include "driver/ui/mono/ddi/interface/services/Encrypt.h"

// Defined here because destroying the held pointers needs their complete types.
ThreadCache::ThreadCache() = default;

ThreadCache::~ThreadCache() {
    releaseDirectCall();
}

void ThreadCache::releaseDirectCall() {
    // PropertySheets is built on plain pointers to a handle and a translator, so it goes before
    // both.
    sheets.reset();
    sheetsContext.reset();
    printerName.clear();
    handle.reset();
    translator.reset();
}

const DefaultDevmodeCache_S* ThreadCache::defaultDevmodeFor(const std::wstring& name) const {
    if (!defaultDevmode || defaultDevmode->printerName != name)
        return nullptr;
    return defaultDevmode.get();
}

void ThreadCache::storeDefaultDevmode(const std::wstring& name, const BYTE* devmode) {
    defaultDevmode.reset();
    try {
        auto entry = std::unique_ptr<DefaultDevmodeCache_S>(
            required(new (std::nothrow) DefaultDevmodeCache_S, "DefaultDevmodeCache_S"));
        entry->printerName = name;
        // The source must hold kDrvDevmodeSize bytes.
        std::memcpy(entry->devmode.data(), devmode, kDrvDevmodeSize);
        defaultDevmode = std::move(entry);
    } catch (...) {
        defaultDevmode.reset();
    }
}
