// Dashed strokes: a 32-bit pattern (most significant bit first, 1 draws) walked along each
// subpath; every on stretch is stroked as a short open piece with its own caps, and vertices
// inside an on stretch keep their joins.
#include <algorithm>
#include <cmath>

#include "driver/gr/mono/qivs/post/postprocessor/gestroke.h"

namespace {

GEPOINT add(GEPOINT a, GEPOINT b) {
    return GEPOINT{a.x + b.x, a.y + b.y};
}
GEPOINT mul(GEPOINT a, float k) {
    return GEPOINT{a.x * k, a.y * k};
}

bool onRun(const SKSTROKE* sk) {
    return (sk->run_index & 1) == 0;
}

void nextRun(SKSTROKE* sk) {
    sk->run_index = (sk->run_index + 1) % sk->run_count;
    sk->run_left = sk->runs[sk->run_index];
}

// Runs of equal bits from bit 31 down, an on run first (of length 0 when bit 31 is clear); the
// shortest off run, 32 when there is none.
int countRuns(uint32_t mask, uint16_t* runs, int* count) {
    int n = 0;
    int shortestGap = 32;
    if (!(mask & 0x80000000u))
        runs[n++] = 0;
    for (int bit = 31; bit >= 0;) {
        const uint32_t value = (mask >> bit) & 1u;
        int length = 0;
        for (; bit >= 0 && ((mask >> bit) & 1u) == value; --bit)
            ++length;
        runs[n++] = uint16_t(length);
        if (!value)
            shortestGap = std::min(shortestGap, length);
    }
    *count = n;
    return shortestGap;
}

// Pattern units in pixels: the dash unit, or one chosen from the pen width.
void scaleRuns(SKSTROKE* sk, int shortestGap) {
    const GESTROKE& a = sk->attributes;
    const uint16_t unit = uint16_t(a.dash_unit);
    float factor = 1.0f;
    if (unit != 0) {
        for (int i = 0; i < sk->run_count; ++i)
            sk->runs[i] = uint16_t(sk->runs[i] * unit);
        return;
    }
    const float g = float(shortestGap);
    if (a.width > g)
        factor = g * a.width > 256.0f ? 256.0f / g : a.width;
    else if (shortestGap < 8)
        factor = 8.0f / g;
    else
        return;
    for (int i = 0; i < sk->run_count; ++i)
        sk->runs[i] = uint16_t(std::trunc(float(sk->runs[i]) * factor));
}

// The run in which the walk starts: the phase is taken modulo the number of runs and then
// measured against the running sum of run lengths.
void startRun(SKSTROKE* sk) {
    int phase = sk->attributes.dash_phase;
    if (phase >= sk->run_count)
        phase %= sk->run_count;
    sk->start_index = 0;
    sk->start_left = sk->runs[0];
    int sum = 0;
    for (int i = 0; i < sk->run_count; ++i) {
        sum += sk->runs[i];
        if (sum >= phase) {
            sk->start_index = i;
            sk->start_left = float(sum - phase);
            return;
        }
    }
}

// The dash cap with the piece's normal: forward from end, or backward to the walk position.
int dashCap(SKSTROKE* sk, const GEPOINT* end) {
    return sk_cap(sk, &sk->piece.normal, &sk->piece.point, end);
}

// The first dash's start cap at the subpath's start (deferred in direct mode).
int firstDashCap(SKSTROKE* sk) {
    return sk_cap(sk, &sk->first.normal, &sk->subpath_start, nullptr);
}

int dashBegin(SKSTROKE* sk, const GEPOINT* start, const GEPOINT* normal) {
    sk->run_index = sk->start_index;
    sk->run_left = sk->start_left;
    sk->piece.point = *start;
    sk->piece.vector = GEPOINT{0.0f, 0.0f};
    sk->piece.normal = *normal;
    sk->first_dash_on = onRun(sk);
    if (!sk->first_dash_on || sk->direct)
        return 1;
    sk->first_dash = sk_pathmark(sk);
    if (!firstDashCap(sk))
        return 0;
    sk->first_dash_end = sk_pathmark(sk);
    return 1;
}

// The part of the segment (distances from its start) that can show inside the raster: its
// pieces, caps and joins reach at most margin beyond the line. Empty (lo > hi) when none.
void visibleRange(SKSTROKE* sk, const GEPOINT* start, GEPOINT u, float length, double* lo,
                  double* hi) {
    const GERASTER* r = sk_context(sk)->raster;
    const GESTROKE& a = sk->attributes;
    const double margin = double(a.half_width) * std::max(double(a.miter_limit), 1.5) + 2.0;
    const double bounds[2][2] = {{r->left - margin, r->right + margin},
                                 {r->top - margin, r->bottom + margin}};
    const double p[2] = {start->x, start->y}, d[2] = {u.x, u.y};
    *lo = 0.0;
    *hi = length;
    for (int axis = 0; axis < 2; ++axis) {
        if (d[axis] == 0.0) {
            if (p[axis] < bounds[axis][0] || p[axis] > bounds[axis][1])
                *lo = length + 1.0;
            continue;
        }
        double t0 = (bounds[axis][0] - p[axis]) / d[axis];
        double t1 = (bounds[axis][1] - p[axis]) / d[axis];
        if (t0 > t1)
            std::swap(t0, t1);
        *lo = std::max(*lo, t0);
        *hi = std::min(*hi, t1);
    }
}

// Whole pattern periods that lie before or after the visible range are passed over at once,
// so that a long line of tiny dashes costs time only where it can be seen.
double periodsToSkip(const SKSTROKE* sk, double walked, double left, double lo, double hi) {
    const double period = sk->period;
    double room = 0.0;
    if (lo > hi)
        room = left - sk->run_left;
    else if (walked + sk->run_left + period < lo)
        room = lo - walked - sk->run_left;
    else if (walked > hi)
        room = left - sk->run_left;
    if (room < period)
        return 0.0;
    return std::floor(room / period) * period;
}

}  // namespace

