// The three benchmark pages (text, vector, image) printed as an application prints them:
// through the stand-in engine's GDI calls into the graphics module, which records them as a
// display list for the recording post-processor. Each iteration is one job of 20 pages of one
// kind on a machine with the sample package installed; the counters are pages per second and
// the display list's bytes per page.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "tools/qivsprint/PrintCommand.h"
#include "tools/sampleprinter/SamplePackage.h"

namespace {

using qivsprint::BenchPages;

const std::wstring kPrinter = L"Office 4536";
constexpr int kPagesPerJob = 20;

// A fresh stand-in machine for the whole program, removed at its end.
class Machine {
  public:
    Machine() {
        char dir[] = "/tmp/qivs-print-bench-XXXXXX";
        path_ = ::mkdtemp(dir) ? dir : "";
        ::setenv("QIVS_PLATFORM_ROOT", path_.c_str(), 1);
    }
    ~Machine() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }

  private:
    std::string path_;
};

// The package is installed once, at the first benchmark.
bool machineReady() {
    static Machine machine;
    static const bool installed = sampleprinter::installSamplePackage(
        {QIVS_QIVSGR_MODULE, QIVS_TONVEXUI_MODULE, QIVS_CAPSDB_MODULE, QIVS_JOBCODE_MODULE,
         QIVS_RENDERHOOK_MODULE, QIVS_SPOOL_CAPTURE_MODULE},
        kPrinter);
    return installed;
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
