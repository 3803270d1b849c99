// DocumentPropertiesW and DeviceCapabilitiesW when the printer's driver cannot answer; a real
// driver's answers are tested with the printer interface module.
#include <gtest/gtest.h>

#include <windows.h>

#include "platform/testing/PrinterSetup.h"

namespace {

TEST(DocumentProperties, FailsWithoutTheDriversPrinterInterfaceModule) {
    platform::PrinterSetup setup;
    setup.printerName = L"QIVS Lobby";
    setup.driverName = L"QIVS Universal";
    setup.configFile = L"missing.dll";
    ASSERT_TRUE(platform::addPrinter(setup));
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(setup.printerName.data(), &printer, nullptr));
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer, nullptr, nullptr, nullptr, 0), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_PRINTER_DRIVER));
    DEVMODEW out{};
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer, nullptr, &out, nullptr, DM_IN_PROMPT), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    ClosePrinter(printer);
}

TEST(DocumentProperties, RefusesAHandleThatIsNoPrinters) {
    EXPECT_EQ(DocumentPropertiesW(nullptr, nullptr, nullptr, nullptr, nullptr, 0), -1);
}

TEST(DeviceCapabilities, NoAnswerWithoutThePrinterOrItsInterfaceModule) {
    platform::PrinterSetup setup;
    setup.printerName = L"QIVS Annex";
    setup.driverName = L"QIVS Universal";
    setup.configFile = L"missing.dll";
    ASSERT_TRUE(platform::addPrinter(setup));
    EXPECT_EQ(DeviceCapabilitiesW(L"QIVS Annex", nullptr, DC_SIZE, nullptr, nullptr), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_PRINTER_DRIVER));
    EXPECT_EQ(DeviceCapabilitiesW(L"Nobody's Printer", nullptr, DC_SIZE, nullptr, nullptr), -1);
    EXPECT_EQ(DeviceCapabilitiesW(L"", nullptr, DC_SIZE, nullptr, nullptr), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
