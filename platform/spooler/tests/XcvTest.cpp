/*
 * Checks port-monitor handles, opened with names such as ",XcvPort IP_1", and the GetConfigInfo
 * command sent through them. Each test registers its port first, since opening looks the port up,
 * then opens the handle and sends its request. Two results must be kept apart throughout: the BOOL
 * says whether XcvDataW was carried out, and the status says what the monitor made of the command.
 * A refused command therefore still returns TRUE.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <tcpxcv.h>
#include <windows.h>

#include "platform/core/faults.h"
#include "platform/core/text.h"
#include "platform/testing/PrinterSetup.h"
#include "platform/testing/TempRoot.h"

namespace {

// Only the name and the community vary. The other values are fixed and are the ones the first test
// expects back. The ASSERT leaves only this helper, so after a failure the test itself goes on.
void addPort(const std::wstring& name, const std::wstring& community) {
    platform::TcpIpPortSetup port;
    port.portName = name;
    port.hostName = L"printer7.example.net";
    port.ipAddress = L"10.0.0.7";
    port.snmpCommunity = community;
    port.queue = L"lp";
    port.protocol = PROTOCOL_LPR_TYPE;
    port.portNumber = 515;
    port.snmpIndex = 3;
    ASSERT_TRUE(platform::addTcpIpPort(port));
}

// Reports no failure of its own, unlike a plain EXPECT, because some tests want the open to fail.
// They read the last error right after it.
HANDLE openXcv(const std::wstring& name) {
    PRINTER_DEFAULTSW d{nullptr, nullptr, READ_CONTROL};
    HANDLE h = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &h, &d))
        return nullptr;
    return h;
}

// Cleared as a whole, so the reserved parts of the request are zero and not leftovers of the
// stack.
CONFIG_INFO_DATA_1 request(DWORD version = 1) {
    CONFIG_INFO_DATA_1 in;
    std::memset(&in, 0, sizeof(in));
    in.dwVersion = version;
    return in;
}

// The answer is cleared before the call, so a field that is still empty afterwards was not written
// by it. outSize may be smaller than the structure, to try a short buffer.
BOOL getConfig(HANDLE h, CONFIG_INFO_DATA_1 in, PORT_DATA_1& out, DWORD outSize, DWORD& needed,
               DWORD& status) {
    std::memset(&out, 0, sizeof(out));
    return XcvDataW(h, L"GetConfigInfo", reinterpret_cast<PBYTE>(&in), sizeof(in),
                    reinterpret_cast<PBYTE>(&out), outSize, &needed, &status);
}

std::wstring field(const char16_t* text) {
    return platform::fromUtf16z(text);
}

}  // namespace

TEST(SpoolerXcv, TheTcpIpMonitorAnswersItsPortsConfiguration) {
    addPort(L"IP_10.0.0.7", L"office7");
    HANDLE h = openXcv(L",XcvPort IP_10.0.0.7");
    ASSERT_NE(h, nullptr) << GetLastError();
    PORT_DATA_1 out;
    // The status starts at 99, so the 0 below must come from the call.
    DWORD needed = 0, status = 99;
    ASSERT_TRUE(getConfig(h, request(), out, sizeof(out), needed, status));
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(needed, 964u);
    EXPECT_EQ(field(out.sztPortName), L"IP_10.0.0.7");
    // The host address carries the host name when the port has one. The IP address has its own
    // field.
    EXPECT_EQ(field(out.sztHostAddress), L"printer7.example.net");
    EXPECT_EQ(field(out.sztSNMPCommunity), L"office7");
    EXPECT_EQ(field(out.sztQueue), L"lp");
    EXPECT_EQ(field(out.sztIPAddress), L"10.0.0.7");
    EXPECT_EQ(out.cbSize, 964u);
    EXPECT_EQ(out.dwVersion, 1u);
    EXPECT_EQ(out.dwProtocol, PROTOCOL_LPR_TYPE);
    EXPECT_EQ(out.dwPortNumber, 515u);
    EXPECT_EQ(out.dwSNMPDevIndex, 3u);
    EXPECT_TRUE(ClosePrinter(h));
}

TEST(SpoolerXcv, AnOverLongCommunityIsCutToItsField) {
    addPort(L"IP_1", std::wstring(40, L'c'));
    HANDLE h = openXcv(L",XcvPort IP_1");
    PORT_DATA_1 out;
    DWORD needed = 0, status = 0;
    ASSERT_TRUE(getConfig(h, request(), out, sizeof(out), needed, status));
    // The field has room for 32 characters and the NUL, so 40 are cut to 32 and the text still
    // ends properly.
    EXPECT_EQ(field(out.sztSNMPCommunity), std::wstring(32, L'c'));
    ClosePrinter(h);
}

TEST(SpoolerXcv, RequestsTheMonitorCannotServeAnswerAStatus) {
    addPort(L"IP_1", L"x");
    HANDLE h = openXcv(L",XcvPort IP_1");
    PORT_DATA_1 out;
    DWORD needed = 0, status = 0;
    // Version 2 is refused through the status, while the call itself succeeds.
    ASSERT_TRUE(getConfig(h, request(2), out, sizeof(out), needed, status));
    EXPECT_EQ(status, ERROR_INVALID_PARAMETER);
    ASSERT_TRUE(getConfig(h, request(), out, sizeof(out) - 1, needed, status));
    EXPECT_EQ(status, ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(needed, 964u);
    // A buffer one byte too short gets the needed size but no part of the answer, not even the
    // fields that would fit.
    EXPECT_EQ(field(out.sztSNMPCommunity), L"");
    ASSERT_TRUE(XcvDataW(h, L"NoSuchCommand", nullptr, 0, nullptr, 0, &needed, &status));
    EXPECT_EQ(status, ERROR_INVALID_PARAMETER);
    ClosePrinter(h);
}

TEST(SpoolerXcv, TheLocalMonitorKnowsNoConfigurationCommand) {
    platform::PrinterSetup s;
    s.printerName = L"Local";
    s.driverName = L"QIVS Universal";
    s.portName = L"LPT1:";
    ASSERT_TRUE(platform::addPrinter(s));
    // This port opens through the general port list, since it has no TCP/IP configuration. That
    // makes its monitor the local one, which refuses the command.
    HANDLE h = openXcv(L",XcvPort LPT1:");
    ASSERT_NE(h, nullptr);
    PORT_DATA_1 out;
    DWORD needed = 0, status = 0;
    ASSERT_TRUE(getConfig(h, request(), out, sizeof(out), needed, status));
    EXPECT_EQ(status, ERROR_INVALID_PARAMETER);
    ClosePrinter(h);
}

TEST(SpoolerXcv, NamesOfUnknownPortsOrOtherServersDoNotOpen) {
    addPort(L"IP_1", L"x");
    EXPECT_EQ(openXcv(L",XcvPort IP_2"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_UNKNOWN_PORT);
    // The prefix without a port name opens nothing either.
    EXPECT_EQ(openXcv(L",XcvPort "), nullptr);
    // The server is judged before the port, so it doesn't help that IP_1 exists here.
    EXPECT_EQ(openXcv(L"\\\\OTHER\\,XcvPort IP_1"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
    // This machine by its own name.
    HANDLE h = openXcv(L"\\\\qivs-pc\\,XcvPort IP_1");
    EXPECT_NE(h, nullptr);
    ClosePrinter(h);
    // A port-monitor handle is no printer.
    h = openXcv(L",XcvPort IP_1");
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterW(h, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    ClosePrinter(h);
}

TEST(SpoolerXcv, AFaultSwitchMakesTheCallFail) {
    addPort(L"IP_1", L"x");
    HANDLE h = openXcv(L",XcvPort IP_1");
    // The switch works for one call: the first request fails as a call, and the same request then
    // succeeds.
    platform::faults::arm("XcvDataW");
    PORT_DATA_1 out;
    DWORD needed = 0, status = 0;
    EXPECT_FALSE(getConfig(h, request(), out, sizeof(out), needed, status));
    EXPECT_TRUE(getConfig(h, request(), out, sizeof(out), needed, status));
    ClosePrinter(h);
}
