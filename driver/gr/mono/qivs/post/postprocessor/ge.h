// The path engine: a PostScript-like current path in 32-bit float device pixels, painted into
// region records that a span callback receives, or made the clip. Every buffer comes from the
// pool handed to ge_create. One context per post-processor instance; no locks.
#pragma once

#include <cstdint>

#include "driver/gr/mono/qivs/post/postprocessor/mm.h"

struct GECONTEXT;
struct GERASTER;
struct GESTROKE;
struct GECHAIN;  // the scan converter's own records (geraster.cpp)
struct GEACTIVE;
struct GECROSSING;

// ---- path elements ------------------------------------------------------------------------

// Element opcodes.
constexpr uint8_t GE_MOVETO = 1;
constexpr uint8_t GE_LINETO = 2;
constexpr uint8_t GE_RLINETO = 3;   // x, y: displacement from the current point
constexpr uint8_t GE_CURVETO = 4;   // three elements: two control points, end point
constexpr uint8_t GE_RCURVETO = 5;  // three elements, each relative to the previous point
constexpr uint8_t GE_CLOSEPATH = 6;

// Flag of a moveto whose subpath ge_closepath closed.
constexpr uint8_t GE_ELEMENT_CLOSED = 1;

struct GEELEMENT {
    uint8_t opcode;
    uint8_t flag;
    float x, y;
};
static_assert(sizeof(GEELEMENT) == 12, "GEELEMENT");

struct GEPOINT {
    float x, y;
};

// Elements per block: the first block of the path and of the clip path, and every later one.
constexpr int GE_FIRST_BLOCK_ELEMENTS = 1000;
constexpr int GE_BLOCK_ELEMENTS = 500;

// A block of elements. The slot in front of the area marks the position "before the first
// element" of a store; elements are written back to back from area on.
struct GEPATHBLOCK {
    GEPATHBLOCK* next;
    GEELEMENT* area;
    GEELEMENT* end;    // behind the area's last slot
    GEELEMENT before;  // never written: the position in front of area[0]
};

// One element store (the path or the clip path): first block, current block, last element
// written (&first->before while empty) and the end of the current block's area.
struct GEPATHSTORE {
    GEPATHBLOCK* first;
    GEPATHBLOCK* current;
    GEELEMENT* last;
    GEELEMENT* end;
};

// Path-head flags.
constexpr uint32_t GE_PATH_CURRENTPOINT = 0x1;
constexpr uint32_t GE_PATH_CLOSED = 0x10000000;  // next lineto/curveto starts with a moveto

struct GEPATHHEAD {
    uint32_t flags;
    float x, y;             // the current point
    GEELEMENT* path_start;  // position in front of the path's first element
    GEELEMENT* clip_start;  // the same for the clip path
};

// ---- output: region records and the span callback ----------------------------------------

// One span: row and first and last column, both inclusive.
struct GESPAN {
    int32_t y, x1, x2;
};

// Region record flags.
constexpr uint16_t GE_REGION_RECT = 0x01;
constexpr uint16_t GE_REGION_SPARSE = 0x02;      // a row may hold several spans or none
constexpr uint16_t GE_REGION_TRANSLATED = 0x20;  // a moved reference to another record
constexpr uint16_t GE_REGION_STATIC = 0x80;      // owned by the rasteriser, never released

constexpr int GE_REGION_SPANS = 1000;  // spans of a full span block

// A rectangle (x, y, w, h alone), a span block (count spans and a row -1 terminator follow the
// header) or a translated reference (x, y the displacement, the referenced record behind the
// header). The box covers columns x .. x + w and rows y .. y + h, both inclusive.
struct GEREGION {
    GEREGION* next;
    uint16_t flags;
    uint16_t count;
    int32_t x, y, w, h;
};

inline GESPAN* ge_regionspans(GEREGION* region) {
    return reinterpret_cast<GESPAN*>(region + 1);
}
inline GEREGION*& ge_regionref(GEREGION* region) {
    return *reinterpret_cast<GEREGION**>(region + 1);
}

// Called once at the end of every paint with 1 for success or 0, the output list and the user
// pointers the caller installed; its result becomes the paint's result.
typedef int (*GESPANCALLBACK)(int result, GEREGION* first, unsigned userCount, void** user);

constexpr int GE_USER_POINTERS = 8;

// A list of region records; the spare span block is reused while the list is empty.
struct GEREGIONLIST {
    GEREGION* head;
    GEREGION* tail;
    GEREGION* spare;
};

// Rasteriser modes.
constexpr int32_t GE_RASTER_PAINT = 0;
constexpr int32_t GE_RASTER_CLIP = 1;

