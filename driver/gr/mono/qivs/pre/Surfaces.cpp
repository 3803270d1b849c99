// The drawing surface of a document: a banded bitmap the engine renders into in raster mode,
// a device-managed surface whose drawing calls reach the module in vector mode.
#include <algorithm>

#include "driver/gr/mono/qivs/pre/DdiFunctions.h"
#include "driver/gr/mono/qivs/pre/DeviceDescription.h"
#include "driver/gr/mono/qivs/pre/Surfaces.h"

namespace {

constexpr FLONG kBandHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT;
constexpr FLONG kVectorHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH |
                               HOOK_FILLPATH | HOOK_STROKEANDFILLPATH | HOOK_COPYBITS |
                               HOOK_STRETCHBLTROP;
static_assert(kBandHooks == 0x0B && kVectorHooks == 0x24EB, "surface hooks");

// Needs a positive width and height, checked before anything is computed from them; hooks is set
// only on success.
HSURF makeBandSurface(PDEV& pdev, FLONG& hooks) {
    if (pdev.surfaceWidth <= 0 || pdev.surfaceHeight <= 0)
        return nullptr;
    const bool oneBit = oneBitRaster(pdev.settings);
    const ULONG bits = oneBit ? 1 : 24;
    // Bits are rounded up to bytes, then to 4-byte rows: 101 pixels of 24 bits are 2424 bits, 303
    // bytes, and so a row of 304.
    const LONG rowBytes = static_cast<LONG>((pdev.surfaceWidth * bits + 7) / 8 + 3) / 4 * 4;
    const SIZEL size{pdev.surfaceWidth, bandHeight(pdev.surfaceWidth, pdev.surfaceHeight)};
    HBITMAP band =
        EngCreateBitmap(size, rowBytes, oneBit ? BMF_1BPP : BMF_24BPP, BMF_TOPDOWN, nullptr);
    if (!band)
        return nullptr;
    HSURF surface = reinterpret_cast<HSURF>(band);
    EngMarkBandingSurface(surface);
    hooks = kBandHooks;
    return surface;
}

HSURF makeDeviceSurface(PDEV& pdev, FLONG& hooks) {
    const SIZEL size{pdev.paper.printableWidthPx, pdev.paper.printableHeightPx};
    hooks = kVectorHooks;
    // The surface has no bitmap of its own; its handle value is the PDEV's address, so the PDEV
    // must outlive it.
    return EngCreateDeviceSurface(reinterpret_cast<DHSURF>(&pdev), size, BMF_24BPP);
}

}  // namespace

// Width must be positive, or the division by oneBitRow fails. A width of 4960 gives rows of 620
// bytes; 307200 / 620 is 495, rounded down to 492, plus 12 is 504 rows. A 24-bit band gets the
// same row count and so takes about 24 times the memory.
LONG bandHeight(LONG width, LONG height) {
    const LONG oneBitRow = (width + 31) / 32 * 4;
    const LONG rows = 307200 / oneBitRow / 12 * 12 + 12;
    return std::min(rows, height);
}

HSURF WINAPI DrvEnableSurface(DHPDEV dhpdev) {
    PDEV* pdev = checkedPdev(dhpdev);
    if (!pdev)
        return nullptr;
    FLONG hooks = 0;
    HSURF surface =
        pdev->settings.rasterMode ? makeBandSurface(*pdev, hooks) : makeDeviceSurface(*pdev, hooks);
    if (!surface)
        return nullptr;
    // The PDEV learns of the surface only after the association succeeds, so a failure must delete
    // it here; DrvDisableSurface would not find it.
    if (!EngAssociateSurface(surface, pdev->engineDevice, hooks)) {
        EngDeleteSurface(surface);
        return nullptr;
    }
    pdev->surface = surface;
    return surface;
}

void WINAPI DrvDisableSurface(DHPDEV dhpdev) {
    PDEV* pdev = pdevIfValid(dhpdev);
    if (!pdev || !pdev->surface)
        return;
    EngDeleteSurface(pdev->surface);
    // A second call finds null and returns instead of deleting the surface twice.
    pdev->surface = nullptr;
}
