// The ANSI enumerations' size protocol, their refusals, and the machine's network shares.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <lmshare.h>
#include <windows.h>

#include "platform/testing/Machine.h"
#include "platform/testing/PrinterSetup.h"

namespace {

// Checks how the ANSI spooler enumerations report sizes and errors, and how network shares are
// listed. The first test puts a printer on the machine, learns the needed size from an empty call,
// then tries the shorter lengths and the exact one. The second feeds unsupported arguments and
// reads GetLastError directly after each refusal, before another call can overwrite it. The last
// describes its shares in a machine setting and reads status codes from the return value instead.
TEST(AnsiEnumerationTest, ShortBuffersAnswerTheSizeEveryLongerOneFits) {
    platform::PrinterSetup setup;
    setup.printerName = L"Office";
    setup.driverName = L"QIVS 4536 PCL";
    ASSERT_TRUE(platform::addPrinter(setup));
    DWORD needed = 0, count = 0;
    ASSERT_FALSE(EnumPrinterDriversA(nullptr, nullptr, 3, nullptr, 0, &needed, &count));
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> buffer(needed);
    // Reaching needed - 1 catches a limit that is off by one, and the streamed size names the
    // failing length.
    for (DWORD size = 0; size < needed; ++size) {
        DWORD asked = 0;
        EXPECT_FALSE(EnumPrinterDriversA(nullptr, nullptr, 3, buffer.data(), size, &asked, &count))
            << size;
        EXPECT_EQ(asked, needed) << size;
        EXPECT_EQ(count, 0u) << size;
    }
    // The size argument is copied before the call runs, so needed can be both the input length and
    // the output.
    ASSERT_TRUE(EnumPrinterDriversA(nullptr, nullptr, 3, buffer.data(), needed, &needed, &count));
    ASSERT_EQ(count, 1u);
    const auto* driver = reinterpret_cast<const DRIVER_INFO_3A*>(buffer.data());
    EXPECT_STREQ(driver->pName, "QIVS 4536 PCL");
    EXPECT_STREQ(driver->pDriverPath, "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\qivsgr.dll");
    // Two bytes are compared by explicit length, because a plain string comparison would stop at
    // the first NUL and miss the one that ends the list.
    EXPECT_EQ(std::string(driver->pDependentFiles, 2), std::string("\0\0", 2));

    std::vector<BYTE> printers(1024);
    ASSERT_TRUE(
        EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, printers.data(), 1024, &needed, &count));
    ASSERT_EQ(count, 1u);
    EXPECT_STREQ(reinterpret_cast<const PRINTER_INFO_2A*>(printers.data())->pPortName, "LPT1:");
}

TEST(AnsiEnumerationTest, RefusalsOfEnvironmentLevelAndServer) {
    DWORD needed = 0, count = 0;
    // A null buffer of size 0 would also be too small, so this error shows that the level is
    // judged before the size.
    EXPECT_FALSE(EnumPrinterDriversA(nullptr, nullptr, 2, nullptr, 0, &needed, &count));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
    EXPECT_FALSE(EnumPortsA(const_cast<LPSTR>("\\\\server"), 2, nullptr, 0, &needed, &count));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
    EXPECT_FALSE(EnumPrintProcessorsA(nullptr, const_cast<LPSTR>("Windows IA64"), 1, nullptr, 0,
                                      &needed, &count));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ENVIRONMENT));
    EXPECT_FALSE(SetDefaultPrinterA("Nobody"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
    EXPECT_FALSE(EnumPrinterDriversA(nullptr, const_cast<LPSTR>("Windows ARM64"), 3, nullptr, 0,
                                     &needed, &count));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ENVIRONMENT));
    char folder[MAX_PATH] = {};
    ASSERT_TRUE(GetPrinterDriverDirectoryA(nullptr, const_cast<LPSTR>("Windows 4.0"), 1,
                                           reinterpret_cast<LPBYTE>(folder), sizeof(folder),
                                           &needed));
    EXPECT_STREQ(folder, "C:\\Windows\\System32\\spool\\drivers\\WIN40");
}

TEST(AnsiEnumerationTest, NetworkShares) {
    // Semicolons separate the shares and a bar splits name from path, so this text yields two
    // entries, with Public at index 1.
    platform::setMachineSetting(L"Shares", L"print$|C:\\Windows\\spool\\drivers;Public|C:\\Users");
    LPBYTE buffer = nullptr;
    DWORD read = 0, total = 0, resume = 0;
    ASSERT_EQ(NetShareEnum(nullptr, 502, &buffer, MAX_PREFERRED_LENGTH, &read, &total, &resume),
              NERR_Success);
    ASSERT_EQ(read, 2u);
    const auto* shares = reinterpret_cast<const SHARE_INFO_502*>(buffer);
    EXPECT_EQ(std::wstring(shares[1].shi502_netname), L"Public");
    EXPECT_EQ(std::wstring(shares[1].shi502_path), L"C:\\Users");
    // The call allocated this buffer and the shares point into it, so it is released only after
    // the comparisons and before the pointer is passed again.
    EXPECT_EQ(NetApiBufferFree(buffer), NERR_Success);
    EXPECT_EQ(NetShareEnum(nullptr, 1, &buffer, MAX_PREFERRED_LENGTH, &read, &total, &resume),
              static_cast<DWORD>(ERROR_INVALID_LEVEL));
    // Level 502 succeeded above, so the changed service setting alone accounts for the new status.
    platform::setMachineSetting(L"ServerService", L"stopped");
    EXPECT_EQ(NetShareEnum(nullptr, 502, &buffer, MAX_PREFERRED_LENGTH, &read, &total, &resume),
              NERR_ServerNotStarted);
}

}  // namespace
