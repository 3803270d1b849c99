// The image page's 1200 x 1600 24-bit pixels made from their formula, as the print tool makes
// them once a process: pixels per second.
#include <benchmark/benchmark.h>

#include "tools/qivsprint/BenchPages.h"

namespace {

void makeImagePixels(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<uint8_t> pixels = qivsprint::BenchPages::makeImagePixels();
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["pixels_per_second"] =
        benchmark::Counter(double(state.iterations()) * qivsprint::BenchPages::kImageWidth *
                               qivsprint::BenchPages::kImageHeight,
                           benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(makeImagePixels)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
