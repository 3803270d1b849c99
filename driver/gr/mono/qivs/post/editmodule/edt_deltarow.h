// The delta-row image compressor: every row of an image is described by the bytes in which it
// differs from the row above it (the first row from a row of zeros), in replacement commands,
// each row behind its own 32-bit little-endian length.
#pragma once

#include <cstdint>

#include <windows.h>

struct EDITMODULE;

// Results of compressDeltaRows besides the byte count.
constexpr int32_t DELTAROW_BAD_ARGUMENT = -1;  // row size 0 or less, or no work buffer
constexpr int32_t DELTAROW_NO_ROOM = -2;       // the output would exceed its capacity

// Bytes of the work buffer that holds one encoded row.
inline uint64_t deltaRowWorkSize(LONG rowBytes) {
    return 2 * static_cast<uint64_t>(rowBytes) + 4;
}

// Codes rows of rowBytes bytes into output: the sum over all rows of 4 + row length. work holds
// deltaRowWorkSize(rowBytes) bytes, or is null to take one from the object's heap.
int32_t compressDeltaRows(EDITMODULE* em, const BYTE* rows, BYTE* output, LONG rowBytes,
                          LONG rowCount, DWORD capacity, BYTE* work);
// The command bytes of one row against its seed (null: a row of zeros).
DWORD encodeDeltaRow(const BYTE* row, const BYTE* seed, DWORD rowBytes, BYTE* output);
// The commands of the span [start, end) of row; anchor is where the previous replacement ended.
// Returns the output position after them.
BYTE* encodeReplacement(const BYTE* row, DWORD start, DWORD end, DWORD anchor, BYTE* output);
