// The service control manager's listing in batches, and the version and processor settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

#include "platform/testing/Clock.h"
#include "platform/testing/Machine.h"
#include "platform/testing/PrinterSetup.h"

namespace {

TEST(ServicesTest, ListingsComeInBatchesThatResume) {
    std::wstring services;
    // Even numbers get state 4 (running) and odd ones state 1 (stopped), so Svc0, Svc2 and Svc4
    // run while Svc1 and Svc3 do not.
    for (int i = 0; i < 5; ++i)
        services += L"Svc" + std::to_wstring(i) + L"|Display " + std::to_wstring(i) + L"|" +
                    (i % 2 ? L"1" : L"4") + L";";
    platform::setMachineSetting(L"Services", services);
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE);
    ASSERT_NE(manager, nullptr);
    // Room for two records and their names only.
    alignas(8) BYTE buffer[2 * sizeof(ENUM_SERVICE_STATUSA) + 40];
    auto* records = reinterpret_cast<LPENUM_SERVICE_STATUSA>(buffer);
    std::vector<std::string> names;
    DWORD resume = 0, needed = 0, returned = 0;
    // The resume value must carry over from one call to the next, since it tells the listing where
    // to go on. The limit of ten rounds keeps a listing that never reports its end from hanging
    // the test; the comparison of names below would then fail.
    for (int batch = 0; batch < 10; ++batch) {
        const BOOL done = EnumServicesStatusA(manager, SERVICE_WIN32, SERVICE_STATE_ALL, records,
                                              sizeof buffer, &needed, &returned, &resume);
        for (DWORD i = 0; i < returned; ++i)
            names.push_back(records[i].lpServiceName);
        if (done)
            break;
        ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
        EXPECT_GT(needed, 0u);
        // A batch that brought no record would make no progress, so each unfinished one has to
        // return at least one.
        EXPECT_GT(returned, 0u);
    }
    // The Spooler is not in the setting above, yet it is listed, and ahead of the services that
    // are.
    EXPECT_EQ(names, (std::vector<std::string>{"Spooler", "Svc0", "Svc1", "Svc2", "Svc3", "Svc4"}));

    BYTE big[4096];
    records = reinterpret_cast<LPENUM_SERVICE_STATUSA>(big);
    // The second listing has to start from the first service, whatever the batches above left in
    // the resume value.
    resume = 0;
    ASSERT_TRUE(EnumServicesStatusA(manager, SERVICE_WIN32, SERVICE_ACTIVE, records, sizeof big,
                                    &needed, &returned, &resume));
    // Only running services count here: the Spooler, Svc0, Svc2 and Svc4.
    EXPECT_EQ(returned, 4u);
    EXPECT_STREQ(records[0].lpDisplayName, "Print Spooler");
    EXPECT_EQ(records[0].ServiceStatus.dwCurrentState, SERVICE_RUNNING);

    // The service was set up as "Svc1", so opening it in lower case shows that names are matched
    // without regard to case.
    SC_HANDLE service = OpenServiceA(manager, "svc1", SERVICE_QUERY_STATUS);
    ASSERT_NE(service, nullptr);
    SERVICE_STATUS status;
    ASSERT_TRUE(QueryServiceStatus(service, &status));
    EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);
    EXPECT_TRUE(CloseServiceHandle(service));
    EXPECT_EQ(OpenServiceA(manager, "Missing", SERVICE_QUERY_STATUS), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST));
    EXPECT_TRUE(CloseServiceHandle(manager));
    // The handle was closed on the line above, so a second close has to be refused.
    EXPECT_FALSE(CloseServiceHandle(manager));
}

