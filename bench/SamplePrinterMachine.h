// The sample printer on a stand-in machine of its own, installed once for the whole benchmark
// program and removed at its end.
#pragma once

#include <string>

#include "bench/BenchMachine.h"
#include "tools/sampleprinter/SamplePackage.h"

inline bool samplePrinterReady(const std::wstring& printer) {
    static BenchMachine machine;
    static const bool installed = sampleprinter::installSamplePackage(
        {QIVS_QIVSGR_MODULE, QIVS_TONVEXUI_MODULE, QIVS_CAPSDB_MODULE, QIVS_JOBCODE_MODULE,
         QIVS_RENDERHOOK_MODULE, QIVS_SPOOL_CAPTURE_MODULE},
        printer);
    return installed;
}
