// The cache blobs' and the DEVMODE's checksum: the private part of a DEVMODE (4604 bytes),
// checked several times in every conversion, and a cache blob of 64 KB.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "common/foundation/Checksum.h"

namespace {

void BM_Checksum(benchmark::State& state) {
    std::vector<uint8_t> bytes(static_cast<size_t>(state.range(0)));
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 131 + 7);
    for (auto _ : state)
        benchmark::DoNotOptimize(Checksum::compute(bytes.data(), bytes.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Checksum)->Arg(4604)->Arg(65536);

}  // namespace

BENCHMARK_MAIN();
