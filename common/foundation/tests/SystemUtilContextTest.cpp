/*
 * Checks how SystemUtil finds the user, the folders, the Windows version and the language on a
 * simulated machine. Each test describes the machine through settings, removed modules or injected
 * faults, then asks SystemUtil and compares the answer. The central path is the search for the
 * effective user, which goes from the thread or process user to the active session and then to the
 * owner of the desktop shell. Settings and removals affect the calls after them, so the order of
 * steps within a test matters.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "common/foundation/SystemUtil.h"
#include "platform/testing/Faults.h"
#include "platform/testing/Machine.h"
#include "platform/testing/Recorder.h"
#include "platform/testing/SystemModules.h"
#include "platform/testing/Users.h"

namespace {

void setting(const wchar_t* name, const std::wstring& value) {
    platform::setMachineSetting(name, value);
}

// The user found for per-user data in the roles a driver module plays.
TEST(SystemUtilContextTest, EffectiveUserInEachRole) {
    struct Case {
        const wchar_t* role;
        const wchar_t* processUser;
        const wchar_t* impersonated;  // null: the thread does not impersonate
        const wchar_t* interactive;
        const wchar_t* explorer;
        // The thread's user, or the process user without impersonation, is taken unless it is
        // "system" in any letter case. Then the interactive user follows, and if that is empty the
        // owner of explorer. "systemd" is an ordinary name and is kept.
        const wchar_t* expected;
    } cases[] = {
        {L"a user's application", L"alice", nullptr, L"bob", L"bob", L"alice"},
        {L"spooler thread for a client", L"SYSTEM", L"carol", L"bob", L"bob", L"carol"},
        {L"spooler, no client", L"SYSTEM", nullptr, L"bob", L"bob", L"bob"},
        {L"spooler, nobody logged on", L"SYSTEM", nullptr, L"", L"dave", L"dave"},
        {L"spooler, no desktop shell", L"SYSTEM", nullptr, L"", L"", L""},
        {L"system in other letters", L"System", nullptr, L"bob", L"bob", L"bob"},
        {L"impersonating the system", L"SYSTEM", L"sYsTeM", L"bob", L"bob", L"bob"},
        {L"a name that only begins with system", L"systemd", nullptr, L"bob", L"bob", L"systemd"},
    };
    for (const auto& c : cases) {
        setting(L"ProcessUser", c.processUser);
        setting(L"InteractiveUser", c.interactive);
        setting(L"ExplorerOwner", c.explorer);
        HANDLE token = nullptr;
        // A null entry leaves the thread as it is, so the process user counts for that row.
        if (c.impersonated) {
            token = platform::createUserToken(c.impersonated);
            ASSERT_TRUE(ImpersonateLoggedOnUser(token));
        }
        EXPECT_EQ(SystemUtil::isThreadImpersonating(), c.impersonated != nullptr) << c.role;
        EXPECT_EQ(SystemUtil::getEffectiveUserName(), c.expected) << c.role;
        // The walk leaves the thread as it found it.
        EXPECT_EQ(SystemUtil::isThreadImpersonating(), c.impersonated != nullptr) << c.role;
        // Ends the impersonation before the next row, which would otherwise run as this row's
        // user.
        RevertToSelf();
        if (token)
            CloseHandle(token);
    }
    // Every block handed out by the session library must have been freed, including in rows where
    // no user was found.
    EXPECT_EQ(platform::outstandingSessionBlocks(), 0u);
}

TEST(SystemUtilContextTest, ActiveSessionWalk) {
    // Entries read as number, state and user. The disconnected and connected ones are passed over
    // and the first active one wins, so erin is found and fay is not reached.
    setting(L"Sessions", L"0:Disconnected:;1:Connected:zed;4:Active:erin;5:Active:fay");
    EXPECT_EQ(SystemUtil::getActiveSessionUserName(), L"erin");
    // An active session without a user name still ends the walk.
    setting(L"Sessions", L"2:Active:;3:Active:gus");
    EXPECT_EQ(SystemUtil::getActiveSessionUserName(), L"");
    EXPECT_EQ(platform::outstandingSessionBlocks(), 0u);

    setting(L"Sessions", L"1:Active:gus");
    // Without the function that frees session memory the lookup answers with empty text, even
    // though gus is active.
    platform::removeSystemExport(L"wtsapi32.dll", "WTSFreeMemory");
    EXPECT_EQ(SystemUtil::getActiveSessionUserName(), L"");
    // With the whole library gone the search must still reach the shell owner, and not end at the
    // missing step.
    platform::removeSystemModule(L"wtsapi32.dll");
    setting(L"ProcessUser", L"SYSTEM");
    setting(L"ExplorerOwner", L"hal");
    EXPECT_EQ(SystemUtil::getEffectiveUserName(), L"hal");  // no session library: the shell
}

TEST(SystemUtilContextTest, ExplorerOwnerAmongManyProcesses) {
    // The shell comes after more processes than the first buffer holds.
    setting(L"ExplorerOwner", L"");
    std::wstring list;
    // 300 ordinary processes come first, so the process list has to be enlarged before the shell
    // appears in it.
    for (int i = 0; i < 300; ++i)
        list += std::to_wstring(10000 + i) + L":svc.exe:SYSTEM;";
    // The upper-case name shows that the shell is matched without regard to case.
    list += L"20000:EXPLORER.EXE:ivy";
    setting(L"Processes", list);
    EXPECT_EQ(SystemUtil::getExplorerOwnerName(), L"ivy");

    // A failing enumeration is retried with more room.
    platform::faults::Fault once;
    platform::faults::arm("EnumProcesses", once);
    EXPECT_EQ(SystemUtil::getExplorerOwnerName(), L"ivy");
    // The fault fired exactly once, so the name above came from a second attempt.
    EXPECT_EQ(platform::faults::firedCount("EnumProcesses"), 1u);
    platform::faults::Fault always;
    always.count = 0;
    platform::faults::arm("EnumProcesses", always);
    // When the enumeration goes on failing, the retries end and the answer is empty text.
    EXPECT_EQ(SystemUtil::getExplorerOwnerName(), L"");
    platform::faults::disarmAll();

    setting(L"Processes", L"");
    EXPECT_EQ(SystemUtil::getExplorerOwnerName(), L"");  // no shell at all
    // Removed last, because each lookup above needs this function to learn the process names.
    // Without it even a set owner is not found.
    platform::removeSystemExport(L"psapi.dll", "GetModuleBaseNameW");
    setting(L"ExplorerOwner", L"jo");
    EXPECT_EQ(SystemUtil::getExplorerOwnerName(), L"");
}

TEST(SystemUtilContextTest, FoldersAndVersion) {
    EXPECT_EQ(SystemUtil::getSystemDirectory(), L"C:\\Windows\\System32");
    EXPECT_EQ(SystemUtil::getCommonAppDataFolder(), L"C:\\ProgramData");
    EXPECT_TRUE(PathIsDirectoryW(L"C:\\ProgramData"));

    struct Case {
        const wchar_t* version;
        const wchar_t* productType;
        uint32_t major, minor;
        // The 5.0 row expects the configured type 3. The 5.1 and 6.1 rows expect 1 although 3 and
        // 2 are configured, so the reported value does not simply follow the setting.
        uint8_t product;
    } cases[] = {
        {L"5.0.2195", L"3", 5, 0, 3},
        {L"5.1.2600", L"3", 5, 1, 1},
        {L"6.1.7601", L"2", 6, 1, 1},
        {L"10.0.19045", L"1", 10, 0, 1},
    };
    for (const auto& c : cases) {
        setting(L"OsVersion", c.version);
        setting(L"ProductType", c.productType);
        OsVersion v = SystemUtil::getOsVersion();
        EXPECT_EQ(v.majorVersion, c.major) << c.version;
        EXPECT_EQ(v.minorVersion, c.minor) << c.version;
        EXPECT_EQ(v.productType, c.product) << c.version;
    }
}

}  // namespace

// The module is removed last, while the setting still says protected, so the final false can only
// come from the missing module.
TEST(SystemUtilQueries, ProtectedModeFollowsIeframe) {
    EXPECT_FALSE(SystemUtil::isProtectedModeProcess());
    platform::setMachineSetting(L"ProtectedModeProcess", L"1");
    EXPECT_TRUE(SystemUtil::isProtectedModeProcess());
    // A system without ieframe.dll is never in protected mode.
    platform::removeSystemModule(L"ieframe.dll");
    EXPECT_FALSE(SystemUtil::isProtectedModeProcess());
}

TEST(SystemUtilContextTest, EffectiveUserWithTheFlagIsTheProcessUser) {
    setting(L"ProcessUser", L"SYSTEM");
    setting(L"InteractiveUser", L"bob");
    setting(L"Sessions", L"1:Active:bob");
    EXPECT_EQ(SystemUtil::getEffectiveUserName(false), L"bob");
    // With true the search is skipped and the process user returned even when it is SYSTEM,
    // whereas false moves on to the session user bob.
    EXPECT_EQ(SystemUtil::getEffectiveUserName(true), SystemUtil::getUserName());
    EXPECT_EQ(SystemUtil::getEffectiveUserName(true), L"SYSTEM");
}

TEST(SystemUtilContextTest, UiLanguageIdIsFourLowerCaseHexDigits) {
    // The setting is decimal and the result hexadecimal, padded to four digits: 1033 is 0x409 and
    // becomes "0x0409".
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"1033", L"0x0409"}, {L"1041", L"0x0411"}, {L"2052", L"0x0804"}};
    for (const auto& c : cases) {
        setting(L"UiLanguage", c.first);
        EXPECT_EQ(SystemUtil::getUiLanguageId(), c.second) << c.first;
    }
}
