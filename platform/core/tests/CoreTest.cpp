#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "platform/core/faults.h"
#include "platform/core/handle.h"
#include "platform/core/root.h"
#include "platform/core/text.h"
#include "platform/testing/TempRoot.h"

using platform::testing::writeFile;

TEST(LastError, IsPerThread) {
    SetLastError(ERROR_ACCESS_DENIED);
    DWORD other = 1;
    std::thread([&] { other = GetLastError(); }).join();
    EXPECT_EQ(other, ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(Ids, EachThreadAndAForkedChildHaveTheirOwn) {
    const DWORD process = GetCurrentProcessId();
    const DWORD thread = GetCurrentThreadId();
    EXPECT_EQ(process, static_cast<DWORD>(::getpid()));
    DWORD otherThread = 0;
    DWORD otherProcess = 0;
    std::thread([&] {
        otherThread = GetCurrentThreadId();
        otherProcess = GetCurrentProcessId();
    }).join();
    EXPECT_NE(otherThread, thread);
    EXPECT_EQ(otherProcess, process);
    // The child's answers must be its own, though its thread asked before the fork.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool own = GetCurrentProcessId() == static_cast<DWORD>(::getpid()) &&
                         GetCurrentProcessId() != process && GetCurrentThreadId() != thread;
        ::_exit(own ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(GetCurrentProcessId(), process);
    EXPECT_EQ(GetCurrentThreadId(), thread);
}

TEST(PathMapping, DrivesMapToRootAndLinuxRoot) {
    std::string root = platform::rootDirectory();
    EXPECT_EQ(platform::hostPath(L"C:\\ProgramData\\x.txt"), root + "/ProgramData/x.txt");
    EXPECT_EQ(platform::hostPath(L"c:/ProgramData/x.txt"), root + "/ProgramData/x.txt");
    EXPECT_EQ(platform::hostPath(L"Z:\\usr\\lib"), "/usr/lib");
    EXPECT_EQ(platform::hostPath(L"\\Windows"), root + "/Windows");
    EXPECT_EQ(platform::hostPath(L"C:\\a\\..\\..\\b"), root + "/b");
    EXPECT_EQ(platform::hostPath(L"D:\\x"), "");
    EXPECT_EQ(platform::hostPath(L"\\\\server\\share\\x"), "");
    EXPECT_EQ(platform::hostPath(L""), "");
    // Drive roots, repeated and trailing separators, ".." at the Linux root, the
    // extended-length prefix and a name beyond ASCII.
    EXPECT_EQ(platform::hostPath(L"C:"), root);
    EXPECT_EQ(platform::hostPath(L"Z:\\"), "/");
    EXPECT_EQ(platform::hostPath(L"Z:\\..\\usr"), "/usr");
    EXPECT_EQ(platform::hostPath(L"Z:\\usr\\..\\..\\"), "/");
    EXPECT_EQ(platform::hostPath(L"C:\\a\\\\b\\"), root + "/a/b");
    EXPECT_EQ(platform::hostPath(L"\\\\?\\C:\\a"), root + "/a");
    EXPECT_EQ(platform::hostPath(L"C:\\Gr\u00fc\u00dfe\\\u65e5.txt"), root +
                                                                          "/Gr\xc3\xbc\xc3\x9f"
                                                                          "e/\xe6\x97\xa5.txt");
}

TEST(PathMapping, MissingExactCaseIsFoundWithoutCase) {
    std::string root = platform::rootDirectory();
    writeFile(root + "/Drivers/Model/Data.JSON", "{}");
    EXPECT_EQ(platform::hostPath(L"C:\\drivers\\MODEL\\data.json"),
              root + "/Drivers/Model/Data.JSON");
    // A component that exists nowhere keeps its case, below the ones that were found.
    EXPECT_EQ(platform::hostPath(L"C:\\DRIVERS\\new\\File.txt"), root + "/Drivers/new/File.txt");
    // Only the last component differs; "." and ".." between components of another case.
    EXPECT_EQ(platform::hostPath(L"C:\\Drivers\\Model\\DATA.json"),
              root + "/Drivers/Model/Data.JSON");
    EXPECT_EQ(platform::hostPath(L"C:\\drivers\\.\\x\\..\\model\\Data.JSON"),
              root + "/Drivers/Model/Data.JSON");
    EXPECT_EQ(platform::hostPath(L"C:\\Drivers\\Model\\"), root + "/Drivers/Model");
}

namespace {

// Waits until the folder's last change lies in an earlier second than now, so that a listing
// of it taken now may be kept.
void waitTillSettled(const std::string& folder) {
    struct stat st;
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    while (::time(nullptr) <= st.st_ctim.tv_sec)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

}  // namespace

TEST(PathMapping, EntriesAddedOrRemovedAfterALookupAreSeen) {
    const std::string root = platform::rootDirectory();
    // A folder just made, and one last changed a second ago or more (whose listing is kept).
    writeFile(root + "/Settled/a.txt", "");
    waitTillSettled(root + "/Settled");
    writeFile(root + "/Fresh/a.txt", "");
    for (const char* folder : {"Fresh", "Settled"}) {
        const std::string dir = root + "/" + folder;
        const std::wstring win = L"C:\\" + platform::fromUtf8(folder) + L"\\";
        EXPECT_EQ(platform::hostPath(win + L"B.TXT"), dir + "/B.TXT") << folder;
        writeFile(dir + "/b.txt", "");
        EXPECT_EQ(platform::hostPath(win + L"B.TXT"), dir + "/b.txt") << folder;
        ASSERT_EQ(::rename((dir + "/b.txt").c_str(), (dir + "/Bb.txt").c_str()), 0);
        EXPECT_EQ(platform::hostPath(win + L"bB.TXT"), dir + "/Bb.txt") << folder;
        EXPECT_EQ(platform::hostPath(win + L"B.TXT"), dir + "/B.TXT") << folder;
        ASSERT_EQ(::unlink((dir + "/Bb.txt").c_str()), 0);
        EXPECT_EQ(platform::hostPath(win + L"bB.TXT"), dir + "/bB.TXT") << folder;
        EXPECT_EQ(platform::hostPath(win + L"A.TXT"), dir + "/a.txt") << folder;
    }
}

// What the mapping tells of the path it answered: callers take it instead of looking again,
// so it must be what a look right then would see.
TEST(PathMapping, TellsWhatItSawOfThePath) {
    using Seen = platform::HostEntry::Seen;
    const std::string root = platform::rootDirectory();
    writeFile(root + "/Data/Model/File.txt", "x");
    struct {
        const wchar_t* path;
        Seen seen;
        std::string host;
    } cases[] = {
        {L"C:\\Data\\Model\\File.txt", Seen::Present, "/Data/Model/File.txt"},
        {L"C:\\Data\\Model", Seen::Present, "/Data/Model"},
        {L"C:\\Data\\Model\\none.txt", Seen::Missing, "/Data/Model/none.txt"},
        {L"C:\\Data\\Model\\FILE.TXT", Seen::Unknown, "/Data/Model/File.txt"},
        {L"C:\\Data\\none\\x.txt", Seen::FolderMissing, "/Data/none/x.txt"},
        {L"C:\\Data\\Model\\File.txt\\x", Seen::Unknown, "/Data/Model/File.txt/x"},
        {L"C:\\Data\\none\\deeper\\x.txt", Seen::FolderMissing, "/Data/none/deeper/x.txt"},
        {L"C:\\Data\\Model\\File.txt\\x\\y", Seen::FolderMissing, "/Data/Model/File.txt/x/y"},
        {L"C:\\none\\Model\\File.txt", Seen::FolderMissing, "/none/Model/File.txt"},
        // Folders written in another case above the file: each is found below the last one
        // that exists as written.
        {L"C:\\DATA\\MODEL\\File.txt", Seen::Unknown, "/Data/Model/File.txt"},
        {L"C:\\Data\\MODEL\\FILE.TXT", Seen::Unknown, "/Data/Model/File.txt"},
        {L"C:\\DATA\\none\\x.txt", Seen::Unknown, "/Data/none/x.txt"},
        {L"C:\\DATA\\Model\\deeper\\x.txt", Seen::Unknown, "/Data/Model/deeper/x.txt"},
    };
    for (const auto& c : cases) {
        std::string host;
        platform::HostEntry entry;
        ASSERT_TRUE(platform::toHostPath(c.path, host, entry)) << platform::toUtf8(c.path);
        EXPECT_EQ(host, root + c.host) << platform::toUtf8(c.path);
        EXPECT_EQ(entry.seen, c.seen) << platform::toUtf8(c.path);
        struct stat st;
        if (entry.seen == Seen::Present) {
            // Every field the file signatures and attributes take, as lstat gives it.
            ASSERT_EQ(::lstat(host.c_str(), &st), 0);
            const std::string p = platform::toUtf8(c.path);
            EXPECT_EQ(entry.lst.st_dev, st.st_dev) << p;
            EXPECT_EQ(entry.lst.st_ino, st.st_ino) << p;
            EXPECT_EQ(entry.lst.st_mode, st.st_mode) << p;
            EXPECT_EQ(entry.lst.st_nlink, st.st_nlink) << p;
            EXPECT_EQ(entry.lst.st_size, st.st_size) << p;
            EXPECT_EQ(entry.lst.st_mtim.tv_sec, st.st_mtim.tv_sec) << p;
            EXPECT_EQ(entry.lst.st_mtim.tv_nsec, st.st_mtim.tv_nsec) << p;
            EXPECT_EQ(entry.lst.st_ctim.tv_nsec, st.st_ctim.tv_nsec) << p;
            struct statx sx;
            ASSERT_EQ(::statx(AT_FDCWD, host.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx), 0);
            EXPECT_EQ(entry.birthKnown, (sx.stx_mask & STATX_BTIME) != 0) << p;
            if (entry.birthKnown) {
                EXPECT_EQ(entry.birth.tv_nsec, sx.stx_btime.tv_nsec) << p;
            }
        }
    }
    // Nothing is kept of a miss: the file made next is seen.
    writeFile(root + "/Data/Model/none.txt", "");
    std::string host;
    platform::HostEntry entry;
    ASSERT_TRUE(platform::toHostPath(L"C:\\Data\\Model\\none.txt", host, entry));
    EXPECT_EQ(entry.seen, Seen::Present);
    // Nor of a missing folder.
    writeFile(root + "/Data/none/deeper/x.txt", "");
    ASSERT_TRUE(platform::toHostPath(L"C:\\DATA\\None\\deeper\\x.txt", host, entry));
    EXPECT_EQ(host, root + "/Data/none/deeper/x.txt");
    ASSERT_TRUE(platform::toHostPath(L"C:\\Data\\none\\deeper\\x.txt", host, entry));
    EXPECT_EQ(entry.seen, Seen::Present);
}

TEST(PathMapping, WindowsFormOfLinuxPaths) {
    std::string root = platform::rootDirectory();
    EXPECT_EQ(platform::toWindowsPath(root + "/Windows/System32/x.dll"),
              L"C:\\Windows\\System32\\x.dll");
    EXPECT_EQ(platform::toWindowsPath("/usr/lib/x.so"), L"Z:\\usr\\lib\\x.so");
    EXPECT_EQ(platform::hostPath(platform::toWindowsPath("/usr/lib")), "/usr/lib");
}

TEST(MachineSettings, DefaultsAndValuesSeenByAnotherProcess) {
    EXPECT_EQ(platform::machineSetting(L"AnsiCodePage", L"1252"), L"1252");
    platform::setMachineSetting(L"AnsiCodePage", L"932");
    EXPECT_EQ(platform::machineSettingNumber(L"ansicodepage", 1252), 932u);

    pid_t pid = ::fork();
    if (pid == 0) {
        bool ok = platform::machineSetting(L"ANSICODEPAGE") == L"932";
        platform::setMachineSetting(L"UiLanguage", L"1041");
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(platform::machineSettingNumber(L"UiLanguage", 1033), 1041u);
    platform::clearMachineSetting(L"UiLanguage");
    EXPECT_EQ(platform::machineSettingNumber(L"UiLanguage", 1033), 1033u);
}

// Readers keep what they read until the file changes: a change of the same size made by
// another process right after a read must still be seen by the next read.
TEST(MachineSettings, QuickChangesOfAnotherProcessAreSeen) {
    const wchar_t* values[] = {L"1031", L"1036", L"1040", L"1043", L"1046"};
    for (const wchar_t* value : values) {
        EXPECT_NE(platform::machineSetting(L"UserLocale"), value);
        pid_t pid = ::fork();
        if (pid == 0) {
            platform::setMachineSetting(L"UserLocale", value);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_EQ(platform::machineSetting(L"UserLocale"), value);
    }
}

// A machine without settings reads as the defaults, and keeps reading so without looking at
// its files; the first setting another process makes is seen all the same.
TEST(MachineSettings, TheFirstSettingOfAnotherProcessIsSeen) {
    EXPECT_EQ(platform::machineSetting(L"UserLocale", L"none"), L"none");
    EXPECT_EQ(platform::machineSetting(L"UserLocale", L"none"), L"none");
    pid_t pid = ::fork();
    if (pid == 0) {
        platform::setMachineSetting(L"UserLocale", L"1031");
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(platform::machineSetting(L"UserLocale", L"none"), L"1031");
}

namespace {

// What the root-per-test tests saw, in the order the program runs them.
std::string g_lastRoot;

// Each of the two tests below finds a new, empty root that is not the machine's default one,
// and leaves a setting there that the other must not see.
void expectAFreshRoot() {
    const std::string root = platform::rootDirectory();
    EXPECT_NE(root, "/tmp/qivs-platform-" + std::to_string(::getuid()));
    const char* env = std::getenv("QIVS_PLATFORM_ROOT");
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(root, env);
    EXPECT_NE(root, g_lastRoot);
    std::error_code ec;
    EXPECT_TRUE(std::filesystem::is_empty(root, ec)) << root;
    EXPECT_EQ(platform::machineSetting(L"LeftByATest", L"none"), L"none");
    platform::setMachineSetting(L"LeftByATest", L"1");
    g_lastRoot = root;
}

}  // namespace

TEST(MachineSettings, EachTestHasItsOwnRoot) {
    expectAFreshRoot();
}

TEST(MachineSettings, TheNextTestHasItsOwnRootToo) {
    expectAFreshRoot();
}

// The root follows each change of the variable: a new value by setenv, one written into a
// putenv buffer in place, the environment's array grown, the variable unset and set again.
TEST(MachineRoot, FollowsEveryChangeOfTheVariable) {
    const std::string original = platform::rootDirectory();
    const std::string a = original + "/a", b = original + "/b", c = original + "/c";
    ASSERT_EQ(::setenv("QIVS_PLATFORM_ROOT", a.c_str(), 1), 0);
    EXPECT_EQ(platform::rootDirectory(), a);

    static char entry[4096];
    std::snprintf(entry, sizeof entry, "QIVS_PLATFORM_ROOT=%s", b.c_str());
    ASSERT_EQ(::putenv(entry), 0);
    EXPECT_EQ(platform::rootDirectory(), b);
    std::snprintf(entry, sizeof entry, "QIVS_PLATFORM_ROOT=%s", c.c_str());
    EXPECT_EQ(platform::rootDirectory(), c);

    for (int i = 0; i < 64; ++i)
        ::setenv(("QIVS_ROOT_TEST_" + std::to_string(i)).c_str(), "x", 1);
    EXPECT_EQ(platform::rootDirectory(), c);
    for (int i = 0; i < 64; ++i)
        ::unsetenv(("QIVS_ROOT_TEST_" + std::to_string(i)).c_str());
    EXPECT_EQ(platform::rootDirectory(), c);

    ASSERT_EQ(::unsetenv("QIVS_PLATFORM_ROOT"), 0);
    ASSERT_EQ(::setenv("QIVS_PLATFORM_ROOT", a.c_str(), 1), 0);
    EXPECT_EQ(platform::rootDirectory(), a);
    ASSERT_EQ(::setenv("QIVS_PLATFORM_ROOT", original.c_str(), 1), 0);
    EXPECT_EQ(platform::rootDirectory(), original);
}

namespace {
struct Probe : platform::KernelObject {
    explicit Probe(int* d) : deaths(d) {}
    ~Probe() override { ++*deaths; }
    int* deaths;
};
}  // namespace

TEST(Handles, CloseDropsTheObjectAfterItsLastHandle) {
    int deaths = 0;
    size_t before = platform::openHandleCount();
    HANDLE h = platform::makeHandle(std::make_shared<Probe>(&deaths));
    HANDLE dup = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &dup, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    EXPECT_TRUE(platform::lookupHandleAs<Probe>(dup) != nullptr);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(deaths, 0);
    EXPECT_TRUE(CloseHandle(dup));
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(platform::openHandleCount(), before);
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Text, Utf16KeepsCodePointsWhole) {
    std::wstring s = L"a\U0001F600\u00e9";
    std::u16string u = platform::toUtf16(s);
    ASSERT_EQ(u.size(), 4u);
    EXPECT_EQ(u[1], 0xD83D);
    EXPECT_EQ(u[2], 0xDE00);
    EXPECT_EQ(platform::fromUtf16(u), s);
    EXPECT_EQ(platform::utf16Length(s), 4u);
    EXPECT_EQ(platform::fromUtf8(platform::toUtf8(s)), s);
    char16_t small[3];
    platform::copyToUtf16(small, 3, s);  // the pair does not fit after "a": it is left out
    EXPECT_EQ(small[0], u'a');
    EXPECT_EQ(small[1], 0);
}

TEST(Text, Utf8AndUtf16OfAsciiRunsAndOtherCharacters) {
    struct Case {
        std::wstring text;
        std::string utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {L"", "", u""},
        {L"C:\\Windows\\qivsgr.dll", "C:\\Windows\\qivsgr.dll", u"C:\\Windows\\qivsgr.dll"},
        {L"\u00e9", "\xC3\xA9", u"\u00e9"},
        {L"caf\u00e9 au lait", "caf\xC3\xA9 au lait", u"caf\u00e9 au lait"},
        {L"\u20ac10",
         "\xE2\x82\xAC"
         "10",
         u"\u20ac10"},
        {L"a\U0001F600b",
         "a\xF0\x9F\x98\x80"
         "b",
         u"a\xD83D\xDE00"
         u"b"},
        {L"\u00e9\u00e9x\u00e9", "\xC3\xA9\xC3\xA9x\xC3\xA9", u"\u00e9\u00e9x\u00e9"},
        {std::wstring(1, L'\0') + L"z", std::string(1, '\0') + "z",
         std::u16string(1, u'\0') + u"z"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::toUtf8(c.text), c.utf8) << c.utf8;
        std::string appended = "pre";
        platform::appendUtf8(appended, c.text.data(), c.text.size());
        EXPECT_EQ(appended, "pre" + c.utf8) << c.utf8;
        EXPECT_EQ(platform::fromUtf8(c.utf8), c.text) << c.utf8;
        EXPECT_EQ(platform::fromUtf16(c.utf16), c.text) << c.utf8;
        EXPECT_EQ(platform::toUtf16(c.text), c.utf16) << c.utf8;
        std::vector<unsigned char> bytes;
        for (char16_t unit : c.utf16) {
            bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
            bytes.push_back(static_cast<unsigned char>(unit >> 8));
        }
        EXPECT_EQ(platform::fromUtf16Bytes(bytes.data(), c.utf16.size()), c.text) << c.utf8;
    }
    // A lone surrogate stays its own unit.
    EXPECT_EQ(platform::fromUtf16(u"x\xD800y"), (std::wstring{L'x', wchar_t(0xD800), L'y'}));
    EXPECT_EQ(platform::fromUtf16(u"x\xD800"), (std::wstring{L'x', wchar_t(0xD800)}));
    const unsigned char lone[] = {0x78, 0x00, 0x00, 0xD8};
    EXPECT_EQ(platform::fromUtf16Bytes(lone, 2), (std::wstring{L'x', wchar_t(0xD800)}));
}

TEST(Text, CaseFolding) {
    EXPECT_TRUE(platform::equalsNoCase(L"PrinterDriverData", L"printerdriverDATA"));
    EXPECT_TRUE(platform::equalsNoCase(L"\u00c9t\u00e9", L"\u00e9T\u00c9"));
    EXPECT_FALSE(platform::equalsNoCase(L"abc", L"abd"));
    EXPECT_LT(platform::compareNoCase(L"ABC", L"abd"), 0);
}

// The unarmed check is a quick count of armed points: that count must follow every way a point
// goes (disarmed, spent, all cleared), or a point still armed would stop firing.
TEST(FaultSwitches, APointFiresWhileArmedWhateverBecameOfTheOthers) {
    namespace faults = platform::faults;
    faults::disarmAll();
    EXPECT_FALSE(faults::hit("HeapAlloc", L""));
    faults::arm("HeapAlloc");  // fires once, then is spent
    faults::Fault always;
    always.count = 0;
    faults::arm("ReadFile", always);
    EXPECT_TRUE(faults::hit("HeapAlloc", L""));
    EXPECT_FALSE(faults::hit("HeapAlloc", L""));
    EXPECT_TRUE(faults::hit("ReadFile", L"a"));
    EXPECT_TRUE(faults::hit("ReadFile", L"b"));
    faults::arm("WriteFile", always);
    faults::disarm("ReadFile");
    EXPECT_FALSE(faults::hit("ReadFile", L"a"));
    EXPECT_TRUE(faults::hit("WriteFile", L"a"));
    faults::disarmAll();
    EXPECT_FALSE(faults::hit("WriteFile", L"a"));
    faults::arm("WriteFile");
    EXPECT_TRUE(faults::hit("WriteFile", L"a"));
    EXPECT_EQ(faults::firedCount("WriteFile"), 1u);
}
