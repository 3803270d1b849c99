#include "driver/gr/mono/qivs/post/postprocessor/gestroke.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/geraster.h"
#include "driver/gr/mono/qivs/post/postprocessor/geregion.h"

namespace {

// Magnitude below which a coordinate of a closing vector counts as 0 (2^-10 x 1.25).
constexpr float ZERO_LIMIT = 0.001220703125f;
constexpr float TURN_LIMIT = 0.0001f;
// Bezier handle length of a quarter circle, and its complement.
constexpr float ARC_K = 0.5522847f;
constexpr float ARC_K1 = 0.4477153f;
// Square pixel distances between a curve join's outer corners that make a round wedge.
constexpr int64_t WEDGE_MIN = 101, WEDGE_MAX = 999999;

GEPOINT add(GEPOINT a, GEPOINT b) {
    return GEPOINT{a.x + b.x, a.y + b.y};
}
GEPOINT sub(GEPOINT a, GEPOINT b) {
    return GEPOINT{a.x - b.x, a.y - b.y};
}
GEPOINT neg(GEPOINT a) {
    return GEPOINT{-a.x, -a.y};
}
GEPOINT mul(GEPOINT a, float k) {
    return GEPOINT{a.x * k, a.y * k};
}
float dot(GEPOINT a, GEPOINT b) {
    return a.x * b.x + a.y * b.y;
}
bool isZero(GEPOINT a) {
    return a.x == 0.0f && a.y == 0.0f;
}
// The unit direction of a segment with normal n, times the half width.
GEPOINT along(GEPOINT n) {
    return GEPOINT{n.y, -n.x};
}

uint8_t capOf(const SKSTROKE* sk) {
    return sk->attributes.cap_join & 0x0F;
}
uint8_t joinOf(const SKSTROKE* sk) {
    return sk->attributes.cap_join & 0xF0;
}
GERASTER* rasterOf(SKSTROKE* sk) {
    return sk_context(sk)->raster;
}

// The rule of a piece rasterised on its own.
int pieceRule(const SKSTROKE* sk) {
    return sk->stroke_rule ? (GE_RULE_NONZERO | GE_RULE_EXCLUSIVE | GE_RULE_STROKE)
                           : GE_RULE_NONZERO;
}

int rasterizePiece(SKSTROKE* sk) {
    return ge_rasterize(rasterOf(sk), pieceRule(sk)) != 0;
}

// A closed polygon: a closed subpath of the path (outline mode), or rasterised at once.
int emitPolygon(SKSTROKE* sk, const GEPOINT* points, int n) {
    if (!sk->direct) {
        GECONTEXT* ctx = sk_context(sk);
        if (!ge_reserve(ctx, &ctx->path, n + 1))
            return 0;
        ge_append(ctx, &ctx->path, GE_MOVETO, GE_ELEMENT_CLOSED, points[0].x, points[0].y);
        for (int i = 1; i < n; ++i)
            ge_append(ctx, &ctx->path, GE_LINETO, 0, points[i].x, points[i].y);
        ge_append(ctx, &ctx->path, GE_CLOSEPATH, 0, 0.0f, 0.0f);
        return 1;
    }
    GERASTER* raster = rasterOf(sk);
    if (!pb_moveto(raster, &points[0]) || !pb_addpoints(raster, points + 1, n - 1) ||
        !pb_closesub(raster))
        return 0;
    return rasterizePiece(sk);
}

// A hairline segment in direct mode: the two points alone, rasterised as a line.
int hairline(SKSTROKE* sk, const GEPOINT* start, const GEPOINT* end) {
    GERASTER* raster = rasterOf(sk);
    if (!pb_moveto(raster, start) || !pb_addpoints(raster, end, 1))
        return 0;
    if (!sk->stroke_rule && !pb_closesub(raster))
        return 0;
    return rasterizePiece(sk);
}

// The normal of half a pixel of a hairline segment in an outline under the stroke edge rule:
// a zero-width piece would leave out every pixel there, so the piece is one pixel wide.
GEPOINT hairlineNormal(const GEPOINT* start, const GEPOINT* end) {
    const GEPOINT v = sub(*end, *start);
    const float length = ge_hypot(v.x, v.y);
    if (length == 0.0f)
        return GEPOINT{0.0f, 0.0f};
    return GEPOINT{-v.y * 0.5f / length, v.x * 0.5f / length};
}

// The quadrilateral around start .. end, taking in a pending join when asked.
int quad(SKSTROKE* sk, const GEPOINT* start, const GEPOINT* normal, const GEPOINT* end,
         bool takePending) {
    const GEPOINT* n = normal;
    GEPOINT thin;
    if (sk->attributes.no_normals) {
        if (sk->direct)
            return hairline(sk, start, end);
        if (sk->stroke_rule) {
            thin = hairlineNormal(start, end);
            n = &thin;
        }
    }
    const GEPOINT q1 = sub(*start, *n), q2 = add(*start, *n);
    const GEPOINT q3 = add(*end, *n), q4 = sub(*end, *n);
    GEPOINT polygon[6];
    int count = 4;
    const int pending = takePending ? sk->pending_kind : SK_PENDING_NONE;
    if (pending == SK_PENDING_LEFT) {
        const GEPOINT p[5] = {q1, sk->pending[0], sk->pending[1], q3, q4};
        std::memcpy(polygon, p, sizeof p);
        count = 5;
    } else if (pending == SK_PENDING_RIGHT) {
        // The mirror of the left turn: the outer corner at the start is Q1 (= B), and the join
        // runs B, M, A back to the last piece's corner, whose edge on to Q2 passes the vertex.
        // Taken B, M and then Q2, the wedge between A, B and the vertex stayed open: a white
        // crack between the pieces of every curve turning this way.
        const GEPOINT& a = sk->pending[0];
        const GEPOINT& m = sk->pending[1];
        const GEPOINT& b = sk->pending[2];
        count = 0;
        polygon[count++] = b;
        if (m.x != b.x || m.y != b.y)
            polygon[count++] = m;
        polygon[count++] = a;
        polygon[count++] = q2;
        polygon[count++] = q3;
        polygon[count++] = q4;
    } else {
        const GEPOINT p[4] = {q1, q2, q3, q4};
        std::memcpy(polygon, p, sizeof p);
    }
    if (takePending)
        sk->pending_kind = SK_PENDING_NONE;
    return emitPolygon(sk, polygon, count);
}

GESEGMENT makeSegment(const SKSTROKE* sk, GEPOINT start, GEPOINT vector) {
    GESEGMENT seg{};
    seg.start = start;
    seg.vector = vector;
    seg.length = ge_hypot(vector.x, vector.y);
    if (seg.length != 0.0f) {
        const float k = sk->attributes.half_width / seg.length;
        seg.normal = GEPOINT{-vector.y * k, vector.x * k};
    }
    seg.at.point = start;
    seg.at.vector = vector;
    seg.at.normal = seg.normal;
    return seg;
}

// Flattens one arc of the pen from start (no normals, the current tolerance) and hands every
// piece's end to add; false when the flattener fails.
template <typename Add>
bool flattenArc(SKSTROKE* sk, const GEPOINT& start, const GEPOINT d[3], Add addEnd) {
    GESTROKE* stroke = &sk->attributes;
    const int32_t saved = stroke->no_normals;
    stroke->no_normals = 1;
    GESEGMENT* nodes = ge_flatten(stroke, &start, d);
    stroke->no_normals = saved;
    if (!nodes)
        return false;
    bool ok = true;
    for (GESEGMENT* n = nodes; n && ok; n = n->next)
        ok = addEnd(add(n->at.point, n->vector));
    ge_freesegments(sk_context(sk), nodes);
    return ok;
}

// The circle around centre as four flattened arcs, each vertex handed to add.
template <typename Add>
bool flattenCircle(SKSTROKE* sk, const GEPOINT& centre, Add addVertex) {
    const float r = sk->pen_half_width;
    const GEPOINT starts[4] = {{r, 0.0f}, {0.0f, -r}, {-r, 0.0f}, {0.0f, r}};
    for (int i = 0; i < 4; ++i)
        if (!flattenArc(sk, add(centre, starts[i]), sk->pen_arcs[i], addVertex))
            return false;
    return true;
}

// False when the pool cannot hold the flattening.
bool buildPen(SKSTROKE* sk) {
    const float r = sk->attributes.half_width;
    sk->pen_half_width = r;
    sk->pen_start = GEPOINT{r, 0.0f};
    const float k = ARC_K * r, k1 = ARC_K1 * r;
    const GEPOINT first[3] = {{0.0f, -k}, {-k1, -k1}, {-k, 0.0f}};
    const GEPOINT second[3] = {{-k, 0.0f}, {-k1, k1}, {0.0f, k}};
    for (int i = 0; i < 3; ++i) {
        sk->pen_arcs[0][i] = first[i];
        sk->pen_arcs[1][i] = second[i];
        sk->pen_arcs[2][i] = neg(first[i]);
        sk->pen_arcs[3][i] = neg(second[i]);
    }
    int count = 0;
    const bool ok = flattenCircle(sk, GEPOINT{0.0f, 0.0f}, [&](GEPOINT v) {
        if (count < SK_PEN_VERTICES)
            sk->pen[count] = sub(v, sk->pen_start);
        ++count;
        return true;
    });
    if (!ok) {
        sk->pen_count = -1;
        return false;
    }
    // Too many vertices: every dot is flattened anew.
    sk->pen_count = count <= SK_PEN_VERTICES ? count : 0;
    return true;
}

// ---- round dots ---------------------------------------------------------------------------

bool boxInside(const GEREGION* clip, float px, float py, int32_t w, int32_t h) {
    return px - float(w) >= float(clip->x) && py - float(h) >= float(clip->y) &&
           px + float(w) <= float(clip->x + clip->w) && py + float(h) <= float(clip->y + clip->h);
}

bool isRectangle(const GEREGION* record) {
    return record && (record->flags & GE_REGION_RECT);
}

// The cached dot that can stand for a dot of the current half width at (px, py) + (fx, fy).
const SKDOT* cachedDot(SKSTROKE* sk, float px, float py, float fx, float fy) {
    GEREGION* clip = rasterOf(sk)->clip_region.head;
    if (!isRectangle(clip) || clip->next)
        return nullptr;
    for (int i = 0; i < sk->dot_count; ++i) {
        const SKDOT& d = sk->dots[i];
        if (d.half_width == sk->attributes.half_width && d.fx == fx && d.fy == fy &&
            d.clip_head == clip && boxInside(clip, px, py, d.record->w, d.record->h))
            return &d;
    }
    return nullptr;
}

int paintReference(SKSTROKE* sk, const SKDOT* dot, float px, float py) {
    GERASTER* raster = rasterOf(sk);
    SKDOTREF& ref = sk->dot_ref;
    ref.head = GEREGION{};
    ref.head.flags = GE_REGION_TRANSLATED;
    ref.head.x = int32_t(px - dot->px);
    ref.head.y = int32_t(py - dot->py);
    ref.head.w = dot->record->w;
    ref.head.h = dot->record->h;
    ref.referenced = dot->record;
    if (!raster->callback)
        return 1;
    return raster->callback(1, &ref.head, raster->user_count, raster->user) != 0;
}

// Keeps a copy of a dot's one span record for later dots at the same sub-pixel position.
void cacheDot(SKSTROKE* sk, float px, float py, float fx, float fy) {
    GERASTER* raster = rasterOf(sk);
    GEREGION* out = raster->output_region.head;
    GEREGION* clip = raster->clip_region.head;
    if (!out || out->next || (out->flags & (GE_REGION_RECT | GE_REGION_TRANSLATED)) ||
        sk->dot_count >= SK_DOT_CACHE || !isRectangle(clip) ||
        !boxInside(clip, px, py, out->w, out->h))
        return;
    const size_t bytes = rg_spanbytes(out->count);
    auto* copy = static_cast<GEREGION*>(raster->allocate(raster->pool, bytes));
    if (!copy)
        return;  // the dot is painted; only its reuse is lost
    std::memcpy(copy, out, bytes);
    copy->next = nullptr;
    copy->flags &= ~GE_REGION_STATIC;
    sk->dots[sk->dot_count++] = SKDOT{copy, clip, sk->attributes.half_width, px, py, fx, fy};
}

int directDot(SKSTROKE* sk, const GEPOINT* centre) {
    const float px = float(ge_px(centre->x)), py = float(ge_px(centre->y));
    const float fx = centre->x - px, fy = centre->y - py;
    if (const SKDOT* dot = cachedDot(sk, px, py, fx, fy))
        return paintReference(sk, dot, px, py);
    GERASTER* raster = rasterOf(sk);
    const GEPOINT start = add(*centre, sk->pen_start);
    if (!pb_moveto(raster, &start))
        return 0;
    bool ok;
    if (sk->pen_count > 0) {
        ok = true;
        for (int i = 0; i < sk->pen_count && ok; ++i) {
            const GEPOINT v = add(start, sk->pen[i]);
            ok = pb_addpoints(raster, &v, 1);
        }
    } else {
        ok =
            flattenCircle(sk, *centre, [&](GEPOINT v) { return pb_addpoints(raster, &v, 1) != 0; });
    }
    if (!ok || !pb_closesub(raster) || !rasterizePiece(sk))
        return 0;
    cacheDot(sk, px, py, fx, fy);
    return 1;
}

// Outline mode: a closed subpath of four relative quarter arcs.
int outlineDot(SKSTROKE* sk, const GEPOINT* centre) {
    GECONTEXT* ctx = sk_context(sk);
    if (!ge_reserve(ctx, &ctx->path, 14))
        return 0;
    const GEPOINT start = add(*centre, sk->pen_start);
    ge_append(ctx, &ctx->path, GE_MOVETO, GE_ELEMENT_CLOSED, start.x, start.y);
    for (const auto& arc : sk->pen_arcs)
        for (const GEPOINT& d : arc)
            ge_append(ctx, &ctx->path, GE_RCURVETO, 0, d.x, d.y);
    ge_append(ctx, &ctx->path, GE_CLOSEPATH, 0, 0.0f, 0.0f);
    return 1;
}

// ---- joins --------------------------------------------------------------------------------

// Every flattened piece of the arc as the triangle vertex, piece start, piece end.
int wedgeTriangles(SKSTROKE* sk, const GEPOINT* vertex, const GESEGMENT* nodes) {
    int ok = 1;
    for (const GESEGMENT* n = nodes; n && ok; n = n->next) {
        const GEPOINT piece[2] = {n->at.point, add(n->at.point, n->vector)};
        ok = sk_joinpolygon(sk, vertex, piece, 2);
    }
    return ok;
}

// A point moved along a segment's direction by up to one pixel (at most its length).
GEPOINT stepAlong(const GESEGMENT& seg, GEPOINT p, float sign) {
    if (!(seg.length > 0.0f))
        return p;
    const float k = sign * std::min(1.0f, seg.length) / seg.length;
    return add(p, mul(seg.vector, k));
}

// The vertex moved a pixel (at most the half width) away from the outer corner, so that the
// vertex lies inside the wedge rather than on its edges.
GEPOINT inward(const SKSTROKE* sk, GEPOINT vertex, GEPOINT corner) {
    const float h = sk->attributes.half_width;
    if (!(h > 0.0f))
        return vertex;
    return add(vertex, mul(sub(vertex, corner), std::min(1.0f, h) / h));
}

// Under the exclusive edge rule the pieces of a round wedge, filled one by one, would each leave
// out their shared radial edges where these run nearly along a row: the wedge is one polygon
// instead, reaching a pixel back into the piece before it and on into the piece after it.
int wedgeFan(SKSTROKE* sk, const GEPOINT* vertex, const GESEGMENT* nodes) {
    const GEPOINT start = nodes->at.point;
    GEPOINT end = start;
    std::vector<GEPOINT> fan{stepAlong(sk->previous, inward(sk, *vertex, start), -1.0f),
                             stepAlong(sk->previous, start, -1.0f)};
    for (const GESEGMENT* n = nodes; n; n = n->next) {
        fan.push_back(n->at.point);
        end = add(n->at.point, n->vector);
    }
    fan.push_back(end);
    fan.push_back(stepAlong(sk->current, end, 1.0f));
    fan.push_back(stepAlong(sk->current, inward(sk, *vertex, end), 1.0f));
    // The same winding as the pieces, so that the outline's nonzero fill adds them up.
    const GEPOINT n = sk->previous.normal, v = sk->previous.vector;
    const float pieceTurn = n.x * v.y - n.y * v.x;
    float area = 0.0f;
    for (size_t i = 0; i < fan.size(); ++i) {
        const GEPOINT& a = fan[i];
        const GEPOINT& b = fan[(i + 1) % fan.size()];
        area += a.x * b.y - a.y * b.x;
    }
    if ((area > 0.0f) != (pieceTurn > 0.0f))
        std::reverse(fan.begin(), fan.end());
    return emitPolygon(sk, fan.data(), int(fan.size()));
}

// The outer arc from vertex + np to vertex + nc as one cubic, emitted as wedge triangles (one
// fan under the stroke edge rule).
int roundJoin(SKSTROKE* sk, const GEPOINT* vertex, bool turn) {
    GEPOINT np = sk->previous.normal, nc = sk->current.normal;
    if (!turn) {
        np = neg(np);
        nc = neg(nc);
    }
    const GEPOINT a = add(np, nc);
    const float length = ge_hypot(a.x, a.y);
    const float gx = 0.375f * (nc.x - np.x);  // pairs with a.y
    const float gy = 0.375f * (np.y - nc.y);  // pairs with a.x
    const bool useX = std::fabs(gx) >= std::fabs(gy);
    const float g = useX ? gx : gy;
    const float e = (length == 0.0f || g == 0.0f)
                        ? 0.0f
                        : (sk->attributes.half_width / length - 0.5f) * (useX ? a.y : a.x) / g;
    const GEPOINT h1 = mul(GEPOINT{np.y, -np.x}, e);
    const GEPOINT h2 = mul(GEPOINT{nc.y, -nc.x}, -e);
    const GEPOINT d[3] = {h1, sub(add(nc, h2), add(np, h1)), neg(h2)};
    const GEPOINT start = add(*vertex, np);
    GESTROKE* stroke = &sk->attributes;
    const int32_t savedFlag = stroke->no_normals;
    const float savedTolerance = stroke->tolerance2;
    stroke->no_normals = 1;
    stroke->tolerance2 = 1.0f;
    GESEGMENT* nodes = ge_flatten(stroke, &start, d);
    stroke->no_normals = savedFlag;
    stroke->tolerance2 = savedTolerance;
    if (!nodes)
        return 0;
    const int ok =
        sk->stroke_rule ? wedgeFan(sk, vertex, nodes) : wedgeTriangles(sk, vertex, nodes);
    ge_freesegments(sk_context(sk), nodes);
    return ok;
}

// The outer corners of the join at vertex, and whether the path turns to the normals' side.
bool outerCorners(const SKSTROKE* sk, const GEPOINT* vertex, GEPOINT* a, GEPOINT* b, bool* turn) {
    const GESEGMENT& p = sk->previous;
    const GESEGMENT& c = sk->current;
    const float s = (c.vector.x * p.vector.y - p.vector.x * c.vector.y) / (p.length * c.length);
    if (s > TURN_LIMIT) {
        *turn = true;
        *a = add(*vertex, p.normal);
        *b = add(*vertex, c.normal);
        return true;
    }
    if (s < -TURN_LIMIT) {
        *turn = false;
        *a = sub(*vertex, p.normal);
        *b = sub(*vertex, c.normal);
        return true;
    }
    return false;  // nearly straight
}

// The miter point, or b when the miter is longer than the limit allows (*bevel set).
GEPOINT miterPoint(const SKSTROKE* sk, const GEPOINT* vertex, GEPOINT b, bool turn, bool* bevel) {
    const GEPOINT np = sk->previous.normal, nc = sk->current.normal;
    const float nc2 = dot(nc, nc);
    const float denominator = dot(np, nc) + nc2;
    if (denominator == 0.0f)
        return b;
    const GEPOINT m = mul(add(np, nc), nc2 / denominator);
    if (dot(m, m) <= sk->attributes.miter_length2)
        return turn ? add(*vertex, m) : sub(*vertex, m);
    *bevel = true;
    return b;
}

int roundedPixel(float v) {
    return int(v + 0.5f);
}

}  // namespace