// Fill rule bits of ge_fillpath and ge_rasterize.
constexpr int GE_RULE_NONZERO = 0x1;
constexpr int GE_RULE_EXCLUSIVE = 0x2;
constexpr int GE_RULE_STROKE = 0x4;  // points shifted by half a pixel
constexpr int GE_RULE_RETRY = 0x100;  // internal: the low-memory pass that streams span blocks

// One 8-byte entry of the point buffer: a subpath's header (its entry count, counting the
// header) or a point.
union GEPBENTRY {
    struct {
        int32_t count;
        int32_t zero;
    } head;
    GEPOINT point;
};
static_assert(sizeof(GEPBENTRY) == 8, "GEPBENTRY");

// The rasteriser state (one per context, from the pool). The scan converter owns the point
// buffer, the chains and the sweep lists; the context sets the raster rectangle, the mode and
// the clip; the caller installs the span callback and its user pointers directly.
struct GERASTER {
    int32_t mode;
    // point buffer
    GEPBENTRY* points;
    GEPBENTRY* initial_points;
    int32_t points_length;
    int32_t points_mark;
    int32_t points_capacity;
    int32_t points_growth;
    int32_t points_room;  // entries a grown buffer holds; its capacity catches up step by step
    // chains, edges, deltas, the sorted chain table and the sweep lists
    GECHAIN* chain_block;
    int32_t chains_used;
    BYTE* edge_position;
    int32_t max_chain_blocks;
    GECHAIN** chain_blocks;
    GECHAIN** initial_chain_blocks;
    int32_t chain_table_capacity;
    int32_t chain_block_count;
    int32_t chains_per_block;
    int32_t representation;
    BYTE* deltas;
    BYTE* delta_position;
    GECHAIN** sorted;
    GECHAIN** initial_sorted;
    int32_t sorted_count;
    int32_t sorted_capacity;
    GEACTIVE* active;
    int32_t active_length;
    GEACTIVE* active_alias;
    int32_t active_capacity;
    GECROSSING* crossings;
    GECROSSING* initial_crossings;
    int32_t crossing_count;
    int32_t crossing_capacity;
    GEPOINT subpath_start;
    // raster rectangle, right and bottom exclusive
    int32_t left, top, right, bottom;
    float fleft, ftop, fright, fbottom;
    GEREGIONLIST path_region;
    GEREGIONLIST clip_region;
    GEREGIONLIST output_region;
    GEREGION path_rect;  // static rectangle records (flags RECT | STATIC)
    GEREGION clip_rect;
    GESPANCALLBACK callback;
    void* user[GE_USER_POINTERS];
    unsigned user_count;
    int32_t max_x, max_y, min_x, min_y;  // bounding trackers
    int32_t clip_valid;                  // 0: the clip is empty, nothing is painted
    MMALLOCPROC allocate;
    MMFREEPROC release;
    MMPOOL* pool;
    uint32_t flags;  // GE_RASTER_EXCLUSIVE_ENDS
};
constexpr uint32_t GE_RASTER_EXCLUSIVE_ENDS = 0x1;

// Cap (low nibble) and join (high nibble) values of the stroke record.
constexpr uint8_t GE_CAP_FLAT = 0, GE_CAP_ROUND = 1, GE_CAP_SQUARE = 2;
constexpr uint8_t GE_JOIN_MITER = 0x00, GE_JOIN_ROUND = 0x10, GE_JOIN_BEVEL = 0x20;
constexpr uint32_t GE_DASH_SOLID = 0xFFFFFFFF;

// The stroke attributes, in front of the stroker's own working state.
struct GESTROKE {
    GECONTEXT* context;
    float flatness;     // 1
    float miter_limit;  // 10
    float width;        // 1
    uint8_t cap_join;
    uint32_t dash_mask;  // GE_DASH_SOLID, 0 draws nothing
    int16_t dash_phase;
    int16_t dash_unit;
    void* segment;  // scratch records of the current subpath
    void* previous_segment;
    void* point;
    void* previous_point;
    void* first_segment;
    void* first_point;
    float width_copy;
    float half_width;     // 0 below a width of 0.0001
    float miter_length2;  // (half width x miter limit)^2
    int32_t no_normals;   // hairline, or a fill flattening curves: no joins, caps or normals
    float tolerance2;     // squared flattening tolerance (sk_flatness)
    // the stroker's working state follows
};

// ---- the context --------------------------------------------------------------------------

// ge_setdevice flags.
constexpr int GE_DEVICE_EXCLUSIVE_FILL = 0x1;
constexpr int GE_DEVICE_EXCLUSIVE_STROKE = 0x2;
constexpr int GE_DEVICE_EXCLUSIVE_ENDS = 0x8;

