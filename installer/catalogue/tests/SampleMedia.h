// The sample driver media laid out on the test machine from the readable sources under
// testdata/sample/installer/media: each platform folder's INF, layout and description file,
// the help file, a stand-in for each data and settings file of the package (the catalogue
// reads only their names), the built sample module under every module name the INFs give,
// and the driver file QIVSGR.DLL stored compressed as QIVSGR.DL_.
#pragma once

#include <string>
#include <vector>

#include "installer/support/tests/InstallerTestSupport.h"
#include "platform/testing/Szdd.h"
#include "platform/testing/TempRoot.h"

namespace cataloguetest {

inline std::string mediaSource(const std::string& relative) {
    return platform::testing::readFile(std::string(QIVS_TESTDATA_DIR) + "/sample/installer/media/" +
                                       relative);
}

// The files of the INFs' driver file list after the driver file, in their order.
inline const std::vector<std::string> kDriverSectionModules = {
    "QIVSed.dll", "tonvexcd.dll", "tonvexug.dll", "tonvexur.dll", "scripthook.dll", "qivsipp.dll"};
inline const std::vector<std::string> kDriverSectionData = {
    "qivscl.ini",   "tonvexcl.ini",       "QIVSHLP.HLP",  "tonvexcd.psz",        "QIVSDRV.cfz",
    "plugins.dlz",  "qjcode64.dll",       "qjcode64.ini", "extension_info.json", "tonvexui.rcf",
    "tonvexui.irj", "qivscopyguard.json", "qivslogo.bmp", "qivsdither.dat",      "qivsimage.icc",
    "qivstext.icc", "qivsfill.icc",       "qivsline.icc", "QIVSCOLOR.DAT",       "QIVS4536.miz"};

// The sample model's copy list: each file as "destination\\name" followed by separator.
inline std::string sampleCopyList(const std::string& separator) {
    std::string list = "66000\\tonvexui.dll" + separator + "66000\\QIVSGR.DLL" + separator;
    for (const auto* names : {&kDriverSectionModules, &kDriverSectionData})
        for (const std::string& name : *names)
            list += "66000\\" + name + separator;
    return list + "66003\\qivs4536.icm" + separator + "66002\\qivslm.dll" + separator +
           "66002\\qdrvlg64.dll" + separator;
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
    for (const std::string& name : kDriverSectionData)
        put(name, "[stand-in for " + name + "]\r\n");
    put("QIVSHLP.HLP", mediaSource("files/QIVSHLP.HLP"));
    put("qivs4536.icm", "placeholder colour profile\r\n");
    const std::string module = sampleModule("v3");
    for (const std::string& name : kDriverSectionModules)
        put(name, module);
    for (const char* name : {"tonvexui.dll", "qjcode64.dll", "qivslm.dll", "qdrvlg64.dll"})
        put(name, module);
    put("QIVSGR.DL_", platform::testing::szddCompress(sampleModule(driverKind), 'L'));
}

}  // namespace cataloguetest
