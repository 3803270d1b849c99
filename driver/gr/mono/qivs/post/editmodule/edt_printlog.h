// The print log: the job's record through the print-log library.
#pragma once

#include <windows.h>

struct EDITMODULE;

BOOL logInit(EDITMODULE* em);
// Counts the paper side being printed (the current paper) in the job's record.
BOOL fillLog2(EDITMODULE* em);
BOOL logEnd(EDITMODULE* em);
