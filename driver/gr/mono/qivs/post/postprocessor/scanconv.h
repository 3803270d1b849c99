// Scan conversion of the graphics records the printer cannot draw: their spans are computed
// in pass 1 of banding and written band by band; clips are kept in the path engine and saved.
#pragma once

#include <cstdint>

#include <windows.h>

struct DRIVERCTX;
struct DEVSTATE;
struct BANDINFO;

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
// The engine's clip to the page rectangle (0, 0)-(width, height).
void sc_clip_rect(DEVSTATE* dev, int32_t width, int32_t height);
