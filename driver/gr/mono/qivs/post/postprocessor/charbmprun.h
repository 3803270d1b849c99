// The byte-run code of character bitmaps in the display list (compression kind 2).
#pragma once

#include <windows.h>

// What DecodeCharBitmapRuns answers for a code that does not fit the output or that ends
// inside an item: larger than any output, so that a caller comparing the decoded size with its
// buffer sees a failure.
constexpr DWORD CHARBMP_RUNS_INVALID = 0xFFFFFFFF;

// Expands codedLength bytes of byte-run code into output, writing at most outputSize bytes;
// answers the number of bytes written, or CHARBMP_RUNS_INVALID (nothing beyond outputSize and
// no byte beyond the code is touched).
DWORD DecodeCharBitmapRuns(DWORD codedLength, const BYTE* coded, BYTE* output, DWORD outputSize);
