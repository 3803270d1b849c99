// The maker's device libraries on the stand-in machine: the stand-in modules copied where
// their callers look for them, and the scenario they answer from (platform/maker/device/
// DeviceScenario.h describes it).
#pragma once

#include <string>

namespace platform::testing {

// Copies tonvexcb.dll into a folder (a Windows path ending in "\"), beside the module that
// loads it.
void installDeviceCommunicationLibrary(const std::wstring& folder);
// Copies DVLApi64.dll into the system folder, where a load by bare name finds it.
void installDeviceManagementLibrary();
// The Windows path of a stand-in device library as built (not installed).
std::wstring builtDeviceLibrary(const char* fileName);

// The build's maker enterprise number, as text.
std::string makerEnterpriseNumber();
// A file of testdata/sample/device/.
std::string sampleDeviceFile(const std::string& name);

// The scenario the stand-in device libraries answer from: written below the test's root and
// named by QIVS_MAKER_SCENARIO for as long as the object lives.
class MakerScenario {
  public:
    MakerScenario() = default;
    ~MakerScenario();
    MakerScenario(const MakerScenario&) = delete;
    MakerScenario& operator=(const MakerScenario&) = delete;

    // Writes the scenario (JSON text) and points the libraries at it.
    void write(const std::string& json);
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

}  // namespace platform::testing
