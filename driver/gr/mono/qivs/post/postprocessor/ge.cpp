/*
 * Builds a current path and a clip path from drawing calls and passes them to a rasterizer to be
 * filled or turned into a clip region. Each path is a store: a chain of element blocks from the
 * caller's pool, with a position before the first element that stands for empty. The path calls
 * append elements while the shared head tracks the current point and whether the last subpath was
 * closed. ge_create builds the context, and ge_setdevice must follow to give the raster its bounds
 * and reset paths, clip and stroke. A successful fill consumes the current path, while clipping
 * works on a copy.
 */
#include "driver/gr/mono/qivs/post/postprocessor/ge.h"

#include <cstring>

namespace {

// The pool's allocator is not relied on to clear memory; the zeroes are what make a new block's
// next pointer null.
void* zeroAlloc(GECONTEXT* ctx, size_t bytes) {
    void* p = ctx->allocate(ctx->pool, bytes);
    if (p)
        std::memset(p, 0, bytes);
    return p;
}

// Header and elements share one allocation, with area directly behind the header and end one past
// the last slot, so releasing the block releases its elements too.
GEPATHBLOCK* newBlock(GECONTEXT* ctx, int elements) {
    auto* block = static_cast<GEPATHBLOCK*>(
        zeroAlloc(ctx, sizeof(GEPATHBLOCK) + size_t(elements) * sizeof(GEELEMENT)));
    if (!block)
        return nullptr;
    block->area = reinterpret_cast<GEELEMENT*>(block + 1);
    block->end = block->area + elements;
    return block;
}

void freeBlocks(GECONTEXT* ctx, GEPATHBLOCK* block) {
    while (block) {
        // Read before the release, since the block is gone afterwards.
        GEPATHBLOCK* next = block->next;
        ctx->release(ctx->pool, block);
        block = next;
    }
}

// The store holds nothing and keeps only its first block.
void emptyStore(GECONTEXT* ctx, GEPATHSTORE* store) {
    freeBlocks(ctx, store->first->next);
    store->first->next = nullptr;
    store->current = store->first;
    // An empty store is one whose last is the before position of its first block. end repeats the
    // current block's end and has to change whenever current does.
    store->last = &store->first->before;
    store->end = store->first->end;
}

bool initStore(GECONTEXT* ctx, GEPATHSTORE* store) {
    store->first = newBlock(ctx, GE_FIRST_BLOCK_ELEMENTS);
    if (!store->first)
        return false;
    emptyStore(ctx, store);
    return true;
}

// Free slots behind the last element in the current block.
int roomInCurrent(const GEPATHSTORE* store) {
    // before lies in the block's header and not in the array, so the first free slot after it is
    // area rather than last + 1.
    const GEELEMENT* next =
        store->last == &store->current->before ? store->current->area : store->last + 1;
    return int(store->end - next);
}

void setElement(GEELEMENT* slot, uint8_t opcode, uint8_t flag, float x, float y) {
    slot->opcode = opcode;
    slot->flag = flag;
    slot->x = x;
    slot->y = y;
}

GEELEMENT* lastElement(GECONTEXT* ctx) {
    return ge_storeempty(&ctx->path) ? nullptr : ctx->path.last;
}

void setCurrentPoint(GECONTEXT* ctx, float x, float y) {
    ctx->head->x = x;
    ctx->head->y = y;
    ctx->head->flags |= GE_PATH_CURRENTPOINT;
}

// A closed subpath goes on with a moveto to its start before the next drawing element.
int reopenedElements(const GECONTEXT* ctx) {
    return (ctx->head->flags & GE_PATH_CLOSED) ? 1 : 0;
}

// The callers reserve room through reopenedElements first, so this append cannot fail and its
// result is not tested. ge_closepath left the head's point at the subpath's start, which is where
// the new moveto goes.
void reopen(GECONTEXT* ctx) {
    if (!(ctx->head->flags & GE_PATH_CLOSED))
        return;
    ge_append(ctx, &ctx->path, GE_MOVETO, 0, ctx->head->x, ctx->head->y);
    ctx->head->flags &= ~GE_PATH_CLOSED;
}

// The moveto that began the subpath ending at position, or null.
GEELEMENT* subpathStart(GECONTEXT* ctx, GEELEMENT* position) {
    // The backward walk begins in the current block, so position has to lie in that block.
    GEPATHBLOCK* block = ctx->path.current;
    for (GEELEMENT* e = ge_prevelement(&ctx->path, &block, position); e;
         e = ge_prevelement(&ctx->path, &block, e))
        if (e->opcode == GE_MOVETO)
            return e;
    return nullptr;
}

int countElements(const GEPATHSTORE* store) {
    int n = 0;
    GEPATHBLOCK* block = store->first;
    for (GEELEMENT* e = &block->before; e != store->last; e = ge_nextelement(&block, e))
        ++n;
    return n;
}

// Copies the path into the clip path. On a pool failure the clip path keeps what it held.
bool copyPathToClip(GECONTEXT* ctx) {
    GEPATHSTORE* clip = &ctx->clip;
    // Saves only the pointers. That is enough to undo, because no element of the old clip is
    // overwritten until ge_reserve has succeeded.
    const GEPATHSTORE saved = *clip;
    clip->current = clip->first;
    clip->last = &clip->first->before;
    clip->end = clip->first->end;
    const int n = countElements(&ctx->path);
    if (!ge_reserve(ctx, clip, n)) {
        *clip = saved;
        return false;
    }
    GEPATHBLOCK* block = ctx->path.first;
    // Stops at the store's last element and not at the end of the chain, as slots behind last may
    // be unused or hold old elements.
    for (GEELEMENT* e = &block->before; e != ctx->path.last;) {
        e = ge_nextelement(&block, e);
        ge_append(ctx, clip, e->opcode, e->flag, e->x, e->y);
    }
    // The copy reuses the old clip's blocks; those a shorter path no longer needs go back to the
    // pool.
    freeBlocks(ctx, clip->current->next);
    clip->current->next = nullptr;
    return true;
}

void resetStroke(GESTROKE* stroke) {
    stroke->flatness = 1.0f;
    stroke->miter_limit = 10.0f;
    stroke->width = stroke->width_copy = 1.0f;
    stroke->half_width = 0.5f;
    stroke->cap_join = GE_CAP_FLAT | GE_JOIN_MITER;
    stroke->dash_mask = GE_DASH_SOLID;
    stroke->dash_phase = 0;
}

// Makes the clip region one rectangle covering the device area. Its node is a member of the raster
// and not a pool allocation, and it serves as both head and tail of the list.
void setClipRectangle(GERASTER* raster) {
    GEREGION& rect = raster->clip_rect;
    rect = GEREGION{};
    rect.flags = GE_REGION_RECT | GE_REGION_STATIC;
    rect.x = raster->left;
    rect.y = raster->top;
    rect.w = raster->right - raster->left;
    rect.h = raster->bottom - raster->top;
    raster->clip_region.head = raster->clip_region.tail = &rect;
    raster->clip_valid = 1;
}

int paint(GECONTEXT* ctx, int rule) {
    // Nothing to paint is a success.
    if (ge_storeempty(&ctx->path))
        return 1;
    ctx->raster->mode = GE_RASTER_PAINT;
    const int result = ge_fillpath(ctx, ctx->head->path_start, ctx->path.last, rule);
    // A painted path is used up; after a failure it stays as it was, so the caller still has it.
    if (result != 0)
        ge_newpath(ctx);
    return result;
}

}  // namespace

