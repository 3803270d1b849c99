// The sample package's files as this build makes them. A target that includes this is given
// their paths by QIVS_PRINT_PACKAGE_FILES (tools/CMakeLists.txt) and depends on
// QIVS_PRINT_PACKAGE_TARGETS.
#pragma once

#include <ostream>

#include "common/foundation/StringUtil.h"
#include "tools/sampleprinter/SamplePackage.h"
#include "tools/sampleprinter/SamplePrinter.h"

namespace sampleprinter {

// The package that prints: the post-processor module writes its jobs to the port file, and
// the print log records them.
inline PackageFiles builtPackageFiles() {
    PackageFiles files{QIVS_QIVSGR_MODULE,  QIVS_TONVEXUI_MODULE,   QIVS_CAPSDB_MODULE,
                       QIVS_JOBCODE_MODULE, QIVS_RENDERHOOK_MODULE, QIVS_SCRIPTHOOK_MODULE,
                       QIVS_QIVSED_MODULE,  kSamplePortFile};
    files.printLog = QIVS_PRINTLOG_MODULE;
    files.renderPlugin = QIVS_QCIRENDER_MODULE;
    files.imagePrimitives = QIVS_IMAGEPRIMITIVES_MODULE;
    files.guiModule = QIVS_TONVEXUG_MODULE;
    files.resourceModule = QIVS_TONVEXUR_MODULE;
    return files;
}

// The package with the recording post-processor in its place, on LPT1:, for tests that read
// the display list the graphics module writes.
inline PackageFiles recordingPackageFiles() {
    PackageFiles files{QIVS_QIVSGR_MODULE,       QIVS_TONVEXUI_MODULE,   QIVS_CAPSDB_MODULE,
                       QIVS_JOBCODE_MODULE,      QIVS_RENDERHOOK_MODULE, QIVS_SCRIPTHOOK_MODULE,
                       QIVS_SPOOL_CAPTURE_MODULE};
    files.renderPlugin = QIVS_QCIRENDER_MODULE;
    files.imagePrimitives = QIVS_IMAGEPRIMITIVES_MODULE;
    files.guiModule = QIVS_TONVEXUG_MODULE;
    files.resourceModule = QIVS_TONVEXUR_MODULE;
    return files;
}

// The package installed with the printer unless the printer is there already, as the tools do
// on the machine they are given; a fresh installation is told on out.
inline bool installIfMissing(const std::wstring& printer, std::ostream& out) {
    const Installation done = ensureSamplePackage(builtPackageFiles(), printer);
    if (done != Installation::kInstalled)
        return done == Installation::kReused;
    out << "Installed the sample driver \"" << StringUtil::wideToUtf8(kSampleDriver)
        << "\" and the printer \"" << StringUtil::wideToUtf8(printer)
        << "\" on the stand-in machine.\n";
    return true;
}

}  // namespace sampleprinter
