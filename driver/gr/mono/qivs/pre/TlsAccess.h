// The per-thread settings cache: a thread that creates device contexts again and again for the
// same printer and DEVMODE gets the derived settings, the GDIINFO and the page geometry back
// without asking the settings model. Five entries a thread, replaced round robin; the key is
// the DEVMODE's public checksum (computed) and its stored private checksum.
#pragma once

#include <memory>

#include <winddi.h>
#include <windows.h>

#include "driver/gr/mono/qivs/pre/Pdev.h"

class TlsAccess {
  public:
    static constexpr int kEntries = 5;
    static constexpr ULONG kGdiInfoBytes = 320;

    // Null when no TLS index is left.
    static std::shared_ptr<TlsAccess> create();
    ~TlsAccess();
    TlsAccess(const TlsAccess&) = delete;
    TlsAccess& operator=(const TlsAccess&) = delete;

    // A zero checksum part never matches.
    bool find(DWORD publicSum, DWORD privateSum, HANDLE printer);
    // Nothing when a key part is 0 or the key and printer are stored already.
    void store(DWORD publicSum, DWORD privateSum, const PDEV& pdev, const void* gdiInfo,
               ULONG gdiInfoSize, const PaperGeometry& geometry);
    // Raises "TlsAccess::findCacheData error.\n" when no entry matches.
    void restore(DWORD publicSum, DWORD privateSum, PDEV& pdev, void* gdiInfo, ULONG gdiInfoSize,
                 PaperGeometry& geometry);
    // Frees the calling thread's records.
    void freeThread();

  private:
    struct Entry;
    struct ThreadData;

    explicit TlsAccess(DWORD index) : index_(index) {}
    ThreadData& thread();
    Entry* match(DWORD publicSum, DWORD privateSum, HANDLE printer);

    DWORD index_;
};
