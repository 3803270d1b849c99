// Scan conversion: the point buffer's closed polygons become region records under a fill rule,
// restricted to the raster rectangle; in paint mode the result, clipped, goes to the span
// callback. Rectangles and single lines skip the edge processing; other polygons are cut into
// y-monotonic chains whose per-row extents are kept as integer deltas, and only very large
// ones fall back to float edges.
#pragma once

#include "driver/gr/mono/qivs/post/postprocessor/ge.h"

// Pixel index: truncation for v >= 0, truncation of v - 1 below (-0.5 gives -1, -2 gives -3).
// Values beyond +-2^30 are held there, so that no conversion overflows.
inline int32_t ge_px(float v) {
    constexpr float limit = 1073741824.0f;
    if (!(v > -limit))  // also NaN
        return v != v ? 0 : -int32_t(limit);
    if (v >= limit)
        return int32_t(limit);
    return v >= 0.0f ? int32_t(v) : int32_t(v - 1.0f);
}

// Rasterises the point buffer with rule (GE_RULE_*): 1 or 0, in paint mode the span callback's
// result. Resets the point buffer and the chain state afterwards.
int ge_rasterize(GERASTER* raster, int rule);
