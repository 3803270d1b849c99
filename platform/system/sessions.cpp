/*
 * Answers questions about logon sessions from a table that is built anew from machine settings on
 * every call, so a changed setting shows at once. Enumeration, single queries, the console lookup
 * and the process lookup all walk this table. Session data reaches callers in heap blocks taken
 * from one counted allocator, and each block has to come back through WTSFreeMemory for the count
 * to return to zero. Failures set the last error and return FALSE.
 */
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include <windows.h>

#include "platform/core/root.h"
#include "platform/core/text.h"
#include "platform/module/module.h"
#include "platform/security/security.h"
#include "platform/system/records.h"
#include "platform/testing/Recorder.h"

namespace platform {

namespace {

// Raised by allocBlock and lowered by WTSFreeMemory; atomic because no lock covers those two.
std::atomic<size_t> g_blocks{0};

struct Session {
    DWORD id;
    std::wstring station;
    WTS_CONNECTSTATE_CLASS state;
    std::wstring user;
};

// The position in the table is the enum value, so the names must keep the order of
// WTS_CONNECTSTATE_CLASS. Both "disconnected" and "4" give WTSDisconnected; on failure the state
// is left as it was.
bool parseState(const std::wstring& text, WTS_CONNECTSTATE_CLASS& state) {
    static const wchar_t* names[] = {L"Active",       L"Connected", L"ConnectQuery", L"Shadow",
                                     L"Disconnected", L"Idle",      L"Listen",       L"Reset",
                                     L"Down",         L"Init"};
    for (int i = 0; i < 10; ++i) {
        if (equalsNoCase(text, names[i]) || text == std::to_wstring(i)) {
            state = static_cast<WTS_CONNECTSTATE_CLASS>(i);
            return true;
        }
    }
    return false;
}

// Order matters to the callers: findSession takes the first entry with an id,
// WTSGetActiveConsoleSessionId the first active one.
std::vector<Session> sessions() {
    std::wstring setting = machineSetting(L"Sessions", L"");
    std::vector<Session> out;
    if (setting.empty()) {
        out.push_back({0, L"Services", WTSDisconnected, L""});
        std::wstring user = interactiveUserName();
        out.push_back({1, L"Console", user.empty() ? WTSConnected : WTSActive, user});
        return out;
    }
    for (const auto& r : settingRecords(setting, 3)) {
        Session s{0, L"", WTSDisconnected, r[2]};
        // stoul throws when the id has no leading digits or is out of range; such a record is
        // dropped and the rest still count.
        try {
            s.id = static_cast<DWORD>(std::stoul(r[0]));
        } catch (...) {
            continue;
        }
        if (!parseState(r[1], s.state))
            continue;
        // A configured session 1 is named "RDP-Tcp#1"; the name "Console" exists only in the
        // default table.
        s.station = s.id == 0 ? L"Services" : L"RDP-Tcp#" + std::to_wstring(s.id);
        out.push_back(s);
    }
    return out;
}

// A size of 0 is raised to 1 so that null can only mean that memory ran out. The zero fill matters
// too: the callers copy strings without their terminator.
void* allocBlock(size_t size) {
    void* p = std::calloc(1, size ? size : 1);
    if (p)
        ++g_blocks;
    return p;
}

bool findSession(DWORD id, Session& found) {
    for (const auto& s : sessions()) {
        if (s.id == id) {
            found = s;
            return true;
        }
    }
    return false;
}

// The byte count includes the terminator: "abc" takes four wchar_t, 16 bytes where wchar_t has
// four. It is not written when the allocation fails.
LPWSTR wideBlock(const std::wstring& text, DWORD* bytes) {
    auto* p = static_cast<wchar_t*>(allocBlock((text.size() + 1) * sizeof(wchar_t)));
    if (!p)
        return nullptr;
    std::copy(text.begin(), text.end(), p);
    if (bytes)
        *bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    return p;
}

}  // namespace

size_t outstandingSessionBlocks() {
    return g_blocks.load();
}

}  // namespace platform

using namespace platform;

