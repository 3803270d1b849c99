// The service control manager's listing in batches, and the version and processor settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

#include "platform/testing/Machine.h"

namespace {

TEST(ServicesTest, ListingsComeInBatchesThatResume) {
    std::wstring services;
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
    for (int batch = 0; batch < 10; ++batch) {
        const BOOL done = EnumServicesStatusA(manager, SERVICE_WIN32, SERVICE_STATE_ALL, records,
                                              sizeof buffer, &needed, &returned, &resume);
        for (DWORD i = 0; i < returned; ++i)
            names.push_back(records[i].lpServiceName);
        if (done)
            break;
        ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
        EXPECT_GT(needed, 0u);
        EXPECT_GT(returned, 0u);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Spooler", "Svc0", "Svc1", "Svc2", "Svc3", "Svc4"}));

    BYTE big[4096];
    records = reinterpret_cast<LPENUM_SERVICE_STATUSA>(big);
    resume = 0;
    ASSERT_TRUE(EnumServicesStatusA(manager, SERVICE_WIN32, SERVICE_ACTIVE, records, sizeof big,
                                    &needed, &returned, &resume));
    EXPECT_EQ(returned, 4u);
    EXPECT_STREQ(records[0].lpDisplayName, "Print Spooler");
    EXPECT_EQ(records[0].ServiceStatus.dwCurrentState, SERVICE_RUNNING);

    SC_HANDLE service = OpenServiceA(manager, "svc1", SERVICE_QUERY_STATUS);
    ASSERT_NE(service, nullptr);
    SERVICE_STATUS status;
    ASSERT_TRUE(QueryServiceStatus(service, &status));
    EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);
    EXPECT_TRUE(CloseServiceHandle(service));
    EXPECT_EQ(OpenServiceA(manager, "Missing", SERVICE_QUERY_STATUS), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST));
    EXPECT_TRUE(CloseServiceHandle(manager));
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
    plain.dwOSVersionInfoSize = 100;
    EXPECT_FALSE(GetVersionExA(&plain));

    SYSTEM_INFO info;
    GetNativeSystemInfo(&info);
    EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
    platform::setMachineSetting(L"ProcessorArchitecture", L"0");
    GetNativeSystemInfo(&info);
    EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_INTEL);
    BOOL wow64 = TRUE;
    ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &wow64));
    EXPECT_FALSE(wow64);
    platform::setMachineSetting(L"Wow64", L"1");
    ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &wow64));
    EXPECT_TRUE(wow64);
}

TEST(ServicesTest, TokenGroupsListTheSettingsSids) {
    platform::setMachineSetting(L"TokenGroups", L"S-1-1-0;S-1-5-32-544:deny;bogus");
    HANDLE token;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    DWORD size = 0;
    EXPECT_FALSE(GetTokenInformation(token, TokenGroups, nullptr, 0, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(size, 8u + 2 * 16 + 12 + 16);
    std::vector<BYTE> buffer(size);
    ASSERT_TRUE(GetTokenInformation(token, TokenGroups, buffer.data(), size, &size));
    const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
    ASSERT_EQ(groups->GroupCount, 2u);
    const SID_AND_ATTRIBUTES* entries = groups->Groups;
    EXPECT_EQ(entries[1].Attributes, SE_GROUP_USE_FOR_DENY_ONLY);
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID admins = nullptr;
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, 32, 544, 0, 0, 0, 0, 0, 0, &admins));
    EXPECT_TRUE(EqualSid(entries[1].Sid, admins));
    EXPECT_FALSE(EqualSid(entries[0].Sid, admins));
    FreeSid(admins);
    CloseHandle(token);
}

}  // namespace
