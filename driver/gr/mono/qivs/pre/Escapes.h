// The graphics module's own escape numbers (DrvEscape is declared with the DDI functions).
#pragma once

#include <windows.h>

// Answers the file name of the post-processor with its first three letters replaced by "vlm".
constexpr ULONG kEscapeBarcodeCheck = 141;
// Answers the job id of the PDEV's job (the document events ask it).
constexpr ULONG kEscapeJobId = 31001;
