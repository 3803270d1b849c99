// The sample package as the print tool installs it, built by this build, with a printer whose
// port is the file kSamplePortFile.
#pragma once

#include "tools/sampleprinter/SamplePackage.h"

namespace qivsprint {

inline sampleprinter::PackageFiles printPackage() {
    return {QIVS_QIVSGR_MODULE,
            QIVS_TONVEXUI_MODULE,
            QIVS_CAPSDB_MODULE,
            QIVS_JOBCODE_MODULE,
            QIVS_RENDERHOOK_MODULE,
            QIVS_QIVSED_MODULE,
            sampleprinter::kSamplePortFile};
}

}  // namespace qivsprint
