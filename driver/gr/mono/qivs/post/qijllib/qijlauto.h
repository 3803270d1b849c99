// The automatic rendering mode: a job that asks for QIVSMODE AUTO gets MODE1 on a host fast
// enough for the printer model and the job's resolution, MODE3 otherwise.
#pragma once

#include <windows.h>

struct PJLPARSER;
struct GLOBALQIJL;

// Times a fixed piece of work at time-critical priority: elapsed milliseconds.
DWORD PJL_MeasureHostSpeed();
// 1 (MODE1) or 3 (MODE3) for a host that took the given milliseconds.
int PJL_DecideRenderingMode(PJLPARSER* parser, DWORD elapsed, const GLOBALQIJL* global);
