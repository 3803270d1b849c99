// WSOCK32.DLL: the machine's own host name and address, from its settings. Nothing here
// reaches the real network. The functions keep internal names, registered under the Windows
// ones, so that they never stand in for the C library's gethostname in this process.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>
#include <winsock.h>

#include "platform/core/root.h"
#include "platform/core/text.h"
#include "platform/module/module.h"
#include "platform/text/codepage.h"

namespace {

// Answers host name and address lookups from machine settings alone, through four functions that
// the registrar at the end publishes under their Windows names. A count of startups, shared by all
// threads, gates the lookups and cleanup through one check that also sets the error. The settings
// are read again on each call, so a change shows without a new startup. Address lookups return a
// per-thread record.
constexpr WORD kHighestVersion = MAKEWORD(2, 2);
constexpr short kInternet = 2;  // AF_INET
constexpr short kAddressLength = 4;

std::atomic<int> g_startups{0};

// The initialiser runs once during static initialisation and registers the hook; the bool only
// gives it somewhere to run.
const bool g_resetHook = [] {
    platform::registerResetHook([] { g_startups = 0; });
    return true;
}();

// HostName wins, then ComputerName, then the built-in name.
std::wstring hostName() {
    return platform::machineSetting(L"HostName",
                                    platform::machineSetting(L"ComputerName", L"QIVS-PC"));
}

// The setting's four bytes in network order; false when it is not a dotted IPv4 address.
bool hostAddress(unsigned char (&bytes)[4]) {
    const std::string text =
        platform::toUtf8(platform::machineSetting(L"HostAddress", L"127.0.0.1"));
    unsigned parts[4] = {};
    char rest = 0;
    if (std::sscanf(text.c_str(), "%3u.%3u.%3u.%3u%c", &parts[0], &parts[1], &parts[2], &parts[3],
                    &rest) != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        if (parts[i] > 255)
            return false;
        bytes[i] = static_cast<unsigned char>(parts[i]);
    }
    return true;
}

bool started() {
    if (g_startups > 0)
        return true;
    SetLastError(WSANOTINITIALISED);
    return false;
}

int wsaStartup(WORD versionRequested, LPWSADATA data) {
    if (!data)
        return WSAEFAULT;
    if (LOBYTE(versionRequested) == 0)
        return WSAVERNOTSUPPORTED;
    // The major version is in the low byte: 2.3 and 3.0 count as above and get 2.2, while 1.1 is
    // granted as asked.
    const bool above = LOBYTE(versionRequested) > 2 ||
                       (LOBYTE(versionRequested) == 2 && HIBYTE(versionRequested) > 2);
    std::memset(data, 0, sizeof *data);
    data->wVersion = above ? kHighestVersion : versionRequested;
    data->wHighVersion = kHighestVersion;
    std::strcpy(data->szDescription, "WinSock 2.0");
    std::strcpy(data->szSystemStatus, "Running");
    ++g_startups;
    return 0;
}

int wsaCleanup() {
    if (!started())
        return SOCKET_ERROR;
    --g_startups;
    return 0;
}

int getHostName(char* name, int nameLength) {
    if (!started())
        return SOCKET_ERROR;
    const std::string host = platform::wideToMultiByte(hostName());
    // The length must exceed the name's to fit the NUL: QIVS-PC needs 8. The negative check comes
    // before the cast, which would turn -1 into a huge size and let it through.
    if (!name || nameLength < 0 || static_cast<size_t>(nameLength) <= host.size()) {
        SetLastError(WSAEFAULT);
        return SOCKET_ERROR;
    }
    std::memcpy(name, host.c_str(), host.size() + 1);
    return 0;
}

// What gethostbyname hands out: the record and the storage it points into.
struct HostRecord {
    hostent entry{};
    std::string name;
    unsigned char address[4] = {};
    char* aliases[1] = {nullptr};
    char* addresses[2] = {nullptr, nullptr};
};
// One record per thread: a returned pointer holds until that thread's next lookup overwrites it,
// and callers must not free it.
thread_local HostRecord t_host;

hostent* getHostByName(const char* name) {
    if (!started())
        return nullptr;
    const std::wstring host = hostName();
    const std::wstring asked = name ? platform::multiByteToWide(name) : host;
    HostRecord& r = t_host;
    // The name is compared first, so a mismatch leaves the stored address alone; a match fills it
    // in as part of the test.
    if (!platform::equalsNoCase(asked, host) || !hostAddress(r.address)) {
        SetLastError(WSAHOST_NOT_FOUND);
        return nullptr;
    }
    r.name = platform::wideToMultiByte(host);
    r.addresses[0] = reinterpret_cast<char*>(r.address);
    r.entry.h_name = &r.name[0];
    r.entry.h_aliases = r.aliases;
    r.entry.h_addrtype = kInternet;
    r.entry.h_length = kAddressLength;
    r.entry.h_addr_list = r.addresses;
    return &r.entry;
}

platform::SystemModuleRegistrar g_wsock32(L"wsock32.dll",
                                          {{"WSAStartup", reinterpret_cast<void*>(&wsaStartup)},
                                           {"WSACleanup", reinterpret_cast<void*>(&wsaCleanup)},
                                           {"gethostname", reinterpret_cast<void*>(&getHostName)},
                                           {"gethostbyname",
                                            reinterpret_cast<void*>(&getHostByName)}});

}  // namespace
