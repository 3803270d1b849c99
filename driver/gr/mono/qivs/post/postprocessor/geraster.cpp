/*
 * Turns the polygons in the point buffer into regions of pixel rows, either to set the clip or to
 * paint through it. ge_rasterize sends a lone rectangle or line to a short cut and other paths to
 * generalPolygon, where ge_buildchains cuts the subpaths into chains sorted by first row and
 * ge_sweep walks them row by row, merging crossings into spans that SpanWriter stores. Painted
 * regions are then intersected with the clip and reported through the callback. The steps share
 * the arrays in GERASTER, which may be swapped for larger ones from the pool while working, and
 * finish puts the initial ones back.
 */
#include "driver/gr/mono/qivs/post/postprocessor/geraster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/gepath.h"
#include "driver/gr/mono/qivs/post/postprocessor/geregion.h"

// One y-monotonic chain of a polygon, walked from its upper end to its lower end. The delta
// representations keep its further rows in the delta area; float edges keep the range of its
// points in the point buffer and compute its rows during the sweep.
struct GECHAIN {
    int32_t first_row;
    int32_t x1, x2;  // the chain's extent in its first row
    BYTE* deltas;
    // One less than the chain covers under an exclusive rule, because ChainBuilder::add takes the
    // last row off.
    int32_t rows;  // rows after the first
    // 1 when the path runs down the chain, -1 when it runs up, 0 for a segment that stays in one
    // row and so adds no winding.
    int8_t direction;
    uint8_t representation;
    int32_t from, to;  // point indices, upper end first
    // When an index equals wrap_from the point at wrap_to is used instead; both are -1 for a
    // subpath that is already closed.
    int32_t wrap_from, wrap_to;
};

// A crossing of one row: the merged extent of the chains there and their summed directions.
struct GECROSSING {
    int32_t x1, x2;
    int32_t direction;
};

// Magnitude beyond which float coordinates are held, so that the 16.16 steps stay exact.
static constexpr float COORD_LIMIT = 1073741824.0f;
// Half a unit of 16.16 (65536 / 131072 = 0.5), added away from zero so that the truncating cast of
// the step rounds to the nearest unit.
static constexpr double SLOPE_BIAS = 1.0 / 131072.0;  // 2^-17

static float held(float v) {
    // Only a NaN differs from itself; it becomes 0 here so that it never reaches the integer
    // conversions.
    if (v != v)
        return 0.0f;
    return std::max(-COORD_LIMIT, std::min(COORD_LIMIT, v));
}

// ---- the rows of one segment ----------------------------------------------------------------

// A segment's extent row by row, its x at each lower row boundary stepped in 16.16 fixed point.
struct GESEGROWS {
    // row is the current row and last the final one, inclusive.
    int32_t row = 0, last = -1;
    // fx is the x at the lower boundary of the current row; both are meaningful only while row <
    // last.
    int64_t fx = 0, step = 0;
    // c0 is the column where the segment enters the current row, cEnd the column where it ends in
    // its last row.
    int32_t c0 = 0, cEnd = 0;

    // False when the segment has no row inside [top, bottom).
    bool init(GEPOINT p0, GEPOINT p1, const GERASTER* r) {
        // p0 must be the upper end: the rows are walked from ge_px(y0) up to ge_px(y1) and nothing
        // here swaps the ends.
        float x0 = held(p0.x), y0 = held(p0.y), x1 = held(p1.x), y1 = held(p1.y);
        const double q = y1 != y0 ? (double(x1) - x0) / (double(y1) - y0) : 0.0;
        row = ge_px(y0);
        last = ge_px(y1);
        if (last < r->top || row >= r->bottom)
            return false;
        if (row < r->top) {
            // The new start is computed from whichever end has its y nearer to 0, y0 when the sum
            // is positive and y1 when it is negative, which keeps the product with q small.
            const float t = r->ftop;
            if (y1 + y0 > 0)
                x0 = float(x0 + (t - y0) * q);
            else if (y1 + y0 < 0)
                x0 = float(x1 - (y1 - t) * q);
            else
                x0 = (x0 + x1) / 2.0f;
            y0 = t;
            row = r->top;
        }
        // This must follow the cut at the top, since x0 and y0 are by now the clipped start and
        // the new end is measured from them.
        if (last >= r->bottom) {
            last = r->bottom - 1;
            x1 = float(x0 + (r->fbottom - y0) * q);
        }
        c0 = ge_px(x0);
        cEnd = ge_px(x1);
        // A segment within one row needs no stepping, and extent reads cEnd there, so values left
        // in fx and step by an earlier segment do no harm.
        if (row < last) {
            // The x at the first lower row boundary, held at x1 so that rounding cannot carry it
            // past the segment's end. With x0 = 0.25, y0 = 0.25 in row 0 and q = 2 it is 0.25 +
            // 0.75 * 2 = 1.75, stored as 114688.
            double xb = x0 + (row + 1 - double(y0)) * q;
            xb = q > 0 ? std::min(xb, double(x1)) : std::max(xb, double(x1));
            fx = int64_t(xb * 65536.0);
            const double s = q > 0 ? q + SLOPE_BIAS : q < 0 ? q - SLOPE_BIAS : 0.0;
            // A nearly flat segment can have a huge slope; 7.0e13 is just under 2^30 * 65536, so
            // the step is held to about the coordinate limit and fits the 64-bit cast.
            step = int64_t(std::max(-7.0e13, std::min(7.0e13, s * 65536.0)));
        }
        return true;
    }
    void extent(int32_t* a, int32_t* b) const {
        // The last row ends at the segment's own end, not at the row boundary, so the stepped
        // value with its rounding error is not used there.
        const int32_t end = row == last ? cEnd : int32_t(fx >> 16);
        *a = std::min(c0, end);
        *b = std::max(c0, end);
    }
    // The column at the boundary just passed becomes the entry column of the next row, so the
    // extents of neighbouring rows share a column and leave no hole.
    void advance() {
        c0 = int32_t(fx >> 16);
        fx += step;
        ++row;
    }
};

// The rows of a chain: its segments' extents, those of segments that share a row merged.
struct GECHAINROWS {
    const GEPBENTRY* points = nullptr;
    const GERASTER* raster = nullptr;
    int32_t index = 0, to = 0, step = 1;  // next segment starts at index
    GESEGROWS seg;
    bool live = false;

    int32_t wrapFrom = -1, wrapTo = -1;  // index wrapFrom stands for index wrapTo

