// The job's brush cache: pattern brushes downloaded once per job and selected by number, and
// drv_realize_brush, which makes the printer's brush the current brush record.
#pragma once

#include <windows.h>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_page.h"

struct BRUSHENTRY;

// Brush record flags (byte 1): a pattern; without it the brush is solid.
constexpr BYTE BRUSH_PATTERNED = 0x80;
constexpr BYTE BRUSH_SOLID_ID = 0;

// Whether drv_realize_brush has nothing to send: no brush record is current, or the current
// one is solid and the printer has the solid brush selected (most objects).
inline bool drv_brush_in_force(const DEVSTATE* dev) {
    const BYTE* brush = dev->current_brush;
    return !brush || (!(brush[1] & BRUSH_PATTERNED) && (dev->pending.dirty & GSTATE_DIRTY_BRUSH) &&
                      dev->sent.brush_id == BRUSH_SOLID_ID);
}

// drv_realize_brush when the brush is not in force (or ctx or dev is null); 1 or 0.
int drv_realize_brush_change(DRIVERCTX* ctx, DEVSTATE* dev);
// Makes the printer's brush the current brush record (the brush cache); 1 or 0. Inline: asked
// before every object and glyph in every band, and the printer mostly has that brush already.
inline int drv_realize_brush(DRIVERCTX* ctx, DEVSTATE* dev) {
    if (ctx && dev && drv_brush_in_force(dev)) {
        return 1;
    }
    return drv_realize_brush_change(ctx, dev);
}

// The device memory counted for brushes at job start and after a reset, and its limit.
constexpr WORD BRUSH_MEMORY_FIRST_FREE = 556;
constexpr DWORD BRUSH_MEMORY_LIMIT = 0x4000;

// The two origin pairs of a 1-bit pattern: the shift to its first set bit and to its first
// clear bit. Answers 1.
int drv_brush_origin(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* pattern, BRUSHENTRY* entry);
// Selects a cached brush under number, with the origin pair that fits the pending colour;
// writes nothing when the device already has that brush and pair. 1 or 0.
int drv_brush_select(DRIVERCTX* ctx, DEVSTATE* dev, BRUSHENTRY* entry, BYTE number);
// Frees every entry of the cache and its copy of the pattern.
void drv_brush_cache_free(DEVSTATE* dev);
