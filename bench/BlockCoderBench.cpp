// The block line coders and the colour matching over a photo-like image: line pairs per second
// and the coded size as a share of the raw rows for each colour and gray method, and pixels per
// second through a control's table by both interpolations, with and without its result cache.
// The colour adjustment the matching can call is a stand-in that leaves colours as they are.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/cmm_entry.h"
#include "driver/gr/mono/qivs/post/postprocessor/cmm_sub_entry.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/img_comp.h"

int init_color_adjust(CMMCTRL*, DEVSTATE*) {
    return 1;
}
DWORD adjust_color(const int8_t*, DWORD color) {
    return color;
}

namespace {

constexpr int kWidth = 2048;

// Two rows of a smooth gradient with a sharp-edged band, as scanned photographs have.
std::vector<BYTE> photoRows(int channels) {
    std::vector<BYTE> rows(size_t(2) * kWidth * channels);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < channels; ++c) {
                const double v = 128 + 100 * std::sin(x / (40.0 + 13 * c) + y * 0.1);
                const bool edge = (x / 64) % 5 == 0;
                rows[(size_t(y) * kWidth + x) * channels + c] =
                    static_cast<BYTE>(edge ? 255 - v : v);
            }
    return rows;
}

using ColourCoder = WORD (*)(const BYTE*, WORD, BYTE*, BYTE, WORD);
using GrayCoder = int32_t (*)(const BYTE*, WORD, BYTE*, BYTE, WORD);

void colourCoder(benchmark::State& state, ColourCoder coder) {
    const std::vector<BYTE> rows = photoRows(3);
    std::vector<BYTE> out(size_t(kWidth) * 3 * 4);
    size_t coded = 0;
    for (auto _ : state) {
        coded = coder(rows.data(), WORD(3 * kWidth), out.data(), 0, WORD(kWidth));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["coded_share"] = double(coded) / double(rows.size());
}

void grayCoder(benchmark::State& state, GrayCoder coder) {
    const std::vector<BYTE> rows = photoRows(1);
    std::vector<BYTE> out(size_t(kWidth) * 4);
    int32_t coded = 0;
    for (auto _ : state) {
        coded = coder(rows.data(), WORD(kWidth), out.data(), 0, WORD(kWidth));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["coded_share"] = coded < 0 ? 1.0 : double(coded) / double(rows.size());
}

BENCHMARK_CAPTURE(colourCoder, method4, cwacs4_code_line_pair);
BENCHMARK_CAPTURE(colourCoder, method3, cwacs3_code_line_pair);
BENCHMARK_CAPTURE(colourCoder, method2, cwacs2_code_line_pair);
BENCHMARK_CAPTURE(colourCoder, method1, cwacs1_code_line_pair);
BENCHMARK_CAPTURE(grayCoder, method13, mwacs13_code_line_pair);
BENCHMARK_CAPTURE(grayCoder, method12, mwacs12_code_line_pair);
BENCHMARK_CAPTURE(grayCoder, method11, mwacs11_code_line_pair);

// state.range(0): the method; state.range(1): 1 with the result caches.
void BM_MatchPixels(benchmark::State& state) {
    DEVSTATE dev = {};
    dev.heap = HeapCreate(0, 0, 0);
    CMMCTRL control = {};
    control.method = static_cast<BYTE>(state.range(0));
    control.table = CMM_AllocTable(&dev, control.method);
    for (DWORD i = 0; i < 3 * CMM_NODES; ++i) {
        BYTE* at = control.method == CMM_METHOD_TRIANGLE ? &control.table->plane[i % 3][i / 3]
                                                         : &control.table->lut[i];
        *at = static_cast<BYTE>(i * 7);
    }
    std::vector<CMMCACHE> result(CMM_CACHE_SLOTS), tetra(CMM_CACHE_SLOTS);
    if (state.range(1)) {
        control.result_cache = result.data();
        control.tetra_cache = tetra.data();
    }
    const std::vector<BYTE> source = photoRows(3);
    std::vector<BYTE> pixels;
    for (auto _ : state) {
        state.PauseTiming();
        pixels = source;
        state.ResumeTiming();
        CmmImageColor(true, pixels.data(), DWORD(pixels.size() / 3), &control);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(source.size() / 3));
    CMM_CloseProfile(control.table, &dev, control.method);
    HeapDestroy(dev.heap);
}
BENCHMARK(BM_MatchPixels)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1});

}  // namespace

BENCHMARK_MAIN();
