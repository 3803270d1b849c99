// The print log: the job's record through the print-log library.
#pragma once

#include <windows.h>

struct EDITMODULE;

BOOL logInit(EDITMODULE* em);
BOOL logEnd(EDITMODULE* em);
