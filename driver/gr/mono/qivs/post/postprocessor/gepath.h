// The path walk: the element store's subpaths become closed float polygons in the point buffer,
// cubic Beziers replaced by chains of straight segments, and are handed to the scan converter.
// The curve flattener is shared with the stroker, which also wants each segment's length and
// offset normal.
#pragma once

#include "driver/gr/mono/qivs/post/postprocessor/ge.h"

// A point with the vector and offset normal of the segment that starts there.
struct GEPOINTREC {
    GEPOINT point;
    GEPOINT vector;
    GEPOINT normal;
};

// One flattened segment (from the pool, singly linked), also the stroker's segment record.
struct GESEGMENT {
    GEPOINT start;   // accumulated from the curve's start by adding the vectors (stroking)
    GEPOINT vector;  // from the segment's start to its end
    GEPOINT normal;  // (-dy, dx) scaled to half width / length; 0 when no normals are wanted
    float length;    // -1 when no normals are wanted
    GEPOINTREC at;   // start computed directly as curve start + chord start, vector, normal
    GESEGMENT* next;
};

// Point buffer operations; 0 when the buffer cannot grow.
// Starts a subpath at point, closing the count of the one before (a subpath of one point is
// dropped).
int pb_moveto(GERASTER* raster, const GEPOINT* point);
int pb_addpoints(GERASTER* raster, const GEPOINT* points, int n);
// Joins the subpath back to its start unless its last point is the start already.
int pb_closesub(GERASTER* raster);
// 1000 entries more; the initial array is kept for reuse.
int pb_grow(GERASTER* raster);
// Writes the entry count of the subpath being built into its header.
void pb_endsub(GERASTER* raster);

// The flattened list of the cubic from start with control displacements d[0..2] (each from the
// previous control point), in order of t; null when a node cannot be allocated (the nodes
// made are released). Normals and lengths follow the stroke record's no-normals flag and half
// width; the tolerance is the record's tolerance2 (sk_flatness).
GESEGMENT* ge_flatten(GESTROKE* stroke, const GEPOINT* start, const GEPOINT d[3]);
// Releases a flattened list to the context's pool.
void ge_freesegments(GECONTEXT* context, GESEGMENT* first);
// Sets tolerance2 from the flatness, the pen width and the no-normals flag (set first when the
// half width is 0).
void sk_flatness(GESTROKE* stroke);

// The larger magnitude when the smaller is below 1e-8, else the length of (x, y).
float ge_hypot(float x, float y);
