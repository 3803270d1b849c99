// What a job costs before it draws, on a machine with the sample package installed: one
// capability database object of the sample printer once the printer's serialised model is
// current (made by a first object), also as the first object after the model archive changed,
// and a whole one-page job as an application prints it (the driver's DEVMODE asked and
// merged, the printer DC, the document and its page started and ended), with nothing drawn;
// and a later page of a job.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/SamplePrinterMachine.h"
#include "platform/testing/Machine.h"
#include "tools/cdblist/CdbModule.h"
#include "tools/cdblist/SpoolerHost.h"
#include "tools/qivsprint/PrintJob.h"
#include "tools/sampleprinter/SamplePackage.h"
#include "tools/sampleprinter/SamplePrinter.h"

namespace {

const std::wstring kPrinter = L"Office 4536";

// The package is installed once, at the first benchmark; the job's set-up is timed with the
// recording post-processor, which adds nothing of its own.
bool machineReady() {
    return samplePrinterReady(kPrinter) && useGraphicsCore(QIVS_SPOOL_CAPTURE_MODULE);
}

CDB_ObjectHandle createObject(CdbModule& cdb, SpoolerHost& host) {
    CDB_DataAccess_S data = host.dataAccess();
    CDB_PrinterInfoAccess_S info = host.printerInfo();
    return cdb.CreateObject(sampleprinter::kSampleModel.c_str(), &data, &info, L"alice", 0, 0,
                            nullptr);
}

// The database module and the printer opened, and a first object made, which parses the
// documents and leaves the printer's serialised model; false (the state skipped) otherwise.
bool firstObjectMade(benchmark::State& state, CdbModule& cdb, SpoolerHost& host) {
    if (!cdb.isBound() || !host.isOpen()) {
        state.SkipWithError("the capability database or the printer cannot be opened");
        return false;
    }
    CDB_ObjectHandle first = createObject(cdb, host);
    if (!first) {
        state.SkipWithError("no capability database object");
        return false;
    }
    cdb.ReleaseObject(first);
    return true;
}

void CreateObjectWithCurrentStore(benchmark::State& state) {
    if (!machineReady()) {
        state.SkipWithError("the sample package cannot be installed");
        return;
    }
    CdbModule cdb(sampleprinter::installedModulePath());
    SpoolerHost host(kPrinter);
    if (!firstObjectMade(state, cdb, host)) {
        return;
    }
    for (auto _ : state) {
        CDB_ObjectHandle object = createObject(cdb, host);
        benchmark::DoNotOptimize(object);
        cdb.ReleaseObject(object);
    }
}
BENCHMARK(CreateObjectWithCurrentStore)->Unit(benchmark::kMillisecond);

// The first object of a process, or the first after the model archive was written again:
// the archive's write time moves before each object, so nothing kept under its old mark
// answers, while the printer's serialised model stays current.
void CreateObjectAfterTheArchiveIsTouched(benchmark::State& state) {
    namespace fs = std::filesystem;
    if (!machineReady()) {
        state.SkipWithError("the sample package cannot be installed");
        return;
    }
    CdbModule cdb(sampleprinter::installedModulePath());
    SpoolerHost host(kPrinter);
    if (!firstObjectMade(state, cdb, host)) {
        return;
    }
    std::wstring archive = sampleprinter::installedModulePath();
    const size_t dll = archive.rfind(L".dll");
    if (dll == std::wstring::npos) {
        state.SkipWithError("the module path names no .dll");
        return;
    }
    archive.replace(dll, 4, L".psz");
    const fs::path file = platform::hostPath(archive);
    // Two write times in turn: each object sees a time the one before did not, and the
    // archive keeps its own time for the benchmarks after this one.
    const fs::file_time_type written = fs::last_write_time(file);
    const fs::file_time_type times[] = {written + std::chrono::seconds(1), written};
    size_t turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::last_write_time(file, times[turn++ % 2]);
        state.ResumeTiming();
        CDB_ObjectHandle object = createObject(cdb, host);
        benchmark::DoNotOptimize(object);
        cdb.ReleaseObject(object);
    }
    fs::last_write_time(file, written);
}
BENCHMARK(CreateObjectAfterTheArchiveIsTouched)->Unit(benchmark::kMillisecond);

