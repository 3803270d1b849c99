// An application asks the sample printer what it can do through DeviceCapabilitiesW: the
// stand-in spooler loads the installed printer interface module and calls its
// DrvDeviceCapabilities.
#include <string>
#include <vector>

#include "driver/ui/mono/ddi/interface/DeviceCapabilityHandlers.h"
#include "driver/ui/mono/ddi/interface/tests/InterfaceMachine.h"
#include "platform/testing/PrinterSetup.h"
#include "platform/testing/Utf16Bytes.h"

namespace interface_test {
namespace {

// Asks for capabilities as an application does, through the spooler API and the installed module,
// so the whole path is covered and not just the handlers. SetUp stores the sample model's name in
// the printer's data before each test. ask() fixes the printer name and leaves the port null; with
// no output it gets only the count, which the tests use to size the buffer for a second call.
class DeviceCapabilitiesTest : public InterfaceMachine {
  protected:
    void SetUp() override {
        InterfaceMachine::SetUp();
        HANDLE printer = nullptr;
        // Writing printer data needs more than the default access, so the printer is opened with
        // full rights.
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinterName.c_str()), &printer, &defaults));
        std::wstring name = L"common_scope::PrinterModelName";
        std::vector<BYTE> model = platform::testing::utf16z(L"QIVS 4536");
        // Registry strings are passed as bytes, so the length is the byte count of the UTF-16 text
        // with its terminator.
        ASSERT_EQ(SetPrinterDataW(printer, name.data(), REG_SZ, model.data(), DWORD(model.size())),
                  static_cast<DWORD>(ERROR_SUCCESS));
        ClosePrinter(printer);
    }
    static int ask(WORD capability, void* output = nullptr, const DEVMODEW* devmode = nullptr) {
        return DeviceCapabilitiesW(kPrinterName.c_str(), nullptr, capability,
                                   static_cast<LPWSTR>(output), devmode);
    }
};

TEST_F(DeviceCapabilitiesTest, TraysPapersAndResolutionsOfTheSampleModel) {
    const int bins = ask(DC_BINS);
    ASSERT_EQ(bins, 4);
    std::vector<WORD> numbers(bins);
    EXPECT_EQ(ask(DC_BINS, numbers.data()), bins);
    EXPECT_EQ(numbers, (std::vector<WORD>{7, 257, 258, 4}));
    std::vector<WCHAR> names(bins * DeviceCapabilityHandlers::kBinNameLength);
    EXPECT_EQ(ask(DC_BINNAMES, names.data()), bins);
    // Names are packed at a fixed width without separators, so the second one starts one entry
    // length in.
    EXPECT_STREQ(names.data() + DeviceCapabilityHandlers::kBinNameLength, L"Tray 1");

    const int papers = ask(DC_PAPERS);
    EXPECT_EQ(ask(DC_PAPERNAMES), papers);
    std::vector<WORD> paperNumbers(papers);
    std::vector<POINT> sizes(papers);
    EXPECT_EQ(ask(DC_PAPERS, paperNumbers.data()), papers);
    EXPECT_EQ(ask(DC_PAPERSIZE, sizes.data()), papers);
    EXPECT_EQ(paperNumbers[1], 9);  // A4
    // Sizes are in tenths of a millimetre: 2100 by 2970 is 210 by 297 mm.
    EXPECT_EQ(sizes[1].x, 2100);
    EXPECT_EQ(sizes[1].y, 2970);

    // Each resolution takes two values, horizontal and vertical, so the count of 2 fills four
    // LONGs.
    std::vector<LONG> resolutions(4);
    EXPECT_EQ(ask(DC_ENUMRESOLUTIONS, resolutions.data()), 2);
    EXPECT_EQ(resolutions, (std::vector<LONG>{600, 600, 1200, 1200}));
    EXPECT_EQ(ask(DC_COPIES), 999);
    EXPECT_EQ(ask(DC_DUPLEX), 1);
    EXPECT_EQ(ask(DC_COLORDEVICE), 0);
    EXPECT_EQ(ask(DC_SIZE), 220);
    // A capability without an answer gives -1, the same value as a failure.
    EXPECT_EQ(ask(36), -1);
}

TEST_F(DeviceCapabilitiesTest, TheCallersDevmodeGivesTheDriverVersion) {
    DEVMODEW devmode{};
    devmode.dmSize = 220;
    devmode.dmDriverVersion = 0x0321;
    EXPECT_EQ(ask(DC_DRIVER, nullptr, &devmode), 0x0321);
    // Without a caller's DEVMODE the version comes from the driver, and only its being positive is
    // checked.
    EXPECT_GT(ask(DC_DRIVER), 0);
}

TEST_F(DeviceCapabilitiesTest, WithoutThePrinterOrItsModuleThereIsNoAnswer) {
    EXPECT_EQ(DeviceCapabilitiesW(L"No Such Printer", nullptr, DC_SIZE, nullptr, nullptr), -1);
    EXPECT_EQ(DeviceCapabilitiesW(nullptr, nullptr, DC_SIZE, nullptr, nullptr), -1);
    platform::PrinterSetup setup;
    setup.printerName = L"QIVS Lobby";
    setup.driverName = L"QIVS Universal";
    setup.configFile = L"missing.dll";
    ASSERT_TRUE(platform::addPrinter(setup));
    // The printer exists but its configuration module does not; the last error tells this case
    // from an unknown printer name.
    EXPECT_EQ(DeviceCapabilitiesW(L"QIVS Lobby", nullptr, DC_SIZE, nullptr, nullptr), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_PRINTER_DRIVER));
}

}  // namespace
}  // namespace interface_test
