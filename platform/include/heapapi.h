// Private heaps: a heap owns every block allocated from it, and destroying the heap frees
// them all.
#pragma once

#include <windef.h>

constexpr DWORD HEAP_NO_SERIALIZE = 0x00000001;
constexpr DWORD HEAP_GENERATE_EXCEPTIONS = 0x00000004;
constexpr DWORD HEAP_ZERO_MEMORY = 0x00000008;

extern "C" {
// The process's own heap, made on first use and never destroyed.
HANDLE GetProcessHeap();
// maximumSize 0: the heap grows as needed. Null when the heap cannot be made.
HANDLE HeapCreate(DWORD options, SIZE_T initialSize, SIZE_T maximumSize);
BOOL HeapDestroy(HANDLE heap);
// Null (ERROR_NOT_ENOUGH_MEMORY) when the block cannot be had; fault point "HeapAlloc".
LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID block);
}
