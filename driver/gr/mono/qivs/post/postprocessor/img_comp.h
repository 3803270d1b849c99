// The image coders: the run-length coder of rows and pattern brushes (below), and the block
// line coders of 24-bit colour (methods 1 to 4) and 8-bit gray (methods 11 to 13) images. Each
// call codes one unit: a line pair (the upper row, then the lower row rowBytes
// later) in 2x2 blocks, or the last line of an odd image in 1x2 blocks; pixels is the even
// pixel count of a row. The unit is a whole number of big-endian 32-bit words written at out;
// every predictor starts afresh in each unit. The coders allocate nothing.
#pragma once

#include <cstdint>

#include <windows.h>

// A colour coder answers the unit's length in bytes, or 0 when the unit cannot be reported in
// 16 bits (65,536 bytes or more): the image is then sent another way. Nothing bounds the
// output but the caller's room.
WORD cwacs4_code_line_pair(const BYTE* rows, WORD rowBytes, BYTE* out, BYTE padded, WORD pixels);
WORD cwacs4_code_line(const BYTE* row, WORD rowBytes, BYTE* out, BYTE padded, WORD pixels);
WORD cwacs3_code_line_pair(const BYTE* rows, WORD rowBytes, BYTE* out, BYTE padded, WORD pixels);
WORD cwacs3_code_line(const BYTE* row, WORD rowBytes, BYTE* out, BYTE padded, WORD pixels);
WORD cwacs2_code_line_pair(const BYTE* rows, WORD rowBytes, BYTE* out, BYTE padded, WORD pixels);
WORD cwacs2_code_line(const BYTE* row, WORD rowBytes, BYTE* out, BYTE padded, WORD pixels);
WORD cwacs1_code_line_pair(const BYTE* rows, WORD rowBytes, BYTE* out, BYTE padded, WORD pixels);
WORD cwacs1_code_line(const BYTE* row, WORD rowBytes, BYTE* out, BYTE padded, WORD pixels);

// A gray coder answers the unit's length in bytes, below rowBytes, or MWACS_TOO_LONG when the
// unit would be as long as a row or longer; it then writes no word that ends at or beyond
// rowBytes bytes.
constexpr int32_t MWACS_TOO_LONG = -2;
int32_t mwacs13_code_line_pair(const BYTE* rows, WORD rowBytes, BYTE* out, BYTE padded,
                               WORD pixels);
int32_t mwacs13_code_line(const BYTE* row, WORD rowBytes, BYTE* out, BYTE padded, WORD pixels);
int32_t mwacs12_code_line_pair(const BYTE* rows, WORD rowBytes, BYTE* out, BYTE padded,
                               WORD pixels);
int32_t mwacs12_code_line(const BYTE* row, WORD rowBytes, BYTE* out, BYTE padded, WORD pixels);
int32_t mwacs11_code_line_pair(const BYTE* rows, WORD rowBytes, BYTE* out, BYTE padded,
                               WORD pixels);
int32_t mwacs11_code_line(const BYTE* row, WORD rowBytes, BYTE* out, BYTE padded, WORD pixels);

// Codes the bytes into runs of repeated bytes and literal blocks, with the 00 bytes in front of
// each run folded into its header and trailing 00 bytes left out; answers the bytes written
// (0 for an empty or all-00 input). The output needs room for twice the input; inputs are at
// most 65,535 bytes, longer ones answer -1.
int32_t compress_runlength(const uint8_t* input, uint32_t length, uint8_t* output);
