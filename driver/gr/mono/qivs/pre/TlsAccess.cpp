/*
 * Remembers, separately for each thread, what was derived for its recent DEVMODE and printer
 * pairs. thread() creates the calling thread's ThreadData on first use and keeps it in the TLS
 * slot, so the entries need no lock. Both find and restore rest on match, but restore throws on a
 * miss, so find is to be asked first. The destructor frees just the TLS index; each thread's
 * records go only through its own freeThread call.
 */
#include "driver/gr/mono/qivs/pre/TlsAccess.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "driver/gr/mono/qivs/pre/GrException.h"

struct TlsAccess::Entry {
    uint64_t key = 0;
    HANDLE printer = nullptr;
    JobSettings settings{};
    BYTE gdiInfo[kGdiInfoBytes] = {};
    PaperGeometry geometry{};
};

struct TlsAccess::ThreadData {
    int last = -1;
    Entry cacheArray[kEntries];
};

namespace {

uint64_t keyOf(DWORD publicSum, DWORD privateSum) {
    // The public sum fills the upper half: sums 1 and 2 give 0x0000000100000002.
    return (static_cast<uint64_t>(publicSum) << 32) | privateSum;
}

}  // namespace

std::shared_ptr<TlsAccess> TlsAccess::create() {
    DWORD index = TlsAlloc();
    if (index == TLS_OUT_OF_INDEXES)
        return nullptr;
    return std::shared_ptr<TlsAccess>(new TlsAccess(index));
}

TlsAccess::~TlsAccess() {
    TlsFree(index_);
}

TlsAccess::ThreadData& TlsAccess::thread() {
    auto* data = static_cast<ThreadData*>(TlsGetValue(index_));
    if (data)
        return *data;
    data = new (std::nothrow) ThreadData;
    if (!data)
        throw GrException("TlsData_S \n");
    if (!TlsSetValue(index_, data)) {
        delete data;
        throw GrException("TlsAccess::init error.\n");
    }
    return *data;
}

TlsAccess::Entry* TlsAccess::match(DWORD publicSum, DWORD privateSum, HANDLE printer) {
    // Unused entries have key 0, so refusing zero parts also keeps them from matching.
    if (publicSum == 0 || privateSum == 0)
        return nullptr;
    ThreadData& data = thread();
    const uint64_t key = keyOf(publicSum, privateSum);
    for (Entry& e : data.cacheArray)
        if (e.key == key && e.printer == printer)
            return &e;
    return nullptr;
}

bool TlsAccess::find(DWORD publicSum, DWORD privateSum, HANDLE printer) {
    return match(publicSum, privateSum, printer) != nullptr;
}

void TlsAccess::store(DWORD publicSum, DWORD privateSum, const PDEV& pdev, const void* gdiInfo,
                      ULONG gdiInfoSize, const PaperGeometry& geometry) {
    if (publicSum == 0 || privateSum == 0 || match(publicSum, privateSum, pdev.printer))
        return;
    ThreadData& data = thread();
    // Starts at -1, so the first entry goes to slot 0; after slot 4 the next one replaces slot 0,
    // the oldest.
    data.last = data.last + 1 >= kEntries ? 0 : data.last + 1;
    Entry& e = data.cacheArray[data.last];
    e.key = keyOf(publicSum, privateSum);
    e.printer = pdev.printer;
    e.settings = pdev.settings;
    std::memset(e.gdiInfo, 0, sizeof(e.gdiInfo));
    if (gdiInfo)
        std::memcpy(e.gdiInfo, gdiInfo, std::min(gdiInfoSize, kGdiInfoBytes));
    e.geometry = geometry;
}

void TlsAccess::restore(DWORD publicSum, DWORD privateSum, PDEV& pdev, void* gdiInfo,
                        ULONG gdiInfoSize, PaperGeometry& geometry) {
    Entry* e = match(publicSum, privateSum, pdev.printer);
    if (!e)
        throw GrException("TlsAccess::findCacheData error.\n");
    pdev.settings = e->settings;
    // Copies at most 320 bytes; a larger buffer keeps its own content beyond them.
    if (gdiInfo)
        std::memcpy(gdiInfo, e->gdiInfo, std::min(gdiInfoSize, kGdiInfoBytes));
    geometry = e->geometry;
}

void TlsAccess::freeThread() {
    auto* data = static_cast<ThreadData*>(TlsGetValue(index_));
    delete data;
    // The slot is emptied so that a later call in this thread makes new records instead of using
    // the deleted ones.
    TlsSetValue(index_, nullptr);
}
