// Scan conversion of the graphics records the printer cannot draw: their spans are computed
// in pass 1 of banding and written band by band; clips are kept in the path engine and saved.
#pragma once

#include <cstdint>

#include <windows.h>

#include "driver/gr/mono/qivs/post/postprocessor/ge.h"

struct DRIVERCTX;
struct DEVSTATE;
struct BANDINFO;

// The spans of one painting pass of a record (or a saved clip), chained in the record's
// BANDINFO. Drawn objects keep groups and region copies in the pool, saved clips in the heap.
struct SPANGROUP {
    int32_t kind;  // the pass: 0 stroke, 1 even-odd fill, 2 winding fill; 5 or 6 a saved clip
    GEREGION* regions;
    SPANGROUP* next;
    SPANGROUP* last;  // kept in the first group of the chain only
};

// Rasterises the record into the span groups of info; 0, or -1 on failure.
int scTrans(DRIVERCTX* ctx, BYTE* record, BANDINFO* info, DEVSTATE* dev);
// The record's spans of the current band; 1 or 0.
int out_span_groups(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
// A Rect marked simple, drawn as rows of spans in the current band; 1 or 0.
int out_simple_rect(DRIVERCTX* ctx, BANDINFO* info, DEVSTATE* dev);
// Sends the saved clip of a clip path record; 1 or 0.
int sc_send_saved_clip(DRIVERCTX* ctx, BANDINFO* clip, DEVSTATE* dev);
// Frees a saved clip chain.
void free_saved_clip(DEVSTATE* dev, void* chain);
// Returns the span groups of a drawn object and their region copies to the pool.
void free_span_groups(DEVSTATE* dev, void* chain);
// The engine's clip to the page rectangle (0, 0)-(width, height).
void sc_clip_rect(DEVSTATE* dev, int32_t width, int32_t height);
// The engine's line attributes of a page: round caps and joins, the page pen width, solid.
void sc_init_line_attr(DRIVERCTX* ctx, DEVSTATE* dev);
// The engine's line attributes from the pending graphics state.
void sc_set_line_attr(DRIVERCTX* ctx, DEVSTATE* dev);
// Paints the engine's path by paint kind: stroke, fills, clips; 1 or 0.
int sc_paint(int kind, DEVSTATE* dev);
// Adds one sub-path of a PolyLine (integer points) or PolyBezier record (28.4 points) to the
// engine's path, reading no further than end; *next is set behind it. 0, or -1 when the
// sub-path runs past the record or the engine refuses.
int sc_add_polyline(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* subpath, const BYTE* end, int open,
                    int kind, const BYTE** next);
int sc_add_polybezier(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* subpath, const BYTE* end, int open,
                      int kind, const BYTE** next);
// Builds and paints a PolyLine or PolyBezier record, or a Rect record; 1 or 0.
int sc_polybezier(DRIVERCTX* ctx, DEVSTATE* dev, BYTE* record, int kind);
int sc_rect(DRIVERCTX* ctx, DEVSTATE* dev, BYTE* record, int kind);
// The span callback of scTrans: copies the regions into a new group of the record.
int sc_collect_spans(int result, GEREGION* first, unsigned userCount, void** user);
// Clip reset, brush, colour (the pass's own colour of a two-colour record when passColor is
// 1), background mode and raster operation before spans; 1 or 0.
int prepare_span_output(DRIVERCTX* ctx, DEVSTATE* dev, BYTE kind, int passColor);
// A region list's part in the current band, moved by (dx, dy); 1 or 0.
int out_span_regions(DRIVERCTX* ctx, DEVSTATE* dev, GEREGION* regions, int32_t dx, int32_t dy,
                     BYTE kind, int passColor);
// Rows top .. bottom - 1 of columns left .. right - 1 as single spans; 1 or 0.
int sc_send_rect_rows(DRIVERCTX* ctx, DEVSTATE* dev, int32_t left, int32_t top, int32_t right,
                      int32_t bottom, BYTE kind);
// Copies the engine's clip into a new group of the pending clip's record; 1 or 0.
int sc_save_clip(DEVSTATE* dev);
// Saves the pending path clip when it is scan-converted and not saved yet; 1 only when a
// needed save failed.
int sc_keep_clip(DEVSTATE* dev);
