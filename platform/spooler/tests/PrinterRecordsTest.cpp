// The platform's own reads of a printer's and its driver's level-2 records: whole at any size,
// the same as the two-call protocol gives them, and empty with the spooler's error otherwise.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

#include "platform/spooler/PrinterRecords.h"
#include "platform/testing/PrinterSetup.h"

namespace {

// The reference for the size check: it asks the spooler for the size, then reads into a buffer of
// just that size.
std::vector<BYTE> twoCalls(HANDLE printer) {
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    EXPECT_TRUE(GetPrinterW(printer, 2, info.data(), needed, &needed));
    return info;
}

}  // namespace

TEST(PrinterRecords, ReadWholeAtEverySizeAroundTheFirstBuffer) {
    // The comment length drives the record size, on top of a fixed DEVMODE of 4840 bytes, so the
    // rounds run from a small record to a large one.
    for (size_t commentLength : {size_t(10), size_t(3000), size_t(4100), size_t(9000)}) {
        platform::PrinterSetup s;
        // Each round needs its own name, because the printers of earlier rounds still exist and a
        // duplicate would be refused.
        s.printerName = L"Records " + std::to_wstring(commentLength);
        s.driverName = L"QIVS Universal";
        s.comment = std::wstring(commentLength, L'c');
        s.devMode.assign(4840, 0x11);
        auto* dm = reinterpret_cast<DEVMODEW*>(s.devMode.data());
        dm->dmSize = sizeof(DEVMODEW);
        // dmSize and dmDriverExtra must add up to the 4840 bytes of the buffer, as they are what
        // tells a reader how long the DEVMODE is.
        dm->dmDriverExtra = static_cast<WORD>(s.devMode.size() - sizeof(DEVMODEW));
        ASSERT_TRUE(platform::addPrinter(s)) << commentLength;
        HANDLE h = nullptr;
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(s.printerName.c_str()), &h, nullptr));

        const std::vector<BYTE> record = platform::spooler::printerLevel2(h);
        ASSERT_FALSE(record.empty()) << commentLength;
        const auto* p2 = reinterpret_cast<const PRINTER_INFO_2W*>(record.data());
        EXPECT_EQ(std::wstring(p2->pComment), s.comment) << commentLength;
        EXPECT_EQ(std::wstring(p2->pPrinterName), s.printerName) << commentLength;
        ASSERT_NE(p2->pDevMode, nullptr) << commentLength;
        EXPECT_EQ(p2->pDevMode->dmDriverExtra, dm->dmDriverExtra) << commentLength;
        // Not an equality: the record may come in a buffer larger than the spooler asked for, but
        // never in a smaller one.
        EXPECT_GE(record.size(), twoCalls(h).size()) << commentLength;

        const std::vector<BYTE> driver = platform::spooler::driverLevel2(h);
        ASSERT_FALSE(driver.empty()) << commentLength;
        EXPECT_STREQ(reinterpret_cast<const DRIVER_INFO_2W*>(driver.data())->pName,
                     L"QIVS Universal");
        ClosePrinter(h);
    }
}

TEST(PrinterRecords, AHandleThatIsNoPrinterReadsNothing) {
    // Cleared first so that an error left by an earlier call can't satisfy the check.
    SetLastError(0);
    EXPECT_TRUE(platform::spooler::printerLevel2(reinterpret_cast<HANDLE>(0x4321)).empty());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    SetLastError(0);
    EXPECT_TRUE(platform::spooler::driverLevel2(nullptr).empty());
    // For a null handle the test fixes only that some error is set, not which one.
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
}