    void start(const GERASTER* r, const GECHAIN* c) {
        raster = r;
        points = r->points;
        index = c->from;
        to = c->to;
        wrapFrom = c->wrap_from;
        wrapTo = c->wrap_to;
        // Chains are walked from the upper end, so one that the path climbs runs through the
        // buffer backwards.
        step = to >= index ? 1 : -1;
        live = nextSegment();
    }
    GEPOINT point(int32_t i) const { return points[i == wrapFrom ? wrapTo : i].point; }
    // Moves to the next segment that has a row inside the raster; those wholly above or below it
    // are skipped and index still advances past them.
    bool nextSegment() {
        while (index != to) {
            const GEPOINT p0 = point(index);
            index += step;
            if (seg.init(p0, point(index), raster))
                return true;
        }
        return false;
    }
    // The next row and its extent, false after the last.
    bool next(int32_t* row, int32_t* a, int32_t* b) {
        if (!live)
            return false;
        *row = seg.row;
        seg.extent(a, b);
        // A segment on its last row is used up. The following ones usually begin in that same row,
        // so their extents are merged until one goes on into a further row or the chain ends.
        while (seg.row == seg.last) {
            if (!nextSegment()) {
                // The row just gathered is still returned; it is the following call that reports
                // the end.
                live = false;
                return true;
            }
            // The new segment already stands on its own first row, so it must not be advanced
            // here.
            if (seg.row != *row)
                return true;
            int32_t a2, b2;
            seg.extent(&a2, &b2);
            *a = std::min(*a, a2);
            *b = std::max(*b, b2);
        }
        // Reached only with a segment that has rows left, so the next call starts on its following
        // row.
        seg.advance();
        return true;
    }
};

// An active chain: its current row's extent and the means to step to the next row.
struct GEACTIVE {
    int32_t x1, x2;
    // When it is 0 the chain is on its last row, which sweepRow uses to tell chains that go on
    // from those that end.
    int32_t rowsLeft;  // rows after the current one
    int32_t first_row;
    int32_t row;
    int8_t direction;
    uint8_t representation;
    const BYTE* delta;
    // Rows left in the current run-length record; 0 means the record at delta has not been
    // started.
    int32_t runLeft;
    // Used only by the float edge representation; the other two step by their stored deltas.
    GECHAINROWS edges;
};

namespace {

constexpr int32_t PB_INITIAL = 1000;
constexpr int32_t CHAIN_BLOCKS = 65535;
constexpr int32_t CHAINS_PER_BLOCK = 500;
// The chain-block table starts small: 65535 64-bit pointers would not fit the instance pool's
// first chunk. It grows to CHAIN_BLOCKS entries as needed.
constexpr int32_t CHAIN_TABLE_INITIAL = 64;
constexpr int32_t SORTED_INITIAL = 501;
// Room for 2000 rows of 8 bytes in the plain form or for 1333 runs of 12 bytes in the run-length
// form, over all chains together.
constexpr int32_t DELTA_BYTES = 16000;
constexpr int32_t ACTIVE_INITIAL = 160;
constexpr int32_t CROSSINGS_INITIAL = 160;
constexpr int32_t REP_PLAIN = 0, REP_RUNLENGTH = 1, REP_EDGES = 2;

void* poolAlloc(GERASTER* raster, size_t bytes) {
    void* p = raster->allocate(raster->pool, bytes);
    // Every block starts zeroed, so new pointer tables hold nulls and new records hold zero
    // counts.
    if (p)
        std::memset(p, 0, bytes);
    return p;
}
void poolFree(GERASTER* raster, void* p) {
    if (p)
        raster->release(raster->pool, p);
}

bool exclusiveRule(int rule) {
    return (rule & GE_RULE_EXCLUSIVE) != 0;
}

// Columns outside the raster are held one column beyond it, which keeps the winding of a path
// that leaves it and bounds every column.
void holdColumns(const GERASTER* r, int32_t* a, int32_t* b) {
    *a = std::max(r->left - 1, std::min(r->right, *a));
    *b = std::max(r->left - 1, std::min(r->right, *b));
}

// ---- chain storage --------------------------------------------------------------------------

// The table of chain blocks doubles as blocks are added, up to the largest block count.
bool growChainTable(GERASTER* r) {
    // newChain has checked that the block count is below the maximum, so the capacity grows here
    // even when the maximum cuts the doubling short.
    const int32_t capacity = std::min(r->chain_table_capacity * 2, r->max_chain_blocks);
    auto* grown = static_cast<GECHAIN**>(poolAlloc(r, size_t(capacity) * sizeof(GECHAIN*)));
    if (!grown)
        return false;
    std::memcpy(grown, r->chain_blocks, size_t(r->chain_block_count) * sizeof(GECHAIN*));
    // The initial table is kept for reuse; only a table that was grown before goes back to the
    // pool.
    if (r->chain_blocks != r->initial_chain_blocks)
        poolFree(r, r->chain_blocks);
    r->chain_blocks = grown;
    r->chain_table_capacity = capacity;
    return true;
}

// Chains live in blocks that do not move, so the pointers in sorted stay valid as more are added;
// only the pointer tables are copied when they grow. A null return means the pool or the block
// limit is exhausted.
GECHAIN* newChain(GERASTER* r) {
    if (r->chains_used == r->chains_per_block) {
        if (r->chain_block_count >= r->max_chain_blocks)
            return nullptr;
        if (r->chain_block_count == r->chain_table_capacity && !growChainTable(r))
            return nullptr;
        auto* block =
            static_cast<GECHAIN*>(poolAlloc(r, size_t(r->chains_per_block) * sizeof(GECHAIN)));
        if (!block)
            return nullptr;
        r->chain_blocks[r->chain_block_count++] = block;
        r->chain_block = block;
        r->chains_used = 0;
    }
    // Room in sorted is made before the chain is taken, so a failure here leaves no chain that is
    // counted but not listed. The capacities run 501, 1001, 1501, 2251.
    if (r->sorted_count == r->sorted_capacity) {
        // Half as large again, at least a block's chains more: a table grown a block at a time
        // leaves a hole of every size it outgrew, which the chain blocks fill and keep.
        const int32_t capacity =
            r->sorted_capacity + std::max(CHAINS_PER_BLOCK, r->sorted_capacity / 2);
        auto* grown = static_cast<GECHAIN**>(poolAlloc(r, size_t(capacity) * sizeof(GECHAIN*)));
        if (!grown)
            return nullptr;
        std::memcpy(grown, r->sorted, size_t(r->sorted_count) * sizeof(GECHAIN*));
        if (r->sorted != r->initial_sorted)
            poolFree(r, r->sorted);
        r->sorted = grown;
        r->sorted_capacity = capacity;
    }
    GECHAIN* c = &r->chain_block[r->chains_used++];
    std::memset(c, 0, sizeof(GECHAIN));
    r->sorted[r->sorted_count++] = c;
    return c;
}

// Frees every chain block but the first and empties the chain table.
void resetChains(GERASTER* r) {
    // The blocks are released through the current table, so this must come before that table is
    // replaced below.
    for (int32_t i = 1; i < r->chain_block_count; ++i)
        poolFree(r, r->chain_blocks[i]);
    r->chain_block_count = 1;
    r->chain_block = r->chain_blocks[0];
    r->chains_used = 0;
    if (r->chain_blocks != r->initial_chain_blocks) {
        // The first block outlives every reset, so its pointer has to be in the initial table
        // before the grown one is released.
        r->initial_chain_blocks[0] = r->chain_blocks[0];
        poolFree(r, r->chain_blocks);
        r->chain_blocks = r->initial_chain_blocks;
        r->chain_table_capacity = CHAIN_TABLE_INITIAL;
    }
    if (r->sorted != r->initial_sorted)
        poolFree(r, r->sorted);
    r->sorted = r->initial_sorted;
    r->sorted_capacity = SORTED_INITIAL;
    r->sorted_count = 0;
    r->delta_position = r->deltas;
    r->active_length = 0;
    r->crossing_count = 0;
    // The active and crossing arrays are returned as well, so that growth in one attempt does not
    // keep pool memory from the next.
    if (r->active != r->active_alias) {
        poolFree(r, r->active);
        r->active = r->active_alias;
        r->active_capacity = ACTIVE_INITIAL;
    }
    if (r->crossings != r->initial_crossings) {
        poolFree(r, r->crossings);
        r->crossings = r->initial_crossings;
        r->crossing_capacity = CROSSINGS_INITIAL;
    }
}

void resetPoints(GERASTER* r) {
    // The points themselves are not kept: the length and the mark go to 0 whether or not the array
    // had grown.
    if (r->points != r->initial_points) {
        poolFree(r, r->points);
        r->points = r->initial_points;
    }
    r->points_capacity = PB_INITIAL;
    r->points_length = 0;
    r->points_mark = 0;
}

// ---- building chains ------------------------------------------------------------------------

enum class Build { ok, overflow, failed };

struct ChainBuilder {
    GERASTER* r;
    int rule;
    int32_t representation;
    int32_t wrapFrom = -1, wrapTo = -1;  // the current subpath's closing segment

