// The stand-in machine as the printer interface module's tests use it: the sample driver
// installed the way its installer does (tonvexui.dll as the configuration file, the capability
// database module with the sample model archive, the driver data archive and the settings
// file), a printer of the sample model, and the module loaded from the driver folder with its
// exports bound.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include <winddiui.h>
#include <windows.h>

namespace testsupport {
class SampleDriverData;
}

namespace interface_test {

inline const std::wstring kDriverName = L"QIVS 4536 PCL";
inline const std::wstring kPrinterName = L"Office 4536";
inline const std::wstring kModelName = L"QIVS 4536";

class InterfaceMachine : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The driver folder of the stand-in machine, with its final backslash.
    static std::wstring driverFolder();
    static void writeSetting(const wchar_t* section, const wchar_t* key, const wchar_t* value);
    // Rewrites the driver data archive; its file time moves on by a second each time.
    void writeDriverData(const testsupport::SampleDriverData& data);
    // A function of the loaded module.
    template <typename Fn>
    Fn entry(const char* name) const {
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    }

    HMODULE module_ = nullptr;
    PFN_DrvConvertDevMode convertDevMode_ = nullptr;
    PFN_DrvDeviceCapabilities deviceCapabilities_ = nullptr;
    int driverDataWrites_ = 0;
};

}  // namespace interface_test