// Set-up until the first drawing call could be made: DEVMODE, DC, document and page started.
void JobUntilFirstDrawing(benchmark::State& state) {
    if (!machineReady()) {
        state.SkipWithError("the sample package cannot be installed");
        return;
    }
    for (auto _ : state) {
        auto job = std::make_unique<qivsprint::PrintJob>(kPrinter, qivsprint::JobOptions{});
        if (!job->isReady() || !job->startDocument(L"set-up") || !job->startPage()) {
            state.SkipWithError(("the job cannot start: " + job->error()).c_str());
            return;
        }
        state.PauseTiming();
        job->endPage();
        job->endDocument();
        job.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(JobUntilFirstDrawing)->Unit(benchmark::kMillisecond);

void WholeBlankOnePageJob(benchmark::State& state) {
    if (!machineReady()) {
        state.SkipWithError("the sample package cannot be installed");
        return;
    }
    for (auto _ : state) {
        qivsprint::PrintJob job(kPrinter, qivsprint::JobOptions{});
        if (!job.isReady() || !job.startDocument(L"set-up") || !job.startPage() || !job.endPage() ||
            !job.endDocument()) {
            state.SkipWithError(("the job does not print: " + job.error()).c_str());
            return;
        }
    }
}
BENCHMARK(WholeBlankOnePageJob)->Unit(benchmark::kMillisecond);

// The job's set-up step by step, each on what the step before made: the application's
// DEVMODE merged by the driver, a printer DC of it, and the document started on that DC.
class SetUpSteps {
  public:
    SetUpSteps() {
        std::wstring name = kPrinter;
        if (!OpenPrinterW(name.data(), &printer_, nullptr))
            printer_ = nullptr;
    }
    ~SetUpSteps() {
        if (printer_)
            ClosePrinter(printer_);
    }
    bool isOpen() const { return printer_ != nullptr; }

    // The driver's default with the application's paper and copies, in the driver's form.
    bool mergedDevmode(std::vector<BYTE>& merged) {
        const LONG size = DocumentPropertiesW(nullptr, printer_, nullptr, nullptr, nullptr, 0);
        if (size < static_cast<LONG>(sizeof(DEVMODEW)))
            return false;
        std::vector<BYTE> defaults(static_cast<size_t>(size));
        auto* dm = reinterpret_cast<DEVMODEW*>(defaults.data());
        if (DocumentPropertiesW(nullptr, printer_, nullptr, dm, nullptr, DM_OUT_BUFFER) != IDOK)
            return false;
        dm->dmFields |= DM_COPIES | DM_PAPERSIZE;
        dm->dmCopies = 2;
        dm->dmPaperSize = qivsprint::kPaperA4;
        merged.assign(defaults.size(), 0);
        return DocumentPropertiesW(nullptr, printer_, nullptr,
                                   reinterpret_cast<DEVMODEW*>(merged.data()), dm,
                                   DM_IN_BUFFER | DM_OUT_BUFFER) == IDOK;
    }

  private:
    HANDLE printer_ = nullptr;
};

void MergeApplicationDevmode(benchmark::State& state) {
    SetUpSteps steps;
    if (!machineReady() || !steps.isOpen()) {
        state.SkipWithError("the sample printer cannot be opened");
        return;
    }
    std::vector<BYTE> merged;
    for (auto _ : state) {
        if (!steps.mergedDevmode(merged)) {
            state.SkipWithError("the driver does not merge the DEVMODE");
            return;
        }
    }
}
BENCHMARK(MergeApplicationDevmode)->Unit(benchmark::kMillisecond);

// The merged DEVMODE the later steps start from; false (the benchmark skipped) without it.
bool startingDevmode(benchmark::State& state, std::vector<BYTE>& merged) {
    SetUpSteps steps;
    if (machineReady() && steps.isOpen() && steps.mergedDevmode(merged))
        return true;
    state.SkipWithError("the sample printer gives no DEVMODE");
    return false;
}

void PrinterDcOfDevmode(benchmark::State& state) {
    std::vector<BYTE> merged;
    if (!startingDevmode(state, merged))
        return;
    const auto* devmode = reinterpret_cast<const DEVMODEW*>(merged.data());
    for (auto _ : state) {
        HDC dc = CreateDCW(nullptr, kPrinter.c_str(), nullptr, devmode);
        if (!dc) {
            state.SkipWithError("no printer DC");
            return;
        }
        DeleteDC(dc);
    }
}
BENCHMARK(PrinterDcOfDevmode)->Unit(benchmark::kMillisecond);

void StartDocumentOnDc(benchmark::State& state) {
    std::vector<BYTE> merged;
    if (!startingDevmode(state, merged))
        return;
    HDC dc = CreateDCW(nullptr, kPrinter.c_str(), nullptr,
                       reinterpret_cast<const DEVMODEW*>(merged.data()));
    if (!dc) {
        state.SkipWithError("no printer DC");
        return;
    }
    DOCINFOW info{sizeof(DOCINFOW), L"set-up", nullptr, nullptr, 0};
    for (auto _ : state) {
        if (StartDocW(dc, &info) <= 0) {
            state.SkipWithError("StartDocW failed");
            break;
        }
        state.PauseTiming();
        AbortDoc(dc);
        state.ResumeTiming();
    }
    DeleteDC(dc);
}
BENCHMARK(StartDocumentOnDc)->Unit(benchmark::kMillisecond);

// A page after the job's first, with nothing drawn: its start (the page's settings text and
// the render hooks' page text) and its end.
void LaterBlankPageOfJob(benchmark::State& state) {
    std::vector<BYTE> merged;
    if (!startingDevmode(state, merged))
        return;
    HDC dc = CreateDCW(nullptr, kPrinter.c_str(), nullptr,
                       reinterpret_cast<const DEVMODEW*>(merged.data()));
    DOCINFOW info{sizeof(DOCINFOW), L"pages", nullptr, nullptr, 0};
    if (!dc || StartDocW(dc, &info) <= 0 || StartPage(dc) <= 0 || EndPage(dc) <= 0) {
        state.SkipWithError("the job's first page does not print");
    } else {
        for (auto _ : state) {
            if (StartPage(dc) <= 0 || EndPage(dc) <= 0) {
                state.SkipWithError("a later page does not print");
                break;
            }
        }
        EndDoc(dc);
    }
    if (dc)
        DeleteDC(dc);
}
BENCHMARK(LaterBlankPageOfJob)->Unit(benchmark::kMicrosecond);

}  // namespace

QIVS_SAMPLE_PRINTER_BENCHMARK_MAIN()