    bool deltaRoom(size_t bytes) const {
        return r->delta_position + bytes <= r->deltas + DELTA_BYTES;
    }

    // Stores the chain of points from..to (upper end first) with its direction.
    Build add(int32_t from, int32_t to, int8_t direction) {
        // A temporary chain lets the rows be walked before any storage is taken, so a chain
        // outside the raster uses none.
        GECHAIN key{};
        key.from = from, key.to = to, key.wrap_from = wrapFrom, key.wrap_to = wrapTo;
        GECHAINROWS rows;
        rows.start(r, &key);
        int32_t row, a, b;
        if (!rows.next(&row, &a, &b))
            return Build::ok;  // wholly above or below the raster
        // Holding the columns also bounds the deltas formed below, whatever the float coordinates
        // were.
        holdColumns(r, &a, &b);
        GECHAIN* c = newChain(r);
        if (!c)
            return Build::failed;
        *c = key;
        c->first_row = row;
        c->x1 = a;
        c->x2 = b;
        c->direction = direction;
        c->representation = uint8_t(representation);
        c->deltas = r->delta_position;
        // Counts the rows after the first. With float edges no deltas are written, and the loop
        // serves only for this count and the bounds.
        int32_t count = 0;
        int32_t pa = a, pb = b;
        int32_t* run = nullptr;
        while (rows.next(&row, &a, &b)) {
            holdColumns(r, &a, &b);
            ++count;
            r->min_x = std::min(r->min_x, a);
            r->max_x = std::max(r->max_x, b);
            const int32_t da = a - pa, db = b - pb;
            pa = a, pb = b;
            if (representation == REP_PLAIN) {
                if (!deltaRoom(8))
                    return Build::overflow;
                // For extents (10, 12), (12, 14), (14, 16) the plain form stores (2, 2) twice in
                // 16 bytes, while the run-length form stores the one record {2, 2, 2} in 12.
                const int32_t d[2] = {da, db};
                std::memcpy(r->delta_position, d, 8);
                r->delta_position += 8;
            } else if (representation == REP_RUNLENGTH) {
                // run points at the last record written for this chain; it starts null for each
                // chain, so a run never spans two chains.
                if (run && run[1] == da && run[2] == db) {
                    ++run[0];
                    continue;
                }
                if (!deltaRoom(12))
                    return Build::overflow;
                run = reinterpret_cast<int32_t*>(r->delta_position);
                run[0] = 1, run[1] = da, run[2] = db;
                r->delta_position += 12;
            }
        }
        c->rows = count;
        // An exclusive rule leaves out the last row of each chain, so where one chain ends and the
        // next begins the shared row is counted once.
        if (exclusiveRule(rule)) {
            if (c->rows == 0) {  // its only row is its last: dropped
                // Undoes newChain, which is possible because this chain is still the newest one;
                // with a count of 0 it has written no deltas either.
                --r->sorted_count;
                --r->chains_used;
                return Build::ok;
            }
            // The delta of the dropped row stays in storage but is not read, since step stops on
            // the row count.
            --c->rows;
        }
        r->min_y = std::min(r->min_y, c->first_row);
        r->max_y = std::max(r->max_y, c->first_row + c->rows);
        r->min_x = std::min(r->min_x, c->x1);
        r->max_x = std::max(r->max_x, c->x2);
        return Build::ok;
    }