// ---- the stroke record --------------------------------------------------------------------

GECONTEXT* sk_context(SKSTROKE* sk) {
    return sk->attributes.context;
}

int sk_create(GECONTEXT* ctx) {
    auto* sk = static_cast<SKSTROKE*>(ctx->allocate(ctx->pool, sizeof(SKSTROKE)));
    if (!sk)
        return 0;
    std::memset(sk, 0, sizeof(SKSTROKE));
    sk->attributes.context = ctx;
    sk->attributes.dash_mask = GE_DASH_SOLID;
    sk->pen_count = -1;
    sk->pen_half_width = -1.0f;
    ctx->stroke = &sk->attributes;
    return 1;
}

void sk_freedots(GESTROKE* stroke) {
    SKSTROKE* sk = sk_state(stroke);
    GECONTEXT* ctx = sk_context(sk);
    for (int i = 0; i < sk->dot_count; ++i)
        ctx->release(ctx->pool, sk->dots[i].record);
    sk->dot_count = 0;
}

void sk_setcurrent(SKSTROKE* sk, const GEPOINT* point) {
    if (sk->direct)
        return;
    GEPATHHEAD* head = sk_context(sk)->head;
    head->x = point->x;
    head->y = point->y;
    head->flags |= GE_PATH_CURRENTPOINT;
}

