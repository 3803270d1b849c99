// Kernel handles, and the current process and thread.
#pragma once

#include <windef.h>

extern "C" {
BOOL CloseHandle(HANDLE handle);
// The options are bits that combine: DUPLICATE_CLOSE_SOURCE | DUPLICATE_SAME_ACCESS = 0x3 moves a
// handle with its access unchanged.
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, LPHANDLE target,
                     DWORD access, BOOL inherit, DWORD options);
HANDLE GetCurrentProcess();
HANDLE GetCurrentThread();
DWORD GetCurrentProcessId();
DWORD GetCurrentThreadId();
}

constexpr DWORD DUPLICATE_CLOSE_SOURCE = 0x1;
// With this bit set, DuplicateHandle ignores its access argument.
constexpr DWORD DUPLICATE_SAME_ACCESS = 0x2;
