#include "driver/gr/mono/qivs/pre/Pdev.h"

PDEV* pdevIfValid(DHPDEV dhpdev) {
    auto* pdev = reinterpret_cast<PDEV*>(dhpdev);
    if (!pdev || pdev->headTag != kPdevTag || pdev->tailTag != kPdevTag)
        return nullptr;
    return pdev;
}

PDEV* checkedPdev(DHPDEV dhpdev) {
    PDEV* pdev = pdevIfValid(dhpdev);
    if (!pdev)
        SetLastError(ERROR_INVALID_PARAMETER);
    return pdev;
}