SKMARK sk_pathmark(SKSTROKE* sk) {
    GECONTEXT* ctx = sk_context(sk);
    return SKMARK{ctx->path.current, ctx->path.last};
}

int sk_begin(GESTROKE* stroke, int direct, int strokeRule) {
    SKSTROKE* sk = sk_state(stroke);
    sk->direct = direct;
    sk->stroke_rule = strokeRule;
    sk->pending_kind = SK_PENDING_NONE;
    sk_dashprepare(sk);
    if (stroke->half_width == 0.0f) {
        stroke->no_normals = 1;
        stroke->miter_length2 = 0.0f;
        sk_flatness(stroke);
        return 1;
    }
    stroke->no_normals = 0;
    const float limit = stroke->half_width * stroke->miter_limit;
    stroke->miter_length2 = limit * limit;
    sk_flatness(stroke);
    if (capOf(sk) != GE_CAP_ROUND && joinOf(sk) != GE_JOIN_ROUND)
        return 1;
    if (sk->pen_count != -1 && sk->pen_half_width == stroke->half_width)
        return 1;
    return buildPen(sk) ? 1 : 0;
}

// ---- pieces -------------------------------------------------------------------------------

int sk_quad(SKSTROKE* sk, const GEPOINT* start, const GEPOINT* normal, const GEPOINT* end) {
    return quad(sk, start, normal, end, true);
}

