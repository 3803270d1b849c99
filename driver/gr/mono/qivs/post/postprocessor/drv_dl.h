// Record dispatch: the block of 256 handler slots, indexed by the record id, through which the
// page reader hands each display-list record to its handler. Job start builds it.
#pragma once

#include <windows.h>

struct DRIVERCTX;
struct DEVSTATE;
struct IDLDISPATCH;
struct MMAPFILE;

// One block of a page list: its header, then the stored records back to back up to free.
struct SDLBLOCK {
    MMAPFILE* mapping;  // the temporary file behind the block, or null for a heap block
    SDLBLOCK* next;
    BYTE* free;  // first unused byte
    BYTE* end;   // one past the block
};

// A zeroed block of the job heap with its header set; null when the heap is exhausted.
SDLBLOCK* dl_page_init(DEVSTATE* dev);
// Releases the chain of blocks from block on.
void dl_page_free(DEVSTATE* dev, SDLBLOCK* block);

// A record handler: the record id is already consumed. Answers the number of page-list objects
// added, or -1 on failure.
typedef int (*IDLHANDLER)(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev);

constexpr int IDLDISPATCH_SLOTS = 256;

struct IDLDISPATCH {
    DRIVERCTX* ctx;
    DEVSTATE* dev;
    IDLHANDLER handlers[IDLDISPATCH_SLOTS];
};

// The handlers of the record ids.
int idlRect(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev);                  // 0x10
int idlPolyBezier(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev);            // 0x11
int idlPolyLine(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev);              // 0x12
int idlScanline(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev);              // 0x13
int idlStretchBlt(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev);            // 0x20
int idlSetColor(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev);              // 0x30
int idlSetRop(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev);                // 0x31
int idlSetBackgroundMode(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev);     // 0x32
int idlSetLineStyle(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev);          // 0x33
int idlLineStyleShift(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev);        // 0x34
int idlSetLineCap(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev);            // 0x35
int idlSetLineJoin(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev);           // 0x36
int idlResetClip(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev);             // 0x37
int idlDefineBrush(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev);           // 0x40
int idlDefineFont(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev);            // 0x50
int idlPutChar(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev);               // 0x51
int idlPutString(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev);             // 0x52
int idlPutCharBitmap(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev);         // 0x53
int idlRegistCharBitmap(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev);      // 0x54
int idlPutStringEx(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev);           // 0x55
int idlDefineFontEx(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev);          // 0x56
int idlPutCharBitmapUnCache(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev);  // 0x57
int idlPageStart(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev);             // 0x60
int idlPageEnd(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev);               // 0x61
int idlReadComment(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev);           // 0x70
