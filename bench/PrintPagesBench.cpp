// The three benchmark pages (text, vector, image) printed as an application prints them:
// through the stand-in engine's GDI calls into the graphics module, which records them as a
// display list for the recording post-processor. Each iteration is one job of 20 pages of one
// kind on a machine with the sample package installed; the counters are pages per second and
// the display list's bytes per page.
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

void printPages(benchmark::State& state, BenchPages::Page page) {
    if (!machineReady()) {
        state.SkipWithError("the sample package cannot be installed");
        return;
    }
    qivsprint::Document document;
    document.kind = qivsprint::Document::Kind::kBenchPage;
    document.benchPage = page;
    document.repeats = kPagesPerJob;
    uint64_t bytes = 0;
    int64_t pages = 0;
    for (auto _ : state) {
        const qivsprint::PrintResult result =
            qivsprint::printDocument(kPrinter, qivsprint::JobOptions{}, document, false);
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

BENCHMARK_CAPTURE(printPages, text, BenchPages::Page::kText)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(printPages, vector, BenchPages::Page::kVector)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(printPages, image, BenchPages::Page::kImage)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