int sk_joinpolygon(SKSTROKE* sk, const GEPOINT* vertex, const GEPOINT* points, int n) {
    GEPOINT polygon[4];
    polygon[0] = *vertex;
    for (int i = 0; i < n && i < 3; ++i)
        polygon[i + 1] = points[i];
    return emitPolygon(sk, polygon, (n < 3 ? n : 3) + 1);
}

int sk_dot(SKSTROKE* sk, const GEPOINT* centre) {
    if (sk->pen_count == -1)
        return 1;
    return sk->direct ? directDot(sk, centre) : outlineDot(sk, centre);
}

namespace {

// A cap at start (end none) or at end, reaching `overlap` pixels back into the piece it caps.
// A square cap and its piece filled under the exclusive edge rule each leave out the pixels of
// their shared edge where it runs nearly along a row (the one as the end of its rows, the other
// as its last row); reaching into the piece puts that edge inside the cap.
int capReaching(SKSTROKE* sk, const GEPOINT* normal, const GEPOINT* start, const GEPOINT* end,
                float overlap) {
    if (sk->attributes.no_normals)
        return 1;
    switch (capOf(sk)) {
        case GE_CAP_FLAT:
            return 1;
        case GE_CAP_ROUND:
            return sk_dot(sk, end ? end : start);
        case GE_CAP_SQUARE: {
            if (sk->first_pending)
                return 1;  // nothing stroked yet
            const GEPOINT t = along(*normal);
            const float k =
                sk->attributes.half_width > 0.0f ? overlap / sk->attributes.half_width : 0.0f;
            const GEPOINT back = mul(t, k);
            if (end) {
                const GEPOINT from = sub(*end, back), to = add(*end, t);
                return quad(sk, &from, normal, &to, false);
            }
            const GEPOINT from = sub(*start, t), to = add(*start, back);
            return quad(sk, &from, normal, &to, false);
        }
        default:
            return 0;
    }
}

// The overlap of a cap with a solid piece of the given length: one pixel, or the piece.
int pieceCap(SKSTROKE* sk, const GEPOINT* normal, const GEPOINT* start, const GEPOINT* end,
             float pieceLength) {
    const float overlap = sk->stroke_rule ? std::min(1.0f, pieceLength) : 0.0f;
    return capReaching(sk, normal, start, end, overlap);
}

}  // namespace

