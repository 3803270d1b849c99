#include "driver/gr/mono/qivs/post/postprocessor/gepath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/geraster.h"

namespace {

constexpr int32_t PB_GROWTH = 1000;
// A point buffer never grows beyond this many entries (32 MB), so that a degenerate path ends
// with a failure instead of exhausting the machine.
constexpr int32_t PB_MAX_ENTRIES = 4 * 1024 * 1024;
// Subdivision stops at parameter intervals of 2^-16: at most 65536 segments per curve however
// large its coordinates are.
constexpr int FLATTEN_MAX_DEPTH = 16;
// Magnitude below which both end coordinates make a curve closed (2^-10 x 1.25).
constexpr float CLOSED_LIMIT = 0.001220703125f;

bool reserve(GERASTER* raster, int32_t n) {
    while (raster->points_length + n > raster->points_capacity)
        if (!pb_grow(raster))
            return false;
    return true;
}

// Makes room for n entries at once, so that a long path does not copy its points into ever
// larger buffers, each kept until the next outgrows it; the capacity still grows by its step.
void expect(GERASTER* raster, int64_t n) {
    if (n > PB_MAX_ENTRIES || n <= raster->points_capacity ||
        (raster->points != raster->initial_points && n <= raster->points_room))
        return;
    auto* grown =
        static_cast<GEPBENTRY*>(raster->allocate(raster->pool, size_t(n) * sizeof(GEPBENTRY)));
    if (!grown)
        return;  // grown step by step instead
    if (raster->points_length > 0)
        std::memcpy(grown, raster->points, size_t(raster->points_length) * sizeof(GEPBENTRY));
    if (raster->points != raster->initial_points)
        raster->release(raster->pool, raster->points);
    raster->points = grown;
    raster->points_room = int32_t(n);
}

void appendPoint(GERASTER* raster, const GEPOINT& p) {
    raster->points[raster->points_length++].point = p;
}

GEPOINT add(GEPOINT a, GEPOINT b) {
    return GEPOINT{a.x + b.x, a.y + b.y};
}
GEPOINT sub(GEPOINT a, GEPOINT b) {
    return GEPOINT{a.x - b.x, a.y - b.y};
}
float norm2(GEPOINT a) {
    return a.x * a.x + a.y * a.y;
}

}  // namespace

// ---- point buffer ---------------------------------------------------------------------------

int pb_grow(GERASTER* raster) {
    const int32_t capacity = raster->points_capacity + raster->points_growth;
    if (raster->points_growth <= 0 || capacity > PB_MAX_ENTRIES)
        return 0;
    if (raster->points != raster->initial_points && capacity <= raster->points_room) {
        raster->points_capacity = capacity;
        return 1;
    }
    // A new buffer has room for half as many entries again: the capacity still grows by its
    // step, but copying a path of n points into ever larger buffers costs O(n), not
    // O(n^2 / step).
    const int32_t room = std::min(
        PB_MAX_ENTRIES, std::max(capacity, raster->points_capacity + raster->points_capacity / 2));
    auto* grown =
        static_cast<GEPBENTRY*>(raster->allocate(raster->pool, size_t(room) * sizeof(GEPBENTRY)));
    if (!grown)
        return 0;
    if (raster->points_length > 0)
        std::memcpy(grown, raster->points, size_t(raster->points_length) * sizeof(GEPBENTRY));
    if (raster->points != raster->initial_points)
        raster->release(raster->pool, raster->points);
    raster->points = grown;
    raster->points_capacity = capacity;
    raster->points_room = room;
    return 1;
}

void pb_endsub(GERASTER* raster) {
    if (raster->points_length > raster->points_mark)
        raster->points[raster->points_mark].head.count =
            raster->points_length - raster->points_mark;
}

