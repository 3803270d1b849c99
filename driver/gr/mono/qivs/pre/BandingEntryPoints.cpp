// DrvStartBanding and DrvNextBand: in raster mode the engine renders each page into the band
// bitmap one band at a time, and every band goes to the display list as an image.
#include <cstring>

#include "driver/gr/mono/qivs/pre/DdiFunctions.h"
#include "driver/gr/mono/qivs/pre/ImageRecording.h"
#include "driver/gr/mono/qivs/pre/PdevDrawing.h"
#include "driver/gr/mono/qivs/pre/records/ClipRecorder.h"
#include "driver/gr/mono/qivs/pre/records/GraphicStateRecords.h"

namespace {

constexpr uint32_t kCopyRop = 0xCC;
constexpr ROP4 kCopyRop4 = 0xCCCC;
constexpr POINTL kNoBand{-1, -1};

bool has(const PDEV& pdev, DWORD flag) {
    return (pdev.flags & flag) != 0;
}

PDEV* bandingPdev(SURFOBJ* so, POINTL* origin) {
    PDEV* pdev = checkedPdev(so ? so->dhpdev : nullptr);
    if (!pdev || !pdev->drawing)
        return nullptr;
    if (!origin) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return pdev;
}

// White: every byte of the band bitmap 0xFF.
bool clearBand(SURFOBJ* band) {
    if (!band->pvBits)
        return false;
    std::memset(band->pvBits, 0xFF, band->cjBits);
    return true;
}

bool startBandState(PDEV& pdev) {
    DisplayListWriter& w = displayListOf(pdev);
    return ClipRecorder(w.buffer(), w.clip()).recordClip(nullptr) != ClipResult::Failed &&
           GraphicStateRecords(w.buffer(), w.state(), w.activeMatching()).writeRop(kCopyRop);
}

bool recordBand(PDEV& pdev, SURFOBJ* band) {
    ImageCall call;
    call.source = band;
    call.destination = RECTL{pdev.bandLeft, pdev.bandTop, pdev.bandLeft + band->sizlBitmap.cx,
                             pdev.bandTop + band->sizlBitmap.cy};
    call.sourceRect = RECTL{0, 0, band->sizlBitmap.cx, band->sizlBitmap.cy};
    call.rop4 = kCopyRop4;
    return recordImage(pdev, call) != FALSE;
}

}  // namespace

BOOL WINAPI DrvStartBanding(SURFOBJ* so, POINTL* origin) {
    PDEV* pdev = bandingPdev(so, origin);
    if (!pdev)
        return FALSE;
    // With EMF spooling the engine starts no page of its own.
    if (pdev->settings.emfSpooling && !pdev->pageStartedForBanding) {
        if (!DrvStartPage(so))
            return FALSE;
        pdev->pageStartedForBanding = FALSE;
    }
    pdev->bandLeft = pdev->bandTop = pdev->bandCount = 0;
    *origin = POINTL{0, 0};
    if (has(*pdev, PdevFlags::kJobSuppressed))
        return TRUE;
    if (!startBandState(*pdev))
        return FALSE;
    return clearBand(so) ? TRUE : FALSE;
}

BOOL WINAPI DrvNextBand(SURFOBJ* so, POINTL* origin) {
    PDEV* pdev = bandingPdev(so, origin);
    if (!pdev)
        return FALSE;
    ++pdev->bandCount;
    const LONG bottom = pdev->bandTop + so->sizlBitmap.cy;
    POINTL next = bottom >= pdev->surfaceHeight ? kNoBand : POINTL{pdev->bandLeft, bottom};
    if (has(*pdev, PdevFlags::kJobSuppressed) || pdev->settings.passThrough) {
        next = kNoBand;
    } else {
        // A band that cannot be recorded ends the page as failed: it is not reported printed.
        if (has(*pdev, PdevFlags::kWriteFailure) || !recordBand(*pdev, so) || !clearBand(so)) {
            *origin = kNoBand;
            return FALSE;
        }
        pdev->bandLeft = next.x;
        pdev->bandTop = next.y;
    }
    *origin = next;
    if (next.x != kNoBand.x || next.y != kNoBand.y)
        return TRUE;
    return DrvSendPage(so);
}
