// The glyph and font caches a page makes afresh: the four tables made on a new heap, as the
// first page of a job finds it, a number of glyph entries taken from each character table, and
// the tables ended. Reports the time and the page faults a page's tables cost.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>

#include "driver/gr/mono/qivs/post/postprocessor/charcache.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/fcachelib.h"
#include "driver/gr/mono/qivs/post/postprocessor/font.h"

namespace {

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void takeEntries(CACHETABLE* table, int64_t count) {
    for (int64_t i = 0; i < count; ++i)
        benchmark::DoNotOptimize(cacheGet(table, static_cast<int32_t>(i % table->bucket_count)));
}

// Argument: glyph entries taken from each character table (0 for a page without text).
void BM_PageCacheTables(benchmark::State& state) {
    auto dev = std::make_unique<DEVSTATE>();
    auto ctx = std::make_unique<DRIVERCTX>();
    long faults = 0;
    for (auto _ : state) {
        dev->heap = HeapCreate(0, 0, 0);
        const long before = minorFaults();
        if (!CharAndFontCacheInit(ctx.get(), dev.get())) {
            state.SkipWithError("the tables could not be made");
            break;
        }
        takeEntries(&dev->charobj.truetype_table, state.range(0));
        takeEntries(&dev->charobj.bitmap_table, state.range(0));
        CharAndFontCacheEnd(ctx.get(), dev.get());
        faults += minorFaults() - before;
        HeapDestroy(dev->heap);
    }
    state.counters["faults"] =
        benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PageCacheTables)->Arg(0)->Arg(100)->Arg(1024);

}  // namespace

BENCHMARK_MAIN();
