// The stand-in machine as the graphics module's tests use it: the sample driver installed with
// qivsgr.dll as its graphics module, the capability database module with the sample model
// archive, the driver data archive, the plug-in repository with the render hook, the
// job-code translator and the module's settings file, and a printer of the sample model with
// the driver's default DEVMODE stored, as its initialisation leaves it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <winddi.h>
#include <windows.h>

#include "driver/gr/mono/qivs/displaylist/DisplayListDecoder.h"

namespace graphics_test {

inline const std::wstring kDriverName = L"QIVS 4536 PCL";
inline const std::wstring kPrinterName = L"Office 4536";
// The printer whose default DEVMODE the data layer makes for kPrinterName.
inline const std::wstring kSeedPrinterName = L"Office 4536 seed";

class GraphicsMachine : public ::testing::Test {
  public:
    static std::wstring driverFolder();

  protected:
    void SetUp() override;
    void TearDown() override;

    // The installed graphics module, loaded as the engine loads it.
    HMODULE loadModule();
    template <typename Fn>
    Fn entry(const char* name) const {
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    }
    // A public DEVMODE as an application hands it over.
    static DEVMODEW applicationDevmode(short paperSize, short orientation, short resolution);
    // The printer's stored DEVMODE with its paper, orientation and resolution changed, in the
    // public part and in the settings, sealed with fresh checksums.
    static std::vector<BYTE> sampleDevmode(short paperSize, short orientation, short resolution);
    // Sets settings in a DEVMODE's first settings area and seals it again.
    static void setSettings(
        std::vector<BYTE>& devmode,
        std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> values);
    // A setting of a DEVMODE; empty when it is not set.
    static std::wstring settingOf(const std::vector<BYTE>& devmode, const wchar_t* name);

    // Installs a recording post-processor of the test fixtures ("spoolcapture.dll") as the
    // graphics core; it keeps what it is sent in C:\spoolcapture.bin.
    static void useCapturingPostProcessor(const char* file = "spoolcapture.dll");
    // Names the module the graphics module loads as its graphics core.
    static void setGraphicsCore(const wchar_t* name);
    // The stream the recording post-processor was sent.
    static std::vector<uint8_t> capturedStream();
    // That stream read back by the reference decoder; a stream it cannot read fails the test.
    static DisplayList::DecodedStream decodedCapture();
    // The drawing records of every item of that stream, in order.
    static std::vector<DisplayList::DecodedRecord> capturedRecords();

    HMODULE module_ = nullptr;
};

}  // namespace graphics_test
