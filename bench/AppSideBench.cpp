// The application side of the text and vector benchmark pages: the stand-in engine's GDI calls
// and the graphics module recording them, timed alone. Each iteration draws one page between
// StartPage and EndPage of a job on the sample printer; the page ends, and a new job every 20
// pages, are left out of the time, so the post-processor's work does not count. The time is the
// drawing thread's CPU time.
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <string>

#include "bench/SamplePrinterMachine.h"
#include "tools/qivsprint/BenchPages.h"
#include "tools/qivsprint/PrintJob.h"

namespace {

using qivsprint::BenchPages;

// The drawing thread's CPU time: on a shared machine it varies less than the wall clock.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

const std::wstring kPrinter = L"Office 4536";
constexpr int kPagesPerJob = 20;

void drawPages(benchmark::State& state, BenchPages::Page page) {
    if (!samplePrinterReady(kPrinter) || !useGraphicsCore(QIVS_QIVSED_MODULE)) {
        state.SkipWithError("the sample package cannot be installed");
        return;
    }
    std::unique_ptr<qivsprint::PrintJob> job;
    BenchPages pages;
    int onJob = kPagesPerJob;
    for (auto _ : state) {
        if (onJob == kPagesPerJob) {
            if (job)
                job->endDocument();
            job = std::make_unique<qivsprint::PrintJob>(kPrinter, qivsprint::JobOptions{});
            if (!job->isReady() || !job->startDocument(L"bench")) {
                state.SkipWithError("the job cannot start");
                return;
            }
            onJob = 0;
        }
        if (!job->startPage()) {
            state.SkipWithError("the page cannot start");
            return;
        }
        const double start = threadSeconds();
        pages.draw(*job, page);
        state.SetIterationTime(threadSeconds() - start);
        if (!job->endPage() || !job->failedCalls().empty()) {
            state.SkipWithError("the page did not print whole");
            return;
        }
        ++onJob;
    }
    if (job)
        job->endDocument();
}

}  // namespace

BENCHMARK_CAPTURE(drawPages, text, BenchPages::Page::kText)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(drawPages, vector, BenchPages::Page::kVector)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

QIVS_SAMPLE_PRINTER_BENCHMARK_MAIN()
