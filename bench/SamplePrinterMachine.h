// The sample printer on a stand-in machine of its own, installed once for the whole benchmark
// program and removed at its end: QIVSed.dll its post-processor, its port a file.
#pragma once

#include <string>

#include "bench/BenchMachine.h"
#include "tools/sampleprinter/BuiltPackage.h"
#include "tools/sampleprinter/SamplePackage.h"
#include "tools/sampleprinter/SamplePrinter.h"

inline bool samplePrinterReady(const std::wstring& printer) {
    static BenchMachine machine;
    static const bool installed =
        sampleprinter::installSamplePackage(sampleprinter::builtPackageFiles(), printer);
    return installed;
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
