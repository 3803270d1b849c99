// Stand-ins for the scan converter and the stroker behind the real path-engine context.
#include "driver/gr/mono/qivs/post/postprocessor/tests/doubles/RasterDoubles.h"

#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/tests/doubles/PostDoubles.h"

namespace PostDoubles {

RasterDouble& rasterDouble() {
    static RasterDouble d;
    return d;
}

void resetRasterDouble() {
    rasterDouble() = RasterDouble();
}

}  // namespace PostDoubles

using namespace PostDoubles;

namespace {

void* zeroAlloc(GECONTEXT* ctx, size_t bytes) {
    void* p = ctx->allocate(ctx->pool, bytes);
    if (p)
        std::memset(p, 0, bytes);
    return p;
}

// Either of the two stores whose last element is last.
const GEPATHSTORE* storeEndingAt(GECONTEXT* ctx, const GEELEMENT* last) {
    return last == ctx->clip.last ? &ctx->clip : &ctx->path;
}

}  // namespace

int ge_initraster(GECONTEXT* ctx) {
    if (pathEngine().refuseCreate)
        return 0;
    auto* raster = static_cast<GERASTER*>(zeroAlloc(ctx, sizeof(GERASTER)));
    if (!raster)
        return 0;
    raster->allocate = ctx->allocate;
    raster->release = ctx->release;
    raster->pool = ctx->pool;
    ctx->raster = raster;
    ++pathEngine().created;
    return 1;
}

void ge_freeraster(GERASTER* raster) {
    rg_free(raster, &raster->path_region);
    rg_free(raster, &raster->clip_region);
    rg_free(raster, &raster->output_region);
    ++pathEngine().deleted;
    raster->release(raster->pool, raster);
}

void ge_resetraster(GERASTER* raster, int32_t mode) {
    raster->mode = mode;
    ++rasterDouble().resets;
}

void rg_free(GERASTER* raster, GEREGIONLIST* list) {
    for (GEREGION* r = list->head; r;) {
        GEREGION* next = r->next;
        if (r != list->spare && !(r->flags & GE_REGION_STATIC))
            raster->release(raster->pool, r);
        r = next;
    }
    list->head = list->tail = nullptr;
    ++rasterDouble().regionFrees;
}

int ge_fillpath(GECONTEXT* ctx, GEELEMENT* first, GEELEMENT* last, int rule) {
    GERASTER* raster = ctx->raster;
    FillPathCall call;
    call.rule = rule;
    call.mode = raster->mode;
    call.clipValid = raster->clip_valid;
    const GEPATHSTORE* store = storeEndingAt(ctx, last);
    GEPATHBLOCK* block = store->first;
    GEELEMENT* e = first;
    while (e != last && (e = ge_nextelement(&block, e)) != nullptr)
        call.elements.push_back(*e);
    rasterDouble().fills.push_back(call);
    const int result = rasterDouble().fillResult;
    if (raster->mode == GE_RASTER_PAINT && raster->callback)
        return raster->callback(result, raster->output_region.head, raster->user_count,
                                raster->user);
    return result;
}

int sk_create(GECONTEXT* ctx) {
    if (rasterDouble().refuseStroke)
        return 0;
    auto* stroke = static_cast<GESTROKE*>(zeroAlloc(ctx, sizeof(GESTROKE)));
    if (!stroke)
        return 0;
    stroke->context = ctx;
    ctx->stroke = stroke;
    return 1;
}

void sk_freedots(GESTROKE*) {
    ++rasterDouble().freedDots;
}
