// Writing a page-wide 24-bit image into the record buffer: in colour (rows in 1 MiB pieces)
// and turned to gray for a monochrome job.
#include <benchmark/benchmark.h>

#include <vector>

#include <windows.h>

#include "bench/MallocRecordHost.h"
#include "driver/gr/mono/qivs/pre/records/ImageRecordWriter.h"
#include "driver/gr/mono/qivs/pre/records/RecordBuffer.h"

namespace {

void BM_RecordImage(benchmark::State& state) {
    const uint32_t width = 4800, rows = 500;
    const size_t stride = size_t(width) * 3;
    std::vector<uint8_t> pixels(stride * rows);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i * 13);
    MallocRecordHost host;
    RecordBuffer buffer(host);
    ImageRecordWriter writer(buffer, nullptr);
    ImageRecordOptions options;
    options.monochrome = state.range(0) != 0;
    const ImageRows image(pixels.data(), ptrdiff_t(stride), width, rows, 24);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            writer.write(0x04, ImagePlacement{0, 0, width, rows, 0, 0}, image, nullptr, options));
        buffer.flush();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}
BENCHMARK(BM_RecordImage)->ArgName("gray")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