    // Cuts the closed polygon of points first..last (a closing segment implied) into chains.
    Build subpath(int32_t first, int32_t last) {
        const int32_t n = last - first + 1;
        // A single point has no segment, not even a closing one.
        if (n < 2)
            return Build::ok;
        const GEPOINT& p0 = r->points[first].point;
        const GEPOINT& pl = r->points[last].point;
        wrapFrom = wrapTo = -1;
        if (p0.x != pl.x || p0.y != pl.y) {
            // An unclosed subpath: index last + 1 stands for its first point.
            wrapFrom = last + 1;
            // The entry at last + 1 is the next subpath's header or lies past the end, so it must
            // not be read as a point; rowOf and GECHAINROWS::point both substitute the first
            // point.
            wrapTo = first;
            ++last;
        }
        auto rowOf = [&](int32_t i) {
            return ge_px(r->points[i == wrapFrom ? wrapTo : i].point.y);
        };
        int32_t i = first;
        // Each pass takes one flat segment or one maximal chain. For an unclosed triangle with its
        // points in rows 0, 5 and 10, the first pass takes both downward segments as one chain
        // with direction 1 and the second takes the closing segment with direction -1.
        while (i < last) {
            const int32_t ri = rowOf(i);
            const int32_t rn = rowOf(i + 1);
            if (ri == rn) {
                // A flat segment still covers pixels under an inclusive rule, so it becomes a
                // one-row chain without winding; an exclusive rule has no use for it.
                if (!exclusiveRule(rule)) {
                    const Build b = add(i, i + 1, 0);
                    if (b != Build::ok)
                        return b;
                }
                ++i;
                continue;
            }
            const int8_t dir = rn > ri ? 1 : -1;
            int32_t j = i + 1;
            int32_t rj = rn;
            while (j < last) {
                const int32_t rk = rowOf(j + 1);
                // The row must change strictly, so a flat segment ends the chain and is handled by
                // the next pass.
                if ((dir > 0 && rk > rj) || (dir < 0 && rk < rj)) {
                    rj = rk;
                    ++j;
                } else {
                    break;
                }
            }
            // For a climbing chain the ends are swapped, because add expects the upper end first.
            const Build b = dir > 0 ? add(i, j, dir) : add(j, i, dir);
            if (b != Build::ok)
                return b;
            i = j;
        }
        return Build::ok;
    }

    // Walks the buffer header by header; a subpath's points are the entries after its header, h +
    // 1 to h + count - 1.
    Build all() {
        r->min_x = r->min_y = INT32_MAX;
        r->max_x = r->max_y = INT32_MIN;
        int32_t h = 0;
        const int32_t length = r->points_length;
        while (h < length) {
            int32_t count = r->points[h].head.count;
            // A count that is not positive or runs past the end is replaced by the rest of the
            // buffer, so the walk always moves on and stays inside it.
            if (count <= 0 || h + count > length)
                count = length - h;
            const Build b = subpath(h + 1, h + count - 1);
            if (b != Build::ok)
                return b;
            h += count;
        }
        // The sweep takes chains from the front of this order. Chains with the same first row may
        // come in any order, since they are all activated before that row is drawn.
        std::sort(r->sorted, r->sorted + r->sorted_count,
                  [](const GECHAIN* a, const GECHAIN* b) { return a->first_row < b->first_row; });
        return Build::ok;
    }
};

// Closes the last subpath (dropped when it holds its start alone) and builds the chains in the
// first representation whose deltas fit.
bool ge_buildchains(GERASTER* r, int rule) {
    // Two entries are a header and one point, which encloses nothing.
    if (r->points_length - r->points_mark == 2)
        r->points_length = r->points_mark;
    else
        pb_endsub(r);
    const int32_t length = r->points_length;
    // A path that has outgrown the initial point array goes straight to float edges, without
    // trying the delta area.
    int32_t rep = length > PB_INITIAL ? REP_EDGES : REP_PLAIN;
    // Each attempt starts from empty chain storage, so what an overflowing one left behind is
    // discarded. Float edges write no deltas and so cannot overflow, which ends the loop.
    for (;; ++rep) {
        resetChains(r);
        r->points_length = length;
        ChainBuilder builder{r, rule, rep};
        const Build b = builder.all();
        if (b == Build::ok) {
            r->representation = rep;
            return true;
        }
        if (b == Build::failed || rep == REP_EDGES)
            return false;
    }
}

// ---- the sweep ------------------------------------------------------------------------------

bool growActive(GERASTER* r) {
    const int32_t capacity = r->active_capacity * 2;
    auto* grown = static_cast<GEACTIVE*>(poolAlloc(r, size_t(capacity + 1) * sizeof(GEACTIVE)));
    if (!grown)
        return false;
    // A byte copy is enough because the edge walkers point at the raster and the point buffer, not
    // into the active array. Pointers into the old array are invalid afterwards.
    std::memcpy(static_cast<void*>(grown), r->active, size_t(r->active_length) * sizeof(GEACTIVE));
    if (r->active != r->active_alias)
        poolFree(r, r->active);
    r->active = grown;
    r->active_capacity = capacity;
    return true;
}

bool growCrossings(GERASTER* r) {
    const int32_t capacity = r->crossing_capacity * 2;
    auto* grown = static_cast<GECROSSING*>(poolAlloc(r, size_t(capacity) * sizeof(GECROSSING)));
    if (!grown)
        return false;
    std::memcpy(grown, r->crossings, size_t(r->crossing_count) * sizeof(GECROSSING));
    if (r->crossings != r->initial_crossings)
        poolFree(r, r->crossings);
    r->crossings = grown;
    r->crossing_capacity = capacity;
    return true;
}

void activate(GEACTIVE* a, const GECHAIN* c, const GERASTER* r) {
    // The zeroed runLeft makes step load the first run-length record.
    std::memset(static_cast<void*>(a), 0, sizeof(GEACTIVE));
    a->x1 = c->x1;
    a->x2 = c->x2;
    a->rowsLeft = c->rows;
    a->first_row = a->row = c->first_row;
    a->direction = c->direction;
    a->representation = c->representation;
    a->delta = c->deltas;
    if (a->representation == REP_EDGES) {
        a->edges.start(r, c);
        int32_t row, x1, x2;
        // The walker must be moved past the first row, else the first step would return that row
        // again. The result needs no check, since add found this row when it built the chain.
        a->edges.next(&row, &x1, &x2);  // the first row, already in the record
    }
}

// Steps an active chain to its next row; false when its rows are exhausted.
bool step(GEACTIVE* a, const GERASTER* r) {
    // rowsLeft also guards the delta reads: each row still to come has a stored delta or is part
    // of a run.
    if (a->rowsLeft <= 0)
        return false;
    --a->rowsLeft;
    ++a->row;
    if (a->representation == REP_PLAIN) {
        int32_t d[2];
        std::memcpy(d, a->delta, 8);
        a->delta += 8;
        a->x1 += d[0], a->x2 += d[1];
    } else if (a->representation == REP_RUNLENGTH) {
        int32_t d[3];
        std::memcpy(d, a->delta, 12);
        // The record {3, 2, -1} adds 2 to x1 and takes 1 from x2 in each of three steps, after
        // which delta moves on 12 bytes. The count is kept in runLeft and the record left
        // untouched, so a second sweep can read the same deltas.
        if (a->runLeft == 0)
            a->runLeft = d[0];
        a->x1 += d[1], a->x2 += d[2];
        if (--a->runLeft == 0)
            a->delta += 12;
    } else {
        int32_t row, x1, x2;
        if (!a->edges.next(&row, &x1, &x2))
            return false;
        // The builder held the stored extents in the same way, so all representations give the
        // sweep the same columns.
        holdColumns(r, &x1, &x2);
        a->x1 = x1, a->x2 = x2;
    }
    return true;
}

// The sweep's output: span blocks of the destination, closed as they fill, or in the retry pass
// clipped and handed on one by one.
struct SpanWriter {
    GERASTER* r;
    GEREGIONLIST* dest;
    int rule;
    bool streaming;
    GEREGION* block = nullptr;
    bool sparse = false;
    bool gap = false;
    int32_t lastRow = INT32_MIN;
    int32_t minX = INT32_MAX, maxX = INT32_MIN;