bool sk_dashed(const SKSTROKE* sk) {
    return sk->attributes.dash_mask != GE_DASH_SOLID && sk->period > 0.0f;
}

void sk_dashprepare(SKSTROKE* sk) {
    sk->period = 0.0f;
    if (sk->attributes.dash_mask == GE_DASH_SOLID || sk->attributes.dash_mask == 0)
        return;
    const int shortestGap = countRuns(sk->attributes.dash_mask, sk->runs, &sk->run_count);
    scaleRuns(sk, shortestGap);
    int sum = 0;
    for (int i = 0; i < sk->run_count; ++i)
        sum += sk->runs[i];
    // A pattern whose units all vanish has no length to walk: the line is drawn solid.
    sk->period = float(sum);
    startRun(sk);
}

namespace {

// The most runs a walk can meet inside the visible range (with some to spare); more mean that
// the segment's positions lie beyond what the floats can tell apart.
double runBudget(const SKSTROKE* sk, double lo, double hi) {
    const double visible = lo > hi ? 0.0 : hi - lo;
    return (visible / sk->period + 4.0) * sk->run_count + 16.0;
}

// Steps the walk over every run that ends inside the segment (from start, direction u, *left
// pixels of it ahead), stroking the on runs as dashes with their caps; *began tells whether a
// run began inside the segment. 1, 0 on failure, or -1 when the walk cannot move on at these
// coordinates (the rest of the segment is then left undrawn).
int walkRuns(SKSTROKE* sk, const GEPOINT* start, GEPOINT u, int first, double* left, bool* began) {
    const GEPOINT normal = sk->current.normal;
    double lo, hi;
    visibleRange(sk, start, u, sk->current.length, &lo, &hi);
    double budget = runBudget(sk, lo, hi);
    double walked = 0.0;
    while (*left > sk->run_left) {
        if (--budget < 0.0)
            return -1;
        const double skip = periodsToSkip(sk, walked, *left, lo, hi);
        if (skip > 0.0) {
            walked += skip;
            *left -= skip;
            sk->piece.point = add(*start, mul(u, float(walked)));
            *began = true;
            continue;
        }
        const float r = sk->run_left;
        const GEPOINT to = add(sk->piece.point, mul(u, r));
        if (onRun(sk)) {
            const int opened =
                (first || *began) ? dashCap(sk, nullptr) : sk_join(sk, start, SK_JOIN_VERTEX);
            // A dash of length 0 has no area of its own, only its caps.
            if (!opened || (r > 0.0f && !sk_quad(sk, &sk->piece.point, &normal, &to)) ||
                !dashCap(sk, &to))
                return 0;
        }
        sk->piece.point = to;
        sk->piece.vector = mul(u, r);
        walked += r;
        *left -= r;
        nextRun(sk);
        *began = true;
    }
    return 1;
}

}  // namespace