// Steps forward and moves block along when it crosses into the next one. It does not know where
// the store's contents end, so callers must stop at the store's last.
GEELEMENT* ge_nextelement(GEPATHBLOCK** block, GEELEMENT* position) {
    if (position == &(*block)->before)
        return (*block)->area;
    if (position + 1 < (*block)->end)
        return position + 1;
    if (!(*block)->next)
        return nullptr;
    *block = (*block)->next;
    return (*block)->area;
}

// Mirror of ge_nextelement; returns null in front of the first element.
GEELEMENT* ge_prevelement(const GEPATHSTORE* store, GEPATHBLOCK** block, GEELEMENT* position) {
    if (position == &(*block)->before)
        return nullptr;
    if (position > (*block)->area)
        return position - 1;
    if (*block == store->first)
        return nullptr;
    GEPATHBLOCK* previous = store->first;
    // Blocks link forward only, so the one before is found by walking from the start of the chain.
    while (previous->next != *block)
        previous = previous->next;
    *block = previous;
    // An earlier block is full, because ge_append moves on only when no slot is left, so its last
    // slot holds the preceding element.
    return previous->end - 1;
}

// Makes sure that n more elements fit, counting the free slots of the current block and the blocks
// already chained behind it. It moves neither last nor current, so on failure the contents are
// unchanged and blocks already added stay chained for later use.
int ge_reserve(GECONTEXT* ctx, GEPATHSTORE* store, int n) {
    int room = roomInCurrent(store);
    GEPATHBLOCK* tail = store->current;
    for (; tail->next && room < n; tail = tail->next)
        room += int(tail->next->end - tail->next->area);
    while (room < n) {
        GEPATHBLOCK* block = newBlock(ctx, GE_BLOCK_ELEMENTS);
        if (!block)
            return 0;
        tail->next = block;
        tail = block;
        room += GE_BLOCK_ELEMENTS;
    }
    return 1;
}

