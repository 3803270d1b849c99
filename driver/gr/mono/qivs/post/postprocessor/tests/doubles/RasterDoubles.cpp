// Stand-ins for the stroker behind the real path-engine context and scan converter.
#include "driver/gr/mono/qivs/post/postprocessor/tests/doubles/RasterDoubles.h"

#include <cstring>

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

// Takes the memory from the context's own allocator and pool; a null from it is passed on without
// being cleared.
void* zeroAlloc(GECONTEXT* ctx, size_t bytes) {
    void* p = ctx->allocate(ctx->pool, bytes);
    if (p)
        std::memset(p, 0, bytes);
    return p;
}

}  // namespace

int sk_create(GECONTEXT* ctx) {
    // Refuses before allocating, so ctx->stroke is left as it was, just as when the allocation
    // fails.
    if (rasterDouble().refuseStroke)
        return 0;
    auto* stroke = static_cast<GESTROKE*>(zeroAlloc(ctx, sizeof(GESTROKE)));
    if (!stroke)
        return 0;
    // Links stroke and context in both directions; the block belongs to the context's pool.
    stroke->context = ctx;
    ctx->stroke = stroke;
    return 1;
}

void sk_freedots(GESTROKE*) {
    // Only counts, since sk_create above allocates no dots.
    ++rasterDouble().freedDots;
}

// Strokes nothing.
int ge_stroke(GECONTEXT*, int) {
    return 0;
}