int sk_dashsegment(SKSTROKE* sk, const GEPOINT* start, int first, int last) {
    const GESEGMENT seg = sk->current;
    const GEPOINT end = add(*start, seg.vector);
    if (!(seg.length > 0.0f))
        return 1;
    if (first) {
        if (!dashBegin(sk, start, &seg.normal))
            return 0;
    } else {
        sk->piece.normal = seg.normal;
    }
    sk->piece.point = *start;
    double left = seg.length;
    bool began = false;
    if (left <= sk->run_left) {
        // The whole segment lies in the current run.
        if (onRun(sk) && !first && !sk_join(sk, start, SK_JOIN_VERTEX))
            return 0;
    } else {
        const GEPOINT u = mul(seg.vector, 1.0f / seg.length);
        const int walk = walkRuns(sk, start, u, first, &left, &began);
        if (walk == 0)
            return 0;
        if (walk < 0) {
            sk->piece.point = end;
            return last ? sk_dashfinish(sk, &end) : 1;
        }
    }
    // The rest of the segment lies in the current run.
    sk->run_left -= float(left);
    if (onRun(sk)) {
        if (began && !dashCap(sk, nullptr))
            return 0;
        if (!sk_quad(sk, &sk->piece.point, &seg.normal, &end))
            return 0;
    }
    if (last && !sk_dashfinish(sk, &end))
        return 0;
    sk->piece.point = end;
    return 1;
}

int sk_dashfinish(SKSTROKE* sk, const GEPOINT* end) {
    if (onRun(sk) && !dashCap(sk, end))
        return 0;
    sk_setcurrent(sk, end);
    if (sk->direct && sk->first_dash_on)
        return firstDashCap(sk);
    return 1;
}

namespace {

// Outline mode: the first dash's start cap leaves the path; what was written after it moves
// back to where it began.
void removeFirstDashCap(SKSTROKE* sk) {
    GEPATHSTORE* store = &sk_context(sk)->path;
    SKMARK to = sk->first_dash, from = sk->first_dash_end;
    if (to.position == from.position)
        return;
    while (from.position != store->last) {
        from.position = ge_nextelement(&from.block, from.position);
        to.position = ge_nextelement(&to.block, to.position);
        *to.position = *from.position;
    }
    store->last = to.position;
    store->current = to.block;
    store->end = to.block->end;
}

}  // namespace

int sk_dashend(SKSTROKE* sk) {
    if (!sk->first_dash_on)
        return onRun(sk) ? dashCap(sk, &sk->piece.point) : 1;
    if (!onRun(sk))
        return sk->direct ? firstDashCap(sk) : 1;
    // The last dash runs into the first: one join instead of two caps.
    if (!sk_join(sk, &sk->subpath_start, SK_JOIN_VERTEX))
        return 0;
    if (!sk->direct)
        removeFirstDashCap(sk);
    return 1;
}