int pb_moveto(GERASTER* raster, const GEPOINT* point) {
    if (raster->points_length == 0) {
        raster->points_mark = 0;
    } else if (raster->points_length - raster->points_mark == 2) {
        raster->points_length -= 2;  // a subpath of one point
    } else {
        pb_endsub(raster);
        raster->points_mark = raster->points_length;
    }
    if (!reserve(raster, 2))
        return 0;
    GEPBENTRY& head = raster->points[raster->points_length++];
    head.head.count = 0;
    head.head.zero = 0;
    appendPoint(raster, *point);
    raster->subpath_start = *point;
    return 1;
}

int pb_addpoints(GERASTER* raster, const GEPOINT* points, int n) {
    if (n <= 0)
        return 1;
    if (n > PB_MAX_ENTRIES || !reserve(raster, n))
        return 0;
    for (int i = 0; i < n; ++i)
        appendPoint(raster, points[i]);
    return 1;
}

int pb_closesub(GERASTER* raster) {
    if (raster->points_length > 2) {
        const GEPOINT& last = raster->points[raster->points_length - 1].point;
        if (last.x == raster->subpath_start.x && last.y == raster->subpath_start.y)
            return 1;
    }
    return pb_addpoints(raster, &raster->subpath_start, 1);
}

// ---- flattening -----------------------------------------------------------------------------

float ge_hypot(float x, float y) {
    float a = std::fabs(x), b = std::fabs(y);
    if (a < b)
        std::swap(a, b);
    if (b < 1e-8f)
        return a;
    return std::sqrt(x * x + y * y);
}

void sk_flatness(GESTROKE* stroke) {
    if (stroke->half_width == 0.0f)
        stroke->no_normals = 1;
    const float f2 = stroke->flatness * stroke->flatness;
    if (stroke->no_normals || stroke->width <= 1.0f) {
        stroke->tolerance2 = f2 / 2.0f;
    } else {
        const float t = f2 / (stroke->width * stroke->width);
        stroke->tolerance2 = t < 0.01f ? 0.01f : t;
    }
}

void ge_freesegments(GECONTEXT* ctx, GESEGMENT* first) {
    while (first) {
        GESEGMENT* next = first->next;
        ctx->release(ctx->pool, first);
        first = next;
    }
}

namespace {

// The cubic relative to its start, B(t) = a t^3 + b t^2 + c t, and the list being emitted.
struct Flattener {
    GESTROKE* stroke;
    GECONTEXT* ctx;
    GEPOINT p0;
    GEPOINT a, b, c;
    GEPOINT running;  // accumulated start of the next segment
    GESEGMENT* first = nullptr;
    GESEGMENT* last = nullptr;

    GEPOINT at(float t) const {
        return GEPOINT{((a.x * t + b.x) * t + c.x) * t, ((a.y * t + b.y) * t + c.y) * t};
    }

    bool emit(GEPOINT start, GEPOINT chord) {
        auto* node = static_cast<GESEGMENT*>(ctx->allocate(ctx->pool, sizeof(GESEGMENT)));
        if (!node)
            return false;
        std::memset(node, 0, sizeof(GESEGMENT));
        node->at.point = add(p0, start);
        node->vector = node->at.vector = chord;
        if (stroke->no_normals) {
            node->length = -1.0f;
        } else {
            node->length = ge_hypot(chord.x, chord.y);
            if (node->length != 0.0f) {
                const float scale = stroke->half_width / node->length;
                node->normal = node->at.normal = GEPOINT{-chord.y * scale, chord.x * scale};
            }
        }
        node->start = running;
        running = add(running, chord);
        (last ? last->next : first) = node;
        last = node;
        return true;
    }

