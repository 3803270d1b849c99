// DrvEnablePDEV, DrvCompletePDEV and DrvDisablePDEV: a PDEV for a device context, with the
// settings of its DEVMODE derived (or taken from the thread's cache) and the device described.
#include <algorithm>
#include <cstring>
#include <memory>

#include "common/foundation/DriverContext.h"
#include "common/foundation/DrvDevmode.h"
#include "common/foundation/PrinterHandle.h"
#include "driver/gr/mono/qivs/pre/DdiFunctions.h"
#include "driver/gr/mono/qivs/pre/DeviceDescription.h"
#include "driver/gr/mono/qivs/pre/DeviceSettings.h"
#include "driver/gr/mono/qivs/pre/DevmodeRecord.h"
#include "driver/gr/mono/qivs/pre/DevmodeValidation.h"
#include "driver/gr/mono/qivs/pre/GrException.h"
#include "driver/gr/mono/qivs/pre/GraphicsModule.h"
#include "driver/gr/mono/qivs/pre/PaperGeometry.h"
#include "driver/gr/mono/qivs/pre/PdevLifetime.h"
#include "driver/gr/mono/qivs/pre/TlsAccess.h"
#include "driver/ui/mono/ddi/interface/datalayer/DriverDevmode.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaData.h"

namespace {

constexpr DWORD kGraphicsContextFlags = 22;

struct CacheKey {
    DWORD publicSum;
    DWORD privateSum;
};

// The public sum is computed, the private one is read from the record. The key is taken before any
// validation, because that may correct the DEVMODE; it therefore stands for the DEVMODE as the
// caller passed it, which is what the next look-up will compare.
CacheKey cacheKeyOf(PDEV& pdev) {
    const DrvDevmode_S& record = devmodeRecordOf(pdev).record(pdev.bdevmode);
    return {DriverDevmode::computePublicChecksum(&record), record.privateChecksum};
}

// The printer handle and the context come first because the settings model is made from them. Each
// object is stored in the PDEV at once, so when a later step raises, destroyPdev finds and deletes
// the earlier ones.
void createModelObjects(PDEV& pdev) {
    pdev.printerHandle = PrinterHandle::createFromHandle(pdev.printer);
    if (!pdev.printerHandle)
        throw GrException(" Bad Allocation : PrinterHandle. \n");
    pdev.context = new (std::nothrow) DriverContext(kGraphicsContextFlags);
    if (!pdev.context)
        throw GrException(" Bad Allocation : DriverContext. \n");
    pdev.metaData = MetaData::create(pdev.hModule, GraphicsModule::instance().lock(),
                                     pdev.printerHandle, pdev.context, nullptr);
    if (!pdev.metaData)
        throw GrException(" Bad Allocation : MetaData. \n");
}

// The path for a DEVMODE this thread has already described: validation, settings and paper look-up
// are skipped.
void restoreFromCache(PDEV& pdev, TlsAccess& tls, CacheKey key, ULONG gdiInfoSize,
                      GDIINFO* gdiInfo) {
    tls.restore(key.publicSum, key.privateSum, pdev, gdiInfo, gdiInfoSize, pdev.paper);
    pdev.colorDevice = TRUE;
    pdev.settingsRead = TRUE;
    // Needs the restored settings and paper, so it follows the restore; the surface size is
    // derived from them again.
    const GDIINFO gi = makeGdiInfo(pdev.settings, pdev.paper);
    pdev.surfaceWidth = static_cast<LONG>(gi.ulHorzRes);
    pdev.surfaceHeight = static_cast<LONG>(gi.ulVertRes);
}

// The path for a DEVMODE not in the cache. The order matters: the paper look-up reads the
// resolution from the settings, and the GDIINFO is built from settings and paper together. The
// entry is stored last, so a failed validation or settings step leaves nothing in the cache.
void describeAndCache(PDEV& pdev, TlsAccess& tls, CacheKey key, ULONG gdiInfoSize,
                      GDIINFO* gdiInfo) {
    if (!validateDevmode(&pdev, pdev.printer, pdev.bdevmode, FALSE))
        throw GrException("Validation Fail.\n");
    if (!fillDevData(&pdev))
        throw GrException("FillDevData Fail.\n");
    lookUpPaperGeometry(&pdev);
    fillGdiInfo(&pdev, gdiInfoSize, gdiInfo);
    // Built once more in full for the cache, since the caller's buffer has a size of its own,
    // gdiInfoSize.
    const GDIINFO gi = makeGdiInfo(pdev.settings, pdev.paper);
    tls.store(key.publicSum, key.privateSum, pdev, &gi, sizeof(gi), pdev.paper);
}

PDEV* enablePdev(const DEVMODEW* devmode, ULONG patternCount, HSURF* patterns, ULONG gdiInfoSize,
                 GDIINFO* gdiInfo, ULONG devInfoSize, DEVINFO* devInfo, HANDLE printer) {
    // Outside the try: if this raises, there is no PDEV to destroy.
    PDEV* pdev = createPdev();
    try {
        pdev->printer = printer;
        pdev->hModule = GraphicsModule::instance().module();
        if (!pdev->hModule)
            throw GrException("Bad Allocation : pdev->hModule.\n");
        if (!devmode)
            throw GrException("pdriv is NULL.\n");
        copyDevmode(*pdev, devmode);
        const CacheKey key = cacheKeyOf(*pdev);
        if (!printer)
            throw GrException("Arg is NULL.\n");
        createModelObjects(*pdev);
        TlsAccess* tls = GraphicsModule::instance().tlsAccess().get();
        if (!tls)
            throw GrException("Bad Allocation : g_tls_access.\n");
        // A hit takes both sums and the same printer handle.
        if (tls->find(key.publicSum, key.privateSum, printer))
            restoreFromCache(*pdev, *tls, key, gdiInfoSize, gdiInfo);
        else
            describeAndCache(*pdev, *tls, key, gdiInfoSize, gdiInfo);
        // Both paths leave settings and paper filled, so the halftone pattern size can be derived
        // here alike.
        const GDIINFO gi = makeGdiInfo(pdev->settings, pdev->paper);
        if (!fillDevInfo(pdev, devInfoSize, devInfo, gi.ulHTPatternSize))
            throw GrException("Bad Allocation : FillDevInfo Fail.\n");
        // Written only when the caller's buffer reaches to the end of cFonts.
        if (devInfo && devInfoSize >= offsetof(DEVINFO, cFonts) + sizeof(ULONG))
            devInfo->cFonts = 0;
        for (ULONG i = 0; patterns && i < patternCount; ++i)
            patterns[i] = nullptr;
        return pdev;
    } catch (...) {
        // Also frees the DEVMODE copy and whatever model objects were made before the failure.
        destroyPdev(pdev);
        throw;
    }
}

}  // namespace

// No C++ exception may cross into the engine, so each failure becomes a null DHPDEV.
DHPDEV WINAPI DrvEnablePDEV(DEVMODEW* devmode, LPWSTR, ULONG patternCount, HSURF* patterns,
                            ULONG gdiInfoSize, GDIINFO* gdiInfo, ULONG devInfoSize,
                            DEVINFO* devInfo, HDEV, LPWSTR, HANDLE printer) {
    try {
        return reinterpret_cast<DHPDEV>(enablePdev(devmode, patternCount, patterns, gdiInfoSize,
                                                   gdiInfo, devInfoSize, devInfo, printer));
    } catch (...) {
        return nullptr;
    }
}

// The engine's handle is stored here, not in DrvEnablePDEV, which leaves its HDEV parameter
// unused. An invalid PDEV is ignored.
void WINAPI DrvCompletePDEV(DHPDEV dhpdev, HDEV engineDevice) {
    if (PDEV* pdev = pdevIfValid(dhpdev))
        pdev->engineDevice = engineDevice;
}

// An invalid PDEV arrives as null, which destroyPdev ignores.
void WINAPI DrvDisablePDEV(DHPDEV dhpdev) {
    destroyPdev(pdevIfValid(dhpdev));
}
