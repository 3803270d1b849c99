/*
 * Puts built device libraries where their callers load them and controls the scenario they answer
 * from. The install functions share one copy helper, which takes the module from the build's
 * folder. The scenario reaches the libraries through an environment variable, so it is state of
 * the whole process.
 */
#include "platform/testing/DeviceLibraries.h"

#include <stdlib.h>

#include <filesystem>

#include "platform/core/root.h"
#include "platform/testing/SystemModules.h"
#include "platform/testing/TempRoot.h"

#ifndef QIVS_TESTDATA_DIR
#define QIVS_TESTDATA_DIR "testdata"
#endif
#ifndef QIVS_MAKER_ENTERPRISE_NUMBER
#define QIVS_MAKER_ENTERPRISE_NUMBER 32473
#endif
#ifndef QIVS_MAKER_DIR
#define QIVS_MAKER_DIR "maker"
#endif
#define QIVS_STRINGIFY2(x) #x
// The extra level expands the argument before # quotes it: the default number gives "32473", not
// the macro's name.
#define QIVS_STRINGIFY(x) QIVS_STRINGIFY2(x)

namespace platform::testing {

namespace {

void copyBuilt(const char* fileName, const std::wstring& windowsFolder) {
    namespace fs = std::filesystem;
    const std::string folder = platform::hostPath(windowsFolder);
    platform::makeHostDirectories(folder);
    fs::copy_file(fs::path(QIVS_MAKER_DIR) / fileName, fs::path(folder) / fileName,
                  fs::copy_options::overwrite_existing);
}

}  // namespace

void installDeviceCommunicationLibrary(const std::wstring& folder) {
    copyBuilt("tonvexcb.dll", folder);
}

void installDeviceManagementLibrary() {
    copyBuilt("DVLApi64.dll", platform::systemDirectory() + L"\\");
}

std::wstring builtDeviceLibrary(const char* fileName) {
    return platform::toWindowsPath(std::string(QIVS_MAKER_DIR) + "/" + fileName);
}

std::string makerEnterpriseNumber() {
    return QIVS_STRINGIFY(QIVS_MAKER_ENTERPRISE_NUMBER);
}

std::string sampleDeviceFile(const std::string& name) {
    return std::string(QIVS_TESTDATA_DIR) + "/sample/device/" + name;
}

// Clears the variable even if write was never called; the file itself is left in place.
MakerScenario::~MakerScenario() {
    ::unsetenv("QIVS_MAKER_SCENARIO");
}

void MakerScenario::write(const std::string& json) {
    path_ = platform::rootDirectory() + "/.maker/scenario.json";
    // The file is written before the variable names it.
    writeFile(path_, json);
    ::setenv("QIVS_MAKER_SCENARIO", path_.c_str(), 1);
}

}  // namespace platform::testing
