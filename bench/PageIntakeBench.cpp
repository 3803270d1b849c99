// QIVSed.dll taking in the graphics module's display list as the job arrives: the text and the
// vector page, recorded once through the stand-in engine and the graphics module, are written
// again into QIVSed's spool hooks as the graphics module writes them, 20 pages a job. Only the
// writes of drawing data are timed (the optimiser, the record reading, the page list); the page
// start and end items, which print the page, are not. The figure is the time a page.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

#include "bench/SamplePrinterMachine.h"
#include "driver/gr/mono/qivs/displaylist/DisplayListDecoder.h"
#include "driver/gr/mono/qivs/displaylist/DisplayListFormat.h"
#include "tools/qivsprint/PrintCommand.h"
#include "tools/sampleprinter/SamplePackage.h"
#include "tools/sampleprinter/SamplePrinter.h"

namespace {

using qivsprint::BenchPages;

const std::wstring kPrinter = L"Office 4536";
constexpr int kPagesPerJob = 20;

typedef HANDLE(WINAPI* StartDocHook)(HANDLE printer, DWORD jobId);
typedef BOOL(WINAPI* WriteHook)(HANDLE spool, LPVOID bytes, DWORD count, LPDWORD written);
typedef BOOL(WINAPI* DocHook)(HANDLE spool);

// The job the graphics module writes for the page, as the recording post-processor took it.
std::vector<uint8_t> recordedJob(BenchPages::Page page) {
    if (!samplePrinterReady(kPrinter) || !useGraphicsCore(QIVS_SPOOL_CAPTURE_MODULE))
        return {};
    qivsprint::Document document;
    document.kind = qivsprint::Document::Kind::kBenchPage;
    document.benchPage = page;
    document.repeats = kPagesPerJob;
    const qivsprint::PrintResult result =
        qivsprint::printDocument(kPrinter, qivsprint::JobOptions{}, document);
    return result.printed ? result.stream : std::vector<uint8_t>{};
}

// One stream item: its header and body.
struct Item {
    const uint8_t* bytes;
    DWORD length;
    bool drawing;
};

std::vector<Item> itemsOf(const std::vector<uint8_t>& job) {
    const DisplayList::DecodedStream decoded = DisplayList::DisplayListDecoder::decodeStream(job);
    if (!decoded.ok())
        return {};
    std::vector<Item> items;
    for (const DisplayList::DecodedItem& item : decoded.items)
        items.push_back({&job[item.offset], DWORD(sizeof(DisplayList::IobjHeader) + item.length),
                         item.type == uint8_t(DisplayList::ItemType::DrawingData)});
    return items;
}

template <typename F>
F hook(HMODULE module, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// QIVSed as the graphics module binds it.
struct Hooks {
    HMODULE module = nullptr;
    StartDocHook startDoc = nullptr;
    WriteHook write = nullptr;
    DocHook endDoc = nullptr;
    DocHook close = nullptr;

    bool load() {
        const std::wstring path = sampleprinter::driverFolder() + L"QIVSed.dll";
        module = LoadLibraryW(path.c_str());
        if (!module)
            return false;
        startDoc = hook<StartDocHook>(module, "DrvSplStartDoc");
        write = hook<WriteHook>(module, "DrvSplWritePrinter");
        endDoc = hook<DocHook>(module, "DrvSplEndDoc");
        close = hook<DocHook>(module, "DrvSplClose");
        return startDoc && write && endDoc && close;
    }
};

// One item as the graphics module writes it: the header, then the body in pieces of 4 KiB.
bool writeItem(const Hooks& hooks, HANDLE spool, const Item& item) {
    constexpr DWORD kHeader = sizeof(DisplayList::IobjHeader), kPiece = 4096;
    for (DWORD at = 0; at < item.length;) {
        const DWORD n = at == 0 ? kHeader : std::min(kPiece, item.length - at);
        DWORD written = 0;
        if (!hooks.write(spool, const_cast<uint8_t*>(item.bytes + at), n, &written) || written != n)
            return false;
        at += n;
    }
    return true;
}

// Writes the job into QIVSed; the seconds spent in the writes of drawing data, or -1.
double writeJob(const Hooks& hooks, const std::vector<Item>& items) {
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(kPrinter.c_str()), &printer, nullptr))
        return -1;
    DOC_INFO_1W doc{const_cast<LPWSTR>(L"intake"), nullptr, nullptr};
    const DWORD jobId = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
    HANDLE spool = jobId ? hooks.startDoc(printer, jobId) : nullptr;
    double seconds = spool ? 0 : -1;
    for (size_t i = 0; spool && i < items.size() && seconds >= 0; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const bool ok = writeItem(hooks, spool, items[i]);
        if (items[i].drawing)
            seconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!ok)
            seconds = -1;
    }
    if (spool && (!hooks.endDoc(spool) || !hooks.close(spool)))
        seconds = -1;
    if (jobId)
        EndDocPrinter(printer);
    ClosePrinter(printer);
    return seconds;
}

void intake(benchmark::State& state, BenchPages::Page page) {
    const std::vector<uint8_t> job = recordedJob(page);
    const std::vector<Item> items = itemsOf(job);
    Hooks hooks;
    if (items.empty() || !useGraphicsCore(QIVS_QIVSED_MODULE) || !hooks.load()) {
        state.SkipWithError("the page cannot be recorded or QIVSed cannot be loaded");
        return;
    }
    uint64_t drawingBytes = 0;
    for (const Item& item : items)
        drawingBytes += item.drawing ? item.length : 0;
    for (auto _ : state) {
        const double seconds = writeJob(hooks, items);
        if (seconds < 0) {
            state.SkipWithError("QIVSed refused the job");
            break;
        }
        state.SetIterationTime(seconds / kPagesPerJob);
    }
    FreeLibrary(hooks.module);
    state.counters["drawing_bytes_per_page"] = double(drawingBytes) / kPagesPerJob;
}

}  // namespace

// A job prints its pages too, untimed: a few jobs are enough.
BENCHMARK_CAPTURE(intake, text_page, BenchPages::Page::kText)
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(intake, vector_page, BenchPages::Page::kVector)
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);

QIVS_SAMPLE_PRINTER_BENCHMARK_MAIN()