int sk_cap(SKSTROKE* sk, const GEPOINT* normal, const GEPOINT* start, const GEPOINT* end) {
    return capReaching(sk, normal, start, end, 0.0f);
}

int sk_join(SKSTROKE* sk, const GEPOINT* vertex, int kind) {
    sk->pending_kind = SK_PENDING_NONE;
    if (sk->attributes.no_normals || !(sk->previous.length > 0.0f) || !(sk->current.length > 0.0f))
        return 1;
    GEPOINT a, b;
    bool turn;
    if (!outerCorners(sk, vertex, &a, &b, &turn))
        return 1;
    uint8_t join = joinOf(sk);
    const int64_t dx = int64_t(b.x - a.x), dy = int64_t(b.y - a.y);
    if (std::fabs(sk->current.normal.x) < ZERO_LIMIT) {
        if (roundedPixel(a.x) == roundedPixel(b.x) && roundedPixel(a.y) == roundedPixel(b.y))
            return 1;
        if (join != GE_JOIN_BEVEL && dx == 0 && dy == 0)
            join = GE_JOIN_BEVEL;
    } else if (dx == 0 && dy == 0 && (kind == SK_JOIN_VERTEX || sk->stroke_rule == 0)) {
        return 1;
    }
    if (kind == SK_JOIN_CURVE && join == GE_JOIN_MITER && sk->curve_join) {
        const int64_t d2 = dy * dy + dx * dx;
        if (d2 < WEDGE_MIN || d2 > WEDGE_MAX)
            join = GE_JOIN_BEVEL;
        else if (sk->internal_join)
            return roundJoin(sk, vertex, turn);
        sk->internal_join = kind;
    }
    if (join == GE_JOIN_ROUND) {
        if (capOf(sk) != GE_CAP_FLAT || kind == SK_JOIN_VERTEX)
            return sk_dot(sk, vertex);
        return roundJoin(sk, vertex, turn);
    }
    bool bevel = join != GE_JOIN_MITER;
    const GEPOINT m = bevel ? b : miterPoint(sk, vertex, b, turn, &bevel);
    if (kind == SK_JOIN_VERTEX) {
        const GEPOINT corner[3] = {a, m, b};
        return sk_joinpolygon(sk, vertex, corner, 3);
    }
    sk->pending[0] = a;
    sk->pending[1] = bevel ? b : m;
    sk->pending[2] = b;
    sk->pending_kind = turn ? SK_PENDING_LEFT : SK_PENDING_RIGHT;
    return 1;
}

