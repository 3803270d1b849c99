// The shell's ShellExecuteW. The stand-in runs nothing: every request is recorded and answers
// success (a value above 32).
#pragma once

#include <windef.h>

extern "C" {
HINSTANCE ShellExecuteW(HWND owner, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters,
                        LPCWSTR directory, INT show);
}
