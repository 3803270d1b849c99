// The reference decoder over the jobs of the three benchmark pages (text, vector, image), each
// printed once through the whole path at 600 dpi: reading the job's structure, and reading it
// and drawing its page into a 1-bit picture. Counters: pages and job bytes per second.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "bench/SamplePrinterMachine.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsPageRenderer.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsStreamDecoder.h"
#include "tools/qivsprint/PrintCommand.h"

namespace {

using qivsprint::BenchPages;

const std::wstring kPrinter = L"Office 4536";

// The one-page job of the page, printed at its first use; empty when it could not be printed.
const std::vector<uint8_t>& jobOf(BenchPages::Page page) {
    static std::map<BenchPages::Page, std::vector<uint8_t>> jobs;
    const auto found = jobs.find(page);
    if (found != jobs.end())
        return found->second;
    std::vector<uint8_t>& job = jobs[page];
    if (!samplePrinterReady(kPrinter) || !useGraphicsCore(QIVS_QIVSED_MODULE))
        return job;
    qivsprint::Document document;
    document.kind = qivsprint::Document::Kind::kBenchPage;
    document.benchPage = page;
    const qivsprint::PrintResult result = qivsprint::printDocument(
        kPrinter, qivsprint::JobOptions{}, document, true, sampleprinter::kSamplePortFile);
    if (result.printed && result.failedCalls.empty())
        job = result.stream;
    return job;
}

void decodeJob(benchmark::State& state, BenchPages::Page page, bool draw) {
    const std::vector<uint8_t>& job = jobOf(page);
    if (job.empty()) {
        state.SkipWithError("the page's job did not print");
        return;
    }
    QivsStream::RenderOptions options;
    options.draw = draw;
    int64_t pages = 0;
    for (auto _ : state) {
        const QivsStream::DecodedStream stream = QivsStream::decodeStream(job);
        const QivsStream::RenderedJob drawn = QivsStream::renderPages(stream.commands(), options);
        if (!stream.ok() || !drawn.ok()) {
            state.SkipWithError("the decoder did not read the job whole");
            return;
        }
        benchmark::DoNotOptimize(drawn.pages.data());
        pages += static_cast<int64_t>(drawn.sizes.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * job.size()));
    state.counters["pages_per_second"] =
        benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK_CAPTURE(decodeJob, read_text, BenchPages::Page::kText, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeJob, read_vector, BenchPages::Page::kVector, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeJob, read_image, BenchPages::Page::kImage, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeJob, draw_text, BenchPages::Page::kText, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeJob, draw_vector, BenchPages::Page::kVector, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeJob, draw_image, BenchPages::Page::kImage, true)
    ->Unit(benchmark::kMillisecond);

QIVS_SAMPLE_PRINTER_BENCHMARK_MAIN()
