// Colour profiles read into 17x17x17 RGB-to-RGB conversion tables, the two interpolations over
// them, and the composition of a luminance tone curve into a table. A table is indexed red
// first (red slowest, blue fastest); node (r, g, b) stands for the input levels 16r, 16g, 16b,
// node 16 for 255. All memory comes from the device state's heap.
#pragma once

#include <cstdint>

#include <windows.h>

#include "driver/gr/mono/qivs/post/postprocessor/cmm_entry.h"

struct DEVSTATE;

constexpr int CMM_GRID = 17;
constexpr DWORD CMM_NODES = CMM_GRID * CMM_GRID * CMM_GRID;

struct CMMTABLE {
    BYTE grid_points;  // of the profile's table, as recorded
    BYTE* plane[3];    // method 0: red, green and blue outputs, one byte per node each
    BYTE* lut;         // method 1: red, green, blue per node
};

// The profile header (128 bytes) with its numbers in host order, and the tag count.
struct CMMPROFILEHEADER {
    BYTE raw[128];
    DWORD size, version, device_class, color_space, connection_space, flags, intent;
    DWORD tag_count;
};

// Reads a profile from a memory image of imageSize bytes (file none) or from an open file
// (image none; the file is closed). Null when the profile is unusable or breaks its own bounds.
CMMTABLE* CMM_OpenProfile(BYTE method, const BYTE* image, DWORD imageSize, HANDLE file,
                          DEVSTATE* dev);
void CMM_CloseProfile(CMMTABLE* table, DEVSTATE* dev, BYTE method);
// A zero-filled table with the arrays of the method.
CMMTABLE* CMM_AllocTable(DEVSTATE* dev, BYTE method);
// The whole file from its start, in a heap buffer; the file is closed in every case.
BYTE* loadfile(HANDLE file, DWORD* size, DEVSTATE* dev);
// A converted copy of the header, or null when the image cannot hold its header and tag table.
CMMPROFILEHEADER* CMM_ReadProfileHeader(const BYTE* image, DWORD imageSize, DEVSTATE* dev);
// 1 with a heap copy of the tag's data and its size, 0 when the tag is missing or lies outside
// the image, or the copy cannot be made.
int CMM_ReadTag(const BYTE* image, DWORD imageSize, const CMMPROFILEHEADER* header,
                const char signature[4], BYTE** data, DWORD* dataSize, DEVSTATE* dev);

// Method 0: one colour, red-green-blue in and out.
int CMM_ConvertColor(const CMMTABLE* table, const BYTE in[3], BYTE out[3]);
// One output channel of the method-0 interpolation over the six corner nodes.
BYTE get_rgb_dash(const CMMTABLE* table, const DWORD corners[6], int fr, int fg, int fb,
                  int channel);
// Method 1: count blue-green-red triples in place, through the cache when one is given.
int CMM_ConvertColor_TET(const CMMTABLE* table, BYTE* bytes, DWORD count, CMMCACHE* cache);

// Rebuild the table so that converting through it equals converting the colour scaled by the
// curve at its luminance through the old table; 1, or 0 with the table unchanged.
int UpdateCMM_Table(DEVSTATE* dev, CMMTABLE* table, const BYTE curve[256]);
int UpdateCMM_Table_TET(DEVSTATE* dev, CMMTABLE* table, const BYTE curve[256], CMMCTRL* control);