// Reserves for itself, so a single call may fail; callers that must store several elements
// together reserve for all of them first.
int ge_append(GECONTEXT* ctx, GEPATHSTORE* store, uint8_t opcode, uint8_t flag, float x, float y) {
    if (!ge_reserve(ctx, store, 1))
        return 0;
    GEELEMENT* slot;
    if (store->last == &store->current->before) {
        slot = store->current->area;
    } else if (store->last + 1 < store->end) {
        slot = store->last + 1;
    } else {
        // The reserve above guarantees this next block when the current one is full.
        store->current = store->current->next;
        store->end = store->current->end;
        slot = store->current->area;
    }
    setElement(slot, opcode, flag, x, y);
    store->last = slot;
    return 1;
}

GECONTEXT* ge_create(MMALLOCPROC allocate, MMFREEPROC release, MMPOOL* pool) {
    if (!pool || !allocate || !release)
        return nullptr;
    auto* ctx = static_cast<GECONTEXT*>(allocate(pool, sizeof(GECONTEXT)));
    if (!ctx)
        return nullptr;
    *ctx = GECONTEXT{};
    // Set before anything else is made, because zeroAlloc takes the allocator and the pool from
    // the context.
    ctx->allocate = allocate;
    ctx->release = release;
    ctx->pool = pool;
    // What was made before a failure stays in the pool; its owner releases the pool whole.
    if (!ge_initraster(ctx))
        return nullptr;
    ctx->head = static_cast<GEPATHHEAD*>(zeroAlloc(ctx, sizeof(GEPATHHEAD)));
    if (!ctx->head || !initStore(ctx, &ctx->path) || !initStore(ctx, &ctx->clip))
        return nullptr;
    // These can be set once: emptyStore keeps the first block, so its before position stays valid
    // for the life of the context.
    ctx->head->path_start = &ctx->path.first->before;
    ctx->head->clip_start = &ctx->clip.first->before;
    if (!sk_create(ctx))
        return nullptr;
    return ctx;
}

