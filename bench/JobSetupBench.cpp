// What a job costs before it draws, on a machine with the sample package installed: one
// capability database object of the sample printer once the printer's serialised model is
// current (made by a first object), and a whole one-page job as an application prints it
// (the driver's DEVMODE asked and merged, the printer DC, the document and its page started
// and ended), with nothing drawn.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/SamplePrinterMachine.h"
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

void CreateObjectWithCurrentStore(benchmark::State& state) {
    if (!machineReady()) {
        state.SkipWithError("the sample package cannot be installed");
        return;
    }
    CdbModule cdb(sampleprinter::installedModulePath());
    SpoolerHost host(kPrinter);
    if (!cdb.isBound() || !host.isOpen()) {
        state.SkipWithError("the capability database or the printer cannot be opened");
        return;
    }
    // The first object parses the documents and leaves the printer's serialised model.
    CDB_ObjectHandle first = createObject(cdb, host);
    if (!first) {
        state.SkipWithError("no capability database object");
        return;
    }
    cdb.ReleaseObject(first);
    for (auto _ : state) {
        CDB_ObjectHandle object = createObject(cdb, host);
        benchmark::DoNotOptimize(object);
        cdb.ReleaseObject(object);
    }
}
BENCHMARK(CreateObjectWithCurrentStore)->Unit(benchmark::kMillisecond);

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

}  // namespace

BENCHMARK_MAIN();
