/*
 * Drives the platform's session, process, module, version, message box and user folder calls and
 * checks that their answers follow the machine settings. A test typically changes a setting and
 * then asks again, so answers have to be worked out at the time of the call. The session and
 * module helpers walk the calls as an ordinary caller would, release what they were given and hand
 * back plain values to compare.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <windows.h>

#include "common/foundation/ProcCast.h"
#include "platform/core/root.h"
#include "platform/security/security.h"
#include "platform/testing/Recorder.h"

namespace {

// One session as the by-name calls report it. The state stays -1 and the user stays empty when the
// query for that item fails.
struct SessionSeen {
    DWORD id;
    INT state;
    std::wstring user;
};

// Walks the sessions through the library as a caller loading it by name would.
std::vector<SessionSeen> sessionsThroughModule() {
    std::vector<SessionSeen> out;
    HMODULE lib = LoadLibraryW(L"C:\\Windows\\System32\\wtsapi32.dll");
    EXPECT_NE(lib, nullptr);
    if (!lib)
        return out;
    auto enumerate =
        procCast<decltype(&WTSEnumerateSessionsW)>(GetProcAddress(lib, "WTSEnumerateSessionsW"));
    auto query = procCast<decltype(&WTSQuerySessionInformationW)>(
        GetProcAddress(lib, "WTSQuerySessionInformationW"));
    auto release = procCast<decltype(&WTSFreeMemory)>(GetProcAddress(lib, "WTSFreeMemory"));
    EXPECT_TRUE(enumerate && query && release);
    PWTS_SESSION_INFOW info = nullptr;
    DWORD count = 0;
    if (enumerate(WTS_CURRENT_SERVER_HANDLE, 0, 1, &info, &count)) {
        for (DWORD i = 0; i < count; ++i) {
            LPWSTR buf = nullptr;
            DWORD bytes = 0;
            SessionSeen s{info[i].SessionId, -1, L""};
            if (query(WTS_CURRENT_SERVER_HANDLE, info[i].SessionId, WTSConnectState, &buf,
                      &bytes)) {
                // The text buffer of this query really holds a single INT, which is why the size
                // is checked before the cast below reads it.
                EXPECT_EQ(bytes, sizeof(INT));
                s.state = *reinterpret_cast<INT*>(buf);
                EXPECT_EQ(s.state, info[i].State);
                release(buf);
            }
            if (query(WTS_CURRENT_SERVER_HANDLE, info[i].SessionId, WTSUserName, &buf, &bytes)) {
                s.user = buf;
                release(buf);
            }
            out.push_back(s);
        }
        // The list is a block of its own, apart from the buffers freed in the loop. Leaving out
        // any release would show in the count of outstanding blocks that the session test checks.
        release(info);
    }
    // The three function pointers come from this library, so it may be let go only after the last
    // release call.
    FreeLibrary(lib);
    return out;
}

TEST(SystemTest, SessionsFollowTheMachineSettings) {
    auto seen = sessionsThroughModule();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].state, WTSDisconnected);
    EXPECT_EQ(seen[1].state, WTSActive);
    EXPECT_EQ(seen[1].user, L"TestUser");

    // Without an interactive user the second session stays in the list, but it is merely connected
    // and names nobody.
    platform::setMachineSetting(L"InteractiveUser", L"");
    seen = sessionsThroughModule();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].state, WTSConnected);
    EXPECT_EQ(seen[1].user, L"");

    // A record holds id, state and user. The sessions keep the order they are written in, so
    // session 3 comes before session 2.
    platform::setMachineSetting(L"Sessions", L"0:Disconnected:;3:Active:dora;2:Active:erin");
    seen = sessionsThroughModule();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].id, 3u);
    EXPECT_EQ(seen[1].user, L"dora");
    EXPECT_EQ(platform::outstandingSessionBlocks(), 0u);

    LPWSTR buf = nullptr;
    DWORD bytes = 0;
    // No session 9 is in the setting, so the query has to fail.
    EXPECT_FALSE(
        WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, 9, WTSUserName, &buf, &bytes));
    PWTS_SESSION_INFOW info = nullptr;
    DWORD count = 0;
    // The fourth argument from the end of the list call is its version, for which 1 is the
    // accepted value; 2 must be refused.
    EXPECT_FALSE(WTSEnumerateSessionsW(WTS_CURRENT_SERVER_HANDLE, 0, 2, &info, &count));
}

std::wstring baseName(HANDLE process) {
    HMODULE module = nullptr;
    DWORD needed = 0;
    // There is room for a single handle, and the first one is the program itself, so the rest of
    // the list can be ignored.
    if (!EnumProcessModules(process, &module, sizeof module, &needed))
        return L"<none>";
    wchar_t name[MAX_PATH];
    return GetModuleBaseNameW(process, module, name, MAX_PATH) ? name : L"<none>";
}

TEST(SystemTest, ProcessesAndTheirOwners) {
    platform::setMachineSetting(L"ExplorerOwner", L"frank");
    platform::setMachineSetting(L"Processes", L"7000:notepad.exe:gina");
    DWORD ids[256];
    DWORD bytes = 0;
    ASSERT_TRUE(EnumProcesses(ids, sizeof ids, &bytes));
    std::vector<std::wstring> names;
    std::wstring explorerOwner;
    // The call reports bytes, and each id takes four of them.
    for (DWORD i = 0; i < bytes / 4; ++i) {
        HANDLE p = OpenProcess(PROCESS_ALL_ACCESS, FALSE, ids[i]);
        if (!p)
            continue;
        names.push_back(baseName(p));
        if (names.back() == L"Explorer.EXE") {
            HANDLE token = nullptr;
            ASSERT_TRUE(OpenProcessToken(p, TOKEN_QUERY | TOKEN_IMPERSONATE, &token));
            // While the thread acts for the token's user, GetUserNameW names the owner of the
            // process and not the user of the test.
            ASSERT_TRUE(ImpersonateLoggedOnUser(token));
            wchar_t user[UNLEN + 1];
            DWORD size = UNLEN + 1;
            ASSERT_TRUE(GetUserNameW(user, &size));
            explorerOwner = user;
            // The thread must go back to its own user before the loop opens the next process, or
            // the later calls would be made as frank.
            RevertToSelf();
            CloseHandle(token);
        }
        CloseHandle(p);
    }
    // The idle and kernel processes cannot be opened; the rest can.
    ASSERT_GE(names.size(), 5u);
    // Processes that could not be opened were skipped, so these positions count only the opened
    // ones and are not positions in the id list.
    EXPECT_EQ(names[0], L"services.exe");
    EXPECT_EQ(names[2], L"Explorer.EXE");
    EXPECT_EQ(names[3], L"notepad.exe");
    EXPECT_EQ(explorerOwner, L"frank");
    EXPECT_EQ(OpenProcess(PROCESS_ALL_ACCESS, FALSE, 4), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    // A buffer too small is filled and reported full.
    ASSERT_TRUE(EnumProcesses(ids, 8, &bytes));
    // Eight bytes are two ids. The call succeeds although ids were left out, so a caller notices
    // the cut only by seeing its buffer completely filled.
    EXPECT_EQ(bytes, 8u);
    platform::setMachineSetting(L"ExplorerOwner", L"");
    ASSERT_TRUE(EnumProcesses(ids, sizeof ids, &bytes));
    // An empty owner means that no Explorer runs, so its id 3256 must be gone from the list.
    for (DWORD i = 0; i < bytes / 4; ++i)
        EXPECT_NE(ids[i], 3256u);
}

// Returns the path of each module, the program first. A process that can't be opened gives an
// empty list, and a module whose path can't be had gives "?".
std::vector<std::string> modulePathsOf(DWORD id) {
    std::vector<std::string> paths;
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id);
    if (!process)
        return paths;
    HMODULE first = nullptr;
    DWORD needed = 0;
    // With room for one handle the call still reports the bytes needed for all, which sizes the
    // list for the second call.
    if (EnumProcessModules(process, &first, sizeof first, &needed)) {
        std::vector<HMODULE> modules(needed / sizeof(HMODULE));
        EnumProcessModules(process, modules.data(), needed, &needed);
        for (HMODULE module : modules) {
            char path[MAX_PATH];
            paths.push_back(GetModuleFileNameExA(process, module, path, MAX_PATH) ? path : "?");
        }
    }
    CloseHandle(process);
    return paths;
}

TEST(SystemTest, ModuleListsOfProcesses) {
    // After id, name and owner, each further part behind a bar is the path of a module loaded in
    // that process.
    platform::setMachineSetting(L"Processes",
                                L"7000:notepad.exe:gina|C:\\A\\one.dll|C:\\B\\two.dll;"
                                L"1480:spoolsv.exe:SYSTEM|C:\\D\\drv.dll");
    EXPECT_EQ(modulePathsOf(7000), (std::vector<std::string>{"C:\\Windows\\System32\\notepad.exe",
                                                             "C:\\A\\one.dll", "C:\\B\\two.dll"}));
    // A record of a process always there adds modules to it, not a second process.
    EXPECT_EQ(modulePathsOf(1480),
              (std::vector<std::string>{"C:\\Windows\\System32\\spoolsv.exe", "C:\\D\\drv.dll"}));
    DWORD ids[256];
    DWORD bytes = 0;
    ASSERT_TRUE(EnumProcesses(ids, sizeof ids, &bytes));
    EXPECT_EQ(std::count(ids, ids + bytes / 4, 1480u), 1);

    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, 7000);
    ASSERT_NE(process, nullptr);
    char path[8];
    // A null module names the program; a short buffer takes the path's start.
    EXPECT_EQ(GetModuleFileNameExA(process, nullptr, path, sizeof path), 7u);
    EXPECT_STREQ(path, "C:\\Wind");
    // 0x10 is no module of this process, so nothing is written as a path and the count is 0.
    EXPECT_EQ(GetModuleFileNameExA(process, reinterpret_cast<HMODULE>(0x10), path, sizeof path),
              0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    CloseHandle(process);
}

TEST(SystemTest, SessionOfAProcessFollowsItsOwner) {
    platform::setMachineSetting(L"Sessions", L"0:Disconnected:;2:Active:ivy;5:Active:judy");
    platform::setMachineSetting(L"Processes", L"7000:notepad.exe:judy;7001:calc.exe:kim");
    // No session in the setting has the number 99, so a right answer below can't be left over from
    // this start value.
    DWORD session = 99;
    ASSERT_TRUE(ProcessIdToSessionId(1480, &session));  // the spooler
    EXPECT_EQ(session, 0u);
    ASSERT_TRUE(ProcessIdToSessionId(4, &session));
    EXPECT_EQ(session, 0u);
    ASSERT_TRUE(ProcessIdToSessionId(7000, &session));
    EXPECT_EQ(session, 5u);
    ASSERT_TRUE(ProcessIdToSessionId(7001, &session));  // no session of its own: the console's
    EXPECT_EQ(session, WTSGetActiveConsoleSessionId());
    // kim has no session, so the console's answers. Of the two active ones, 2 and 5, that is the
    // first in the list.
    EXPECT_EQ(session, 2u);
    EXPECT_FALSE(ProcessIdToSessionId(4242, &session));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(SystemTest, VersionFromSettingsAndRecordSizes) {
    OSVERSIONINFOW v = {};
    v.dwOSVersionInfoSize = 100;
    EXPECT_FALSE(GetVersionExW(&v));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    v.dwOSVersionInfoSize = sizeof v;
    ASSERT_TRUE(GetVersionExW(&v));
    EXPECT_EQ(v.dwMajorVersion, 10u);
    EXPECT_EQ(v.dwPlatformId, VER_PLATFORM_WIN32_NT);
    platform::setMachineSetting(L"OsVersion", L"5.0.2195");
    platform::setMachineSetting(L"ProductType", L"3");
    // The extended record starts with the same fields as the plain one, so it is passed under the
    // plain type and its size tells the call which one it has.
    OSVERSIONINFOEXW ex = {};
    ex.dwOSVersionInfoSize = sizeof ex;
    ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&ex)));
    EXPECT_EQ(ex.dwMajorVersion, 5u);
    EXPECT_EQ(ex.dwMinorVersion, 0u);
    EXPECT_EQ(ex.dwBuildNumber, 2195u);
    EXPECT_EQ(ex.wProductType, VER_NT_SERVER);
}

TEST(SystemTest, AnsiVersionMatchesTheWideOne) {
    platform::setMachineSetting(L"OsVersion", L"6.1.7601");
    platform::setMachineSetting(L"CSDVersion", L"Service Pack 1");
    OSVERSIONINFOA v = {};
    // The wide record's size is wrong for the A form, because the service pack text takes a
    // different number of bytes there.
    v.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
    EXPECT_FALSE(GetVersionExA(&v));
    v.dwOSVersionInfoSize = sizeof v;
    ASSERT_TRUE(GetVersionExA(&v));
    EXPECT_EQ(v.dwMajorVersion, 6u);
    EXPECT_EQ(v.dwMinorVersion, 1u);
    EXPECT_EQ(v.dwBuildNumber, 7601u);
    EXPECT_EQ(v.dwPlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_STREQ(v.szCSDVersion, "Service Pack 1");
}

TEST(SystemTest, MessageBoxesAndDebugOutputAreRecorded) {
    OutputDebugStringW(L"first\n");
    OutputDebugStringA("second");
    EXPECT_EQ(platform::recordedDebugOutput(), (std::vector<std::wstring>{L"first\n", L"second"}));
    // The answers are used up in order. The third box finds none left and returns IDOK.
    platform::scriptMessageBoxAnswers({IDNO, IDCANCEL});
    EXPECT_EQ(MessageBoxW(nullptr, L"Replace?", L"Driver", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(MessageBoxW(nullptr, L"Go on?", L"Driver", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(MessageBoxW(nullptr, L"Done", nullptr, MB_OK), IDOK);
    auto boxes = platform::recordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, L"Replace?");
    EXPECT_EQ(boxes[0].caption, L"Driver");
    EXPECT_EQ(boxes[0].type, MB_YESNO | MB_ICONQUESTION);
    // A box without a caption is recorded under the title "Error", which Windows shows by default.
    EXPECT_EQ(boxes[2].caption, L"Error");
}

TEST(SystemTest, UserFoldersFollowTheThreadUser) {
    wchar_t path[MAX_PATH];
    // The create flag makes the folder if need be, which is why this call returns S_OK.
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
    EXPECT_STREQ(path, L"C:\\Users\\TestUser\\AppData\\Roaming");
    HANDLE token = platform::createUserToken(L"hank");
    ImpersonateLoggedOnUser(token);
    // The folder is absent and no create flag is given, so the result is S_FALSE, which still
    // counts as success; the path is filled in all the same.
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_DESKTOP, nullptr, 0, path), S_FALSE);  // not made
    EXPECT_STREQ(path, L"C:\\Users\\hank\\Desktop");
    RevertToSelf();
    CloseHandle(token);
}

}  // namespace
