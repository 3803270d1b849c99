// The image page's record (1200 x 1600 pixels filling a 600 dpi A4 page) cut to each band as
// the band output cuts it: the row table made and the band's source rows found, 27 bands of
// 260 rows a page. Bands per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/ImagePage.h"
#include "driver/gr/mono/qivs/post/postprocessor/dl_out_imagev2.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/img_output.h"

namespace {

constexpr int32_t kPageWidth = 4960, kPageHeight = 7014;
constexpr int32_t kBandRows = 260;

void BM_ImageBandClip(benchmark::State& state) {
    const std::vector<BYTE> rec = benchpages::imagePageRecord(kPageWidth, kPageHeight);
    DEVSTATE dev = {};
    dev.heap = HeapCreate(0, 0, 0);
    uint64_t bands = 0, rows = 0;
    for (auto _ : state) {
        for (int32_t top = 0; top < kPageHeight; top += kBandRows, ++bands) {
            uint32_t* table = nullptr;
            uint32_t bytes = 0;
            CreateStretchedHeightRatio(nullptr, &dev, &table, &bytes, rec.data());
            BYTE head[IMG_STRETCHBLT_HEAD];
            std::memcpy(head, rec.data(), sizeof head);
            uint32_t first = 0, end = 0;
            if (image_clip_to_band(&dev, table, bytes, head, &first, &end, top, top + kBandRows))
                rows += end - first;
            img_free(&dev, reinterpret_cast<BYTE*>(table));
        }
    }
    benchmark::DoNotOptimize(rows);
    HeapDestroy(dev.heap);
    state.counters["bands/s"] = benchmark::Counter(double(bands), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ImageBandClip)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