TEST(ServicesTest, VersionProcessorAndWow64Settings) {
    platform::setMachineSetting(L"PlatformId", L"1");
    platform::setMachineSetting(L"OsVersion", L"4.10.1998");
    platform::setMachineSetting(L"SuiteMask", L"16");
    platform::setMachineSetting(L"ProductType", L"3");
    OSVERSIONINFOEXA ex = {};
    ex.dwOSVersionInfoSize = sizeof ex;
    ASSERT_TRUE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&ex)));
    EXPECT_EQ(ex.dwPlatformId, 1u);
    EXPECT_EQ(ex.dwMinorVersion, 10u);
    EXPECT_EQ(ex.wSuiteMask, 16);
    EXPECT_EQ(ex.wProductType, 3);
    OSVERSIONINFOA plain = {};
    // 100 is the size of neither the plain nor the extended record, so the call must turn it down
    // instead of guessing how much it may write.
    plain.dwOSVersionInfoSize = 100;
    EXPECT_FALSE(GetVersionExA(&plain));

    SYSTEM_INFO info;
    GetNativeSystemInfo(&info);
    EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
    // The setting changes between two calls of the same function, so the answer has to be read
    // afresh each time and not kept from the first call.
    platform::setMachineSetting(L"ProcessorArchitecture", L"0");
    GetNativeSystemInfo(&info);
    EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_INTEL);
    // Starting from TRUE shows that the call really writes FALSE and does not just leave the
    // variable alone.
    BOOL wow64 = TRUE;
    ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &wow64));
    EXPECT_FALSE(wow64);
    platform::setMachineSetting(L"Wow64", L"1");
    ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &wow64));
    EXPECT_TRUE(wow64);
}

TEST(ServicesTest, TokenGroupsListTheSettingsSids) {
    // Of the three entries, "bogus" is no SID and is dropped, which leaves two groups; ":deny"
    // turns into the deny-only attribute of the second.
    platform::setMachineSetting(L"TokenGroups", L"S-1-1-0;S-1-5-32-544:deny;bogus");
    HANDLE token;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    DWORD size = 0;
    EXPECT_FALSE(GetTokenInformation(token, TokenGroups, nullptr, 0, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // The sum is that of a 64-bit layout: 8 bytes for the count and its padding, two entries of 16
    // bytes, then the SIDs themselves. A SID takes 8 bytes and 4 for each subauthority, so S-1-1-0
    // needs 12 and S-1-5-32-544 needs 16, 68 in all.
    EXPECT_EQ(size, 8u + 2 * 16 + 12 + 16);
    std::vector<BYTE> buffer(size);
    ASSERT_TRUE(GetTokenInformation(token, TokenGroups, buffer.data(), size, &size));
    const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
    ASSERT_EQ(groups->GroupCount, 2u);
    const SID_AND_ATTRIBUTES* entries = groups->Groups;
    EXPECT_EQ(entries[1].Attributes, SE_GROUP_USE_FOR_DENY_ONLY);
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID admins = nullptr;
    // Subauthorities 32 and 544 under the NT authority build S-1-5-32-544, the second SID of the
    // setting, so it must equal entry 1 and differ from entry 0.
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, 32, 544, 0, 0, 0, 0, 0, 0, &admins));
    EXPECT_TRUE(EqualSid(entries[1].Sid, admins));
    EXPECT_FALSE(EqualSid(entries[0].Sid, admins));
    FreeSid(admins);
    CloseHandle(token);
}

}  // namespace

namespace {

// Lists the names in the order the call gives them. It asks twice: first without a buffer to learn
// the size, then with a buffer of just that many bytes.
std::vector<std::string> dependentsOf(SC_HANDLE service, DWORD state) {
    DWORD needed = 0, returned = 0;
    std::vector<std::string> names;
    // Without a buffer the call can succeed only when there is nothing to list, so success here
    // means an empty result.
    if (EnumDependentServicesA(service, state, nullptr, 0, &needed, &returned))
        return names;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
    std::vector<BYTE> buffer(needed);
    auto* records = reinterpret_cast<LPENUM_SERVICE_STATUSA>(buffer.data());
    EXPECT_TRUE(EnumDependentServicesA(service, state, records, needed, &needed, &returned));
    for (DWORD i = 0; i < returned; ++i)
        names.push_back(records[i].lpServiceName);
    return names;
}

// A failed query is recorded as a test failure but does not end the test, and the status starts
// out zeroed so that no stray value is returned.
DWORD stateOf(SC_HANDLE service) {
    SERVICE_STATUS status = {};
    EXPECT_TRUE(QueryServiceStatus(service, &status));
    return status.dwCurrentState;
}

// Gives each test a clock that stands still and a small chain of services. Pending stops and
// starts therefore move on only when a test moves the clock, and the tests can check states at
// exact times. The services handle opened in SetUp serves the whole test and is closed in
// TearDown.
class ServiceControlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::clock::fix(SYSTEMTIME{2026, 1, 2, 1, 9, 0, 0, 0});
        // A record holds name, display name, state (4 running, 1 stopped) and the service it
        // depends on. Web needs Fax, Fax and Idle need the Spooler, and Other needs nothing.
        platform::setMachineSetting(L"Services",
                                    L"Fax|Fax|4|Spooler;"
                                    L"Web|Web Print|4|Fax;"
                                    L"Idle|Idle Helper|1|Spooler;"
                                    L"Other|Other|4|");
        manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    }
    void TearDown() override {
        CloseServiceHandle(manager);
        // The clock has to be let go again, or it would stay fixed for tests that run later in the
        // same program.
        platform::clock::release();
    }
    // The caller owns the handle and closes it; an unknown name gives null.
    SC_HANDLE open(const char* name) { return OpenServiceA(manager, name, SERVICE_ALL_ACCESS); }
    SC_HANDLE manager = nullptr;
};