// ---- segments, curves and closes ----------------------------------------------------------

int sk_segment(GESTROKE* stroke, const GEPOINT* start, const GEPOINT* end, const GEPOINT* vector,
               int last) {
    SKSTROKE* sk = sk_state(stroke);
    if (isZero(*vector)) {
        // No quadrilateral and no join; an open end still gets its cap.
        if (!last)
            return 1;
        sk_setcurrent(sk, end);
        if (sk_dashed(sk))
            return sk->first_pending ? 1 : sk_dashfinish(sk, end);
        return pieceCap(sk, &sk->current.normal, nullptr, end, sk->current.length);
    }
    const GESEGMENT seg = makeSegment(sk, *start, *vector);
    if (sk->first_pending) {
        sk->current = sk->first = seg;
        sk->first_pending = 0;
        if (sk_dashed(sk))
            return sk_dashsegment(sk, start, 1, last);
        if (sk->open_subpath && !pieceCap(sk, &seg.normal, start, nullptr, seg.length))
            return 0;
    } else {
        sk->previous = sk->current;
        sk->current = seg;
        if (sk_dashed(sk))
            return sk_dashsegment(sk, start, 0, last);
        if (!sk_join(sk, start, SK_JOIN_VERTEX))
            return 0;
    }
    if (!sk_quad(sk, start, &seg.normal, end))
        return 0;
    if (!last)
        return 1;
    sk_setcurrent(sk, end);
    return pieceCap(sk, &seg.normal, nullptr, end, seg.length);
}

