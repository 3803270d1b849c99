/*
 * Converts path and rectangle records into pixel spans in a first pass and sends the spans of one
 * band at a time in a second. In the first, a record becomes a path in the ge engine, painting it
 * calls back with regions, and these are copied into groups chained at info->spans. In the second,
 * each group's regions are cut to the rows of the current band, and changed printer state goes out
 * ahead of their data. DEVSTATE ties the two together: pending holds the wanted state, sent what
 * the printer was last given. Clips take a side path, copied to the heap and sent as scan data.
 */
#include "driver/gr/mono/qivs/post/postprocessor/scanconv.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/banding.h"
#include "driver/gr/mono/qivs/post/postprocessor/command.h"
#include "driver/gr/mono/qivs/post/postprocessor/dl_out_graph.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_brush.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_io.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_page.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/scanlinev2.h"
#include "driver/gr/mono/qivs/post/postprocessor/spanpack.h"

namespace {

// Byte offsets into a record: its total length at 4, the rectangle at 8 for clip kinds and at 24
// for other kinds, and the first sub-path at 28. A path record of exactly 28 bytes therefore has
// no sub-paths.
constexpr size_t kLengthAt = 4;
constexpr size_t kBoundsAt = 8;
constexpr size_t kRectAt = 24;
constexpr size_t kSubpathsAt = 28;
constexpr DWORD kPathHeadLength = 28;
constexpr BYTE kClosingFlag = 0x08;
constexpr BYTE kCompoundFlag = 0x10;
// The top three bits of record[2]. They travel with the paint kind in one byte, so a paint kind
// must stay clear of them.
constexpr BYTE kClassMask = 0xE0;
constexpr BYTE QIVS_ROP = 0x60;
constexpr BYTE QIVS_CLIP_RESET = 0x64;
constexpr BYTE kColorRecordId = 0x30;

// Record value -> engine value of caps and joins; values above 3 keep the engine's.
constexpr BYTE kCapTable[4] = {GE_CAP_ROUND, GE_CAP_FLAT, GE_CAP_SQUARE, GE_CAP_FLAT};
// These values are unshifted; sc_set_line_attr moves them into the high nibble of cap_join.
// GE_JOIN_ROUND already sits in that nibble, so the two must not be mixed.
constexpr BYTE kJoinTable[4] = {1, 2, 0, 0};

// The user values scTrans hands to the span callback.
enum CollectUser {
    // The initializer of user in scTrans fills these slots by position, so a change of order here
    // needs the same change there.
    kUserInfo,
    kUserUnused,
    kUserPass,
    kUserDev,
    kUserGroup,
    kUserShared,
    kUserCount
};

void trace(const char* message, const char* function, int line) {
    if (POSTLOG_IsOn(POSTLOG_FLAG_ERROR))
        POSTLOG_Write(message, function, __FILE__, line);
}

// Copied with memcpy because a record field can lie at any alignment, where a direct int32_t load
// would be undefined.
int32_t readInt(const BYTE* p) {
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
DWORD recordLength(const BYTE* record) {
    DWORD v;
    std::memcpy(&v, record + kLengthAt, sizeof v);
    return v;
}

// 28.4 points: PolyBezier records keep the fraction, PolyLine records only the integer part.
float exactPoint(int32_t v) {
    // The low four bits count sixteenths: 424 gives 8 * 0.0625 + 26 = 26.5. Negative values work
    // because the shift rounds down while the fraction stays positive: -8 gives 0.5 + -1 = -0.5.
    return float(v & 15) * 0.0625f + float(v >> 4);
}
float integerPoint(int32_t v) {
    return float(v >> 4);
}

// ---- region copies ----------------------------------------------------------------------

size_t copyBytes(const GEREGION* r) {
    if (r->flags & GE_REGION_RECT)
        return sizeof(GEREGION);
    // Span storage is copied with one entry more than count, so the source must have count + 1
    // spans behind its header.
    return sizeof(GEREGION) + (size_t(r->count) + 1) * sizeof(GESPAN);
}

// The limit on count matters for output: out_span_regions unpacks into a fixed array of
// GE_REGION_SPANS spans, which a longer packed record would overrun.
bool packable(const GEREGION* r) {
    return !(r->flags & (GE_REGION_RECT | GE_REGION_TRANSLATED)) && r->count <= GE_REGION_SPANS;
}

// Flags and count are compared before the spans, so the byte length worked out from a also holds
// for b. The next links are left out, since a copy is linked differently from its source.
bool sameRecord(const GEREGION* a, const GEREGION* b) {
    return a->flags == b->flags && a->count == b->count && a->x == b->x && a->y == b->y &&
           a->w == b->w && a->h == b->h &&
           std::memcmp(a + 1, b + 1, copyBytes(a) - sizeof(GEREGION)) == 0;
}

// The copies that one pass's translated references took of the records they refer to. A direct
// stroke refers to a few cached round dots again and again: a later reference to a record with
// the same content shares the first one's copy, all of them freed with the pass's group.
struct SharedCopies {
    static constexpr int kSlots = 8;
    const GEREGION* source[kSlots] = {};
    GEREGION* copy[kSlots] = {};
    int next = 0;

    GEREGION* find(const GEREGION* inner) const {
        // The address alone is not enough, because the record there may have been refilled since
        // it was copied. In an unused slot source is null and cannot equal inner, so sameRecord is
        // not reached with a null copy.
        for (int i = 0; i < kSlots; ++i)
            if (source[i] == inner && sameRecord(copy[i], inner))
                return copy[i];
        return nullptr;
    }
    void remember(const GEREGION* inner, GEREGION* innerCopy) {
        source[next] = inner;
        copy[next] = innerCopy;
        // The slots form a ring: a ninth record takes the place of the first. Only the chance to
        // share is lost, as the replaced copy still belongs to the reference it was allocated
        // with.
        next = (next + 1) % kSlots;
    }
};

// Copies of one record, from the pool or the heap; a translated reference takes a copy of the
// record it refers to behind it. pack: span records are copied in their packed form.
struct Copier {
    DEVSTATE* dev;
    // Selects the allocator for both alloc and release, so a chain must be freed by a Copier with
    // the same setting as the one that built it.
    bool heap;
    bool pack = false;
    SharedCopies* shared = nullptr;

    void* alloc(size_t bytes) {
        void* p = heap ? HeapAlloc(dev->heap, HEAP_ZERO_MEMORY, bytes) : mmAlloc(dev->pool, bytes);
        // Pool memory is cleared by hand to match HEAP_ZERO_MEMORY. appendGroup relies on this for
        // the null next and regions of a new group.
        if (p && !heap)
            std::memset(p, 0, bytes);
        return p;
    }
    void release(void* p) {
        if (heap)
            HeapFree(dev->heap, 0, p);
        else
            mmFree(dev->pool, p);
    }
    GEREGION* copy(const GEREGION* r) {
        if (r->flags & GE_REGION_TRANSLATED) {
            const GEREGION* inner = ge_regionref(const_cast<GEREGION*>(r));
            // References are followed one level deep only, here and in out_span_regions, so a
            // reference to another reference is refused.
            if (!inner || (inner->flags & GE_REGION_TRANSLATED))
                return nullptr;
            const size_t head = sizeof(GEREGION) + sizeof(GEREGION*);
            GEREGION* sharedCopy = shared ? shared->find(inner) : nullptr;
            // One block holds the header, the pointer and, unless a shared copy was found, the
            // inner record behind them. The inner copy needs no release of its own, but other
            // references may point into this block, so a group's regions have to be freed
            // together.
            auto* out = static_cast<GEREGION*>(alloc(sharedCopy ? head : head + copyBytes(inner)));
            if (!out)
                return nullptr;
            std::memcpy(out, r, head);
            if (sharedCopy) {
                ge_regionref(out) = sharedCopy;
                return out;
            }
            auto* innerCopy = reinterpret_cast<GEREGION*>(reinterpret_cast<BYTE*>(out) + head);
            std::memcpy(innerCopy, inner, copyBytes(inner));
            // The memcpy brought along the source's link, which leads into a chain this copy is
            // not part of.
            innerCopy->next = nullptr;
            ge_regionref(out) = innerCopy;
            if (shared)
                shared->remember(inner, innerCopy);
            return out;
        }
        if (pack && packable(r)) {
            GEREGION* source = const_cast<GEREGION*>(r);
            const GESPAN* spans = ge_regionspans(source);
            auto* out =
                static_cast<GEREGION*>(alloc(sizeof(GEREGION) + sc_packed_size(spans, r->count)));
            if (!out)
                return nullptr;
            *out = *r;
            // This flag is what makes bandSpans unpack the data; without it the packed bytes would
            // be read as GESPAN entries.
            out->flags |= SC_REGION_PACKED;
            sc_pack_spans(out, spans, r->count);
            return out;
        }
        auto* out = static_cast<GEREGION*>(alloc(copyBytes(r)));
        if (out)
            std::memcpy(out, r, copyBytes(r));
        return out;
    }
    void freeGroups(SPANGROUP* group) {
        while (group) {
            // Both loops read the next link before releasing the node that holds it.
            SPANGROUP* next = group->next;
            for (GEREGION* r = group->regions; r;) {
                GEREGION* n = r->next;
                release(r);
                r = n;
            }
            release(group);
            group = next;
        }
    }
    SPANGROUP* appendGroup(BANDINFO* info, int32_t kind) {
        auto* group = static_cast<SPANGROUP*>(alloc(sizeof(SPANGROUP)));
        if (!group)
            return nullptr;
        group->kind = kind;
        auto* first = static_cast<SPANGROUP*>(info->spans);
        if (!first) {
            info->spans = group;
        } else {
            (first->last ? first->last : first)->next = group;
        }
        // Only the head's last is kept up to date. It lets the next group be appended without
        // walking the chain, which keeps groups in the order of the passes.
        static_cast<SPANGROUP*>(info->spans)->last = group;
        return group;
    }
};

// ---- building the path ------------------------------------------------------------------

bool moveTo(DEVSTATE* dev, float x, float y) {
    const GEPOINT p{x, y};
    return ge_moveto(dev->ge, &p) != 0;
}
bool hasCurrentPoint(const DEVSTATE* dev) {
    return (dev->ge->head->flags & GE_PATH_CURRENTPOINT) != 0;
}

// One sub-path of a path record: `entries` entries after the first point, read from p up to
// end. Points outside the record fail the sub-path. *next is set behind it.
bool addSubpath(DEVSTATE* dev, const BYTE* p, const BYTE* end, bool polyline, int open, int kind,
                const BYTE** next) {
    // Twelve bytes are the entry count and the x and y of the first point.
    if (end - p < 12)
        return false;
    // Read as unsigned, a negative count turns into a huge one. The loop still ends, because each
    // entry is checked against end before it is read.
    const uint32_t entries = uint32_t(readInt(p));
    auto point = polyline ? integerPoint : exactPoint;
    const float x0 = point(readInt(p + 4)), y0 = point(readInt(p + 8));
    p += 12;
    // Stroked bezier sub-paths get a round join whatever sc_set_line_attr chose; the cap in the
    // low nibble is kept.
    if (!polyline && kind == 0)
        dev->ge->stroke->cap_join = BYTE((dev->ge->stroke->cap_join & 0x0F) | GE_JOIN_ROUND);
    if (!moveTo(dev, x0, y0))
        return false;
    float lastX = x0, lastY = y0;
    for (uint32_t i = 0; i < entries; ++i) {
        if (end - p < 12)
            return false;
        // An entry starts with a type word. Non-zero means a curve with two control points and an
        // end point, 4 + 3 * 8 = 28 bytes; zero means a line to one point, 12 bytes. In a polyline
        // the word is skipped unread and each entry is a line.
        const bool curve = !polyline && readInt(p) != 0;
        if (curve && end - p < 28)
            return false;
        if (curve) {
            const float c[6] = {point(readInt(p + 4)),  point(readInt(p + 8)),
                                point(readInt(p + 12)), point(readInt(p + 16)),
                                point(readInt(p + 20)), point(readInt(p + 24))};
            // Without a current point the segment is not added, but p and the last point still
            // move on, so the following entries are read from the right place.
            if (hasCurrentPoint(dev) && !ge_curveto(dev->ge, c[0], c[1], c[2], c[3], c[4], c[5]))
                return false;
            lastX = c[4], lastY = c[5];
            p += 28;
        } else {
            lastX = point(readInt(p + 4)), lastY = point(readInt(p + 8));
            if (hasCurrentPoint(dev) && !ge_linetoxy(dev->ge, lastX, lastY))
                return false;
            p += 12;
        }
    }
    // A sub-path marked closed is always closed. An open one is closed only when it is not stroked
    // and its last point differs from its first, so an open stroke keeps its two ends.
    if (open == 0 || (kind != 0 && (lastX != x0 || lastY != y0)))
        if (!ge_closepath(dev->ge))
            return false;
    *next = p;
    return true;
}

}  // namespace

// Answers 0 for success and -1 for failure, the reverse of sc_polybezier, which calls it.
int sc_add_polyline(DRIVERCTX*, DEVSTATE* dev, const BYTE* subpath, const BYTE* end, int open,
                    int kind, const BYTE** next) {
    return addSubpath(dev, subpath, end, true, open, kind, next) ? 0 : -1;
}

int sc_add_polybezier(DRIVERCTX*, DEVSTATE* dev, const BYTE* subpath, const BYTE* end, int open,
                      int kind, const BYTE** next) {
    return addSubpath(dev, subpath, end, false, open, kind, next) ? 0 : -1;
}

// ---- line attributes and painting ---------------------------------------------------------

void sc_clip_rect(DEVSTATE* dev, int32_t width, int32_t height) {
    GECONTEXT* ge = dev->ge;
    if (!ge)
        return;
    // The clip is reset before the page rectangle from (0, 0) to (width, height) is set as the new
    // one. The closing ge_newpath keeps that rectangle out of whatever is painted next.
    ge_initclip(ge);
    ge_newpath(ge);
    moveTo(dev, 0, 0);
    ge_linetoxy(ge, 0, float(height));
    ge_linetoxy(ge, float(width), float(height));
    ge_linetoxy(ge, float(width), 0);
    ge_closepath(ge);
    ge_clip(ge, GE_RULE_NONZERO | ge->fill_rule);
    ge_newpath(ge);
}

void sc_init_line_attr(DRIVERCTX*, DEVSTATE* dev) {
    GESTROKE* stroke = dev->ge->stroke;
    stroke->cap_join = GE_CAP_ROUND | GE_JOIN_ROUND;
    ge_setlinewidth(dev->ge, float(dev->page_pen_width));
    stroke->dash_mask = GE_DASH_SOLID;
    stroke->dash_phase = 0;
    stroke->dash_unit = 0;
}

void sc_set_line_attr(DRIVERCTX*, DEVSTATE* dev) {
    const GSTATE& g = dev->pending;
    GESTROKE* stroke = dev->ge->stroke;
    // cap_join holds the cap in its low nibble and the join in its high one. Starting from the
    // current values leaves them in force when the record's cap or join is above 3.
    BYTE cap = stroke->cap_join & 0x0F, join = stroke->cap_join >> 4;
    if (g.line_cap <= 3)
        cap = kCapTable[g.line_cap];
    if (g.line_join <= 3)
        join = kJoinTable[g.line_join];
    stroke->cap_join = BYTE(join << 4 | cap);
    if (g.line_join == 2) {
        // The limit is 8.8 fixed point: 0x0A80 gives 10 + 128 / 256 = 10.5. A value below 1 is
        // ignored and the engine keeps its earlier limit.
        const float m = float(g.miter_limit >> 8) + float(g.miter_limit & 0xFF) / 256.0f;
        if (m >= 1.0f)
            stroke->miter_limit = m;
    }
    if (g.dirty & GSTATE_DIRTY_LINESTYLE) {
        // Width and dash are touched only when marked dirty, and the width never drops below the
        // page's pen width.
        ge_setlinewidth(dev->ge, float(std::max<WORD>(g.line_width, dev->page_pen_width)));
        stroke->dash_phase = g.style_shift <= 31 ? g.style_shift : 0;
        stroke->dash_mask = g.line_pattern;
        stroke->dash_unit = g.style_unit;
    }
}

// Takes single operations: 0 strokes, 1 and 2 fill by the even-odd and the non-zero rule, 5 and 6
// clip with the engine's fill rule as it is or with non-zero added. The combined kinds 3 and 4 are
// split by scTrans beforehand. Any other kind paints nothing and counts as success.
int sc_paint(int kind, DEVSTATE* dev) {
    GECONTEXT* ge = dev->ge;
    int result = 1;
    switch (kind) {
        case 0: {
            const BYTE rop = dev->pending.rop;
            const bool direct = rop == 0x55 || rop == 0x88 || rop == 0xCC || rop == 0xFF;
            result = ge_stroke(ge, direct ? 1 : 0);
            break;
        }
        case 1:
            result = ge_eofill(ge);
            break;
        case 2:
            result = ge_fill(ge);
            break;
        case 5:
            result = ge_clip(ge, ge->fill_rule);
            break;
        case 6:
            result = ge_clip(ge, ge->fill_rule | GE_RULE_NONZERO);
            break;
        default:
            break;
    }
    // A stroke whose outline could not be filled answers -1: nothing was painted, so the record
    // fails with it rather than printing without its spans.
    return result > 0 ? 1 : 0;
}

int sc_polybezier(DRIVERCTX* ctx, DEVSTATE* dev, BYTE* record, int kind) {
    const DWORD length = recordLength(record);
    // A record without sub-paths is a success that paints nothing and leaves the engine's path
    // alone.
    if (length == kPathHeadLength)
        return 1;
    const int open = (record[2] & kClosingFlag) ? 0 : 1;
    const bool compound = (record[2] & kCompoundFlag) != 0;
    const bool polyline = record[0] == SDL_POLYLINE;
    const BYTE* p = record + kSubpathsAt;
    const BYTE* end = record + length;
    // A length below the header size would put end before p, so it fails here instead of passing
    // as an empty path.
    if (length < kPathHeadLength || !ge_newpath(dev->ge)) {
        trace("ERROR in sc_polybezier", __func__, __LINE__);
        return 0;
    }
    while (p < end) {
        const BYTE* next = nullptr;
        const int added = polyline ? sc_add_polyline(ctx, dev, p, end, open, kind, &next)
                                   : sc_add_polybezier(ctx, dev, p, end, open, kind, &next);
        if (added != 0) {
            trace("ERROR in sc_polybezier", __func__, __LINE__);
            return 0;
        }
        p = next;
        // With the compound flag all sub-paths gather in one path that is painted once, so that
        // the fill rule sees inner outlines as holes. Without it each sub-path is painted as soon
        // as it is read.
        if (compound && p < end)
            continue;
        if (!sc_paint(kind, dev)) {
            trace("ERROR in sc_polybezier", __func__, __LINE__);
            return 0;
        }
    }
    return 1;
}

int sc_rect(DRIVERCTX*, DEVSTATE* dev, BYTE* record, int kind) {
    const size_t at = sdl_is_clip_kind(BYTE(kind)) ? kBoundsAt : kRectAt;
    // Rectangle corners are whole units and are used as they stand, without the division by 16
    // that path points get.
    const float left = float(readInt(record + at)), top = float(readInt(record + at + 4));
    const float right = float(readInt(record + at + 8)), bottom = float(readInt(record + at + 12));
    GECONTEXT* ge = dev->ge;
    if (!ge_newpath(ge)) {
        trace("ERROR in sc_rect", __func__, __LINE__);
        return 0;
    }
    if (!moveTo(dev, left, top)) {
        trace("ERROR in sc_rect : ge_moveto", __func__, __LINE__);
        return 0;
    }
    if (!ge_linetoxy(ge, right, top) || !ge_linetoxy(ge, right, bottom)) {
        trace("ERROR in sc_rect : ge_lineto", __func__, __LINE__);
        return 0;
    }
    if (!ge_linetoxy(ge, left, bottom)) {
        trace("ERROR in sc_rect : ge_lineto ", __func__, __LINE__);
        return 0;
    }
    if (!(record[2] & kClosingFlag) && !ge_closepath(ge)) {
        trace("ERROR in sc_rect : ge_closepath", __func__, __LINE__);
        return 0;
    }
    if (!sc_paint(kind, dev)) {
        trace("ERROR in sc_rect", __func__, __LINE__);
        return 0;
    }
    return 1;
}

// ---- pass 1: the record's spans -----------------------------------------------------------

int sc_collect_spans(int result, GEREGION* first, unsigned, void** user) {
    // A zero result from the engine is passed on as failure. A good result without regions
    // succeeds and creates no group.
    if (result == 0)
        return 0;
    if (!first)
        return 1;
    auto* info = static_cast<BANDINFO*>(user[kUserInfo]);
    auto* dev = static_cast<DEVSTATE*>(user[kUserDev]);
    const auto pass = int32_t(reinterpret_cast<intptr_t>(user[kUserPass]));
    // A direct stroke reports piece by piece: all of a pass goes into the pass's one group.
    // A fill's spans stay plain: the next opaque fill may trim them in place.
    const int kind = sdl_paint_kind(info->record);
    // The test looks at the record's kind, not at the pass: for kinds 3 and 4 the spans of the
    // fill pass are packed as well.
    Copier copier{dev, false, kind != 1 && kind != 2,
                  static_cast<SharedCopies*>(user[kUserShared])};
    auto* group = static_cast<SPANGROUP*>(user[kUserGroup]);
    if (!group) {
        group = copier.appendGroup(info, pass);
        if (!group)
            return 0;
        // Stored in the user values so that later calls of the same pass add to this group rather
        // than starting another.
        user[kUserGroup] = group;
    }
    for (const GEREGION* r = first; r; r = r->next) {
        GEREGION* copy = copier.copy(r);
        if (!copy)
            return 0;
        // Each copy goes to the front, which reverses the engine's order. Output does not depend
        // on the order of regions within a group. If a copy fails, those already linked stay
        // reachable through info->spans.
        copy->next = group->regions;
        group->regions = copy;
    }
    return 1;
}

// Answers 0 on success and -1 on failure. The line attributes must be set before the first pass
// paints, and the callback has to be in place while it does.
int scTrans(DRIVERCTX* ctx, BYTE* record, BANDINFO* info, DEVSTATE* dev) {
    const int kind = sdl_paint_kind(record);
    // A clip record is converted again for every object under it; it makes no spans, and the
    // clip saved from it stays valid, so it is kept rather than dropped unfreed.
    if (!sdl_is_clip_kind(BYTE(kind)))
        info->spans = nullptr;
    if (kind == 0 || kind == 3 || kind == 4)
        sc_set_line_attr(ctx, dev);
    // A fill-and-stroke kind becomes two passes, fill first: 3 gives {1, 0} and 4 gives {2, 0}.
    // The groups are appended and later sent in that order, so the stroke lands on top of the
    // fill.
    int passes[2] = {kind, -1};
    if (kind == 3)
        passes[0] = 1, passes[1] = 0;
    else if (kind == 4)
        passes[0] = 2, passes[1] = 0;
    GERASTER* raster = dev->ge->raster;
    void* user[kUserCount] = {info, nullptr, nullptr, dev, nullptr, nullptr};
    for (int pass : passes) {
        if (pass < 0)
            break;
        SharedCopies shared;
        user[kUserPass] = reinterpret_cast<void*>(intptr_t(pass));
        user[kUserGroup] = nullptr;
        user[kUserShared] = &shared;
        raster->callback = sc_collect_spans;
        std::memcpy(raster->user, user, sizeof user);
        raster->user_count = kUserCount;
        ge_newpath(dev->ge);
        const int ok = record[0] == SDL_RECT ? sc_rect(ctx, dev, record, pass)
                                             : sc_polybezier(ctx, dev, record, pass);
        if (!ok) {
            trace("ERROR in scTrans", __func__, __LINE__);
            raster->callback = nullptr;
            return -1;
        }
    }
    // The user values refer to this call's info and to a SharedCopies that no longer exists, so
    // the callback must not stay attached for later painting.
    raster->callback = nullptr;
    return 0;
}

// ---- pass 2: the spans of a band ---------------------------------------------------------

namespace {

bool writeByte2(DRIVERCTX* ctx, BYTE a, const BYTE* b) {
    BYTE cmd[2] = {a, b ? *b : BYTE(0)};
    return dorwcwrite(ctx, cmd, b ? 2 : 1) != 0;
}

// The colour of one pass of a fill-and-stroke object: the stroke colour follows the fill
// colour in the two-colour record.
int set_pass_color(DRIVERCTX* ctx, DEVSTATE* dev, int pass) {
    BYTE saved[sizeof dev->pending.color];
    std::memcpy(saved, dev->pending.color, sizeof saved);
    // Flag 0x08 makes the fill colour six bytes instead of three, and 0x20 does the same for the
    // stroke colour. Colours start at byte 4: with flags 0x28 the fill takes bytes 4 to 9 and the
    // stroke 10 to 15; with neither flag the stroke starts at byte 7.
    const BYTE flags = saved[2];
    const size_t fillBytes = (flags & 0x08) ? 6 : 3;
    BYTE one[sizeof saved] = {};
    one[0] = kColorRecordId;
    if (pass == 0) {
        const bool wide = (flags & 0x20) != 0;
        one[1] = wide ? 12 : 8;
        one[2] = wide ? 9 : 1;
        std::memcpy(one + 4, saved + 4 + fillBytes, wide ? 6 : 3);
        if (dev->current_brush && !PrnDefineBrushSolid(ctx, dev))
            return 0;
    } else {
        const bool wide = (flags & 0x08) != 0;
        one[1] = wide ? 12 : 8;
        one[2] = wide ? 9 : 1;
        std::memcpy(one + 4, saved + 4, fillBytes);
    }
    // PrnSetColor gets its colour through dev, so the one-colour record stands in for
    // pending.color during the call. Afterwards both pending and sent hold the two-colour record
    // again, even if the call failed.
    std::memcpy(dev->pending.color, one, sizeof one);
    const int ok = PrnSetColor(ctx, dev);
    std::memcpy(dev->pending.color, saved, sizeof saved);
    std::memcpy(dev->sent.color, saved, sizeof saved);
    return ok;
}

BYTE regionRectCode(BYTE kind) {
    const BYTE paint = kind & SDL_PAINT_KIND_MASK;
    // The clip test comes first, so a clip kind gives 5 whatever its class bits. Otherwise the
    // class decides: 0x42 has class 0x40 and gives 0x09. Only without one of the listed classes
    // does a stroke differ from a fill.
    if (sdl_is_clip_kind(paint))
        return 5;
    switch (kind & kClassMask) {
        case 0x20:
            return 0x29;
        case 0x40:
            return 0x09;
        case 0x80:
            return 0x21;
        default:
            return paint == 0 ? 0x41 : 1;
    }
}

// The spans of record r (moved by dy) in the band's rows: by binary search in a plain record,
// unpacked into room (GE_REGION_SPANS spans) from a packed one; a count of -1 when that fails.
std::pair<const GESPAN*, int> bandSpans(const DEVSTATE* dev, GEREGION* r, int32_t dy,
                                        GESPAN* room = nullptr) {
    if (r->flags & SC_REGION_PACKED) {
        if (!room)
            return {nullptr, -1};
        // The band is moved into the record's own rows: for a band from 100 up to 200 and dy = 30,
        // rows 70 to 169 are wanted. The bottom row is exclusive.
        return {room, sc_unpack_rows(r, dev->band_top - dy, dev->band_bottom - dy, room)};
    }
    const GESPAN* s = ge_regionspans(r);
    const GESPAN* end = s + r->count;
    // The binary search needs the spans sorted by y.
    const GESPAN* from = std::lower_bound(s, end, dev->band_top - dy,
                                          [](const GESPAN& a, int32_t row) { return a.y < row; });
    const GESPAN* to = std::lower_bound(from, end, dev->band_bottom - dy,
                                        [](const GESPAN& a, int32_t row) { return a.y < row; });
    return {from, int(to - from)};
}

bool outsideBand(const DEVSTATE* dev, int32_t first, int32_t last) {
    // last is the final row itself, while band_bottom is the first row after the band. For a band
    // from 0 up to 128, a region starting at row 128 is outside and one ending at row 0 is not.
    return last < dev->band_top || first >= dev->band_bottom;
}

}  // namespace

int prepare_span_output(DRIVERCTX* ctx, DEVSTATE* dev, BYTE kind, int passColor) {
    GSTATE& sent = dev->sent;
    GSTATE& pending = dev->pending;
    // A clip still active in the printer is reset before anything is drawn, so a caller that needs
    // one has to send it after this function.
    if (sent.clip_kind != CLIP_NONE && sent.clip_kind != CLIP_RESET) {
        if (!writeByte2(ctx, QIVS_CLIP_RESET, nullptr))
            return 0;
        sent.clip_kind = CLIP_RESET;
        sent.clip = nullptr;
    }
    if (!drv_realize_brush(ctx, dev))
        return 0;
    if (!(passColor ? set_pass_color(ctx, dev, kind & SDL_PAINT_KIND_MASK) : PrnSetColor(ctx, dev)))
        return 0;
    if (pending.bk_mode != sent.bk_mode) {
        if (!PrnSetBackgroundMode(ctx, dev))
            return 0;
        // Each sent value is updated only after its command went out, so a failed write does not
        // leave the state marked as sent.
        sent.bk_mode = pending.bk_mode;
    }
    if (pending.rop != sent.rop) {
        if (!writeByte2(ctx, QIVS_ROP, &pending.rop))
            return 0;
        sent.rop = pending.rop;
    }
    return 1;
}

int sc_send_rect_rows(DRIVERCTX* ctx, DEVSTATE* dev, int32_t left, int32_t top, int32_t right,
                      int32_t bottom, BYTE kind) {
    for (int32_t y = top; y < bottom; ++y) {
        // right is exclusive but a span's end is inclusive: left 10 and right 20 give a span from
        // 10 to 19.
        const GESPAN span{y, left, right - 1};
        if (!prepare_span_output(ctx, dev, kind, 0) || !sc_send_span(dev, ctx, &span, kind))
            return 0;
    }
    return 1;
}

int out_span_regions(DRIVERCTX* ctx, DEVSTATE* dev, GEREGION* regions, int32_t dx, int32_t dy,
                     BYTE kind, int passColor) {
    // Large enough for any packed record, since packable refuses longer ones. The recursive call
    // for a reference has its own array.
    GESPAN room[GE_REGION_SPANS];
    for (GEREGION* r = regions; r; r = r->next) {
        if (r->flags & GE_REGION_TRANSLATED) {
            GEREGION* inner = ge_regionref(r);
            if (inner && !(inner->flags & GE_REGION_TRANSLATED)) {
                const GEREGION saved = *inner;
                inner->next = nullptr;  // the reference stands for this one record
                const int ok =
                    out_span_regions(ctx, dev, inner, dx + r->x, dy + r->y, kind, passColor);
                // Several references may share this inner record, so its link is put back before
                // the result is looked at, on failure too.
                inner->next = saved.next;
                if (!ok)
                    return 0;
            }
            continue;
        }
        const int32_t first = r->y + dy, last = r->y + r->h + dy;
        if (r->flags & GE_REGION_RECT) {
            if (outsideBand(dev, first, last))
                continue;
            if (!prepare_span_output(ctx, dev, kind, passColor))
                return 0;
            // w and h are one less than the size, so a region with x = 5 and w = 9 covers ten
            // columns and its exclusive right edge is 15.
            const int32_t left = r->x + dx, right = left + r->w + 1;
            const int32_t top = std::max(first, dev->band_top);
            const int32_t bottom = std::min(last + 1, dev->band_bottom);
            // Only the rows inside the band count. Rows 95 to 103 in a band starting at 100 leave
            // four, which go out as single spans; five or more become one rectangle command.
            const int ok = bottom - top > 4
                               ? PrnRect(ctx, dev, left, top, right, bottom, regionRectCode(kind))
                               : sc_send_rect_rows(ctx, dev, left, top, right, bottom, kind);
            if (!ok)
                return 0;
            continue;
        }
        if (first < 0 || outsideBand(dev, first, last))
            continue;
        // Records come in no order of rows: one without spans in this band leaves the others.
        const auto [spans, count] = bandSpans(dev, r, dy, room);
        if (count < 0)
            return 0;
        if (count == 0 || spans->y < 0)
            continue;
        if (!prepare_span_output(ctx, dev, kind, passColor) ||
            !sc_send_spans(dev, ctx, spans, count, dx, dy, kind))
            return 0;
    }
    return 1;
}

int out_span_groups(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info) {
    auto* groups = static_cast<SPANGROUP*>(info->spans);
    if (!groups)
        return 1;
    const BYTE* record = info->record;
    const int paint = sdl_paint_kind(record);
    const bool pair = paint == 3 || paint == 4;
    const BYTE* brush = dev->current_brush;
    int ok = 1;
    for (SPANGROUP* g = groups; g && ok; g = g->next) {
        // Class bits come from the record and the paint kind from the group, because the two
        // groups of a fill-and-stroke object are painted differently.
        const BYTE kind = BYTE((record[2] & kClassMask) | (g->kind & SDL_PAINT_KIND_MASK));
        ok = out_span_regions(ctx, dev, g->regions, 0, 0, kind, pair ? 1 : 0);
    }
    // The groups serve every band the object reaches. With a negative countdown they are freed
    // here, even when output failed; otherwise they stay for a later call.
    if (info->countdown < 0) {
        Copier{dev, false}.freeGroups(groups);
        info->spans = nullptr;
    }
    if (pair) {
        // The stroke pass may have defined a solid brush, and set_pass_color sent single colours,
        // so brush and colour are put back for the next object.
        dev->current_brush = brush;
        if (ok && !PrnPutSetColor(ctx, dev))
            ok = 0;
        dev->force_color = 1;
    }
    return ok;
}

int out_simple_rect(DRIVERCTX* ctx, BANDINFO* info, DEVSTATE* dev) {
    const BYTE* record = info->record;
    const BYTE kind = sdl_paint_kind(record);
    // Has to come before dl_out_clip: it resets the printer's clip and would undo the one set for
    // this rectangle.
    if (!prepare_span_output(ctx, dev, kind, 0))
        return 0;
    const int clip = dl_out_clip(ctx, info, dev);
    if (clip == CLIP_OUTSIDE)
        return 1;
    if (clip == CLIP_FAILED)
        return 0;
    // The record's right and bottom edges are exclusive, so unlike the region records they get no
    // + 1.
    const int32_t left = readInt(record + kRectAt), right = readInt(record + kRectAt + 8);
    const int32_t top = std::max(readInt(record + kRectAt + 4), dev->band_top);
    const int32_t bottom = std::min(readInt(record + kRectAt + 12), dev->band_bottom);
    if (bottom - top > 4)
        return PrnRect(ctx, dev, left, top, right, bottom,
                       rect_code(dev, kind, record[2] & kClassMask));
    return sc_send_rect_rows(ctx, dev, left, top, right, bottom, record[2]);
}

// ---- saved clips ------------------------------------------------------------------------

int sc_save_clip(DEVSTATE* dev) {
    BANDINFO* clip = dev->pending.clip;
    if (!clip || !clip->record)
        return 0;
    // Copied from the heap and unpacked: free_saved_clip releases to the heap, and
    // sc_send_clip_group calls bandSpans without room for unpacking.
    Copier copier{dev, true};
    SPANGROUP* group = copier.appendGroup(clip, sdl_paint_kind(clip->record));
    if (!group)
        return 0;
    // Appended at the tail to keep the engine's order, which matters here because
    // sc_send_clip_group can stop at the first rectangle it meets.
    GEREGION** tail = &group->regions;
    for (const GEREGION* r = dev->ge->raster->clip_region.head; r; r = r->next) {
        GEREGION* copy = copier.copy(r);
        if (!copy)
            return 0;
        copy->next = nullptr;
        *tail = copy;
        tail = &copy->next;
    }
    return 1;
}

// Answers 1 only when saving was tried and failed. A clip that already has spans is left alone, so
// it is not saved twice.
int sc_keep_clip(DEVSTATE* dev) {
    BANDINFO* clip = dev->pending.clip;
    if (dev->pending.clip_kind < CLIP_PATH || !clip || clip->spans || !clip->record ||
        !(clip->record[3] & SDL_SCAN_CONVERT))
        return 0;
    return sc_save_clip(dev) ? 0 : 1;
}

namespace {

struct KeptBlock {
    BYTE* block;
    DWORD length;
    int flag;
};

// Only blocks flagged as allocated came from the heap; the others belong to the encoder's side and
// are just forgotten.
void freeKept(DEVSTATE* dev, std::vector<KeptBlock>& kept) {
    for (KeptBlock& k : kept)
        if (k.flag == SPANBLOCK_ALLOCATED)
            HeapFree(dev->heap, 0, k.block);
    kept.clear();
}

int sc_send_clip_group(DRIVERCTX* ctx, DEVSTATE* dev, SPANGROUP* group) {
    // The blocks are collected before anything is written, because the command's header carries
    // their total size.
    std::vector<KeptBlock> kept;
    for (GEREGION* r = group->regions; r; r = r->next) {
        const int32_t first = r->y, last = r->y + r->h;
        // A rectangle stands for the whole clip: blocks collected so far are dropped and a single
        // rectangle command, or nothing outside the band, ends the group.
        if (r->flags & GE_REGION_RECT) {
            freeKept(dev, kept);
            if (outsideBand(dev, first, last))
                return 1;
            return PrnRect(ctx, dev, r->x, std::max(first, dev->band_top), r->x + r->w + 1,
                           std::min(last + 1, dev->band_bottom), 5);
        }
        if ((r->flags & GE_REGION_TRANSLATED) || outsideBand(dev, first, last))
            continue;
        const auto [spans, count] = bandSpans(dev, r, 0);
        if (count < 0) {
            freeKept(dev, kept);
            return 0;
        }
        if (count == 0) {
            freeKept(dev, kept);
            return 1;
        }
        if (spans->y < 0) {
            freeKept(dev, kept);
            return 0;
        }
        int flag = 0;
        BYTE* block = sc_encode_spans(spans, count, dev, &flag, ctx, 0, 0, 1, 1);
        // A null block has two meanings: with this flag there was nothing to encode and the record
        // is skipped, otherwise encoding failed.
        if (!block && flag == SPANBLOCK_NOTHING)
            continue;
        if (!block) {
            freeKept(dev, kept);
            return 0;
        }
        kept.push_back({block, sc_spanblock_length(block), flag});
    }
    // The size counts each part with its length word; the four closing zero bytes are not
    // counted, as the stream format defines the command.
    DWORD size = 0;
    // Data is rounded up to four bytes after its length word: a block of 10 bytes counts 4 + 12 =
    // 16.
    for (const KeptBlock& k : kept)
        size += 4 + ((k.length + 3) & ~DWORD(3));
    int ok = PrnScanManyHeader(ctx, nullptr, size);
    // After a failed write the remaining blocks are not sent, but the loop runs out normally so
    // that freeKept still releases them all.
    for (const KeptBlock& k : kept)
        ok = ok && PrnScanManyData(ctx, k.block, k.length);
    freeKept(dev, kept);
    return ok && PrnScanManyEnd(ctx);
}

}  // namespace

int sc_send_saved_clip(DRIVERCTX* ctx, BANDINFO* clip, DEVSTATE* dev) {
    for (SPANGROUP* g = static_cast<SPANGROUP*>(clip->spans); g; g = g->next)
        if (!sc_send_clip_group(ctx, dev, g))
            return 0;
    return 1;
}

// Frees heap chains made by sc_save_clip; a null chain is fine. The groups collected by
// sc_collect_spans lie in the pool and must go to free_span_groups instead.
void free_saved_clip(DEVSTATE* dev, void* chain) {
    Copier{dev, true}.freeGroups(static_cast<SPANGROUP*>(chain));
}

void free_span_groups(DEVSTATE* dev, void* chain) {
    Copier{dev, false}.freeGroups(static_cast<SPANGROUP*>(chain));
}
