// WSOCK32.DLL as a caller binding it by name sees it: the machine's host name and address from
// its settings, and Windows' failure codes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <windows.h>
#include <winsock.h>

#include "common/foundation/ProcCast.h"
#include "platform/core/text.h"
#include "platform/testing/Machine.h"
#include "platform/testing/SystemModules.h"

namespace {

// Loads the module by name for each test, binds four exports to function pointers and makes its
// calls through those, so the registered names are tested along with the behaviour. SetUp stops a
// test before its body when an export is missing. Two helpers turn results into strings, with a
// placeholder for failure, so a mismatch reads clearly. The lookups need a successful startup
// first.
class WinsockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        module = LoadLibraryA("WSOCK32.DLL");
        ASSERT_NE(module, nullptr);
        startup = procCast<LPFN_WSASTARTUP>(GetProcAddress(module, "WSAStartup"));
        cleanup = procCast<LPFN_WSACLEANUP>(GetProcAddress(module, "WSACleanup"));
        hostName = procCast<LPFN_GETHOSTNAME>(GetProcAddress(module, "gethostname"));
        hostByName = procCast<LPFN_GETHOSTBYNAME>(GetProcAddress(module, "gethostbyname"));
        ASSERT_TRUE(startup && cleanup && hostName && hostByName);
    }
    void TearDown() override { FreeLibrary(module); }

    std::string name() {
        char buffer[256] = {};
        return hostName(buffer, sizeof buffer) == 0 ? buffer : "<failed>";
    }
    // The first address of the name's record, dotted; "<none>" when it does not resolve.
    std::string address(const char* of) {
        const hostent* host = hostByName(of);
        if (!host)
            return "<none>";
        EXPECT_EQ(host->h_addrtype, 2);
        EXPECT_EQ(host->h_length, 4);
        // A null second entry ends the list, so the record carries one address.
        EXPECT_EQ(host->h_addr_list[1], nullptr);
        // Unsigned bytes matter: where plain char is signed, 192 would print as -64.
        const auto* b = reinterpret_cast<const unsigned char*>(host->h_addr_list[0]);
        return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) +
               "." + std::to_string(b[3]);
    }

    HMODULE module = nullptr;
    LPFN_WSASTARTUP startup = nullptr;
    LPFN_WSACLEANUP cleanup = nullptr;
    LPFN_GETHOSTNAME hostName = nullptr;
    LPFN_GETHOSTBYNAME hostByName = nullptr;
};

TEST_F(WinsockTest, NothingAnswersBeforeStartup) {
    char buffer[64];
    EXPECT_EQ(hostName(buffer, sizeof buffer), SOCKET_ERROR);
    // A refused lookup leaves its reason in the thread's last error, so it is read before another
    // call can overwrite it.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(WSANOTINITIALISED));
    EXPECT_EQ(hostByName("QIVS-PC"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(WSANOTINITIALISED));
    // Refused and not counted: from -1 the next startup would only reach 0, and the lookups would
    // still fail.
    EXPECT_EQ(cleanup(), SOCKET_ERROR);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(WSANOTINITIALISED));
}

TEST_F(WinsockTest, StartupNegotiatesTheVersion) {
    WSADATA data;
    // The major version is the low byte, so this asks for 0.9. Startup returns its error code
    // directly instead of setting the last error, and neither of these two refusals counts as a
    // start.
    EXPECT_EQ(startup(MAKEWORD(0, 9), &data), WSAVERNOTSUPPORTED);
    EXPECT_EQ(startup(MAKEWORD(1, 1), nullptr), WSAEFAULT);
    ASSERT_EQ(startup(MAKEWORD(1, 1), &data), 0);
    EXPECT_EQ(data.wVersion, MAKEWORD(1, 1));
    EXPECT_EQ(data.wHighVersion, MAKEWORD(2, 2));
    // 3.0 is above the highest version on offer and is brought down to 2.2 instead of being
    // refused.
    ASSERT_EQ(startup(MAKEWORD(3, 0), &data), 0);
    EXPECT_EQ(data.wVersion, MAKEWORD(2, 2));
    // Each successful start wants its own cleanup.
    EXPECT_EQ(cleanup(), 0);
    EXPECT_EQ(cleanup(), 0);
    // Two starts succeeded above, so the count went 2, 1, 0 and a third cleanup has nothing to
    // end.
    EXPECT_EQ(cleanup(), SOCKET_ERROR);
}

TEST_F(WinsockTest, TheComputerNameResolvesToTheLoopbackByDefault) {
    WSADATA data;
    ASSERT_EQ(startup(MAKEWORD(1, 1), &data), 0);
    EXPECT_EQ(name(), "QIVS-PC");
    EXPECT_EQ(address("QIVS-PC"), "127.0.0.1");
    EXPECT_EQ(address("qivs-pc"), "127.0.0.1");
    EXPECT_EQ(address(nullptr), "127.0.0.1");
    EXPECT_EQ(std::string(hostByName("QIVS-PC")->h_name), "QIVS-PC");
    cleanup();
}

TEST_F(WinsockTest, NameAndAddressAreMachineSettings) {
    platform::setMachineSetting(L"ComputerName", L"OFFICE-7");
    WSADATA data;
    ASSERT_EQ(startup(MAKEWORD(1, 1), &data), 0);
    EXPECT_EQ(name(), "OFFICE-7");
    // Changed after startup and seen at once, because the settings are read again on each call.
    platform::setMachineSetting(L"HostName", L"office-7.example.test");
    platform::setMachineSetting(L"HostAddress", L"192.168.10.254");
    EXPECT_EQ(name(), "office-7.example.test");
    EXPECT_EQ(address("office-7.example.test"), "192.168.10.254");
    EXPECT_EQ(address("OFFICE-7"), "<none>");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(WSAHOST_NOT_FOUND));
    cleanup();
}

TEST_F(WinsockTest, AnAddressThatIsNoneLeavesTheNameUnresolved) {
    WSADATA data;
    ASSERT_EQ(startup(MAKEWORD(1, 1), &data), 0);
    for (const wchar_t* setting : {L"", L"10.0.0", L"10.0.0.256", L"10.0.0.1x", L"host"}) {
        platform::setMachineSetting(L"HostAddress", setting);
        EXPECT_EQ(hostByName("QIVS-PC"), nullptr) << "HostAddress=" << platform::toUtf8(setting);
    }
    cleanup();
}

TEST_F(WinsockTest, HostNameNeedsRoomForItsNul) {
    WSADATA data;
    ASSERT_EQ(startup(MAKEWORD(1, 1), &data), 0);
    char buffer[8];
    // The fill shows whether a refused call wrote anything: the first byte must still be x.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(hostName(buffer, 7), SOCKET_ERROR);  // "QIVS-PC" is 7 characters
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(WSAEFAULT));
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(hostName(buffer, 8), 0);
    EXPECT_STREQ(buffer, "QIVS-PC");
    EXPECT_EQ(hostName(nullptr, 8), SOCKET_ERROR);
    cleanup();
}

TEST_F(WinsockTest, ExportsCanGoMissing) {
    // Done before the whole module is removed, since looking an export up needs a load that
    // succeeds.
    platform::removeSystemExport(L"wsock32.dll", "gethostbyname");
    HMODULE again = LoadLibraryA("wsock32");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(GetProcAddress(again, "gethostbyname"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    FreeLibrary(again);
    platform::removeSystemModule(L"WSOCK32.DLL");
    EXPECT_EQ(LoadLibraryA("WSOCK32.DLL"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

}  // namespace
