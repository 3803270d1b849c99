// The image optimiser over the image page of the three benchmark pages: one 1200 x 1600 RGB
// image scaled to fill an A4 page at 600 dpi, as one StretchBlt record followed by the page
// end, in colour, in colour with the photo tone table, and for mono output. Figures: bytes in
// and out per second, and the bytes the optimiser saved.
//
// The page output is a stand-in that counts the bytes it is given; the edit-module object is
// a bare one whose heap helpers and error log are stand-ins as well, so that the benchmark
// links the optimiser without the rest of the module.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include <windows.h>

#include "driver/gr/mono/qivs/post/editmodule/editmodule.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_optimize.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_page.h"

namespace {

uint64_t g_outBytes = 0;

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k)
        b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

// The page's drawing data: the image record and the page end.
std::vector<uint8_t> imagePage() {
    const uint32_t w = 1200, h = 1600, dstW = 4960, dstH = 7016;
    const size_t stride = (3 * w + 3) & ~3u;
    std::vector<uint8_t> page(56 + stride * h + 4, 0);
    page[0] = 0x20;
    page[2] = 4;
    put32(page, 4, static_cast<uint32_t>(56 + stride * h));
    put32(page, 16, dstW);
    put32(page, 20, dstH);
    put32(page, 32, w);
    put32(page, 36, h);
    put32(page, 48, dstW);
    put32(page, 52, dstH);
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* row = &page[56 + y * stride];
        for (uint32_t x = 0; x < w; ++x) {
            row[3 * x + 2] =
                static_cast<uint8_t>(127 + 127 * std::sin(x / 37.0) * std::cos(y / 53.0));
            row[3 * x + 1] = static_cast<uint8_t>(127 + 127 * std::sin((x + y) / 71.0));
            row[3 * x] = static_cast<uint8_t>((x * y) % 256);
        }
    }
    page[page.size() - 4] = 0x61;
    return page;
}

void runPage(benchmark::State& state, const OPTIMIZESETUP& setup) {
    static const std::vector<uint8_t> page = imagePage();
    EDITMODULE em{};
    em.tag = EDITMODULE_TAG;
    em.heap = HeapCreate(0, 1 << 20, 0);
    uint64_t out = 0;
    for (auto _ : state) {
        g_outBytes = 0;
        optimizeWriteInit(&em, &setup);
        if (optimizeWrite(&em, nullptr, page.data(), static_cast<DWORD>(page.size())) != 1) {
            state.SkipWithError("optimizeWrite failed");
            break;
        }
        out = g_outBytes;
    }
    HeapDestroy(em.heap);
    const double runs = static_cast<double>(state.iterations());
    state.counters["in_bytes_per_s"] =
        benchmark::Counter(runs * page.size(), benchmark::Counter::kIsRate);
    state.counters["out_bytes_per_s"] = benchmark::Counter(runs * out, benchmark::Counter::kIsRate);
    state.counters["bytes_saved"] = static_cast<double>(page.size()) - static_cast<double>(out);
}

OPTIMIZESETUP colour() {
    OPTIMIZESETUP s{};
    s.shrink = 900;
    s.threshold = 0;
    s.resolution = 600;
    s.color = 1;
    s.mode = 15;
    return s;
}

void BM_ImagePageColour(benchmark::State& state) {
    runPage(state, colour());
}
void BM_ImagePageColourToneTable(benchmark::State& state) {
    OPTIMIZESETUP s = colour();
    s.accentPhoto = 1;
    runPage(state, s);
}
void BM_ImagePageMono(benchmark::State& state) {
    OPTIMIZESETUP s = colour();
    s.color = 0;
    runPage(state, s);
}

}  // namespace

// The page store's writer: counts what it is given.
DWORD edt_out_data(EDITMODULE*, VSTOR*, const BYTE*, DWORD length) {
    g_outBytes += length;
    return length;
}

void* edit_alloc(EDITMODULE* em, size_t size) {
    return HeapAlloc(em->heap, HEAP_ZERO_MEMORY, size);
}
void edit_free(EDITMODULE* em, void* block) {
    if (block != nullptr) {
        HeapFree(em->heap, 0, block);
    }
}
void edit_errlog(EDITMODULE*, int, const char*, ...) {}

BENCHMARK(BM_ImagePageColour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImagePageColourToneTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImagePageMono)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