TEST_F(ServiceControlTest, DependentsComeInStopOrder) {
    SC_HANDLE spooler = open("Spooler");
    // Those that depend on a dependant come before it.
    EXPECT_EQ(dependentsOf(spooler, SERVICE_ACTIVE), (std::vector<std::string>{"Web", "Fax"}));
    // Idle is stopped, so it shows up only when all states are asked for.
    EXPECT_EQ(dependentsOf(spooler, SERVICE_STATE_ALL),
              (std::vector<std::string>{"Web", "Fax", "Idle"}));
    DWORD needed = 0, returned = 0;
    // Nothing depends on Other, so even a call with no buffer succeeds and returns no records.
    EXPECT_TRUE(
        EnumDependentServicesA(open("Other"), SERVICE_ACTIVE, nullptr, 0, &needed, &returned));
    EXPECT_EQ(returned, 0u);
    CloseServiceHandle(spooler);
}

TEST_F(ServiceControlTest, StopAndStartFollowTheScriptOnTheClock) {
    // Fax now takes 1500 ms to stop, announces a wait hint of 4000 ms while it does, and takes 700
    // ms to start.
    platform::setMachineSetting(L"Service.Fax", L"stopMs=1500,stopHint=4000,startMs=700");
    SC_HANDLE spooler = open("Spooler");
    SC_HANDLE fax = open("Fax");
    SC_HANDLE web = open("Web");
    SERVICE_STATUS status = {};
    // Fax is still running and needs the Spooler, so the stop is refused. The services have to be
    // stopped from the far end of the chain, Web before Fax.
    EXPECT_FALSE(ControlService(spooler, SERVICE_CONTROL_STOP, &status));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEPENDENT_SERVICES_RUNNING));
    ASSERT_TRUE(ControlService(web, SERVICE_CONTROL_STOP, &status));
    // Web has no script of its own, so it is stopped by the time the call returns.
    EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);
    ASSERT_TRUE(ControlService(fax, SERVICE_CONTROL_STOP, &status));
    EXPECT_EQ(status.dwCurrentState, SERVICE_STOP_PENDING);
    EXPECT_EQ(status.dwWaitHint, 4000u);
    // Sleep moves the fixed clock on. After 1000 of the 1500 ms Fax is still stopping, and the
    // next 500 ms bring it exactly to the end. The wait hint of 4000 ms plays no part in this.
    Sleep(1000);
    EXPECT_EQ(stateOf(fax), SERVICE_STOP_PENDING);
    Sleep(500);
    EXPECT_EQ(stateOf(fax), SERVICE_STOPPED);
    EXPECT_FALSE(ControlService(fax, SERVICE_CONTROL_STOP, &status));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_NOT_ACTIVE));

    ASSERT_TRUE(StartServiceA(fax, 0, nullptr));
    EXPECT_EQ(stateOf(fax), SERVICE_START_PENDING);
    // A service that is still starting already counts as running for a second start request.
    EXPECT_FALSE(StartServiceA(fax, 0, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_ALREADY_RUNNING));
    Sleep(700);
    EXPECT_EQ(stateOf(fax), SERVICE_RUNNING);
    for (SC_HANDLE h : {spooler, fax, web})
        CloseServiceHandle(h);
}

