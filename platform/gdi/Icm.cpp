// Colour management an application turns on: colour spaces, SetICMMode, and the driver's
// colour transform for a device that matches colours itself (GCAPS_ICM), made from the DC's
// colour space (sRGB when none is selected) and the engine's sRGB destination profile.
#include "platform/core/export.h"
#include "platform/gdi/ColorProfile.h"
#include "platform/gdi/Dc.h"

namespace platform::gdi {

namespace {

bool deviceDoesIcm(const Dc& dc) {
    return dc.printer && (dc.device->devInfo.flGraphicsCaps & GCAPS_ICM) &&
           dc.device->drv<PFN_DrvIcmCreateColorTransform>(INDEX_DrvIcmCreateColorTransform);
}

LOGCOLORSPACEW colorSpaceOf(const Dc& dc) {
    auto cs = std::dynamic_pointer_cast<ColorSpaceObject>(lookupObject(dc.colorSpace));
    if (cs)
        return cs->lcs;
    LOGCOLORSPACEW lcs{};
    lcs.lcsSignature = LCS_SIGNATURE;
    lcs.lcsVersion = 0x400;
    lcs.lcsSize = sizeof(LOGCOLORSPACEW);
    lcs.lcsCSType = LCS_sRGB;
    lcs.lcsIntent = LCS_GM_IMAGES;
    return lcs;
}

bool beginIcm(Dc& dc) {
    if (!deviceDoesIcm(dc) || dc.icmTransform)
        return true;
    auto create = dc.device->drv<PFN_DrvIcmCreateColorTransform>(INDEX_DrvIcmCreateColorTransform);
    LOGCOLORSPACEW lcs = colorSpaceOf(dc);
    // The driver only reads the profile; the engine keeps it for the process.
    auto& profile = const_cast<std::vector<BYTE>&>(srgbProfile());
    dc.icmTransform = create(dc.device->pdev, &lcs, nullptr, 0, profile.data(),
                             static_cast<ULONG>(profile.size()), nullptr, 0, 0);
    return dc.icmTransform != nullptr;
}

}  // namespace

void endIcm(Dc& dc) {
    if (!dc.icmTransform)
        return;
    if (auto del = dc.device->drv<PFN_DrvIcmDeleteColorTransform>(INDEX_DrvIcmDeleteColorTransform))
        del(dc.device->pdev, dc.icmTransform);
    dc.icmTransform = nullptr;
}

}  // namespace platform::gdi

using namespace platform::gdi;

extern "C" {

QIVS_PLATFORM_API int SetICMMode(HDC hdc, int mode) {
    Dc* dc = dcOf(hdc);
    if (!dc)
        return 0;
    if (mode == ICM_QUERY)
        return dc->icmMode;
    if (mode != ICM_ON && mode != ICM_OFF && mode != ICM_DONE_OUTSIDEDC)
        return 0;
    if (mode == ICM_ON && !beginIcm(*dc))
        return 0;
    if (mode != ICM_ON)
        endIcm(*dc);
    dc->icmMode = mode;
    return mode;
}

QIVS_PLATFORM_API HCOLORSPACE CreateColorSpaceW(LOGCOLORSPACEW* lcs) {
    if (!lcs || lcs->lcsSignature != LCS_SIGNATURE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto c = std::make_shared<ColorSpaceObject>();
    c->lcs = *lcs;
    return static_cast<HCOLORSPACE>(addObject(c));
}

QIVS_PLATFORM_API HCOLORSPACE SetColorSpace(HDC hdc, HCOLORSPACE cs) {
    Dc* dc = dcOf(hdc);
    if (!dc || !std::dynamic_pointer_cast<ColorSpaceObject>(lookupObject(cs)))
        return nullptr;
    HCOLORSPACE old = dc->colorSpace;
    dc->colorSpace = cs;
    return old ? old : cs;
}

QIVS_PLATFORM_API BOOL DeleteColorSpace(HCOLORSPACE cs) {
    return DeleteObject(cs);
}

}  // extern "C"