    bool open() {
        block = rg_newspans(r, dest, GE_REGION_SPANS);
        sparse = gap = false;
        lastRow = INT32_MIN;
        return block != nullptr;
    }

    // Finishes the current block and may be called when none is open. Clearing block first makes
    // the next span open a new one.
    bool close() {
        if (!block)
            return true;
        GEREGION* b = block;
        block = nullptr;
        GESPAN* spans = ge_regionspans(b);
        // A span with row -1 ends the list, one entry past the last counted span.
        spans[b->count] = GESPAN{-1, 0, 0};
        if (b->count == 0) {
            dropLast();
            return true;
        }
        b->flags = (sparse || gap) ? GE_REGION_SPARSE : 0;
        b->x = minX;
        // Spans include both end columns, and w is the last column minus the first: columns 2 to 7
        // give 5. The height follows the same convention.
        b->w = maxX - minX;
        b->y = spans[0].y;
        b->h = spans[b->count - 1].y - b->y;
        return streaming ? handOn() : true;
    }

    // Removes the (empty) tail record of the destination.
    void dropLast() {
        // The list is linked forwards only, so the record before the tail has to be found from the
        // head.
        GEREGION* prev = nullptr;
        GEREGION* t = dest->head;
        while (t && t != dest->tail) {
            prev = t;
            t = t->next;
        }
        if (!t)
            return;
        // The spare record is kept by the region list and released by ge_freeraster, so it must
        // not go back to the pool here.
        if (t != dest->spare)
            poolFree(r, t);
        if (prev)
            prev->next = nullptr;
        else
            dest->head = nullptr;
        dest->tail = prev;
    }

    // Retry pass: the finished block is clipped, reported and released at once.
    bool handOn() {
        // Only the current block's records are held at any time, which is what lets this pass run
        // in a pool too small for the whole region. The callback may therefore be called many
        // times for one path.
        if (!rg_intersect(r, dest, &r->clip_region, &r->output_region, rule))
            return false;
        rg_free(r, dest);
        if (r->callback)
            r->callback(1, r->output_region.head, r->user_count, r->user);
        rg_free(r, &r->output_region);
        return true;
    }

