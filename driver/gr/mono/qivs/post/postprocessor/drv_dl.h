// Record dispatch: the block of 256 handler slots, indexed by the record id, through which the
// page reader hands each display-list record to its handler. Job start builds it.
#pragma once

#include <cstddef>
#include <cstdint>

#include <windows.h>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"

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

// Whether the block holds size more bytes: a reservation never fills a block to its end.
inline bool drv_dl_block_holds(const SDLBLOCK* block, size_t size) {
    return block && size < static_cast<size_t>(block->end - block->free);
}
// The next size bytes of a block that holds them, as the block holds them.
inline BYTE* drv_dl_take_from(SDLBLOCK* block, size_t size) {
    BYTE* at = block->free;
    block->free += size;
    return at;
}

// A block of the job heap with its header set; null when the heap is exhausted. Its bytes are
// zeroed as they are reserved.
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
    int32_t rotation;  // 0, 90, 180 or 270: applied to the records of the logical page
};

// Bytes of a fresh page-list block.
constexpr size_t SDLBLOCK_SIZE = 65536;

// Opens the page list of a new sheet: one fresh block, published in DEVSTATE; 1 or 0.
int drv_dl_sheet_start(IDLDISPATCH* dispatch, DRIVERCTX* ctx);
// A fresh block linked behind block, so that the next logical page starts a block of its own;
// the caller makes it the tail and counts its bytes. Null when the heap is exhausted.
SDLBLOCK* drv_dl_new_page(IDLDISPATCH* dispatch, SDLBLOCK* block);
// Reserves size bytes at the end of the page list (or of the form list); null on failure, the
// list staying as it was.
BYTE* _sdl_alloc(DRIVERCTX* ctx, size_t size);
BYTE* _sdl_alloc_form(DRIVERCTX* ctx, size_t size);
// _sdl_alloc_unwritten's long way: a new block, or a missing context or device (logged).
BYTE* _sdl_alloc_unwritten_beyond(DRIVERCTX* ctx, size_t size);
// _sdl_alloc without the zero fill, for a caller that writes every byte of the space at once.
// The in-block step is inline: every path and colour record reserves its object so, and a call
// costs more than the step.
inline BYTE* _sdl_alloc_unwritten(DRIVERCTX* ctx, size_t size) {
    SDLBLOCK* tail = ctx && ctx->dev ? ctx->sdl_tail : nullptr;
    return drv_dl_block_holds(tail, size) ? drv_dl_take_from(tail, size)
                                          : _sdl_alloc_unwritten_beyond(ctx, size);
}
// Gives back the last size bytes of the page list's latest reservation, from: a record that
// reserved room for all its objects at once keeps only those it stored. Anything else is
// left as it is.
void _sdl_give_back(DRIVERCTX* ctx, BYTE* from, size_t size);
// The record being read, when it was assembled whole in the spill, `read` bytes of it have been
// read and it is a block's size or more, as an object at the end of the page list: the spill's
// buffer becomes a block of the list where it lies, and the spill is gone. Null, nothing
// changed, when it cannot be taken so (not spilled, smaller, or the list is beyond its memory
// limit): the caller reads it into a reservation.
BYTE* _sdl_take_spill(DRIVERCTX* ctx, uint64_t length, uint64_t read);
// Opens the form list; 0 when it is open already or its first block cannot be had.
int drv_dl_form_start(DRIVERCTX* ctx);
// Releases the form list; 0 when none is open.
int drv_dl_form_end(DRIVERCTX* ctx);

// Fixed head length of a record by its id, and the length of the whole record from that head;
// false when the head's length is shorter than the head itself.
size_t drv_idl_head_length(BYTE id);
bool drv_idl_record_length(const BYTE* head, uint64_t* length);

// Makes one whole record available to drv_idl_read: 0 when it is, 1 when the input is used up
// and the next write must be awaited, -1 when a buffer cannot be had or a head is malformed.
int drv_idl_assemble(DRIVERCTX* ctx);
// Reads one record and dispatches it: 1 after an ordinary record, -1 after the page end record
// or on failure, 0 when no data is left.
int drv_idl_read(IDLDISPATCH* dispatch);
// The read loop of one write: 1 when the write is used up, -1 at the end of the logical page
// or on failure, 0 when no data was left for a record.
int drv_page_read_records(DRIVERCTX* ctx);
// Drops a record cut by the previous write (its head or its assembled part).
void drv_idl_input_reset(DRIVERCTX* ctx);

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