    bool range(float t0, float t1, GEPOINT start, GEPOINT chord, float chord2, bool forced,
               int depth) {
        if ((!forced && chord2 <= 1.0f) || depth >= FLATTEN_MAX_DEPTH)
            return emit(start, chord);
        const float tm = (t0 + t1) / 2.0f;
        const GEPOINT m1 = sub(at(tm), start);
        const GEPOINT m2 = sub(chord, m1);
        bool forceFirst = false, forceSecond = false;
        if (!forced) {
            if (norm2(m1) > chord2) {
                forceFirst = true;
            } else if (norm2(m2) > chord2) {
                forceSecond = true;
            } else if (tm != 0.25f && tm != 0.75f) {
                const float cross = chord.y * m1.x - chord.x * m1.y;
                if (chord2 * stroke->tolerance2 >= cross * cross)
                    return emit(start, chord);
            }
        }
        return range(t0, tm, start, m1, norm2(m1), forceFirst, depth + 1) &&
               range(tm, t1, add(start, m1), m2, norm2(m2), forceSecond, depth + 1);
    }
};

}  // namespace

GESEGMENT* ge_flatten(GESTROKE* stroke, const GEPOINT* start, const GEPOINT d[3]) {
    Flattener f;
    f.stroke = stroke;
    f.ctx = stroke->context;
    f.p0 = *start;
    f.running = *start;
    f.c = GEPOINT{3.0f * d[0].x, 3.0f * d[0].y};
    const GEPOINT d21 = sub(d[1], d[0]);
    f.b = GEPOINT{3.0f * d21.x, 3.0f * d21.y};
    f.a = sub(sub(d[2], d[1]), d21);
    const GEPOINT e = add(add(d[0], d[1]), d[2]);
    const GEPOINT m = GEPOINT{0.125f * f.a.x + 0.25f * f.b.x + 0.5f * f.c.x,
                              0.125f * f.a.y + 0.25f * f.b.y + 0.5f * f.c.y};
    const GEPOINT em = sub(e, m);
    const bool closed = std::fabs(e.x) < CLOSED_LIMIT && std::fabs(e.y) < CLOSED_LIMIT;
    // A curve that stays within a pixel of its chord's ends is that chord alone.
    if (!closed && norm2(e) <= 1.0f && norm2(m) <= 1.0f && norm2(em) <= 1.0f) {
        if (!f.emit(GEPOINT{0, 0}, e))
            return nullptr;
        return f.first;
    }
    const bool ok = f.range(0.0f, 0.5f, GEPOINT{0, 0}, m, norm2(m), closed && norm2(m) > 1.0f, 1) &&
                    f.range(0.5f, 1.0f, m, em, norm2(em), closed && norm2(em) > 1.0f, 1);
    if (!ok) {
        ge_freesegments(f.ctx, f.first);
        return nullptr;
    }
    return f.first;
}

// ---- the walk -------------------------------------------------------------------------------

namespace {

// The block of store that holds position (the slot in front of the range).
GEPATHBLOCK* blockOf(const GEPATHSTORE* store, const GEELEMENT* position) {
    for (GEPATHBLOCK* b = store->first; b; b = b->next)
        if (position == &b->before || (position >= b->area && position < b->end))
            return b;
    return store->first;
}

struct Walk {
    GECONTEXT* ctx;
    GERASTER* raster;
    GEPATHBLOCK* block;
    GEELEMENT* position;
    GEELEMENT* last;
    GEPOINT current{0.0f, 0.0f};
    GEPOINT start{0.0f, 0.0f};
    bool open = false;

    GEELEMENT* next() {
        if (position == last)
            return nullptr;
        position = ge_nextelement(&block, position);
        return position;
    }

    // The entries the elements ahead need at least: a point each and a subpath head for each
    // move (curves flatten into more).
    int64_t pointsAhead() const {
        Walk ahead = *this;
        int64_t n = 1;
        for (const GEELEMENT* e = ahead.next(); e; e = ahead.next())
            n += e->opcode == GE_MOVETO ? 2 : 1;
        return n;
    }

    // A point with no subpath begun starts one at the current point.
    bool ensureSubpath() { return raster->points_length > 0 || pb_moveto(raster, &current); }

    bool line(GEPOINT p) {
        if (!ensureSubpath() || !pb_addpoints(raster, &p, 1))
            return false;
        current = p;
        open = true;
        return true;
    }