    // One span of row, held inside the raster's columns; spans outside are left out.
    bool span(int32_t row, int32_t x1, int32_t x2) {
        x1 = std::max(x1, r->left);
        x2 = std::min(x2, r->right - 1);
        if (x2 < x1) {
            gap = true;
            return true;
        }
        // Blocks are opened only when there is a span to store, so rows outside the raster take no
        // memory.
        if (!block && !open())
            return false;
        // In the streaming pass this close also hands the full block on before the next is opened.
        if (block->count == GE_REGION_SPANS) {
            if (!close() || !open())
                return false;
        }
        if (lastRow != INT32_MIN && row > lastRow + 1)
            gap = true;
        ge_regionspans(block)[block->count++] = GESPAN{row, x1, x2};
        lastRow = row;
        minX = std::min(minX, x1);
        maxX = std::max(maxX, x2);
        return true;
    }
};

// Keeps the crossings sorted by x and disjoint. With entries [2, 4] and [8, 9], an inclusive [5,
// 7] adjoins both and leaves the single entry [2, 9] with the three directions summed, while in
// strict mode it goes in between them as an entry of its own.
bool addCrossing(GERASTER* r, int32_t a, int32_t b, int32_t dir, bool strict) {
    GECROSSING* c = r->crossings;
    int32_t n = r->crossing_count;
    // Merge with every entry that overlaps (or, inclusive, adjoins) the new extent.
    const int32_t reach = strict ? 0 : 1;
    int32_t i = 0;
    while (i < n && c[i].x2 < a - reach)
        ++i;
    int32_t j = i;
    while (j < n && c[j].x1 <= b + reach) {
        a = std::min(a, c[j].x1);
        b = std::max(b, c[j].x2);
        dir += c[j].direction;
        ++j;
    }
    if (j == i) {
        if (n == r->crossing_capacity && !growCrossings(r))
            return false;
        // Growing may have replaced the array, so the pointer is fetched again.
        c = r->crossings;
        std::memmove(c + i + 1, c + i, size_t(n - i) * sizeof(GECROSSING));
        ++r->crossing_count;
    } else if (j > i + 1) {
        std::memmove(c + i + 1, c + j, size_t(n - j) * sizeof(GECROSSING));
        // j - i entries become one, so the count falls by one less than were merged.
        r->crossing_count -= j - i - 1;
    }
    c[i] = GECROSSING{a, b, dir};
    return true;
}

bool emitCrossings(GERASTER* r, SpanWriter& out, int32_t row, int rule) {
    const bool exclusive = exclusiveRule(rule);
    const bool nonzero = (rule & GE_RULE_NONZERO) != 0;
    const GECROSSING* c = r->crossings;
    const int32_t n = r->crossing_count;
    // Under an exclusive rule the column of the right-hand crossing is not part of the span.
    const int32_t cut = exclusive ? 1 : 0;
    if (n == 1)
        return out.span(row, c[0].x1, c[0].x2 - cut);
    out.sparse = true;
    int32_t sum = 0, start = 0;
    // Sums the windings from left to right. For inclusive crossings at 0, 5, 10 and 15 with
    // directions 1, 1, -1, -1, the nonzero rule gives one span 0 to 15, and the even-odd rule
    // gives 0 to 5 and 10 to 15.
    for (int32_t i = 0; i < n; ++i) {
        const int32_t before = sum;
        sum += c[i].direction;
        const bool wasIn = nonzero ? before != 0 : (before & 1) != 0;
        const bool isIn = nonzero ? sum != 0 : (sum & 1) != 0;
        if (!wasIn && isIn) {
            start = c[i].x1;
        } else if (wasIn && !isIn) {
            if (!out.span(row, start, c[i].x2 - cut))
                return false;
        } else if (!wasIn && !isIn && c[i].direction == 0) {
            // A flat segment or a tip outside the filled area has no winding but still covers its
            // pixels. In exclusive rows a crossing is one column wide, so the cut leaves it empty
            // and span drops it.
            if (!out.span(row, c[i].x1, c[i].x2 - cut))
                return false;
        }
        // If the windings do not return to the outside by the last crossing, the open span is
        // ended there instead of being lost.
        if (i == n - 1 && isIn && !out.span(row, start, c[i].x2 - cut))
            return false;
    }
    return true;
}

// One row of the active chains.
bool sweepRow(GERASTER* r, SpanWriter& out, int32_t row, int rule) {
    const bool exclusive = exclusiveRule(rule);
    GEACTIVE* act = r->active;
    const int32_t n = r->active_length;
    // Two chains that both go on below this row are the two sides of one area, so the span lies
    // between them and no crossing list is needed. Rows where a chain ends take the general path.
    if (n == 2 && act[0].rowsLeft > 0 && act[1].rowsLeft > 0) {
        const int32_t x1 = std::min(act[0].x1, act[1].x1);
        const int32_t x2 =
            exclusive ? std::max(act[0].x1, act[1].x1) - 1 : std::max(act[0].x2, act[1].x2);
        return out.span(row, x1, x2);
    }
    if (n == 1 && act[0].rowsLeft == 0)
        return out.span(row, act[0].x1, act[0].x2 - (exclusive ? 1 : 0));
    r->crossing_count = 0;
    for (int32_t i = 0; i < n; ++i) {
        const GEACTIVE& a = act[i];
        const bool ok =
            exclusive ? addCrossing(r, a.x1, a.x1, a.direction, true)
                      : addCrossing(r, a.x1, a.x2, a.row == a.first_row ? 0 : a.direction, false);
        if (!ok)
            return false;
    }
    return emitCrossings(r, out, row, rule);
}

// Runs sweep segments until every chain is consumed.
bool ge_sweep(GERASTER* r, GEREGIONLIST* dest, int rule, bool streaming) {
    const bool exclusive = exclusiveRule(rule);
    SpanWriter out{r, dest, rule, streaming};
    int32_t next = 0;
    r->active_length = 0;
    while (next < r->sorted_count) {
        // Starts at the first row of the next unused chain, so empty rows between separate parts
        // of the path are not visited.
        int32_t row = r->sorted[next]->first_row;
        for (;;) {
            while (next < r->sorted_count && r->sorted[next]->first_row == row) {
                const GECHAIN* c = r->sorted[next++];
                if (exclusive && c->direction == 0)
                    continue;
                if (r->active_length == r->active_capacity && !growActive(r))
                    return false;
                activate(&r->active[r->active_length++], c, r);
            }
            if (r->active_length == 0) {
                // No chain is left in this row, so the block ends here and a later part of the
                // path begins in a new one.
                if (!out.close())
                    return false;
                break;
            }
            if (!sweepRow(r, out, row, rule))
                return false;
            // Compacts the array in place while stepping; kept never passes i, so no record is
            // overwritten before it has been read.
            int32_t kept = 0;
            for (int32_t i = 0; i < r->active_length; ++i)
                if (step(&r->active[i], r))
                    r->active[kept++] = r->active[i];
            r->active_length = kept;
            ++row;
        }
    }
    r->min_x = r->left;
    r->max_x = r->right;
    return out.close();
}

// ---- rectangles and lines -------------------------------------------------------------------

GEREGION* rectRecord(GERASTER* r, GEREGIONLIST* dest) {
    // The clip and the path have one fixed record each, so painting does not overwrite a
    // rectangular clip. The caller must have emptied dest first, because the record is cleared and
    // linked again.
    GEREGION* rect = r->mode == GE_RASTER_CLIP ? &r->clip_rect : &r->path_rect;
    *rect = GEREGION{};
    rect->flags = GE_REGION_RECT | GE_REGION_STATIC;
    rg_append(dest, rect);
    return rect;
}

bool isWhole(float v) {
    return v == std::floor(v);
}

// The extent of a horizontal or vertical run in one dimension: from the smaller pixel index to
// the larger coordinate, clipped to [lo, hi). False when nothing is left.
bool runExtent(float a, float b, int32_t lo, int32_t hi, bool exclusive, int32_t* x, int32_t* w) {
    const float larger = std::max(a, b);
    const int32_t small = std::min(ge_px(a), ge_px(b));
    const int32_t big = ge_px(larger);
    *x = std::max(small, lo);
    *w = exclusive ? std::min(big, hi) - *x : std::min(big, hi - 1) - *x + 1;
    // Pixel indices 2 and 6 give a w of 5 inclusive and 4 exclusive, one less when the larger
    // coordinate is whole. An exclusive w of 0 is not lowered, so it still passes the test below.
    if (isWhole(larger) && (!exclusive || *w > 0))
        --*w;
    return *w >= 0;
}

// A single segment as a rectangle (one row or column) or one span per row.
bool ge_rasterline(GERASTER* r, GEREGIONLIST* dest, int rule) {
    const bool exclusive = exclusiveRule(rule);
    // Entry 0 is the subpath's header, so the segment's points are entries 1 and 2.
    GEPOINT p0 = r->points[1].point, p1 = r->points[2].point;
    p0 = GEPOINT{held(p0.x), held(p0.y)};
    p1 = GEPOINT{held(p1.x), held(p1.y)};
    // GESEGROWS::init needs the upper end first.
    if (ge_px(p1.y) < ge_px(p0.y))
        std::swap(p0, p1);
    const int32_t r0 = ge_px(p0.y), r1 = ge_px(p1.y);
    const int32_t c0 = ge_px(p0.x), c1 = ge_px(p1.x);
    if (r1 < r->top || r0 >= r->bottom || std::max(c0, c1) < r->left ||
        std::min(c0, c1) >= r->right)
        return true;
    // True with nothing added to dest means that the line was handled but leaves no pixels;
    // ge_rasterize sees that from the empty list.
    if (r0 == r1 || c0 == c1) {
        int32_t x, w, y, h;
        if (!runExtent(p0.x, p1.x, r->left, r->right, exclusive, &x, &w) ||
            !runExtent(p0.y, p1.y, r->top, r->bottom, exclusive, &y, &h))
            return true;
        GEREGION* rect = rectRecord(r, dest);
        rect->x = x, rect->y = y, rect->w = w, rect->h = h;
        return true;
    }
    if (exclusive)
        p0.x -= 1.0f, p1.x -= 1.0f;
    GESEGROWS seg;
    if (!seg.init(p0, p1, r))
        return true;
    const bool cutEnds = exclusive && (r->flags & GE_RASTER_EXCLUSIVE_ENDS);
    SpanWriter out{r, dest, rule, false};
    for (;;) {
        int32_t a, b;
        seg.extent(&a, &b);
        // Only rows wider than one column lose their last one, so each row of a steep line keeps a
        // pixel.
        if (cutEnds && b > a)
            --b;
        if (!out.span(seg.row, a, b))
            return false;
        if (seg.row == seg.last)
            break;
        seg.advance();
    }
    return out.close();
}

// The rectangle test of a lone four-cornered subpath; false when it is not a rectangle.
bool asRectangle(GERASTER* r, GEREGIONLIST* dest, int rule, bool* empty) {
    GEPOINT p[4];
    for (int i = 0; i < 4; ++i) {
        p[i] = r->points[1 + i].point;
        if (r->mode == GE_RASTER_CLIP && p[i].x < 0)
            p[i].x = 0;
    }
    int32_t px[4], py[4];
    for (int i = 0; i < 4; ++i)
        px[i] = ge_px(held(p[i].x)), py[i] = ge_px(held(p[i].y));
    // The corners may start with a horizontal side (a) or a vertical one (b). Pixel indices are
    // compared, not coordinates, so sides that slant within one pixel still count as straight.
    const bool a = py[0] == py[1] && px[1] == px[2] && py[2] == py[3] && px[3] == px[0];
    const bool b = px[0] == px[1] && py[1] == py[2] && px[2] == px[3] && py[3] == py[0];
    if (!a && !b)
        return false;
    *empty = true;
    const int32_t left = std::min(px[0], px[2]), right = std::max(px[0], px[2]);
    const int32_t top = std::min(py[0], py[2]), bottom = std::max(py[0], py[2]);
    // Handled but not visible: empty stays true and no record is made.
    if (right < r->left || left >= r->right || bottom < r->top || top >= r->bottom)
        return true;
    const int32_t x = std::max(left, r->left), y = std::max(top, r->top);
    int32_t w, h;
    if (!exclusiveRule(rule)) {
        // Corners in columns 2 and 7 give a w of 5 here, which covers both. The exclusive branch
        // lowers it to 4, so column 7 is left out.
        w = std::min(right, r->right - 1) - x;
        h = std::min(bottom, r->bottom - 1) - y;
    } else {
        w = std::min(right, r->right) - x;
        h = std::min(bottom, r->bottom) - y;
        const bool stroke = (rule & GE_RULE_STROKE) != 0;
        // A fill without width or height covers nothing under an exclusive rule, but a stroke
        // keeps it as one column or row.
        if ((w == 0 || h == 0) && !stroke)
            return true;
        if (w != 0)
            --w;
        if (h != 0)
            --h;
    }
    GEREGION* rect = rectRecord(r, dest);
    rect->x = x, rect->y = y, rect->w = w, rect->h = h;
    *empty = false;
    return true;
}

void shiftHalfPixel(GERASTER* r) {
    // The last subpath's count is not in its header until this call, and the walk below relies on
    // the counts.
    pb_endsub(r);
    int32_t h = 0;
    while (h < r->points_length) {
        int32_t count = r->points[h].head.count;
        if (count <= 0 || h + count > r->points_length)
            count = r->points_length - h;
        // Starts after the header, which is not a point and must not be shifted.
        for (int32_t i = h + 1; i < h + count; ++i) {
            r->points[i].point.x += 0.5f;
            r->points[i].point.y += 0.5f;
        }
        h += count;
    }
}

// Fewer than two subpaths in the buffer.
bool singleSubpath(const GERASTER* r) {
    // points_mark is the position of the last subpath's header, so 0 means that this is the first
    // one as well.
    return r->points_mark == 0;
}

// Step 6: chains, the sweep, and in paint mode the clip; a second, streaming pass when the
// pool runs short.
int generalPolygon(GERASTER* r, GEREGIONLIST* dest, int rule) {
    const bool paint = r->mode == GE_RASTER_PAINT;
    if (!ge_buildchains(r, rule))
        return 0;
    // A sweep reads the chains without changing them, so the second pass can use them again.
    if (ge_sweep(r, dest, rule, false) &&
        (!paint || rg_intersect(r, dest, &r->clip_region, &r->output_region, rule)))
        return 1;
    // What the failed pass stored is released first, to give the retry that room.
    rg_free(r, dest);
    rg_free(r, &r->output_region);
    // A clip region has to be kept whole for later paints, so it cannot be streamed away and the
    // call fails.
    if (!paint)
        return 0;
    return ge_sweep(r, dest, rule | GE_RULE_RETRY, true) ? 1 : 0;
}

int finish(GERASTER* r, int result) {
    // The points and chains are given up before the callback runs; the output region has its own
    // records and is still there for it. In paint mode the callback's return value becomes the
    // result.
    resetPoints(r);
    resetChains(r);
    if (r->mode == GE_RASTER_PAINT && r->callback)
        return r->callback(result, r->output_region.head, r->user_count, r->user);
    return result;
}

}  // namespace

