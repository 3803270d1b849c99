// The sample printer on a stand-in machine of its own, installed once for the whole benchmark
// program and removed at its end: QIVSed.dll its post-processor, its port a file.
#pragma once

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/BenchMachine.h"
#include "tools/sampleprinter/BuiltPackage.h"
#include "tools/sampleprinter/SamplePackage.h"
#include "tools/sampleprinter/SamplePrinter.h"

inline std::unique_ptr<BenchMachine>& samplePrinterMachine() {
    static std::unique_ptr<BenchMachine> machine;
    return machine;
}

inline bool samplePrinterReady(const std::wstring& printer) {
    static const bool installed = [&] {
        samplePrinterMachine() = std::make_unique<BenchMachine>();
        return sampleprinter::installSamplePackage(sampleprinter::builtPackageFiles(), printer);
    }();
    return installed;
}

// Ends the sample printer's machine, letting go of the modules the spooler keeps, while those
// modules are whole. At exit their static objects are destroyed before a static machine would
// end, and a module told to detach after that releases its objects a second time.
inline void endSamplePrinter() {
    samplePrinterMachine().reset();
}

// BENCHMARK_MAIN, ending the sample printer's machine before the program exits.
#define QIVS_SAMPLE_PRINTER_BENCHMARK_MAIN()                    \
    int main(int argc, char** argv) {                           \
        benchmark::Initialize(&argc, argv);                     \
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) \
            return 1;                                           \
        benchmark::RunSpecifiedBenchmarks();                    \
        benchmark::Shutdown();                                  \
        endSamplePrinter();                                     \
        return 0;                                               \
    }

// Makes the module (a Linux path) the graphics module's post-processor: copied into the
// driver folder once and named in its settings. A module an earlier job loaded stays in the
// process, and its file cannot be written again while it is loaded.
inline bool useGraphicsCore(const std::string& module) {
    const std::wstring source = sampleprinter::windowsPath(module);
    const std::wstring installed =
        sampleprinter::driverFolder() + source.substr(source.find_last_of(L'\\') + 1);
    const bool inPlace = GetFileAttributesW(installed.c_str()) != INVALID_FILE_ATTRIBUTES;
    return (inPlace || CopyFileW(source.c_str(), installed.c_str(), TRUE)) &&
           sampleprinter::writeSetting(L"qivscl.ini", L"gr_scope", L"GraphicsCore_DllName",
                                       installed.substr(installed.find_last_of(L'\\') + 1));
}
