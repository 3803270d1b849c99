// Debugger output: recorded, in order, for tests.
#pragma once

#include <windef.h>

extern "C" {
void OutputDebugStringW(LPCWSTR text);
void OutputDebugStringA(LPCSTR text);
}
