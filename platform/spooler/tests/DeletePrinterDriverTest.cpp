/*
 * Checks that a printer driver cannot be deleted while a printer uses it, that it goes once that
 * printer is deleted, and which errors a repeated or badly addressed deletion gives.
 */
#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#include "platform/testing/PrinterSetup.h"

namespace {

TEST(DeletePrinterDriverTest, AnUnusedDriverGoesAndOneInUseStays) {
    platform::PrinterSetup setup;
    setup.printerName = L"Office";
    setup.driverName = L"QIVS Universal";
    ASSERT_TRUE(platform::addPrinter(setup));
    std::wstring driver = L"QIVS Universal";
    EXPECT_FALSE(DeletePrinterDriverW(nullptr, nullptr, driver.data()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINTER_DRIVER_IN_USE));

    // Deleting a printer needs administrative access, which a handle opened with null defaults
    // would not ask for.
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(setup.printerName.data(), &printer, &defaults));
    ASSERT_TRUE(DeletePrinter(printer));
    ClosePrinter(printer);
    EXPECT_TRUE(DeletePrinterDriverW(nullptr, nullptr, driver.data()));
    EXPECT_FALSE(DeletePrinterDriverW(nullptr, nullptr, driver.data()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_PRINTER_DRIVER));
    // The driver is already gone, so this error shows that the environment is checked before the
    // driver's name.
    std::wstring environment = L"Windows NT x86";
    EXPECT_FALSE(DeletePrinterDriverW(nullptr, environment.data(), driver.data()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ENVIRONMENT));
}

}  // namespace