TEST_F(ServiceControlTest, ScriptedRefusalsAndTheBrokenPipe) {
    platform::setMachineSetting(L"Service.Other", L"controlError=1061,startError=1058");
    platform::setMachineSetting(L"Service.Idle", L"startError=1058");
    SERVICE_STATUS status = {};
    SC_HANDLE other = open("Other");
    // The scripted number comes back as the last error, and the refused stop leaves the service
    // running.
    EXPECT_FALSE(ControlService(other, SERVICE_CONTROL_STOP, &status));
    EXPECT_EQ(GetLastError(), 1061u);
    EXPECT_EQ(stateOf(other), SERVICE_RUNNING);
    EXPECT_FALSE(StartServiceA(open("Idle"), 0, nullptr));
    EXPECT_EQ(GetLastError(), 1058u);
    // Other still has its scripted error 1061, but an unknown control code is reported as invalid
    // instead, so the code is checked before the script applies.
    EXPECT_FALSE(ControlService(other, 99, &status));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_SERVICE_CONTROL));

    // The Spooler that ends while it answers breaks the pipe, and is stopped all the same.
    platform::setMachineSetting(L"Services", L"");
    platform::setMachineSetting(L"Service.Spooler", L"controlError=109");
    SC_HANDLE spooler = open("Spooler");
    EXPECT_FALSE(ControlService(spooler, SERVICE_CONTROL_STOP, &status));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE));
    // Unlike the refusal of Other above, this failed call did change the state, so a caller can't
    // take failure to mean that the service still runs.
    EXPECT_EQ(stateOf(spooler), SERVICE_STOPPED);
    CloseServiceHandle(spooler);
    CloseServiceHandle(other);
}

TEST_F(ServiceControlTest, ConfigurationRecordWithItsTexts) {
    SC_HANDLE web = open("Web");
    DWORD needed = 0;
    EXPECT_FALSE(QueryServiceConfigA(web, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> buffer(needed);
    auto* config = reinterpret_cast<LPQUERY_SERVICE_CONFIGA>(buffer.data());
    // One byte too few must fail. The next call passes the needed size on again, so this one has
    // to leave the full size in it.
    EXPECT_FALSE(QueryServiceConfigA(web, config, needed - 1, &needed));
    ASSERT_TRUE(QueryServiceConfigA(web, config, needed, &needed));
    EXPECT_STREQ(config->lpDisplayName, "Web Print");
    EXPECT_STREQ(config->lpDependencies, "Fax");
    // The dependencies are a list of strings that ends with an empty one. "Fax" fills positions 0
    // to 2, its NUL is at 3, and the NUL that ends the list is at 4.
    EXPECT_EQ(config->lpDependencies[4], '\0');
    // "Web Print" is nine characters and a NUL, and these ten bytes have to lie within the buffer
    // the caller gave.
    EXPECT_LE(reinterpret_cast<BYTE*>(config->lpDisplayName) + 10, buffer.data() + needed);
    CloseServiceHandle(web);
}

TEST_F(ServiceControlTest, StoppedSpoolerRefusesItsCallsAndKeepsItsPrinters) {
    // Clearing the list takes away Fax, Web and Idle, so no running dependant stands in the way of
    // stopping the Spooler below.
    platform::setMachineSetting(L"Services", L"");
    platform::PrinterSetup setup;
    setup.printerName = L"Office";
    setup.driverName = L"Any Driver";
    setup.portName = L"LPT1:";
    ASSERT_TRUE(platform::addPrinter(setup));
    SC_HANDLE spooler = open("Spooler");
    SERVICE_STATUS status = {};
    ASSERT_TRUE(ControlService(spooler, SERVICE_CONTROL_STOP, &status));
    HANDLE printer = nullptr;
    EXPECT_FALSE(OpenPrinterA(const_cast<LPSTR>("Office"), &printer, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(RPC_S_SERVER_UNAVAILABLE));
    DWORD needed = 0, returned = 0;
    EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(RPC_S_SERVER_UNAVAILABLE));
    EXPECT_FALSE(EnumPortsA(nullptr, 2, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(RPC_S_SERVER_UNAVAILABLE));

    ASSERT_TRUE(StartServiceA(spooler, 0, nullptr));
    // The printer was added before the stop and is not added again, so opening it by name shows
    // that it outlived the stop.
    ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>("Office"), &printer, nullptr));
    ClosePrinter(printer);
    CloseServiceHandle(spooler);
}

}  // namespace