struct GECONTEXT {
    int32_t fill_rule;    // GE_RULE_EXCLUSIVE or 0
    int32_t stroke_rule;  // GE_RULE_EXCLUSIVE or 0
    GEPATHHEAD* head;
    GEPATHSTORE path;
    GEPATHSTORE clip;
    GEELEMENT staging;
    GESTROKE* stroke;
    GERASTER* raster;
    MMALLOCPROC allocate;
    MMFREEPROC release;
    MMPOOL* pool;
};

// The context with its rasteriser, path head, first path and clip-path blocks and stroke
// record; null when the pool is null or an allocation fails.
GECONTEXT* ge_create(MMALLOCPROC allocate, MMFREEPROC release, MMPOOL* pool);
// Frees the context with all its buffers to the pool; 0 for a null context, else 1.
int ge_delete(GECONTEXT* context);
// Edge rules from flags (stored even on failure); 0 when width or height is not above 0.
// Otherwise sets the raster rectangle, resets the rasteriser, empties the clip (nothing is
// painted until ge_initclip or ge_clip), path and clip path, and resets the stroke attributes.
int ge_setdevice(GECONTEXT* context, int left, int top, int width, int height, int flags);

int ge_newpath(GECONTEXT* context);
int ge_moveto(GECONTEXT* context, const GEPOINT* point);
int ge_lineto(GECONTEXT* context, const GEPOINT* point);
// 0 without a current point.
int ge_linetoxy(GECONTEXT* context, float x, float y);
int ge_curveto(GECONTEXT* context, float x1, float y1, float x2, float y2, float x3, float y3);
int ge_closepath(GECONTEXT* context);

// The clip becomes the raster rectangle.
int ge_initclip(GECONTEXT* context);
// The clip becomes the current path rasterised with rule (GE_RULE_NONZERO, GE_RULE_EXCLUSIVE);
// the path is kept.
int ge_clip(GECONTEXT* context, int rule);
// Paints the path (nonzero winding, even-odd) through the span callback; clears the path when
// the result is not 0.
int ge_fill(GECONTEXT* context);
int ge_eofill(GECONTEXT* context);
// Strokes the path with the current stroke attributes (the stroker's own unit).
int ge_stroke(GECONTEXT* context, int direct);
void ge_setlinewidth(GECONTEXT* context, float width);

// ---- the element store as the rasteriser and the stroker walk and extend it --------------

// True while the store holds no element.
inline bool ge_storeempty(const GEPATHSTORE* store) {
    return store->last == &store->first->before;
}
// The slot behind position in *block (the first slot for the "before" position), moving
// *block on into the next block; null when no block follows. A walk starts with the store's
// first block and its "before" position and ends at the store's last element.
GEELEMENT* ge_nextelement(GEPATHBLOCK** block, GEELEMENT* position);
// The element in front of position in *block, moving *block back into the previous block;
// null in front of the first element.
GEELEMENT* ge_prevelement(const GEPATHSTORE* store, GEPATHBLOCK** block, GEELEMENT* position);
// Makes room for n more elements, chaining 500-element blocks on; 0 when the pool refuses (the
// store is unchanged apart from blocks that stay chained on, empty).
int ge_reserve(GECONTEXT* context, GEPATHSTORE* store, int n);
// Appends one element behind the last; 0 when no block can be obtained.
int ge_append(GECONTEXT* context, GEPATHSTORE* store, uint8_t opcode, uint8_t flag, float x,
              float y);

// ---- services of the rasteriser and the stroker that the context calls ---------------------

// Scan conversion: allocates the rasteriser state and its buffers into the context; 0 on
// failure.
int ge_initraster(GECONTEXT* context);
// Releases the rasteriser state, its buffers and its region lists.
void ge_freeraster(GERASTER* raster);
// Empties the point buffer (a grown one released), frees the chains, resets the bounding
// trackers and sets the mode.
void ge_resetraster(GERASTER* raster, int32_t mode);
// Walks the elements first .. last (first the position in front of the range) into the point
// buffer and rasterises them with rule.
int ge_fillpath(GECONTEXT* context, GEELEMENT* first, GEELEMENT* last, int rule);
// Releases the records of a region list but its spare and static ones, and empties it.
void rg_free(GERASTER* raster, GEREGIONLIST* list);
// Stroker: allocates the zero-filled stroke record and links it to the context; 0 on failure.
int sk_create(GECONTEXT* context);
// Releases every cached round dot and empties the cache.
void sk_freedots(GESTROKE* stroke);