// Each part is tested for null before it is released. The context goes last, as the release
// function and the pool are read from it.
int ge_delete(GECONTEXT* ctx) {
    if (!ctx)
        return 0;
    if (ctx->stroke) {
        sk_freedots(ctx->stroke);
        ctx->release(ctx->pool, ctx->stroke);
    }
    if (ctx->raster)
        ge_freeraster(ctx->raster);
    if (ctx->path.first)
        freeBlocks(ctx, ctx->path.first);
    if (ctx->clip.first)
        freeBlocks(ctx, ctx->clip.first);
    if (ctx->head)
        ctx->release(ctx->pool, ctx->head);
    ctx->release(ctx->pool, ctx);
    return 1;
}

int ge_setdevice(GECONTEXT* ctx, int left, int top, int width, int height, int flags) {
    GERASTER* raster = ctx->raster;
    ctx->fill_rule = (flags & GE_DEVICE_EXCLUSIVE_FILL) ? GE_RULE_EXCLUSIVE : 0;
    ctx->stroke_rule = (flags & GE_DEVICE_EXCLUSIVE_STROKE) ? GE_RULE_EXCLUSIVE : 0;
    if (flags & GE_DEVICE_EXCLUSIVE_ENDS)
        raster->flags |= GE_RASTER_EXCLUSIVE_ENDS;
    else
        raster->flags &= ~GE_RASTER_EXCLUSIVE_ENDS;
    // A refused size leaves the bounds, paths, clip and stroke as they were, but the rule flags
    // above have already taken effect.
    if (width <= 0 || height <= 0)
        return 0;
    raster->left = left;
    raster->top = top;
    // right and bottom lie one past the area: left 10 with width 5 gives right 15.
    raster->right = left + width;
    raster->bottom = top + height;
    raster->fleft = float(raster->left);
    raster->ftop = float(raster->top);
    raster->fright = float(raster->right);
    raster->fbottom = float(raster->bottom);
    ge_resetraster(raster, GE_RASTER_PAINT);
    rg_free(raster, &raster->clip_region);
    // No clip counts as valid until ge_initclip or ge_clip sets one.
    raster->clip_valid = 0;
    emptyStore(ctx, &ctx->path);
    emptyStore(ctx, &ctx->clip);
    ctx->head->flags = 0;
    resetStroke(ctx->stroke);
    return 1;
}

int ge_newpath(GECONTEXT* ctx) {
    // Without a current point ge_linetoxy refuses to draw.
    ctx->head->flags &= ~GE_PATH_CURRENTPOINT;
    emptyStore(ctx, &ctx->path);
    return 1;
}

int ge_moveto(GECONTEXT* ctx, const GEPOINT* point) {
    GEELEMENT* last = lastElement(ctx);
    // Movetos in a row collapse into the last one: moving to (1,1) and then (5,5) stores only
    // (5,5).
    if (last && last->opcode == GE_MOVETO)
        setElement(last, GE_MOVETO, 0, point->x, point->y);
    else if (!ge_append(ctx, &ctx->path, GE_MOVETO, 0, point->x, point->y))
        return 0;
    // An explicit moveto starts the next subpath itself, so reopen must not add another.
    ctx->head->flags &= ~GE_PATH_CLOSED;
    setCurrentPoint(ctx, point->x, point->y);
    return 1;
}

int ge_lineto(GECONTEXT* ctx, const GEPOINT* point) {
    // Room for a possible moveto and the line is taken together, so a pool failure cannot leave
    // the moveto alone in the path.
    if (!ge_reserve(ctx, &ctx->path, reopenedElements(ctx) + 1))
        return 0;
    reopen(ctx);
    ge_append(ctx, &ctx->path, GE_LINETO, 0, point->x, point->y);
    setCurrentPoint(ctx, point->x, point->y);
    return 1;
}

int ge_linetoxy(GECONTEXT* ctx, float x, float y) {
    if (!(ctx->head->flags & GE_PATH_CURRENTPOINT))
        return 0;
    const GEPOINT point = {x, y};
    return ge_lineto(ctx, &point);
}