int ge_initraster(GECONTEXT* ctx) {
    // poolAlloc takes its allocator from a raster, so a temporary one carries the pool functions
    // until the real one exists.
    GERASTER tmp{};
    tmp.allocate = ctx->allocate;
    tmp.release = ctx->release;
    tmp.pool = ctx->pool;
    auto* r = static_cast<GERASTER*>(poolAlloc(&tmp, sizeof(GERASTER)));
    if (!r)
        return 0;
    *r = tmp;
    // Stored before the other allocations, so that the context can reach the raster even if one of
    // them fails.
    ctx->raster = r;
    r->points = r->initial_points =
        static_cast<GEPBENTRY*>(poolAlloc(r, PB_INITIAL * sizeof(GEPBENTRY)));
    r->points_capacity = PB_INITIAL;
    r->points_growth = PB_INITIAL;
    r->max_chain_blocks = CHAIN_BLOCKS;
    r->chains_per_block = CHAINS_PER_BLOCK;
    r->chain_blocks = r->initial_chain_blocks =
        static_cast<GECHAIN**>(poolAlloc(r, CHAIN_TABLE_INITIAL * sizeof(GECHAIN*)));
    r->chain_table_capacity = CHAIN_TABLE_INITIAL;
    r->chain_block = static_cast<GECHAIN*>(poolAlloc(r, CHAINS_PER_BLOCK * sizeof(GECHAIN)));
    r->sorted = r->initial_sorted =
        static_cast<GECHAIN**>(poolAlloc(r, SORTED_INITIAL * sizeof(GECHAIN*)));
    r->sorted_capacity = SORTED_INITIAL;
    r->deltas = r->delta_position = static_cast<BYTE*>(poolAlloc(r, DELTA_BYTES));
    r->active = r->active_alias =
        static_cast<GEACTIVE*>(poolAlloc(r, (ACTIVE_INITIAL + 1) * sizeof(GEACTIVE)));
    r->active_capacity = ACTIVE_INITIAL;
    r->crossings = r->initial_crossings =
        static_cast<GECROSSING*>(poolAlloc(r, CROSSINGS_INITIAL * sizeof(GECROSSING)));
    r->crossing_capacity = CROSSINGS_INITIAL;
    r->path_region.spare = static_cast<GEREGION*>(poolAlloc(r, rg_spanbytes(GE_REGION_SPANS)));
    if (!r->points || !r->chain_blocks || !r->chain_block || !r->sorted || !r->deltas ||
        !r->active || !r->crossings || !r->path_region.spare)
        return 0;  // the context's owner releases the pool as a whole
    // resetChains relies on this: entry 0 holds the permanent block and the count is at least 1.
    r->chain_blocks[0] = r->chain_block;
    r->chain_block_count = 1;
    return 1;
}

