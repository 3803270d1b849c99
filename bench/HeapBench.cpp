// The platform's private heaps as the text page's job uses them: per page some ten thousand
// small blocks taken and given back, and band and page buffers of up to half a megabyte asked
// zeroed. Blocks per second.
#include <benchmark/benchmark.h>

#include <vector>

#include <windows.h>

namespace {

// Small blocks of the sizes a text job asks most, each freed after the next few are taken.
void smallBlocks(benchmark::State& state) {
    HANDLE heap = HeapCreate(0, 0, 0);
    const SIZE_T sizes[] = {24, 612, 4, 5, 2, 24, 68, 24};
    std::vector<void*> ring(16, nullptr);
    size_t at = 0;
    for (auto _ : state) {
        for (SIZE_T bytes : sizes) {
            HeapFree(heap, 0, ring[at]);
            ring[at] = HeapAlloc(heap, 0, bytes);
            benchmark::DoNotOptimize(ring[at]);
            at = (at + 1) % ring.size();
        }
    }
    HeapDestroy(heap);
    state.counters["blocks_per_second"] = benchmark::Counter(
        double(state.iterations()) * std::size(sizes), benchmark::Counter::kIsRate);
}

// Zeroed buffers of one size taken, touched as a band is, and freed.
void zeroedBuffers(benchmark::State& state) {
    HANDLE heap = HeapCreate(0, 0, 0);
    const SIZE_T bytes = static_cast<SIZE_T>(state.range(0));
    for (auto _ : state) {
        auto* block = static_cast<BYTE*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, bytes));
        for (SIZE_T i = 0; i < bytes; i += 4096)
            block[i] = 1;
        benchmark::DoNotOptimize(block);
        HeapFree(heap, 0, block);
    }
    HeapDestroy(heap);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

}  // namespace

BENCHMARK(smallBlocks);
BENCHMARK(zeroedBuffers)->Arg(2072)->Arg(65536)->Arg(233320)->Arg(450560);

BENCHMARK_MAIN();
