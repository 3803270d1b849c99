/*
 * Checks a PDEV before use and reads its two capability values. Drawing calls go through
 * drawingPdev, which adds the job's state to the tag check.
 */
#include "driver/gr/mono/qivs/pre/Pdev.h"

#include "driver/ui/mono/ddi/interface/datalayer/CapsDBUtil.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaDataIF.h"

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

PDEV* drawingPdev(SURFOBJ* so, BOOL badPdev, BOOL& answer) {
    PDEV* pdev = checkedPdev(so ? so->dhpdev : nullptr);
    answer = badPdev;
    if (!pdev || !pdev->drawing)
        return nullptr;
    // Suppression is tested first: a job that is suppressed and has also failed to write still
    // answers TRUE.
    answer = (pdev->flags & PdevFlags::kJobSuppressed) ? TRUE : FALSE;
    if (pdev->flags & (PdevFlags::kJobSuppressed | PdevFlags::kWriteFailure))
        return nullptr;
    return pdev;
}

void readCapabilityValues(PDEV& pdev) {
    CapsDBIF* caps = pdev.metaData ? pdev.metaData->getCapsDB() : nullptr;
    pdev.keepPrintConditions =
        caps && CapsDBUtil::getCurrentValue(caps, L"increaseautokeepsettings") == L"on";
    pdev.colorDevice = !caps || CapsDBUtil::getCurrentValue(caps, L"colorspec") != L"monochrome";
    // Set even without a capability database, so a reset inside the document copies these values
    // instead of reading again.
    pdev.capsValuesRead = TRUE;
}
