// Graphics band output: the band handlers of Rect, PolyLine, PolyBezier and Scanline records
// and the clip protocol every output handler shares. A drawing record goes out as a device
// object (defined once, used in each band it touches) or, when the driver scan-converts it, as
// the spans of each band. Clip records become the pending clip, which dl_out_clip sends before
// the next drawn object when the printer holds another one.
#pragma once

#include <cstdint>
#include <cstring>

#include <windows.h>

#include "driver/gr/mono/qivs/post/postprocessor/banding.h"
#include "driver/gr/mono/qivs/post/postprocessor/command.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_brush.h"
#include "driver/gr/mono/qivs/post/postprocessor/recfield.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"

struct GEREGION;

// dl_out_clip results.
constexpr int CLIP_UP_TO_DATE = 1;
constexpr int CLIP_OUTSIDE = 2;  // the object lies outside the pending clip: draw nothing
constexpr int CLIP_FAILED = 3;

DWORD mkbandinfo_rect(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
DWORD mkbandinfo_polybezier(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
DWORD mkbandinfo_scanline(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
int dl_out_rect(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
int dl_out_polybezier(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
int dl_out_scanline(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
// Copies a path command the banding keeps (its size, 4 bytes, then its bytes: see
// DEVSTATE::path_commands) to `to`; answers the end of the copy. Most are a line's few bytes,
// moved as two overlapping words or pairs of words rather than through the library's call.
inline BYTE* copy_kept_command(BYTE* to, const BYTE* kept) {
    const size_t n = u32At(kept);
    const BYTE* from = kept + 4;
    if (n >= 8 && n <= 16) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n > 16 && n <= 32) {
        std::memcpy(to, from, 16);
        std::memcpy(to + n - 16, from + n - 16, 16);
    } else {
        std::memcpy(to, from, n);
    }
    return to + n;
}
// Makes a path record's command into the path commands the banding keeps, as its first band
// does for a path drawn again later, without sending it: 1 kept (BANDINFO::path_command set),
// 0 when the record does not hold what it says (logged), -1 when the kept bytes have no room.
int dl_keep_path_command(DEVSTATE* dev, BANDINFO* info);
// dl_out_polybezier's drawing of a path object not converted by the driver, once the printer
// holds the state it is drawn with (clip, brush, colour, modes and, for a stroke, the line
// attributes): defined and used, or drawn by its own command in its last band. It sends no
// state, so the printer holds the same state after it; 1 or 0.
int dl_out_path_in_held_state(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);

// Sends the pending clip, which the printer does not hold, before info's object is drawn;
// dl_out_clip's results.
int send_pending_clip(DRIVERCTX* ctx, BANDINFO* info, DEVSTATE* dev);
// Whether the printer holds the pending clip (dl_out_clip sends nothing).
inline bool clip_in_force(const DEVSTATE* dev) {
    return dev->pending.clip_kind == CLIP_NONE || dev->pending.clip == dev->sent.clip;
}
// Brings the printer's clip up to the pending clip before info's object is drawn. Inline: asked
// before every object and glyph in every band, and the printer nearly always holds it already.
inline int dl_out_clip(DRIVERCTX* ctx, BANDINFO* info, DEVSTATE* dev) {
    if (clip_in_force(dev)) {
        return CLIP_UP_TO_DATE;
    }
    return send_pending_clip(ctx, info, dev);
}
// Uses (defining first when needed) the clip record as the printer's clip; 1 or 0.
int send_clip(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* clip);
// Sends the pending line attributes that differ from the sent ones; 1 or 0.
int send_line_attributes(DRIVERCTX* ctx, DEVSTATE* dev);
// Sends the pending background mode and raster operation where they differ; 1 or 0.
int send_paint_modes(DRIVERCTX* ctx, DEVSTATE* dev);
inline bool paint_modes_in_force(const DEVSTATE* dev) {
    return dev->pending.bk_mode == dev->sent.bk_mode && dev->pending.rop == dev->sent.rop;
}
// Whether the printer holds every line attribute of pending (what send_line_attributes would
// leave in sent): the fields send_line_attributes compares, kept in step with it.
inline bool line_attributes_in_force(const GSTATE& pending, const GSTATE& sent) {
    return pending.line_width == sent.line_width && pending.line_pattern == sent.line_pattern &&
           pending.style_shift == sent.style_shift && pending.line_cap == sent.line_cap &&
           pending.line_join == sent.line_join && pending.miter_limit == sent.miter_limit;
}
// Sends what the record's object is drawn with when it differs from what the printer holds:
// brush, colour, background mode and raster operation, and for a stroke the line attributes;
// 1 or 0. An object used again by its id in a later band needs them as much as at its
// definition: the printer draws it with the state it holds. Inline: asked before every object
// in every band; the modes and line attributes, which a page changes seldom, are sent from
// their own functions.
// Brush, colour, background mode and raster operation of the object about to be drawn; 1 or 0.
inline int send_paint_state(DRIVERCTX* ctx, DEVSTATE* dev) {
    if (!drv_realize_brush(ctx, dev) || !PrnSetColor(ctx, dev)) {
        return 0;
    }
    return paint_modes_in_force(dev) || send_paint_modes(ctx, dev) ? 1 : 0;
}
// Whether a record of this paint kind is stroked (and so drawn with the line attributes).
inline bool paint_kind_strokes(BYTE kind) {
    return kind == 0 || kind == 3 || kind == 4;
}
inline int send_object_state(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* record) {
    if (!send_paint_state(ctx, dev)) {
        return 0;
    }
    if (!paint_kind_strokes(sdl_paint_kind(record)) ||
        line_attributes_in_force(dev->pending, dev->sent)) {
        return 1;
    }
    return send_line_attributes(ctx, dev);
}
// The rectangle command of a Rect record; 1 or 0.
int rect_command(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* record);
// Code bytes of the rectangle and path commands, and the device memory of an object.
BYTE rect_code(const DEVSTATE* dev, BYTE paintKind, BYTE objectClass);
BYTE path_code(BYTE paintKind, BYTE objectClass);
// Fields of a path record that its object size reads.
constexpr size_t kPathPointCountAt = 24;  // the point count
constexpr BYTE kCompoundPathFlag = 0x10;  // byte 2: several subpaths
// Inline: taken for every drawn record of a page, and where each object is defined.
inline DWORD object_size(const DEVSTATE* dev, const BYTE* record) {
    const bool wide = dev->coord_width == CDCCOORD_4BYTE;
    if (record[0] == SDL_RECT) {
        return wide ? 136 : 128;
    }
    const uint64_t n = u32At(record + kPathPointCountAt);
    uint64_t size;
    if (record[0] == SDL_POLYBEZIER) {
        size = wide ? 4 * n + 140 : 4 * n + 132;
    } else if (record[2] & kCompoundPathFlag) {
        size = wide ? 4 * n + 144 : (2 * n + 139) & ~uint64_t{3};
    } else {
        size = wide ? 4 * n + 136 : (2 * n + 129) & ~uint64_t{3};
    }
    // A count no real path reaches charges the whole budget rather than wrapping to little.
    return size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(size);
}

int out_rect_object(DRIVERCTX* ctx, BANDINFO* info, DEVSTATE* dev);
int out_path_object(DRIVERCTX* ctx, BANDINFO* info, DEVSTATE* dev);
int out_scanline_record(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);

// Overdraw removal of pass 1.
bool is_opaque_fill(const DEVSTATE* dev, const BANDINFO* info);
void trim_previous_fill(BANDINFO* previous, BANDINFO* next);
void trim_rect(int32_t* previous, const int32_t* next);
// Shortens the spans of the previous fill's region list where the next one's cover them.
void trim_spans(GEREGION* previous, GEREGION* next);
