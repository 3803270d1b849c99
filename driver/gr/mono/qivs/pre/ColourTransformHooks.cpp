// DrvIcmCreateColorTransform and DrvIcmDeleteColorTransform: the PDEV keeps the transforms the
// engine's colour management and the driver's own matching use.
#include "driver/gr/mono/qivs/pre/DdiFunctions.h"
#include "driver/gr/mono/qivs/pre/PdevDrawing.h"

HANDLE WINAPI DrvIcmCreateColorTransform(DHPDEV dhpdev, LOGCOLORSPACEW* colourSpace, PVOID, ULONG,
                                         PVOID destProfile, ULONG destProfileSize, PVOID, ULONG,
                                         DWORD) {
    PDEV* pdev = checkedPdev(dhpdev);
    if (!pdev || !pdev->drawing || !colourSpace)
        return nullptr;
    // An exception must not cross into the engine, so every failure inside the matching becomes a
    // null handle, as a missing PDEV, drawing or colour space does. The intent and the
    // driver-matching flag come from the settings derived from the DEVMODE.
    try {
        return pdev->drawing->writer().colourMatching().createTransform(
            *colourSpace, destProfile, destProfileSize,
            static_cast<LONG>(pdev->settings.renderingIntent), pdev->settings.icmByDriver != 0);
    } catch (...) {
        return nullptr;
    }
}

BOOL WINAPI DrvIcmDeleteColorTransform(DHPDEV dhpdev, HANDLE transform) {
    PDEV* pdev = checkedPdev(dhpdev);
    if (!pdev || !pdev->drawing)
        return FALSE;
    // The transform goes back to the same colour matching object that createTransform was called
    // on, which belongs to the PDEV's drawing.
    return pdev->drawing->writer().colourMatching().deleteTransform(
        transform, pdev->settings.icmByDriver != 0);
}
