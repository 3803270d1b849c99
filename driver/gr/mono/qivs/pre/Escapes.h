// The graphics module's own escape numbers (DrvEscape is declared with the DDI functions).
#pragma once

#include <windows.h>

#include "common/foundation/DriverEscapes.h"

// Answers the file name of the post-processor with its first three letters replaced by "vlm".
constexpr ULONG kEscapeBarcodeCheck = 141;
