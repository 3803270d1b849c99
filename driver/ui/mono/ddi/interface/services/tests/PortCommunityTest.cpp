/*
 * Tests how the SNMP community of a printer's port is found: from the printer's information to its
 * port and server name, and on through the port monitor. The helpers add printers and TCP/IP ports
 * to the test machine, then communityOf asks for the community by printer name. Whatever goes
 * wrong on the way, the answer is "public", never an empty text or an error. Injected faults and a
 * count of open handles cover the failure paths.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/foundation/PrinterHandle.h"
#include "driver/ui/mono/ddi/interface/services/WinSpoolWrapper.h"
#include "driver/ui/mono/ddi/interface/services/XcvPortQuery.h"
#include "platform/testing/Faults.h"
#include "platform/testing/Machine.h"
#include "platform/testing/PrinterSetup.h"
#include "platform/testing/TempRoot.h"

namespace {

// An empty server makes a local printer. A failed ASSERT here leaves only the helper, so the test
// itself goes on.
void addPrinter(const std::wstring& name, const std::wstring& port,
                const std::wstring& server = L"") {
    platform::PrinterSetup s;
    s.printerName = name;
    s.driverName = L"QIVS 4536";
    s.portName = port;
    s.serverName = server;
    ASSERT_TRUE(platform::addPrinter(s));
}

// Ports share one address and are told apart by name, which must match the port name given to
// addPrinter.
void addPort(const std::wstring& name, const std::wstring& community) {
    platform::TcpIpPortSetup port;
    port.portName = name;
    port.ipAddress = L"10.0.0.7";
    port.snmpCommunity = community;
    ASSERT_TRUE(platform::addTcpIpPort(port));
}

// Opens a new handle for each question and closes it on return, so two calls share no handle.
std::wstring communityOf(const std::wstring& printer) {
    std::unique_ptr<PrinterHandle> handle(PrinterHandle::createByName(printer.c_str(), 0, nullptr));
    EXPECT_NE(handle, nullptr);
    return WinSpoolWrapper::getSnmpCommunity(handle.get(), nullptr);
}

}  // namespace

TEST(PortCommunity, ATcpIpPortsCommunityIsTakenUnchanged) {
    addPort(L"IP_10.0.0.7", L"Office-7 ro");
    addPrinter(L"QIVS 4536 Office", L"IP_10.0.0.7");
    EXPECT_EQ(communityOf(L"QIVS 4536 Office"), L"Office-7 ro");
}

TEST(PortCommunity, LocalAndServerPrintersOpenTheirMonitorNames) {
    // A local name starts with the comma; with a server, its name and one backslash come before
    // it.
    EXPECT_EQ(XcvPortQuery(L"IP_1", L"").monitorName(), L",XcvPort IP_1");
    EXPECT_EQ(XcvPortQuery(L"IP_1", L"\\\\PRINTSRV").monitorName(), L"\\\\PRINTSRV\\,XcvPort IP_1");

    // A printer shared from this machine under its own name reaches the port through it; one
    // of a server the stand-in does not know finds no monitor.
    addPort(L"IP_1", L"shared");
    addPrinter(L"Through Itself", L"IP_1", L"\\\\QIVS-PC");
    addPrinter(L"Elsewhere", L"IP_1", L"\\\\PRINTSRV");
    EXPECT_EQ(communityOf(L"Through Itself"), L"shared");
    // IP_1 exists here with community "shared", so this answer shows that the port is not looked
    // up locally instead.
    EXPECT_EQ(communityOf(L"Elsewhere"), L"public");
}

TEST(PortCommunity, EveryFailureAnswersPublic) {
    addPort(L"IP_empty", L"");
    addPrinter(L"Empty Community", L"IP_empty");
    // An empty community is treated like a failure, though the port was found.
    EXPECT_EQ(communityOf(L"Empty Community"), L"public");

    addPrinter(L"Parallel", L"LPT1:");  // its monitor refuses GetConfigInfo
    EXPECT_EQ(communityOf(L"Parallel"), L"public");

    addPort(L"IP_2", L"secret2");
    addPrinter(L"Failing Call", L"IP_2");
    // The fault hits a single call. The same printer then gives "secret2", so the failed answer
    // was not kept.
    platform::faults::arm("XcvDataW");
    EXPECT_EQ(communityOf(L"Failing Call"), L"public");
    EXPECT_EQ(communityOf(L"Failing Call"), L"secret2");

    EXPECT_EQ(WinSpoolWrapper::getSnmpCommunity(nullptr, nullptr), L"public");
}

TEST(PortCommunity, NoHandleIsLeftOpen) {
    addPort(L"IP_1", L"c");
    addPrinter(L"P", L"IP_1");
    // Opened before the count is taken, so this handle is part of both numbers and only handles
    // from the query itself could make them differ.
    std::unique_ptr<PrinterHandle> handle(PrinterHandle::createByName(L"P", 0, nullptr));
    const size_t before = platform::openHandleCount();
    EXPECT_EQ(WinSpoolWrapper::getSnmpCommunity(handle.get(), nullptr), L"c");
    // The failing path is run as well, since the monitor handle must be closed there too.
    platform::faults::arm("XcvDataW");
    EXPECT_EQ(WinSpoolWrapper::getSnmpCommunity(handle.get(), nullptr), L"public");
    EXPECT_EQ(platform::openHandleCount(), before);
}

TEST(PortCommunity, WrapperReadsLevelTwoInformation) {
    addPrinter(L"P", L"LPT1:");
    std::unique_ptr<PrinterHandle> handle(PrinterHandle::createByName(L"P", 0, nullptr));
    std::unique_ptr<WinSpoolWrapper> wrapper(WinSpoolWrapper::create(handle.get(), nullptr));
    std::vector<BYTE> bytes;
    ASSERT_TRUE(wrapper->getPrinter(2, bytes));
    // The structure and the strings it points to lie inside bytes, so info is good only until
    // bytes is filled again or destroyed.
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(bytes.data());
    EXPECT_EQ(WinSpoolWrapper::portName(*info), L"LPT1:");
    EXPECT_EQ(WinSpoolWrapper::serverName(*info), L"");
    // Comes after the last use of info, because it passes the same buffer. An unsupported level is
    // reported as false.
    EXPECT_FALSE(wrapper->getPrinter(7, bytes));
}
