// Validation of a job's DEVMODE: without force a sealed DEVMODE of the driver (sizes and both
// checksums right) passes at once unless the authentication library is installed; otherwise
// the data layer's validation converts it in place.
#pragma once

#include <windows.h>

#include "driver/gr/mono/qivs/pre/Pdev.h"

BOOL validateDevmode(PDEV* pdev, HANDLE printer, BYTE* devmode, BOOL force);
