// The dither tables of a job: threshold matrices read from the job's dither file, turned into
// one 1-bit pattern per gray level, and their parameter blocks.
#pragma once

#include <cstdint>

#include <windows.h>

struct DRIVERCTX;
struct DEVSTATE;

struct DITHERTABLE {
    uint8_t* params;    // the parameter block as in the file; null when none
    uint8_t* patterns;  // 256 level patterns of height rows of row_bytes; null when none
    uint16_t selector1;
    uint16_t selector2;
    uint16_t kind;
    uint16_t dither_type;
    uint16_t row_bytes;
    uint16_t width;
    uint16_t height;
    uint8_t extra[3];
    DWORD params_size;  // bytes at params
};

// Error codes of the dither file reader.
constexpr DWORD DITH_ERR_OPEN = 6;
constexpr DWORD DITH_ERR_MEMORY = 8;
constexpr DWORD DITH_ERR_NOT_LAYOUT_A = 11;
constexpr DWORD DITH_ERR_SEEK = 25;
constexpr DWORD DITH_ERR_READ = 30;

// An opened dither file of the first layout: its handle, header and table directory.
struct DITHFILE;

// Reads the tables of the file: 1 when read, 0 when no path was given, -1 on failure.
int init_dither(DRIVERCTX* ctx, DEVSTATE* dev, const char* path);
// Frees the tables.
void end_dither(DEVSTATE* dev);

DWORD DITH_OpenImaqualFile(DRIVERCTX* ctx, DEVSTATE* dev, DITHFILE** file, const char* path);
DWORD DITH_ReadImaqualFile(DRIVERCTX* ctx, DEVSTATE* dev, DITHFILE* file, DITHERTABLE** tables,
                           int16_t* count);
void DITH_CloseImaqualFile(DRIVERCTX* ctx, DEVSTATE* dev, DITHFILE** file);
DWORD DITH_ReadGmFile(DRIVERCTX* ctx, DEVSTATE* dev, const char* path);

// The pattern of a gray level: height rows of row_bytes.
inline const uint8_t* DITH_LevelPattern(const DITHERTABLE& table, int level) {
    return table.patterns + static_cast<size_t>(level) * table.row_bytes * table.height;
}
