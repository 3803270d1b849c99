/*
 * Checks what EnumPrintersW lists at level 2 for local printers and for connections, and which
 * arguments it refuses. The listing helper also tests the buffer size protocol on its way, so each
 * listing of a non-empty set covers a measuring call, a buffer one byte short and an exact one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

#include "platform/testing/PrinterSetup.h"

namespace {

// A printer given a server is listed as a connection; without one it counts as local.
platform::PrinterSetup printer(const std::wstring& name, const std::wstring& server = L"") {
    platform::PrinterSetup s;
    s.printerName = name;
    s.driverName = L"QIVS Universal";
    s.serverName = server;
    return s;
}

// The names and drivers listed for the flags.
std::vector<std::wstring> listed(DWORD flags) {
    DWORD needed = 0, count = 0;
    std::vector<std::wstring> out;
    // With no buffer the call can succeed only when there is nothing to list, and then it must ask
    // for 0 bytes.
    if (EnumPrintersW(flags, nullptr, 2, nullptr, 0, &needed, &count)) {
        EXPECT_EQ(needed, 0u);
        return out;
    }
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> buffer(needed);
    EXPECT_FALSE(EnumPrintersW(flags, nullptr, 2, buffer.data(), needed - 1, &needed, &count));
    EXPECT_TRUE(EnumPrintersW(flags, nullptr, 2, buffer.data(), needed, &needed, &count));
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    // The string pointers lead into buffer, so the text is copied while it lives. A printer
    // without a server shows "-".
    for (DWORD i = 0; i < count; ++i)
        out.push_back(std::wstring(info[i].pPrinterName) + L"|" + info[i].pDriverName + L"|" +
                      (info[i].pServerName ? info[i].pServerName : L"-"));
    return out;
}

TEST(EnumPrintersTest, LocalPrintersAndConnectionsBySelection) {
    EXPECT_TRUE(listed(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS).empty());
    ASSERT_TRUE(platform::addPrinter(printer(L"Office")));
    ASSERT_TRUE(platform::addPrinter(printer(L"\\\\srv\\Hall", L"\\\\srv")));
    EXPECT_EQ(listed(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS),
              (std::vector<std::wstring>{L"\\\\srv\\Hall|QIVS Universal|\\\\srv",
                                         L"Office|QIVS Universal|-"}))
        << "in the order of the printers' keys";
    EXPECT_EQ(listed(PRINTER_ENUM_LOCAL), (std::vector<std::wstring>{L"Office|QIVS Universal|-"}));
    EXPECT_EQ(listed(PRINTER_ENUM_CONNECTIONS).size(), 1u);
}

TEST(EnumPrintersTest, RefusedArguments) {
    // Starting at 7 shows that a refused level really sets needed to 0.
    DWORD needed = 7, count = 7;
    EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 3, nullptr, 0, &needed, &count));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
    EXPECT_EQ(needed, 0u);
    EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, const_cast<LPWSTR>(L"\\\\srv"), 2, nullptr, 0,
                               &needed, &count));
    EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, nullptr, &count));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
