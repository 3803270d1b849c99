// The image page (one 1200 x 1600 RGB image scaled to fill a 600 dpi A4 page) through the image
// writers, strip by strip as the band output cuts it: pages per second and output bytes, in
// colour (row run-length code in line order) and on a mono page (gray rows).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/ImagePage.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_io.h"
#include "driver/gr/mono/qivs/post/postprocessor/img_comp.h"
#include "driver/gr/mono/qivs/post/postprocessor/img_output.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"

namespace {

constexpr int32_t kHeight = benchpages::kImageHeight;
constexpr int32_t kPageWidth = 4960, kPageHeight = 7014;  // A4 at 600 dpi
constexpr uint32_t kStripRows = 64;

uint64_t g_bytes = 0;

BOOL countWrite(HANDLE, LPVOID, DWORD length, LPDWORD written) {
    g_bytes += length;
    *written = length;
    return TRUE;
}

std::vector<BYTE> imageRecord() {
    return benchpages::imagePageRecord(kPageWidth, kPageHeight);
}

void printPage(DRIVERCTX* ctx, DEVSTATE* dev, const std::vector<BYTE>& rec) {
    for (uint32_t first = 0; first < uint32_t(kHeight); first += kStripRows) {
        const uint32_t rows = std::min<uint32_t>(kStripRows, kHeight - first);
        std::vector<BYTE> head(rec.begin(), rec.begin() + IMG_STRETCHBLT_HEAD);
        IMG_SetField(head.data(), IMG_SRC_H, int32_t(rows));
        IMG_SetField(head.data(), IMG_DST_Y, int32_t(uint64_t(first) * kPageHeight / kHeight));
        IMG_SetField(head.data(), IMG_DST_H, int32_t(uint64_t(rows) * kPageHeight / kHeight));
        do_bpp24(ctx, dev, rec.data(), head.data(), first, first + rows);
    }
}

void BM_ImagePage(benchmark::State& state) {
    POSTLOG_SetFlags(0);
    const std::vector<BYTE> rec = imageRecord();
    OPTIONDATA options = {};
    options.write_proc = countWrite;
    DEVSTATE dev = {};
    dev.mono = static_cast<BYTE>(state.range(0));
    dev.resolution = 600;
    dev.coord_width = 2;
    dev.pending.rop = 0xCC;
    DRIVERCTX ctx = {};
    ctx.heap = HeapCreate(0, 0, 0);
    dev.heap = ctx.heap;
    ctx.printer = &ctx;
    ctx.options = &options;
    ctx.dev = &dev;
    Fopen(&ctx);
    g_bytes = 0;
    for (auto _ : state)
        printPage(&ctx, &dev, rec);
    Fflush(&ctx);
    Fclose(&ctx);
    HeapDestroy(ctx.heap);
    state.counters["pages/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes/page"] = double(g_bytes) / double(state.iterations());
}
BENCHMARK(BM_ImagePage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
