// The sample package's files as this build makes them. A target that includes this is given
// their paths by QIVS_PRINT_PACKAGE_FILES (tools/CMakeLists.txt) and depends on
// QIVS_PRINT_PACKAGE_TARGETS.
#pragma once

#include "tools/sampleprinter/SamplePackage.h"

namespace sampleprinter {

// The package that prints: the post-processor module writes its jobs to the port file, and
// the print log records them.
inline PackageFiles builtPackageFiles() {
    PackageFiles files{QIVS_QIVSGR_MODULE,  QIVS_TONVEXUI_MODULE,   QIVS_CAPSDB_MODULE,
                       QIVS_JOBCODE_MODULE, QIVS_RENDERHOOK_MODULE, QIVS_QIVSED_MODULE,
                       kSamplePortFile};
    files.printLog = QIVS_PRINTLOG_MODULE;
    return files;
}

// The package with the recording post-processor in its place, on LPT1:, for tests that read
// the display list the graphics module writes.
inline PackageFiles recordingPackageFiles() {
    return PackageFiles{QIVS_QIVSGR_MODULE,  QIVS_TONVEXUI_MODULE,   QIVS_CAPSDB_MODULE,
                        QIVS_JOBCODE_MODULE, QIVS_RENDERHOOK_MODULE, QIVS_SPOOL_CAPTURE_MODULE};
}

}  // namespace sampleprinter
