// The three benchmark pages (text, vector, image) printed as an application prints them, at
// 600 dpi: through the stand-in engine's GDI calls into the graphics module, and either into
// the recording post-processor (the display list alone: "record") or through QIVSed.dll to the
// printer's port (the whole path, DDI calls to QIVS bytes: "print"). Each iteration is one job
// of 20 pages of one kind on a machine with the sample package installed; the counters are
// pages per second and the bytes per page of the display list or of the QIVS job.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/SamplePrinterMachine.h"
#include "tools/qivsprint/PrintCommand.h"
#include "tools/sampleprinter/SamplePackage.h"

namespace {

using qivsprint::BenchPages;

const std::wstring kPrinter = L"Office 4536";
constexpr int kPagesPerJob = 20;

// The package is installed once, at the first benchmark.
bool machineReady() {
    return samplePrinterReady(kPrinter);
}

void printPages(benchmark::State& state, BenchPages::Page page, bool wholePath) {
    if (!machineReady() ||
        !useGraphicsCore(wholePath ? QIVS_QIVSED_MODULE : QIVS_SPOOL_CAPTURE_MODULE)) {
        state.SkipWithError("the sample package cannot be installed");
        return;
    }
    const std::wstring output =
        wholePath ? sampleprinter::kSamplePortFile : qivsprint::kCapturedStream;
    qivsprint::Document document;
    document.kind = qivsprint::Document::Kind::kBenchPage;
    document.benchPage = page;
    document.repeats = kPagesPerJob;
    uint64_t bytes = 0;
    int64_t pages = 0;
    for (auto _ : state) {
        const qivsprint::PrintResult result =
            qivsprint::printDocument(kPrinter, qivsprint::JobOptions{}, document, false, output);
        if (!result.printed || !result.failedCalls.empty()) {
            state.SkipWithError("the job did not print whole");
            return;
        }
        bytes += result.streamBytes;
        pages += result.pages;
    }
    state.counters["pages_per_second"] =
        benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
    state.counters["bytes_per_page"] =
        benchmark::Counter(pages ? static_cast<double>(bytes) / pages : 0);
}

}  // namespace

BENCHMARK_CAPTURE(printPages, record_text, BenchPages::Page::kText, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(printPages, record_vector, BenchPages::Page::kVector, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(printPages, record_image, BenchPages::Page::kImage, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(printPages, print_text, BenchPages::Page::kText, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(printPages, print_vector, BenchPages::Page::kVector, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(printPages, print_image, BenchPages::Page::kImage, true)
    ->Unit(benchmark::kMillisecond);

QIVS_SAMPLE_PRINTER_BENCHMARK_MAIN()
