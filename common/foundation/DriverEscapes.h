// Escape numbers the printer interface module and the graphics module share.
#pragma once

#include <windows.h>

// Answers the job id of the device context's job (the document events ask the graphics module).
constexpr ULONG kEscapeJobId = 31001;
