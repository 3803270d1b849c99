// The refusal of a DDI entry point whose work is not there yet: it checks its PDEV as every DDI
// function does and answers the failure with ERROR_CALL_NOT_IMPLEMENTED, so nothing is
// reported as printed that was not.
#pragma once

#include <winddi.h>
#include <windows.h>

#include "driver/gr/mono/qivs/pre/Pdev.h"

inline DHPDEV pdevOfSurface(SURFOBJ* so) {
    return so ? so->dhpdev : nullptr;
}

template <typename R>
R refuseUnbuilt(DHPDEV dhpdev, R failure) {
    if (checkedPdev(dhpdev))
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return failure;
}
