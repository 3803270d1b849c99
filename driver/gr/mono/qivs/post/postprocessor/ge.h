// The path engine's set-up calls that the post-processor core makes: one context per
// instance, created over the instance's pool, and the raster bounds and clip of each page.
#pragma once

#include "driver/gr/mono/qivs/post/postprocessor/mm.h"

struct GECONTEXT;

// The context, or null when the pool is null or an allocation fails.
GECONTEXT* ge_create(MMALLOCPROC allocate, MMFREEPROC release, MMPOOL* pool);
// Frees the context with its buffers; 0 for a null context, else 1.
int ge_delete(GECONTEXT* context);
// Raster bounds and fill flags; resets path and clip. 0 when width or height is not above 0.
int ge_setdevice(GECONTEXT* context, int left, int top, int width, int height, int flags);