// Records and station names share one block, so a single WTSFreeMemory releases everything and the
// names must not be freed on their own. If no configured record parses, the call still succeeds
// with a count of 0 and a block to free.
extern "C" BOOL WTSEnumerateSessionsW(HANDLE server, DWORD reserved, DWORD version,
                                      PWTS_SESSION_INFOW* sessionInfo, DWORD* count) {
    if (server != WTS_CURRENT_SERVER_HANDLE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (reserved != 0 || version != 1 || !sessionInfo || !count) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto list = sessions();
    // For the default table this is two records plus 9 + 8 wchar_t, for "Services" and "Console"
    // with their terminators.
    size_t size = list.size() * sizeof(WTS_SESSION_INFOW);
    for (const auto& s : list)
        size += (s.station.size() + 1) * sizeof(wchar_t);
    auto* block = static_cast<BYTE*>(allocBlock(size));
    if (!block) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    auto* info = reinterpret_cast<WTS_SESSION_INFOW*>(block);
    auto* text = reinterpret_cast<wchar_t*>(block + list.size() * sizeof(WTS_SESSION_INFOW));
    for (size_t i = 0; i < list.size(); ++i) {
        info[i].SessionId = list[i].id;
        info[i].State = list[i].state;
        info[i].pWinStationName = text;
        std::copy(list[i].station.begin(), list[i].station.end(), text);
        // Steps over the terminator as well, which is already there from the zeroed block.
        text += list[i].station.size() + 1;
    }
    *sessionInfo = info;
    *count = static_cast<DWORD>(list.size());
    return TRUE;
}

extern "C" BOOL WTSQuerySessionInformationW(HANDLE server, DWORD sessionId,
                                            WTS_INFO_CLASS infoClass, LPWSTR* buffer,
                                            DWORD* bytesReturned) {
    if (server != WTS_CURRENT_SERVER_HANDLE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!buffer || !bytesReturned) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *buffer = nullptr;
    Session s;
    if (!findSession(sessionId, s)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    switch (infoClass) {
        case WTSConnectState:
        case WTSSessionId: {
            // On failure the buffer stays null, and the check after the switch reports the lack of
            // memory.
            auto* value = static_cast<INT*>(allocBlock(sizeof(INT)));
            if (!value)
                break;
            *value =
                infoClass == WTSConnectState ? static_cast<INT>(s.state) : static_cast<INT>(s.id);
            *buffer = reinterpret_cast<LPWSTR>(value);
            *bytesReturned = sizeof(INT);
            return TRUE;
        }
        case WTSUserName:
            *buffer = wideBlock(s.user, bytesReturned);
            break;
        case WTSWinStationName:
            *buffer = wideBlock(s.station, bytesReturned);
            break;
        // A session without a user yields an empty string, which is still a block to free, not a
        // failure.
        case WTSDomainName:
            *buffer = wideBlock(s.user.empty() ? L"" : machineSetting(L"ComputerName", L"QIVS-PC"),
                                bytesReturned);
            break;
        // Returns here because breaking out with a null buffer would be reported as lack of
        // memory.
        default:
            SetLastError(ERROR_NOT_SUPPORTED);
            return FALSE;
    }
    if (!*buffer) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    return TRUE;
}

// Takes only the start of a block that allocBlock gave out, and each one once, as the count drops
// with every call that isn't null.
extern "C" void WTSFreeMemory(PVOID memory) {
    if (!memory)
        return;
    std::free(memory);
    --g_blocks;
}

// With the default table and nobody logged on, session 1 is merely connected, so the answer is
// 0xFFFFFFFF.
extern "C" DWORD WTSGetActiveConsoleSessionId() {
    for (const auto& s : sessions()) {
        if (s.state == WTSActive)
            return s.id;
    }
    return 0xFFFFFFFFu;
}

extern "C" BOOL ProcessIdToSessionId(DWORD processId, DWORD* sessionId) {
    if (!sessionId) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The idle and kernel processes, the services and the spooler live in session 0; a
    // user's process in that user's session (the console's when the user has none).
    std::wstring owner;
    // Ids 0 and 4 match neither branch and keep the empty owner, which leads to session 0 below.
    if (processId == GetCurrentProcessId()) {
        owner = processUserName();
    } else if (processId != 0 && processId != 4) {
        HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId);
        if (!process)
            return FALSE;  // no such process: OpenProcess set the error
        if (auto object = lookupHandleAs<ProcessObject>(process))
            owner = object->owner;
        CloseHandle(process);
    }
    if (owner.empty() || equalsNoCase(owner, L"SYSTEM")) {
        *sessionId = 0;
        return TRUE;
    }
    // The console session, or 1 without one, is only the fallback. With
    // "2:Active:userA;3:Disconnected:userB", a process of userB gets 3 and one of userC gets 2.
    DWORD console = WTSGetActiveConsoleSessionId();
    *sessionId = console == 0xFFFFFFFFu ? 1 : console;
    for (const auto& s : sessions()) {
        if (s.id != 0 && equalsNoCase(s.user, owner)) {
            *sessionId = s.id;
            break;
        }
    }
    return TRUE;
}

namespace {

platform::SystemModuleRegistrar g_wtsapi(
    L"wtsapi32.dll",
    {{"WTSEnumerateSessionsW", reinterpret_cast<void*>(&WTSEnumerateSessionsW)},
     {"WTSQuerySessionInformationW", reinterpret_cast<void*>(&WTSQuerySessionInformationW)},
     {"WTSFreeMemory", reinterpret_cast<void*>(&WTSFreeMemory)}});

}  // namespace
