// The dither tables of a job.
#pragma once

struct DRIVERCTX;
struct DEVSTATE;
struct DITHERTABLE;

// Reads the tables of the file: 1 when read, 0 when no path was given, -1 on failure.
int init_dither(DRIVERCTX* ctx, DEVSTATE* dev, const char* path);
// Frees the tables.
void end_dither(DEVSTATE* dev);