int ge_curveto(GECONTEXT* ctx, float x1, float y1, float x2, float y2, float x3, float y3) {
    // Room for all three elements first, so that a curve is stored whole or not at all.
    if (!ge_reserve(ctx, &ctx->path, reopenedElements(ctx) + 3))
        return 0;
    reopen(ctx);
    ge_append(ctx, &ctx->path, GE_CURVETO, 0, x1, y1);
    ge_append(ctx, &ctx->path, GE_CURVETO, 0, x2, y2);
    ge_append(ctx, &ctx->path, GE_CURVETO, 0, x3, y3);
    setCurrentPoint(ctx, x3, y3);
    return 1;
}

// Closing an empty path or closing twice does nothing and succeeds.
int ge_closepath(GECONTEXT* ctx) {
    GEELEMENT* last = lastElement(ctx);
    if (!last || last->opcode == GE_CLOSEPATH)
        return 1;
    if (!ge_append(ctx, &ctx->path, GE_CLOSEPATH, 0, 0.0f, 0.0f))
        return 0;
    // Found by walking back from the closepath just appended. The start is marked as closed, and
    // the current point returns to it.
    GEELEMENT* start = subpathStart(ctx, ctx->path.last);
    if (start) {
        start->flag = GE_ELEMENT_CLOSED;
        setCurrentPoint(ctx, start->x, start->y);
    }
    // Makes the next line or curve begin with a moveto: move (0,0), line (4,0), close, line (0,4)
    // is stored as move, line, close, move (0,0), line (0,4).
    ctx->head->flags |= GE_PATH_CLOSED | GE_PATH_CURRENTPOINT;
    return 1;
}

int ge_initclip(GECONTEXT* ctx) {
    GERASTER* raster = ctx->raster;
    emptyStore(ctx, &ctx->clip);
    ge_resetraster(raster, GE_RASTER_PAINT);
    rg_free(raster, &raster->clip_region);
    // Comes after rg_free, because it overwrites the head and tail through which the old region is
    // reached.
    setClipRectangle(raster);
    return 1;
}

int ge_clip(GECONTEXT* ctx, int rule) {
    GERASTER* raster = ctx->raster;
    // A failed copy returns before the raster is touched, so the old clip region stays in force.
    if (!copyPathToClip(ctx))
        return 0;
    ge_resetraster(raster, GE_RASTER_CLIP);
    rg_free(raster, &raster->clip_region);
    // The copy replaces the clip; an empty copy leaves the clip empty.
    raster->clip_valid = 1;
    // In clip mode the fill serves the clip region instead of painting. The mode returns to
    // painting whatever the result, and the current path is kept, unlike after ge_fill.
    const int result = ge_fillpath(ctx, ctx->head->clip_start, ctx->clip.last,
                                   rule & (GE_RULE_NONZERO | GE_RULE_EXCLUSIVE));
    raster->mode = GE_RASTER_PAINT;
    return result;
}

int ge_fill(GECONTEXT* ctx) {
    return paint(ctx, GE_RULE_NONZERO | ctx->fill_rule);
}

int ge_eofill(GECONTEXT* ctx) {
    // Without GE_RULE_NONZERO the fill goes by the even-odd rule.
    return paint(ctx, ctx->fill_rule);
}

void ge_setlinewidth(GECONTEXT* ctx, float width) {
    // With the exclusive rule, widths up to 1 become 0 and larger ones stay: 3.0 keeps 3.0, with a
    // half width of 1.5. Otherwise one pixel is taken off and the result held at 0 or more: 3.0
    // becomes 2.0 with a half width of 1.0, and 0.5 becomes 0.
    if (ctx->stroke_rule)
        width = width <= 1.0f ? 0.0f : width;
    else
        width -= 1.0f;
    if (width < 0.0f)
        width = 0.0f;
    GESTROKE* stroke = ctx->stroke;
    stroke->width = stroke->width_copy = width;
    // Widths that are only rounding residue get a half width of exactly 0.
    stroke->half_width = width < 0.0001f ? 0.0f : width / 2.0f;
}
