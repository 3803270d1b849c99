// The image optimiser: the page's drawing data pass through it on their way to the page's data
// file or the post-processor; it merges adjacent image records and re-codes images.
#pragma once

#include <windows.h>

struct EDITMODULE;
struct VSTOR;

// The settings of the optimiser's per-page state that the stream parser fills at page start.
struct OPTIMIZESETUP {
    BYTE artificial;      // GLOBALQIJL IMGARTIFICIAL is ON
    BYTE compressMode;    // GLOBALQIJL IMGCOMPMODE is MWACS
    BYTE forceShrink;     // the OTHER option flag of bit 7 of its third byte
    SHORT shrink;         // QIJLDATA IMGSHRINK
    SHORT threshold;      // QIJLDATA IMGTHRESHOLD
    WORD resolution;      // PAGEQIJL SRCRESOLUTIONW, low 16 bits
    BYTE accentPhoto;     // 0 off, 1 to 3 MODE1 to MODE3
    BYTE color;           // COLORSELECT is not MONO
    BYTE colorThreshold;  // CWACS when COLORSELECT is MONO, else 0
    signed char dynamicRange;
    BYTE monoMerge;  // IMGMONOMODEMERGE is ON
    BYTE mode;       // 15 spooled for reordering, 1 merge or form file, 14 otherwise
    BYTE store;      // drawing data go to the page's data file
};

// Takes the settings and resets the per-page state (framing, pending slots, raster operation).
BOOL optimizeWriteInit(EDITMODULE* em, const OPTIMIZESETUP* setup);
// 1 when the piece was consumed, 0 on a framing or write error, -1 when a record buffer cannot
// be had. Pieces may split records anywhere.
int optimizeWrite(EDITMODULE* em, VSTOR* output, const BYTE* data, DWORD length);