void ge_freeraster(GERASTER* r) {
    if (!r)
        return;
    rg_free(r, &r->path_region);
    rg_free(r, &r->clip_region);
    rg_free(r, &r->output_region);
    // The resets release the grown arrays and put the initial ones back, so they must come before
    // the initial arrays are released below.
    resetPoints(r);
    if (r->chain_blocks) {
        resetChains(r);
        poolFree(r, r->chain_blocks[0]);
    }
    poolFree(r, r->initial_chain_blocks);
    poolFree(r, r->initial_points);
    poolFree(r, r->initial_sorted);
    poolFree(r, r->deltas);
    poolFree(r, r->active_alias);
    poolFree(r, r->initial_crossings);
    poolFree(r, r->path_region.spare);
    // Last, because poolFree reads the release function and the pool from the raster itself.
    poolFree(r, r);
}

void ge_resetraster(GERASTER* r, int32_t mode) {
    // A paint's records stay valid only until the next reset.
    rg_free(r, &r->path_region);
    // The clip region is left alone, so it stays in force for the paints that follow.
    rg_free(r, &r->output_region);
    resetPoints(r);
    // resetChains reads entry 0 of the block table, so it may run only once the table and its
    // first block exist.
    if (r->chain_blocks && r->chain_block_count > 0)
        resetChains(r);
    r->min_x = r->min_y = INT32_MAX;
    r->max_x = r->max_y = INT32_MIN;
    r->mode = mode;
}

int ge_rasterize(GERASTER* r, int rule) {
    rg_free(r, &r->output_region);
    GEREGIONLIST* dest;
    if (r->mode == GE_RASTER_PAINT) {
        // Without a valid clip a paint draws nothing; fewer than three entries are a header with
        // at most one point. The callback is still called through finish.
        if (!r->clip_valid || r->points_length < 3)
            return finish(r, 1);
        dest = &r->path_region;
    } else {
        // While no clip is valid, the points are ignored and the clip becomes the whole raster.
        if (!r->clip_valid) {
            rg_free(r, &r->clip_region);
            GEREGION* rect = rectRecord(r, &r->clip_region);
            rect->x = r->left, rect->y = r->top;
            rect->w = r->right - r->left, rect->h = r->bottom - r->top;
            r->clip_valid = 1;
            return finish(r, 1);
        }
        // No path at all drops the clip and clears clip_valid, after which paints draw nothing
        // until a clip is set again.
        if (r->points_length < 2) {
            rg_free(r, &r->clip_region);
            r->clip_valid = 0;
            return finish(r, 1);
        }
        // A clip path of a single point gets its start added again, which makes it a segment of no
        // length for ge_rasterline. If the buffer cannot grow, the old clip is still intact, since
        // it is released only further down.
        if (r->points_length == 2 && !pb_addpoints(r, &r->subpath_start, 1))
            return finish(r, 0);
        dest = &r->clip_region;
    }
    if (rule & GE_RULE_STROKE)
        shiftHalfPixel(r);
    else
        pb_endsub(r);
    // The old region must go before a new one is built, as rectRecord uses the same fixed record
    // again.
    rg_free(r, dest);
    const bool paint = r->mode == GE_RASTER_PAINT;
    const int32_t entries = r->points_length;
    if (singleSubpath(r)) {
        bool empty = false;
        bool done = false;
        int result = 1;
        // The counts include the header: 3 entries are one segment, 5 or 6 a header with four or
        // five points. A quadrilateral that fails the rectangle test goes on to the general
        // polygon.
        if (entries == 5 || entries == 6) {
            done = asRectangle(r, dest, rule, &empty);
        } else if (entries == 3 || (entries == 4 && !exclusiveRule(rule))) {
            done = true;
            result = ge_rasterline(r, dest, rule) ? 1 : 0;
            empty = dest->head == nullptr;
        }
        if (done) {
            // Only a paint that left something is intersected with the clip; in clip mode dest is
            // already the result.
            if (result && paint && !empty &&
                !rg_intersect(r, dest, &r->clip_region, &r->output_region, rule))
                result = 0;
            return finish(r, result);
        }
    }
    return finish(r, generalPolygon(r, dest, rule));
}