namespace {

// One piece of a flattened curve, ending at end; last when it ends an open subpath.
int curvePiece(SKSTROKE* sk, const GESEGMENT* node, const GEPOINT* end, int last) {
    GESEGMENT seg = *node;
    seg.next = nullptr;
    if (sk->first_pending) {
        sk->current = sk->first = seg;
        sk->first_pending = 0;
        sk->internal_join = 1;
        if (sk_dashed(sk))
            return sk_dashsegment(sk, &seg.start, 1, last);
        if (sk->open_subpath && !pieceCap(sk, &seg.normal, &seg.start, nullptr, seg.length))
            return 0;
        return sk_quad(sk, &seg.start, &seg.normal, end);
    }
    sk->previous = sk->current;
    sk->current = seg;
    if (sk_dashed(sk))
        return sk_dashsegment(sk, &seg.start, 0, last);
    return sk_join(sk, &seg.start, SK_JOIN_CURVE) && sk_quad(sk, &seg.start, &seg.normal, end);
}

}  // namespace

int sk_curve(GESTROKE* stroke, GESEGMENT* first, int last) {
    SKSTROKE* sk = sk_state(stroke);
    sk->curve_join = stroke->flatness < 2.0f;
    sk->internal_join = 0;
    int ok = 1;
    bool finished = false;
    GEPOINT end = first ? first->start : GEPOINT{};
    for (GESEGMENT* node = first; node && ok; node = node->next) {
        end = add(node->start, node->vector);
        // A zero-length piece has no quadrilateral and no join.
        if (!(node->length > 0.0f) && !stroke->no_normals)
            continue;
        if (stroke->no_normals && isZero(node->vector))
            continue;
        const GEPOINT to = node->next ? node->next->start : end;
        const int pieceLast = last && !node->next;
        ok = curvePiece(sk, node, &to, pieceLast);
        finished = finished || (pieceLast && sk_dashed(sk));
    }
    ge_freesegments(sk_context(sk), first);
    if (!ok || !last)
        return ok;
    sk_setcurrent(sk, &end);
    if (sk_dashed(sk))
        return (finished || sk->first_pending) ? 1 : sk_dashfinish(sk, &end);
    return pieceCap(sk, &sk->current.normal, nullptr, &end, sk->current.length);
}

int sk_close(GESTROKE* stroke, const GEPOINT* current) {
    SKSTROKE* sk = sk_state(stroke);
    const GEPOINT start = sk->subpath_start;
    if (sk->first_pending) {
        // Nothing stroked in this subpath: at most a round dot at its start.
        if (stroke->no_normals)
            return 1;
        const uint8_t cap = capOf(sk);
        if (cap == GE_CAP_ROUND)
            return sk_dot(sk, &start);
        return cap <= GE_CAP_SQUARE ? 1 : 0;
    }
    sk_setcurrent(sk, &start);
    GEPOINT v = sub(start, *current);
    if (std::fabs(v.x) < ZERO_LIMIT && std::fabs(v.y) < ZERO_LIMIT)
        v = GEPOINT{0.0f, 0.0f};
    if (!sk_segment(stroke, current, &start, &v, 0))
        return 0;
    sk->previous = sk->current;
    sk->current = sk->first;
    const int ok = sk_dashed(sk) ? sk_dashend(sk) : sk_join(sk, &start, SK_JOIN_VERTEX);
    sk->first_pending = 1;
    return ok;
}

// ---- ge_stroke: the walk over the path ----------------------------------------------------

namespace {

// The elements to stroke: the path itself (direct mode) or a copy of it (outline mode).
struct StrokeWalk {
    GEPATHBLOCK* block = nullptr;
    GEELEMENT* position = nullptr;
    GEELEMENT* last = nullptr;
    GEELEMENT* copy = nullptr;
    int index = 0, count = 0;