    // Appends the starts of the segments after the first; the end of the last is returned.
    bool appendFlattened(const GEPOINT d[3], GEPOINT* end) {
        GESEGMENT* list = ge_flatten(ctx->stroke, &current, d);
        if (!list)
            return false;
        bool ok = ensureSubpath();
        GESEGMENT* s = list;
        for (; ok && s->next; s = s->next)
            ok = pb_addpoints(raster, &s->next->at.point, 1);
        *end = add(s->at.point, s->vector);
        ge_freesegments(ctx, list);
        return ok;
    }

    // Reads the three points of a curve (they may lie in two blocks); false when cut short.
    bool curvePoints(const GEELEMENT* firstOfThree, GEPOINT pts[3]) {
        pts[0] = GEPOINT{firstOfThree->x, firstOfThree->y};
        for (int i = 1; i < 3; ++i) {
            const GEELEMENT* e = next();
            if (!e)
                return false;
            pts[i] = GEPOINT{e->x, e->y};
        }
        return true;
    }

    bool curve(const GEELEMENT* e, bool relative) {
        GEPOINT pts[3];
        if (!curvePoints(e, pts))
            return false;
        GEPOINT d[3];
        if (relative) {
            d[0] = pts[0], d[1] = pts[1], d[2] = pts[2];
        } else {
            d[0] = sub(pts[0], current), d[1] = sub(pts[1], pts[0]), d[2] = sub(pts[2], pts[1]);
        }
        if (d[0].x == 0 && d[0].y == 0 && d[1].x == 0 && d[1].y == 0 && d[2].x == 0 && d[2].y == 0)
            return true;
        GEPOINT end;
        if (!appendFlattened(d, &end))
            return false;
        if (!relative)
            end = pts[2];  // the stored end point, exactly
        if (!pb_addpoints(raster, &end, 1))
            return false;
        current = end;
        open = true;
        return true;
    }

    bool element(const GEELEMENT* e) {
        switch (e->opcode) {
            case GE_MOVETO:
                if (open && !pb_closesub(raster))
                    return false;
                current = start = GEPOINT{e->x, e->y};
                open = false;
                return pb_moveto(raster, &current) != 0;
            case GE_LINETO:
                return line(GEPOINT{e->x, e->y});
            case GE_RLINETO:
                return line(add(current, GEPOINT{e->x, e->y}));
            case GE_CURVETO:
                return curve(e, false);
            case GE_RCURVETO:
                return curve(e, true);
            case GE_CLOSEPATH:
                if (raster->points_length > 0 && !pb_closesub(raster))
                    return false;
                current = start;
                open = false;
                return true;
            default:
                return false;
        }
    }
};

void resetPoints(GERASTER* raster) {
    if (raster->points != raster->initial_points) {
        raster->release(raster->pool, raster->points);
        raster->points = raster->initial_points;
        raster->points_capacity = PB_GROWTH;
    }
    raster->points_length = 0;
    raster->points_mark = 0;
}

}  // namespace

int ge_fillpath(GECONTEXT* ctx, GEELEMENT* first, GEELEMENT* last, int rule) {
    GERASTER* raster = ctx->raster;
    GESTROKE* stroke = ctx->stroke;
    const GEPATHSTORE* store = last == ctx->clip.last ? &ctx->clip : &ctx->path;
    // A fill flattens without normals; the stroker's own setting comes back afterwards.
    const int32_t noNormals = stroke->no_normals;
    const float tolerance2 = stroke->tolerance2;
    stroke->no_normals = 1;
    sk_flatness(stroke);

    Walk walk{ctx, raster, blockOf(store, first), first, last};
    expect(raster, raster->points_length + walk.pointsAhead());
    bool ok = true;
    while (ok) {
        const GEELEMENT* e = walk.next();
        if (!e)
            break;
        ok = walk.element(e);
    }
    if (ok && walk.open)
        ok = pb_closesub(raster) != 0;
    stroke->no_normals = noNormals;
    stroke->tolerance2 = tolerance2;
    if (!ok) {
        resetPoints(raster);
        return 0;
    }
    return ge_rasterize(raster, rule);
}
