// The image coders and commands: the block line coders of 24-bit colour (methods 1 to 4) and
// 8-bit gray (methods 11 to 13) images, the run-length coder of rows and pattern brushes, and
// the image command headers, coders and raw writers. A block line coder call codes one unit: a
// line pair (the upper row, then the lower row rowBytes later) in 2x2 blocks, or the last line
// of an odd image in 1x2 blocks; pixels is the even pixel count of a row. The unit is a whole
// number of big-endian 32-bit words written at out; every predictor starts afresh in each
// unit. The coders allocate nothing.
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
// The bytes compress_runlength certainly copies as literal bytes: all but the 00 bytes and
// those in runs of three or more equal bytes. The code of the input is at least this long.
uint32_t runlength_literal_floor(const uint8_t* input, uint32_t length);
// The kernels runlength_literal_floor may use: the widest one the processor has is taken. Tests
// run each.
enum class RunLengthKernel { Baseline, Wide };
bool runlength_has_kernel(RunLengthKernel kernel);
uint32_t runlength_literal_floor(RunLengthKernel kernel, const uint8_t* input, uint32_t length);

struct DRIVERCTX;
struct DEVSTATE;

// ---- image command headers ----

// Compression codes of the image commands.
constexpr BYTE IMG_COMP_RAW = 0;
constexpr BYTE IMG_COMP_RUNLENGTH = 1;  // rows of compress_runlength, each after its length
constexpr BYTE IMG_COMP_BILEVEL = 3;
constexpr BYTE IMG_COMP_BLOCK = 4;

// The bit-image header of a BitBlt record's working head (40 bytes).
int write_cdcheader_bitblt_for_IDLBitblt(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* head,
                                         BYTE compression);
// The bit-image header of a halftoned StretchBlt strip (working head of 56 bytes).
int write_cdcheader_bitblt(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* head, BYTE planes,
                           BYTE compression);
// The scaled-image header; type 0, 1, 2 or 4 (1, 4, 8 or 24 bits), any other fails unwritten.
int write_cdcheader_stretchblt(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* head, BYTE type,
                               BYTE compression, BYTE lineOrder);

// ---- coders ----

// The bilevel run code of length bytes; answers the output length (a multiple of 4), or 0 when
// it would not fit in room bytes.
uint32_t compress_bilevel(const BYTE* source, uint32_t length, BYTE* output, uint32_t room);

// The row run-length code of rows rows of rowLength bytes, stride bytes apart: each row's length
// (32-bit big-endian) and code. Gives up (-2) once the output reaches 90 % of rawSize, which
// therefore bounds what it writes; -2 also when memory or a row is too long.
constexpr int32_t IMG_CODER_GAVE_UP = -2;
int32_t compress_rgkm9(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* source, BYTE* output,
                       uint32_t rawSize, uint32_t rowLength, uint32_t stride, uint32_t rows);
// The same for 24-bit rows of pixels, each row rearranged into its first, second and third bytes
// of all pixels and coded over the whole stride.
int32_t compress_rgkm9_lineorder(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* source, BYTE* output,
                                 uint32_t rawSize, uint32_t pixels, uint32_t stride, uint32_t rows);

// 1 when the block codec may be tried for the image of the working head.
int can_use_block_codec(const DEVSTATE* dev, const BYTE* head);
// The room a block-coded image is given: (raw size + 4 rows) x 12 / 10 + 32 bytes. The block
// coders stay within it and give up when they would not.
uint64_t block_codec_room(uint64_t rawSize, uint32_t rows);
// The block codec of 8-bit gray rows (methods 11 to 13) and of 24-bit rows (methods 1 to 4):
// the method byte, then the coded row pairs; the output length or -2.
int32_t compress_mwacs(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* source, BYTE* output,
                       uint32_t width, uint32_t stride, uint32_t rows);
int32_t compress_cwacs(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* source, BYTE* output,
                       uint32_t rowBytes, uint32_t stride, uint32_t rows);

// ---- raw data ----

// Rows of bitsPerRow bits as one bit stream without row padding, the last byte filled with 0
// bits; workRowBytes (at least (bitsPerRow + 7) / 8) is the room of one output row.
int write_byte2bit(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* source, uint32_t bitsPerRow,
                   uint32_t rows, uint32_t workRowBytes, uint32_t stride);
// The first bytesPerRow bytes of each row.
int write_byte_each(DRIVERCTX* ctx, const BYTE* source, uint32_t bytesPerRow, uint32_t rows,
                    uint32_t stride);
