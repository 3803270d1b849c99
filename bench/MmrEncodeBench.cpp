// The MMR glyph coder beside libtiff's Group 4 coder on the same bitmaps: glyphs, a text line
// and the 600 dpi text bench page. Throughput is of the uncoded 1-bit bitmap (MB/s).
#include <benchmark/benchmark.h>

#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/mmrenc.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/glyphpages/GlyphPages.h"

namespace {

using GlyphPages::Bitmap;

// Codes the same bitmap sets with bitmap_comp_ex and with libtiff's Group 4 writer, so that speed
// and output size can be compared. The benchmark argument picks the set through sample, which
// builds the sets on first use and shares them between both coders. Throughput counts the bitmap
// bytes going in, while a counter reports the bytes coming out of one pass.
std::vector<Bitmap> glyphs() {
    std::vector<Bitmap> all;
    for (char c : std::string("The quick brown fox; 0123456789.")) {
        if (c != ' ') {
            all.push_back(GlyphPages::glyph(c, 92));
        }
    }
    return all;
}

const std::vector<Bitmap>& sample(int which) {
    // Statics keep the sets alive for the references returned here. The first call builds all
    // three sets, whichever one was asked for, and both benchmarks make that call before their
    // timed loop.
    static const std::vector<Bitmap> kGlyphs = glyphs();
    static const std::vector<Bitmap> kLine = {GlyphPages::textLine(
        "The quick brown fox jumps over the lazy dog; pack my box with five dozen liquor jugs.",
        92)};
    static const std::vector<Bitmap> kPage = {GlyphPages::textPage()};
    return which == 0 ? kGlyphs : which == 1 ? kLine : kPage;
}

const char* nameOf(int which) {
    return which == 0 ? "glyphs 11pt" : which == 1 ? "text line" : "text page";
}

int64_t bytesOf(const std::vector<Bitmap>& set) {
    int64_t n = 0;
    for (const Bitmap& b : set) {
        n += static_cast<int64_t>(b.bits.size());
    }
    return n;
}

void BM_BitmapCompEx(benchmark::State& state) {
    const auto& set = sample(static_cast<int>(state.range(0)));
    DEVSTATE dev = {};
    dev.heap = HeapCreate(0, 0, 0);
    // Sized from the whole set, though each call codes one bitmap and starts again at the front: a
    // set of 1000 bytes gets 7096.
    std::vector<BYTE> out(static_cast<size_t>(bytesOf(set)) * 3 + 4096);
    int64_t coded = 0;
    for (auto _ : state) {
        // Starting from zero on each pass makes the counter the size of one coded set, whatever
        // the number of iterations.
        coded = 0;
        for (const Bitmap& b : set) {
            coded += bitmap_comp_ex(&dev, b.bits.data(), static_cast<WORD>(b.width),
                                    static_cast<WORD>(b.height), static_cast<DWORD>(out.size()),
                                    out.data());
        }
        benchmark::DoNotOptimize(coded);
    }
    HeapDestroy(dev.heap);
    state.SetBytesProcessed(state.iterations() * bytesOf(set));
    state.counters["coded_bytes"] = static_cast<double>(coded);
    state.SetLabel(nameOf(static_cast<int>(state.range(0))));
}

void BM_LibtiffGroup4(benchmark::State& state) {
    const auto& set = sample(static_cast<int>(state.range(0)));
    // The rows are converted ahead of the loop, which keeps the conversion out of libtiff's time.
    std::vector<std::vector<uint8_t>> rows;
    for (const Bitmap& b : set) {
        rows.push_back(GlyphPages::tiffRows(b));
    }
    size_t file = 0;
    for (auto _ : state) {
        file = 0;
        for (size_t i = 0; i < set.size(); ++i) {
            file += GlyphPages::tiffGroup4Write(rows[i], set[i].width, set[i].height);
        }
        benchmark::DoNotOptimize(file);
    }
    state.SetBytesProcessed(state.iterations() * bytesOf(set));
    state.counters["file_bytes"] = static_cast<double>(file);
    state.SetLabel(nameOf(static_cast<int>(state.range(0))));
}

// Arguments 0, 1 and 2 select the glyphs, the line and the page.
BENCHMARK(BM_BitmapCompEx)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibtiffGroup4)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