    GEELEMENT* next() {
        if (copy)
            return index < count ? &copy[index++] : nullptr;
        if (position == last)
            return nullptr;
        position = ge_nextelement(&block, position);
        return position;
    }
    const GEELEMENT* peek() const {
        StrokeWalk probe = *this;
        return probe.next();
    }
    // The segment or curve just read ends an open subpath.
    bool endsSubpath() const {
        const GEELEMENT* e = peek();
        return !e || e->opcode == GE_MOVETO;
    }
};

int countElements(const GEPATHSTORE* store) {
    int n = 0;
    GEPATHBLOCK* block = store->first;
    for (GEELEMENT* e = &block->before; e != store->last; e = ge_nextelement(&block, e))
        ++n;
    return n;
}

// Outline mode: the path's elements move to a pool buffer and the path is emptied, so that the
// pieces are written where it was.
bool copyAside(GECONTEXT* ctx, StrokeWalk* walk) {
    walk->count = countElements(&ctx->path);
    walk->copy =
        static_cast<GEELEMENT*>(ctx->allocate(ctx->pool, size_t(walk->count) * sizeof(GEELEMENT)));
    if (!walk->copy)
        return false;
    GEPATHBLOCK* block = ctx->path.first;
    GEELEMENT* e = &block->before;
    for (int i = 0; i < walk->count; ++i) {
        e = ge_nextelement(&block, e);
        walk->copy[i] = *e;
    }
    ge_newpath(ctx);
    return true;
}

struct StrokeState {
    GECONTEXT* ctx;
    SKSTROKE* sk;
    StrokeWalk walk;
    GEPOINT current{};
};

int strokeMoveto(StrokeState& s, const GEELEMENT* e) {
    SKSTROKE* sk = s.sk;
    s.current = GEPOINT{e->x, e->y};
    sk->subpath_start = s.current;
    sk->first_pending = 1;
    sk->open_subpath = !(e->flag & GE_ELEMENT_CLOSED);
    sk->pending_kind = SK_PENDING_NONE;
    sk_setcurrent(sk, &s.current);
    return 1;
}

int strokeLine(StrokeState& s, GEPOINT end) {
    const GEPOINT start = s.current;
    const GEPOINT v = sub(end, start);
    s.current = end;
    return sk_segment(&s.sk->attributes, &start, &end, &v, s.walk.endsSubpath());
}

// A curve from its three elements (absolute or relative), flattened with normals.
int strokeCurve(StrokeState& s, const GEELEMENT* first) {
    const GEELEMENT* second = s.walk.next();
    const GEELEMENT* third = second ? s.walk.next() : nullptr;
    if (!third || second->opcode != first->opcode || third->opcode != first->opcode)
        return 0;
    const GEPOINT c1{first->x, first->y}, c2{second->x, second->y}, c3{third->x, third->y};
    GEPOINT d[3];
    GEPOINT end;
    if (first->opcode == GE_CURVETO) {
        d[0] = sub(c1, s.current);
        d[1] = sub(c2, c1);
        d[2] = sub(c3, c2);
        end = c3;
    } else {
        d[0] = c1;
        d[1] = c2;
        d[2] = c3;
        end = add(add(add(s.current, c1), c2), c3);
    }
    const int last = s.walk.endsSubpath();
    const GEPOINT start = s.current;
    s.current = end;
    if (isZero(d[0]) && isZero(d[1]) && isZero(d[2])) {
        const GEPOINT zero{0.0f, 0.0f};
        return sk_segment(&s.sk->attributes, &start, &end, &zero, last);
    }
    GESEGMENT* nodes = ge_flatten(&s.sk->attributes, &start, d);
    if (!nodes)
        return 0;
    return sk_curve(&s.sk->attributes, nodes, last);
}

int strokeElement(StrokeState& s, const GEELEMENT* e) {
    switch (e->opcode) {
        case GE_MOVETO:
            return strokeMoveto(s, e);
        case GE_LINETO:
            return strokeLine(s, GEPOINT{e->x, e->y});
        case GE_RLINETO:
            return strokeLine(s, add(s.current, GEPOINT{e->x, e->y}));
        case GE_CURVETO:
        case GE_RCURVETO:
            return strokeCurve(s, e);
        case GE_CLOSEPATH: {
            const int ok = sk_close(&s.sk->attributes, &s.current);
            s.current = s.sk->subpath_start;
            return ok;
        }
        default:
            return 0;
    }
}

}  // namespace

int ge_stroke(GECONTEXT* ctx, int direct) {
    GESTROKE* stroke = ctx->stroke;
    if (ge_storeempty(&ctx->path) || stroke->dash_mask == 0)
        return 1;
    GERASTER* raster = ctx->raster;
    ge_resetraster(raster, GE_RASTER_PAINT);
    if (!sk_begin(stroke, direct, ctx->stroke_rule))
        return 0;
    StrokeState s{ctx, sk_state(stroke), StrokeWalk{}, GEPOINT{}};
    // A path that does not begin with a moveto begins an open subpath at (0, 0).
    s.sk->subpath_start = GEPOINT{0.0f, 0.0f};
    s.sk->first_pending = 1;
    s.sk->open_subpath = 1;
    if (direct) {
        s.walk.block = ctx->path.first;
        s.walk.position = ctx->head->path_start;
        s.walk.last = ctx->path.last;
    } else if (!copyAside(ctx, &s.walk)) {
        return 0;
    }
    int ok = 1;
    for (const GEELEMENT* e = s.walk.next(); e && ok; e = s.walk.next())
        ok = strokeElement(s, e);
    if (!direct)
        ctx->release(ctx->pool, s.walk.copy);
    if (!ok)
        return 0;
    const int rule = ctx->stroke_rule | GE_RULE_NONZERO | GE_RULE_STROKE;
    int result;
    if (direct) {
        // The last call of the span callback, for an empty region.
        result = ge_rasterize(raster, rule);
    } else {
        result = ge_fillpath(ctx, ctx->head->path_start, ctx->path.last, rule);
        if (result == 0)
            return -1;
    }
    if (result != 0)
        ge_newpath(ctx);
    return result;
}
