// Span blocks and the pool: spans per second through sc_encode_spans for the edges of a filled
// disc (in the work buffer, and in allocated blocks of 7200-span pieces) with the bytes a span
// costs, and small path-engine-sized allocations through mmAlloc and mmFree. The scanline
// command writer is a stand-in that only counts, so that the encoding alone is measured.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/command.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/mm.h"
#include "driver/gr/mono/qivs/post/postprocessor/scanlinev2.h"

namespace {
uint64_t g_written = 0;
}

int PrnScanline(DRIVERCTX*, DEVSTATE*, BYTE, DWORD length, const BYTE*) {
    g_written += length;
    return 1;
}

namespace {

std::vector<GESPAN> disc(int radius) {
    std::vector<GESPAN> spans;
    for (int y = -radius; y <= radius; ++y) {
        const int half = int(std::sqrt(double(radius) * radius - double(y) * y));
        spans.push_back({y + radius, 2000 - half, 2000 + half});
    }
    return spans;
}

void BM_EncodeDisc(benchmark::State& state) {
    const std::vector<GESPAN> spans = disc(int(state.range(0)));
    DEVSTATE dev = {};
    DRIVERCTX ctx = {};
    dev.heap = HeapCreate(0, 0, 0);
    dev.coord_width = 2;
    dev.work_buffer = static_cast<BYTE*>(HeapAlloc(dev.heap, HEAP_ZERO_MEMORY, 10240));
    g_written = 0;
    for (auto _ : state) {
        int flag = 0;
        BYTE* block =
            sc_encode_spans(spans.data(), int(spans.size()), &dev, &flag, &ctx, 0, 0, 0, 4);
        g_written += sc_spanblock_length(block);
        if (flag == SPANBLOCK_ALLOCATED)
            HeapFree(dev.heap, 0, block);
    }
    HeapDestroy(dev.heap);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(spans.size()));
    state.counters["bytes_per_span"] =
        double(g_written) / double(state.iterations()) / double(spans.size());
}
// 201 spans fit the work buffer; 20001 spans go out in allocated pieces of 7200.
BENCHMARK(BM_EncodeDisc)->Arg(100)->Arg(10000);

void BM_PoolChurn(benchmark::State& state) {
    HANDLE heap = HeapCreate(0, 0, 0);
    MMPOOL* pool = mmInit(heap, MMPOOL_ENGINE_CHUNK);
    std::vector<void*> live(256);
    for (auto _ : state) {
        for (size_t i = 0; i < live.size(); ++i)
            live[i] = mmAlloc(pool, 12 + (i * 37) % 500);
        for (size_t i = 0; i < live.size(); i += 2)
            mmFree(pool, live[i]);
        for (size_t i = 1; i < live.size(); i += 2)
            mmFree(pool, live[i]);
    }
    mmDestroy(pool);
    HeapFree(heap, 0, pool);
    HeapDestroy(heap);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(live.size()));
}
BENCHMARK(BM_PoolChurn);

}  // namespace

BENCHMARK_MAIN();
