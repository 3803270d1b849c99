// The path engine over the vector page at 600 dpi: its 1500 stroked lines, 300 filled Bezier
// shapes and 200 dashed rectangles rasterised on a page-sized raster with the stroke and fill
// edge rules set, as the page set-up sets them. Pages per second, and the spans (and their
// bytes as span records) that the span callback receives per page. Strokes run in direct mode
// (every piece reported at once) and in outline mode (the pieces filled together).
// BM_GlyphOutlineBitmap: the drawing bitmap (with its own engine and pool) that the band output
// makes for each glyph it draws from its outline.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "driver/gr/mono/qivs/post/postprocessor/ge.h"
#include "driver/gr/mono/qivs/post/postprocessor/gelp.h"
#include "driver/gr/mono/qivs/post/postprocessor/mm.h"

namespace {

constexpr double DPI = 600.0;
constexpr double PAGE_W = 595.0, PAGE_H = 842.0;  // points
constexpr int RASTER_W = int(PAGE_W * DPI / 72.0), RASTER_H = int(PAGE_H * DPI / 72.0);

// The page's pseudo-random sequence, continued from page to page.
struct Random {
    uint64_t seed = 12345;
    double next() {
        seed = (seed * 1103515245u + 12345u) & 2147483647u;
        return double(seed) / 2147483647.0;
    }
};

struct Counts {
    uint64_t spans = 0;
};

// Spans of every record kind; a translated reference counts the spans it stands for.
int countSpans(int result, GEREGION* first, unsigned, void** user) {
    auto* counts = static_cast<Counts*>(user[0]);
    for (GEREGION* r = first; r; r = r->next) {
        const GEREGION* spans = (r->flags & GE_REGION_TRANSLATED) ? ge_regionref(r) : r;
        counts->spans += (spans->flags & GE_REGION_RECT) ? uint64_t(spans->h + 1) : spans->count;
    }
    return result;
}

GEPOINT device(double x, double y) {
    return GEPOINT{float(x * DPI / 72.0), float((PAGE_H - y) * DPI / 72.0)};
}

void line(GECONTEXT* ctx, GEPOINT a, GEPOINT b) {
    ge_moveto(ctx, &a);
    ge_lineto(ctx, &b);
}

void drawPage(GECONTEXT* ctx, Random& rnd, int direct) {
    GESTROKE* stroke = ctx->stroke;
    ge_setlinewidth(ctx, float(0.5 * DPI / 72.0));
    stroke->cap_join = GE_CAP_FLAT | GE_JOIN_MITER;
    stroke->dash_mask = GE_DASH_SOLID;
    for (int i = 0; i < 1500; ++i) {
        const double x1 = rnd.next() * PAGE_W, y1 = rnd.next() * PAGE_H;
        const double x2 = rnd.next() * PAGE_W, y2 = rnd.next() * PAGE_H;
        rnd.next();  // gray level
        line(ctx, device(x1, y1), device(x2, y2));
        ge_stroke(ctx, direct);
    }
    for (int i = 0; i < 300; ++i) {
        const GEPOINT start = device(rnd.next() * PAGE_W, rnd.next() * PAGE_H);
        GEPOINT c[3];
        for (GEPOINT& p : c) {
            const double x = rnd.next() * PAGE_W;
            p = device(x, rnd.next() * PAGE_H);
        }
        rnd.next();  // gray level
        ge_moveto(ctx, &start);
        ge_curveto(ctx, c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y);
        ge_closepath(ctx);
        ge_fill(ctx);
    }
    // 6 on, 3 off in points: the pattern 110 repeated, 25 pixels a unit.
    stroke->dash_mask = 0xDB6DB6DB;
    stroke->dash_unit = int16_t(3.0 * DPI / 72.0);
    stroke->dash_phase = 0;
    for (int i = 0; i < 200; ++i) {
        const double x = rnd.next() * 500, y = rnd.next() * 780;
        const double w = rnd.next() * 90, h = rnd.next() * 60;
        const GEPOINT a = device(x, y), b = device(x + w, y + h);
        ge_moveto(ctx, &a);
        ge_linetoxy(ctx, b.x, a.y);
        ge_linetoxy(ctx, b.x, b.y);
        ge_linetoxy(ctx, a.x, b.y);
        ge_closepath(ctx);
        ge_stroke(ctx, direct);
    }
}

void BM_VectorPage(benchmark::State& state) {
    const int direct = int(state.range(0));
    HANDLE heap = HeapCreate(0, 0, 0);
    MMPOOL* pool = mmInit(heap, MMPOOL_ENGINE_CHUNK);
    GECONTEXT* ctx = ge_create(mmAlloc, mmFree, pool);
    Counts counts;
    Random rnd;
    for (auto _ : state) {
        ge_setdevice(ctx, 0, 0, RASTER_W, RASTER_H,
                     GE_DEVICE_EXCLUSIVE_FILL | GE_DEVICE_EXCLUSIVE_STROKE);
        ge_initclip(ctx);
        ctx->raster->callback = countSpans;
        ctx->raster->user[0] = &counts;
        ctx->raster->user_count = 1;
        drawPage(ctx, rnd, direct);
    }
    ge_delete(ctx);
    mmDestroy(pool);
    HeapFree(heap, 0, pool);
    HeapDestroy(heap);
    state.SetItemsProcessed(int64_t(state.iterations()));
    const double pages = double(state.iterations());
    state.counters["pages_per_second"] =
        benchmark::Counter(pages, benchmark::Counter::kIsRate);
    state.counters["spans_per_page"] = double(counts.spans) / pages;
    state.counters["span_bytes_per_page"] = double(counts.spans * sizeof(GESPAN)) / pages;
}
BENCHMARK(BM_VectorPage)->ArgName("direct")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_GlyphOutlineBitmap(benchmark::State& state) {
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = 96;  // a 12-point glyph at 600 dpi
    header.biHeight = -100;
    header.biPlanes = 1;
    header.biBitCount = 1;
    for (auto _ : state) {
        void* bits = nullptr;
        GELPOBJ* bitmap = GELPOBJ_CreateDIBSection(nullptr, &header, 0, &bits);
        if (!bitmap) {
            state.SkipWithError("no bitmap");
            break;
        }
        benchmark::DoNotOptimize(bits);
        GELPOBJ_DeleteObject(bitmap);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_GlyphOutlineBitmap)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
