// The stroker: every straight segment (and every piece of a flattened curve) becomes a
// quadrilateral around it, every vertex a join polygon, every open end a cap. In direct mode
// each piece is rasterised at once and handed to the span callback; in outline mode the pieces
// are appended to the path as closed subpaths and filled together with the nonzero rule. Round
// caps and joins use one pre-flattened pen polygon, and in direct mode rasterised dots are
// reused as moved references inside a rectangular clip. Dashes walk a 32-bit pattern along
// each subpath (gedash.cpp).
#pragma once

#include <cstdint>

#include "driver/gr/mono/qivs/post/postprocessor/ge.h"
#include "driver/gr/mono/qivs/post/postprocessor/gepath.h"

constexpr int SK_PEN_VERTICES = 149;
constexpr int SK_DOT_CACHE = 256;
constexpr int SK_DASH_RUNS = 33;

// Joins between two segments (sk_join) and the merged join a curve's next piece takes in.
constexpr int SK_JOIN_VERTEX = 0;
constexpr int SK_JOIN_CURVE = 1;
constexpr int SK_PENDING_NONE = 0, SK_PENDING_LEFT = 1, SK_PENDING_RIGHT = 2;

// A rasterised round dot, its key and its position.
struct SKDOT {
    GEREGION* record;     // a copy, from the pool
    GEREGION* clip_head;  // the clip list it was made under
    float half_width;
    float px, py;  // pixel index of the centre
    float fx, fy;  // fractional part of the centre
};

// A translated reference to a cached dot: the header and the referenced record behind it.
struct SKDOTREF {
    GEREGION head;
    GEREGION* referenced;
};

// A position in an element store: the block and the element there (the block's "before" slot
// for the start of an empty store).
struct SKMARK {
    GEPATHBLOCK* block;
    GEELEMENT* position;
};

// The stroke record: the attributes every caller sets, then the stroker's working state.
struct SKSTROKE {
    GESTROKE attributes;
    int32_t direct;
    int32_t first_pending;  // set at every moveto, cleared by the subpath's first segment
    int32_t open_subpath;
    GEPOINT subpath_start;
    // scratch segments of the subpath
    GESEGMENT current;
    GESEGMENT previous;
    GESEGMENT first;
    // the round pen
    float pen_half_width;
    GEPOINT pen_start;  // (half width, 0)
    GEPOINT pen_arcs[4][3];
    int32_t pen_count;  // -1 no pen, 0 flatten every dot anew
    GEPOINT pen[SK_PEN_VERTICES];
    // the dot cache
    SKDOT dots[SK_DOT_CACHE];
    int32_t dot_count;
    SKDOTREF dot_ref;
    // the dash walk
    uint16_t runs[SK_DASH_RUNS];
    int32_t run_count;
    int32_t start_index;  // where every subpath's walk starts
    float start_left;
    float period;       // sum of the runs; 0 strokes the line solid
    int32_t run_index;  // even: an on run
    float run_left;
    GEPOINTREC piece;       // walk position, last piece's vector, segment normal
    int32_t first_dash_on;  // the subpath began in an on run
    SKMARK first_dash;      // outline mode: in front of the first dash's start cap
    SKMARK first_dash_end;  // and behind it
    // joins
    int32_t stroke_rule;
    int32_t pending_kind;
    GEPOINT pending[3];
    int32_t internal_join;
    int32_t curve_join;
};

inline SKSTROKE* sk_state(GESTROKE* stroke) {
    return reinterpret_cast<SKSTROKE*>(stroke);
}

GECONTEXT* sk_context(SKSTROKE* sk);
bool sk_dashed(const SKSTROKE* sk);

int sk_begin(GESTROKE* stroke, int direct, int strokeRule);
// One straight segment from start to end; last when it ends an open subpath.
int sk_segment(GESTROKE* stroke, const GEPOINT* start, const GEPOINT* end, const GEPOINT* vector,
               int last);
// A flattened curve; its nodes are released.
int sk_curve(GESTROKE* stroke, GESEGMENT* first, int last);
// The closing segment from current back to the subpath's start and the join there.
int sk_close(GESTROKE* stroke, const GEPOINT* current);

// Pieces (gestroke.cpp) that the dash walk uses.
int sk_quad(SKSTROKE* sk, const GEPOINT* start, const GEPOINT* normal, const GEPOINT* end);
int sk_join(SKSTROKE* sk, const GEPOINT* vertex, int kind);
int sk_joinpolygon(SKSTROKE* sk, const GEPOINT* vertex, const GEPOINT* points, int n);
// A cap with the normal of the segment it ends: at end (forward), or with none at start
// (backward).
int sk_cap(SKSTROKE* sk, const GEPOINT* normal, const GEPOINT* start, const GEPOINT* end);
int sk_dot(SKSTROKE* sk, const GEPOINT* centre);
// The path head's current point (outline mode).
void sk_setcurrent(SKSTROKE* sk, const GEPOINT* point);
SKMARK sk_pathmark(SKSTROKE* sk);

// The dash walk (gedash.cpp). sk_dashsegment strokes the dashed stretches of the current
// segment (sk->current) of length from start; first for the subpath's first segment, last when
// it ends an open subpath.
int sk_dashsegment(SKSTROKE* sk, const GEPOINT* start, int first, int last);
// The end of an open dashed subpath at end: the last dash's cap, the deferred first cap.
int sk_dashfinish(SKSTROKE* sk, const GEPOINT* end);
// At a closepath, after the closing segment.
int sk_dashend(SKSTROKE* sk);
// The dash runs, the start of the walk and the pattern's length from the mask, unit, phase and
// width; run when a stroke begins.
void sk_dashprepare(SKSTROKE* sk);
