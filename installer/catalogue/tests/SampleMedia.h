// The sample driver media laid out on the test machine from the readable sources under
// testdata/sample/installer/media: each platform folder's INF, layout and description file,
// the shared data files, the built sample module under every module name the INFs give, and
// the driver file QIVSGR.DLL stored compressed as QIVSGR.DL_.
#pragma once

#include <string>

#include "installer/support/tests/InstallerTestSupport.h"
#include "platform/testing/Szdd.h"
#include "platform/testing/TempRoot.h"

namespace cataloguetest {

inline std::string mediaSource(const std::string& relative) {
    return platform::testing::readFile(std::string(QIVS_TESTDATA_DIR) + "/sample/installer/media/" +
                                       relative);
}

// A built sample module: "v3" (the package's fixed version), "v2" or "win16".
inline std::string sampleModule(const std::string& kind) {
    return platform::testing::readFile(std::string(QIVS_CATALOGUE_FIXTURES_DIR) + "/sampledriver_" +
                                       kind + ".dll");
}

// Lays out one platform folder ("x64" or "x86") as folder, with or without its DSC.
inline void layMediaFolder(const std::string& folder, const std::string& platform,
                           bool withDsc = true, const std::string& driverKind = "v3") {
    using installertest::writeMachineFile;
    auto put = [&](const std::string& name, const std::string& bytes) {
        writeMachineFile((folder + "\\" + name).c_str(), bytes);
    };
    put("QIVS4536.INF", mediaSource(platform + "/QIVS4536.INF"));
    put("qivslay.inf", mediaSource(platform + "/qivslay.inf"));
    if (withDsc)
        put("DRVINST.DSC", mediaSource(platform + "/DRVINST.DSC"));
    for (const char* name : {"qivscl.ini", "tonvexcl.ini", "QIVSHLP.HLP"})
        put(name, mediaSource(std::string("files/") + name));
    put("qivs4536.icm", "placeholder colour profile\r\n");
    const std::string module = sampleModule("v3");
    for (const char* name : {"QIVSed.dll", "tonvexui.dll", "tonvexcd.dll", "tonvexug.dll",
                             "tonvexur.dll", "scripthook.dll"})
        put(name, module);
    put("QIVSGR.DL_", platform::testing::szddCompress(sampleModule(driverKind), 'L'));
}

}  // namespace cataloguetest
