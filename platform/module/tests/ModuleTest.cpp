/*
 * Runs the Windows module calls against real loadable files and checks handles, last-error codes
 * and load counts. Test modules are read from the build's fixture folder, written to the host file
 * behind a Windows path, and then loaded through that Windows path. What a module's entry point
 * saw is read back from a log on the same machine, compared as whole text, so a test relies on
 * that log being absent when it starts. Loads are counted across the process, so a test has to
 * free what it loaded before it expects a file or a name to be released.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "common/foundation/ProcCast.h"
#include "platform/core/root.h"
#include "platform/core/text.h"
#include "platform/module/module.h"
#include "platform/testing/SystemModules.h"
#include "platform/testing/TempRoot.h"

using platform::testing::readFile;
using platform::testing::writeFile;

namespace {

// Returns the raw bytes of a built module. An empty result is caught by the assertion in install,
// so a fixture that was not built shows up under its own name there and not as a puzzling load
// error.
std::string fixture(const std::string& name) {
    return platform::testing::readFile(std::string(QIVS_MODULE_FIXTURES) + "/" + name);
}

// Copies a built test module onto the machine at a Windows path.
void install(const std::string& name, const std::wstring& windowsPath) {
    // The assertion below returns from this function only, and works only because the function
    // returns void. A test that calls install carries on after such a failure.
    std::string bytes = fixture(name);
    ASSERT_FALSE(bytes.empty()) << name;
    std::string host = platform::hostPath(windowsPath);
    writeFile(host, bytes);
}

// Reads the log afresh at each call, so a test can compare it before and after a FreeLibrary.
std::string dllMainLog() {
    return readFile(platform::hostPath(L"C:\\dllmain.log"));
}

// The string is built from the returned length, so a failed call, which returns 0, gives an empty
// string. A null module asks for the path of the running program.
std::wstring fileName(HMODULE module) {
    wchar_t buf[MAX_PATH] = {};
    DWORD n = GetModuleFileNameW(module, buf, MAX_PATH);
    return std::wstring(buf, n);
}

}  // namespace

// Every spelling has to give the one handle: upper or lower case, with or without the extension,
// bare or with a full path, with backslashes or forward slashes.
TEST(SystemModules, ResolveWithoutCaseAndExtension) {
    HMODULE k = LoadLibraryW(L"kernel32.dll");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(LoadLibraryW(L"KERNEL32"), k);
    EXPECT_EQ(LoadLibraryA("Kernel32.DLL"), k);
    EXPECT_EQ(LoadLibraryW(L"c:\\windows\\system32\\kernel32.dll"), k);
    EXPECT_EQ(LoadLibraryW(L"C:/Windows/System32/kernel32.dll"), k);
    EXPECT_EQ(GetModuleHandleW(L"C:\\Windows\\System32\\KERNEL32.DLL"), k);
    EXPECT_EQ(GetModuleHandleW(L"kernel32"), k);
    EXPECT_TRUE(platform::isSystemModuleHandle(k));
    EXPECT_EQ(fileName(k), L"C:\\Windows\\System32\\kernel32.dll");
    // A looked-up function must be the very one the program links to directly. Comparing addresses
    // proves that both routes reach the same code.
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(k, "GetLastError")),
              reinterpret_cast<void*>(&GetLastError));
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(k, "GetModuleHandleExW")),
              reinterpret_cast<void*>(&GetModuleHandleExW));
    EXPECT_EQ(GetProcAddress(k, "NoSuchFunction"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(FreeLibrary(k));
    EXPECT_EQ(GetModuleHandleW(L"kernel32.dll"), k);  // always loaded
}

TEST(SystemModules, BareNameRequestsAreRecorded) {
    // The record may already hold requests made earlier in the process, so the test measures
    // growth from this size and not an absolute count.
    const size_t before = platform::bareLibraryRequests().size();
    HMODULE k = LoadLibraryW(L"kernel32.dll");
    ASSERT_NE(LoadLibraryW(L"C:\\Windows\\System32\\kernel32.dll"), nullptr);
    const std::vector<std::wstring> requests = platform::bareLibraryRequests();
    // Two loads were made but only one entry may be added: the request with a full path is not a
    // bare name. The entry keeps the name as the caller wrote it.
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back(), L"kernel32.dll");
    // One call for each of the two loads above.
    FreeLibrary(k);
    FreeLibrary(k);
}

TEST(SystemModules, TestSwitchesReachTheMissingPathsAndAreUndone) {
    // Static because its address is given to the module registry and the module is still
    // registered when this test returns.
    static int probe = 0;
    platform::registerSystemModule(L"probelib", {{"Probe", &probe}});
    // A module that is registered but never loaded has no handle yet.
    EXPECT_EQ(GetModuleHandleW(L"probelib.dll"), nullptr);
    HMODULE m = LoadLibraryW(L"PROBELIB.DLL");
    ASSERT_NE(m, nullptr);
    EXPECT_NE(m, GetModuleHandleW(L"kernel32.dll"));
    EXPECT_EQ(GetModuleHandleW(L"probelib"), m);
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(m, "Probe")), &probe);

    // The name is spelled in another case and with an extension, unlike at registration, so this
    // also checks that the switches match names as the loader does.
    platform::removeSystemExport(L"ProbeLib.dll", "Probe");
    // Clears the last error so that the code checked below can only come from the lookup that
    // follows.
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(m, "Probe"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);

    DWORD ms = 0, ls = 0;
    ASSERT_TRUE(platform::systemModuleVersion(L"probelib", ms, ls));
    // The high word holds the major version; 10 is what a module reports when no version was set
    // for it.
    EXPECT_EQ(HIWORD(ms), 10);
    // MAKELONG takes the low word first, so MAKELONG(2, 6) is 0x00060002, which reads as version
    // 6.2. In the same way the second value carries 9200 in its high word and 0 in its low word.
    platform::setSystemModuleVersion(L"probelib", MAKELONG(2, 6), MAKELONG(0, 9200));
    ASSERT_TRUE(platform::systemModuleVersion(L"probelib.dll", ms, ls));
    EXPECT_EQ(ms, static_cast<DWORD>(MAKELONG(2, 6)));

    // Removal hides the module from new loads and from version queries, although the handle m was
    // never freed.
    platform::removeSystemModule(L"probelib");
    EXPECT_EQ(LoadLibraryW(L"probelib.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_FALSE(platform::systemModuleVersion(L"probelib", ms, ls));

    // The next test's machine has every module complete again.
    platform::runResetHooks();
    // The handle must be the one from before the removal, and the removed export and the default
    // version must be back too.
    EXPECT_EQ(LoadLibraryW(L"probelib"), m);
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(m, "Probe")), &probe);
    ASSERT_TRUE(platform::systemModuleVersion(L"probelib", ms, ls));
    EXPECT_EQ(HIWORD(ms), 10);
}

TEST(Modules, LoadFailures) {
    struct Case {
        const wchar_t* name;
        DWORD error;
    };
    writeFile(platform::hostPath(L"C:\\Drivers\\text.dll"), "not a module");
    // An existing file that is no module gives a different error from a missing one, while a
    // folder counts as missing. An empty name is rejected as a bad parameter, the same answer as
    // for a null name below.
    const Case cases[] = {
        {L"C:\\Drivers\\missing.dll", ERROR_MOD_NOT_FOUND},
        {L"nosuchmodule.dll", ERROR_MOD_NOT_FOUND},
        {L"C:\\Drivers\\text.dll", ERROR_BAD_EXE_FORMAT},
        {L"C:\\Drivers", ERROR_MOD_NOT_FOUND},
        {L"", ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        // Reset for each case, as two neighbouring cases expect the same code and a leftover value
        // would hide a call that sets none.
        SetLastError(0);
        EXPECT_EQ(LoadLibraryW(c.name), nullptr) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
    EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// What the loader read of a module file is kept while the file stays the same: a freed
// module's file written over with something else must be read again at the next load.
TEST(Modules, AFileWrittenOverAfterItsModuleWasFreedIsReadAgain) {
    install("recorder.dll", L"C:\\Drivers\\again.dll");
    HMODULE m = LoadLibraryW(L"C:\\Drivers\\again.dll");
    ASSERT_NE(m, nullptr) << GetLastError();
    EXPECT_TRUE(FreeLibrary(m));
    // Written straight to the host file, without a Windows file call, so the loader gets no notice
    // and has to detect the change itself at the next load.
    writeFile(platform::hostPath(L"C:\\Drivers\\again.dll"), "not a module any more");
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(L"C:\\Drivers\\again.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
}

TEST(Modules, DllMainSeesAttachOnceAndDetachOnLastFree) {
    install("recorder.dll", L"C:\\Drivers\\recorder.dll");
    // The case differs from the installed name in both folder and file, so the load depends on a
    // lookup that ignores case.
    HMODULE m = LoadLibraryW(L"c:\\DRIVERS\\Recorder.DLL");
    ASSERT_NE(m, nullptr) << GetLastError();
    EXPECT_EQ(dllMainLog(), "recorder attach self\n");
    // This second load adds a count but runs no attach. The two GetModuleHandleW calls after it
    // add no count.
    EXPECT_EQ(LoadLibraryExW(L"C:\\Drivers\\recorder.dll", nullptr, LOAD_WITH_ALTERED_SEARCH_PATH),
              m);
    EXPECT_EQ(GetModuleHandleW(L"RECORDER"), m);
    EXPECT_EQ(GetModuleHandleW(L"C:\\Drivers\\recorder.dll"), m);

    auto answer = procCast<int (*)()>(GetProcAddress(m, "fixtureAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    // The platform library it links is not part of its exports.
    EXPECT_EQ(GetProcAddress(m, "GetLastError"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);

    // A handle taken with a count needs its own FreeLibrary.
    HMODULE counted = nullptr;
    ASSERT_TRUE(GetModuleHandleExW(0, L"recorder.dll", &counted));
    EXPECT_EQ(counted, m);
    // Three counts are held here: LoadLibraryW, LoadLibraryExW and GetModuleHandleExW with flags
    // 0. Two frees leave one, so the log must not change yet; the third brings the count to zero
    // and writes the detach line.
    EXPECT_TRUE(FreeLibrary(m));
    EXPECT_TRUE(FreeLibrary(m));
    EXPECT_EQ(dllMainLog(), "recorder attach self\n");
    EXPECT_TRUE(FreeLibrary(m));
    EXPECT_EQ(dllMainLog(), "recorder attach self\nrecorder detach self\n");
    EXPECT_EQ(GetModuleHandleW(L"recorder.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST(Modules, AThreadThatUsedTlsDetachesFromTheLoadedModulesWhenItEnds) {
    install("recorder.dll", L"C:\\Drivers\\recorder.dll");
    HMODULE m = LoadLibraryW(L"C:\\Drivers\\recorder.dll");
    ASSERT_NE(m, nullptr) << GetLastError();
    DWORD slot = TlsAlloc();
    ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
    int value = 0;
    // Storing a TLS value is what ties this thread to the platform's bookkeeping. After join the
    // thread has ended completely, so its detach line can be expected at once. No attach line is
    // expected for it.
    std::thread([&] { TlsSetValue(slot, &value); }).join();
    EXPECT_EQ(dllMainLog(), "recorder attach self\nrecorder thread-detach self\n");
    TlsFree(slot);
    FreeLibrary(m);
}

TEST(Modules, RefusingDllMainFailsTheLoad) {
    install("refuser.dll", L"C:\\Drivers\\refuser.dll");
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(L"C:\\Drivers\\refuser.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_DLL_INIT_FAILED);
    // A refused attach is still followed by a detach call, and afterwards the module must not be
    // findable by name.
    EXPECT_EQ(dllMainLog(), "refuser attach self\nrefuser detach self\n");
    EXPECT_EQ(GetModuleHandleW(L"refuser.dll"), nullptr);
}

TEST(Modules, ModuleReadsItsOwnPath) {
    install("recorder.dll", L"C:\\Program Files\\Driver\\recorder.dll");
    // Loaded in lower case, yet the path reported below must have the spelling used on disk.
    HMODULE m = LoadLibraryW(L"C:\\program files\\driver\\recorder.dll");
    ASSERT_NE(m, nullptr);
    auto ownPath = procCast<DWORD (*)(wchar_t*, DWORD)>(GetProcAddress(m, "fixtureOwnPath"));
    ASSERT_NE(ownPath, nullptr);
    wchar_t buf[MAX_PATH] = {};
    DWORD n = ownPath(buf, MAX_PATH);
    EXPECT_EQ(std::wstring(buf, n), L"C:\\Program Files\\Driver\\recorder.dll");

    // Any address inside the module leads to its handle.
    HMODULE from = nullptr;
    // With the address flag the name argument is read as a plain address and not as text. The
    // unchanged-count flag means this handle needs no free of its own, so the single FreeLibrary
    // below balances the load.
    ASSERT_TRUE(GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(ownPath), &from));
    EXPECT_EQ(from, m);
    EXPECT_TRUE(FreeLibrary(m));

    // The test program itself.
    ASSERT_TRUE(GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&fileName), &from));
    EXPECT_EQ(from, GetModuleHandleW(nullptr));
    char exe[4096] = {};
    // readlink adds no terminator. The zeroed buffer and the one byte held back keep the path a
    // proper string.
    ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    EXPECT_EQ(fileName(nullptr), platform::toWindowsPath(exe));
    EXPECT_EQ(fileName(from), platform::toWindowsPath(exe));

    // Starts as a non-null value so that the null check below proves the failing call cleared it.
    HMODULE none = reinterpret_cast<HMODULE>(1);
    EXPECT_FALSE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                    reinterpret_cast<LPCWSTR>(0x10), &none));
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    // The module name is good here; the call fails only because there is nowhere to put the
    // handle.
    EXPECT_FALSE(GetModuleHandleExW(0, L"kernel32.dll", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Modules, FileNameTruncation) {
    HMODULE k = GetModuleHandleW(L"kernel32.dll");
    const std::wstring full = L"C:\\Windows\\System32\\kernel32.dll";  // 32 characters
    struct Case {
        DWORD size;
        DWORD result;
        std::wstring text;
        DWORD error;
    };
    // The path needs 33 places with its terminator, so 33 is the smallest size that fits. At size
    // 32 the text is cut to 31 characters plus terminator and the result is the buffer size, 32.
    // Size 5 leaves room for four characters and size 1 for the terminator alone.
    const Case cases[] = {
        {MAX_PATH, 32, full, 0},
        {33, 32, full, 0},
        {32, 32, full.substr(0, 31), ERROR_INSUFFICIENT_BUFFER},
        {5, 5, L"C:\\W", ERROR_INSUFFICIENT_BUFFER},
        {1, 1, L"", ERROR_INSUFFICIENT_BUFFER},
    };
    for (const auto& c : cases) {
        // One element more than the call is told about, filled with a marker. If the marker at
        // index c.size survives, the call stayed inside its limit.
        std::vector<wchar_t> w(c.size + 1, L'#');
        std::vector<char> a(c.size + 1, '#');
        SetLastError(0);
        EXPECT_EQ(GetModuleFileNameW(k, w.data(), c.size), c.result) << c.size;
        EXPECT_EQ(GetLastError(), c.error) << c.size;
        EXPECT_EQ(std::wstring(w.data()), c.text) << c.size;
        EXPECT_EQ(w[c.size], L'#');
        SetLastError(0);
        // The path is plain ASCII, so the byte counts of the narrow call equal the character
        // counts of the wide one and one table serves both.
        EXPECT_EQ(GetModuleFileNameA(k, a.data(), c.size), c.result) << c.size;
        EXPECT_EQ(GetLastError(), c.error) << c.size;
        EXPECT_EQ(platform::fromUtf8(a.data()), c.text) << c.size;
    }
    wchar_t none[4] = {L'#'};
    // With size 0 there is no room even for a terminator, so the buffer must stay untouched and
    // the result is 0.
    EXPECT_EQ(GetModuleFileNameW(k, none, 0), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(none[0], L'#');
    EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(0x10), none, 4), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST(Modules, BareNameSearchesCurrentFolderBeforeSystemFolder) {
    install("recorder.dll", L"C:\\Windows\\System32\\recorder.dll");
    HMODULE m = LoadLibraryW(L"recorder");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(fileName(m), L"C:\\Windows\\System32\\recorder.dll");
    // Freed before the next part, as a module still loaded under this name could answer the bare
    // request without any search.
    EXPECT_TRUE(FreeLibrary(m));

    install("recorder.dll", L"C:\\Work\\recorder.dll");
    char old[4096];
    ASSERT_NE(::getcwd(old, sizeof old), nullptr);
    // The search uses the process's real current folder, so the test has to move the whole process
    // there.
    ASSERT_EQ(::chdir(platform::hostPath(L"C:\\Work").c_str()), 0);
    m = LoadLibraryW(L"RECORDER.DLL");
    // Moves back before m is checked, so that a failed load cannot leave later tests running in
    // the wrong folder.
    ASSERT_EQ(::chdir(old), 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(fileName(m), L"C:\\Work\\recorder.dll");
    EXPECT_TRUE(FreeLibrary(m));
}

namespace {

// usesdep.dll, loaded with its dependency from beside it, answers the dependency's value.
void expectUsesDepLoadsBeside() {
    HMODULE m =
        LoadLibraryExW(L"C:\\Drivers\\Dep\\usesdep.dll", nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    // A failure here ends only this helper; the calling test goes on with its next line.
    ASSERT_NE(m, nullptr) << GetLastError();
    auto value = procCast<int (*)()>(GetProcAddress(m, "usesDepValue"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value(), 14);
    EXPECT_TRUE(FreeLibrary(m));
}

}  // namespace

TEST(Modules, AlteredSearchPathFindsDependenciesBesideTheModule) {
    install("usesdep.dll", L"C:\\Drivers\\Dep\\usesdep.dll");
    install("depmod.dll", L"C:\\Drivers\\Dep\\depmod.dll");
    SetLastError(0);
    // The file named here exists. The error is about depmod.dll, which is not searched for beside
    // the module without the altered search flag.
    EXPECT_EQ(LoadLibraryExW(L"C:\\Drivers\\Dep\\usesdep.dll", nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);

    // Also shows that the failed attempt above leaves nothing behind that would block a correct
    // load.
    expectUsesDepLoadsBeside();
    EXPECT_FALSE(FreeLibrary(nullptr));
}

// A dependency is looked for beside the module in any case, and one put there after a load
// that missed it is found by the next load.
TEST(Modules, DependenciesBesideTheModuleAreFoundInAnyCaseAndWhenAddedLater) {
    // Only the dependent module is installed at first, so the load fails on the missing depmod.dll
    // even with the altered search flag.
    install("usesdep.dll", L"C:\\Drivers\\Dep\\usesdep.dll");
    SetLastError(0);
    EXPECT_EQ(
        LoadLibraryExW(L"C:\\Drivers\\Dep\\usesdep.dll", nullptr, LOAD_WITH_ALTERED_SEARCH_PATH),
        nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);

    // Stored in upper case, while the other test stores the same dependency in lower case.
    install("depmod.dll", L"C:\\Drivers\\Dep\\DEPMOD.DLL");
    expectUsesDepLoadsBeside();
}

namespace {

// The dynamic linker still reads the images in the process whole when another module loads.
void expectAnotherModuleLoads() {
    // Has to be called while the caller's own module is still loaded, since that is the image
    // whose integrity is being tested. It frees its own module again, so it leaves no extra count.
    install("recorder.dll", L"C:\\Drivers\\recorder.dll");
    HMODULE next = LoadLibraryW(L"C:\\Drivers\\recorder.dll");
    ASSERT_NE(next, nullptr) << GetLastError();
    EXPECT_TRUE(FreeLibrary(next));
}

}  // namespace

// A loaded module's file, and a dependency loaded beside it, cannot be written while the
// module is in the process: a copy over it is refused, as Windows refuses it, instead of
// truncating the image under the loader's mapping. Reading, and writing once freed, still work.
TEST(Modules, ALoadedModulesFileIsNotWrittenOver) {
    install("usesdep.dll", L"C:\\Drivers\\Dep\\usesdep.dll");
    install("depmod.dll", L"C:\\Drivers\\Dep\\depmod.dll");
    install("usesdep.dll", L"C:\\Update\\usesdep.dll");
    install("depmod.dll", L"C:\\Update\\depmod.dll");
    // Only usesdep.dll is loaded by name; depmod.dll comes in as its dependency, and the loop
    // below expects the same protection for both.
    HMODULE m =
        LoadLibraryExW(L"C:\\Drivers\\Dep\\usesdep.dll", nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    ASSERT_NE(m, nullptr) << GetLastError();
    for (const wchar_t* name : {L"usesdep.dll", L"depmod.dll"}) {
        const std::wstring loaded = std::wstring(L"C:\\Drivers\\Dep\\") + name;
        const std::wstring update = std::wstring(L"C:\\Update\\") + name;
        SetLastError(0);
        EXPECT_FALSE(CopyFileW(update.c_str(), loaded.c_str(), FALSE)) << name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << name;
        // A reader that shares reading must still get in, so the claim on the file may block
        // writers only.
        HANDLE reader = CreateFileW(loaded.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(reader, INVALID_HANDLE_VALUE) << name << ": " << GetLastError();
        CloseHandle(reader);
    }
    // Calling into both modules after the refused copies shows that their code is still intact:
    // the value 14 comes from the dependency.
    auto value = procCast<int (*)()>(GetProcAddress(m, "usesDepValue"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value(), 14);
    expectAnotherModuleLoads();

    // This one free must release both files, as the copies below go over the module and its
    // dependency.
    EXPECT_TRUE(FreeLibrary(m));
    for (const wchar_t* name : {L"usesdep.dll", L"depmod.dll"}) {
        const std::wstring loaded = std::wstring(L"C:\\Drivers\\Dep\\") + name;
        const std::wstring update = std::wstring(L"C:\\Update\\") + name;
        EXPECT_TRUE(CopyFileW(update.c_str(), loaded.c_str(), FALSE))
            << name << ": " << GetLastError();
    }
}

// An image the dynamic linker keeps mapped after its last FreeLibrary is still in the process:
// its file stays claimed, so a copy over it is refused instead of corrupting the image, and
// the module loads again whole.
TEST(Modules, AFreedModuleThatStaysMappedKeepsItsFile) {
    install("lingering.dll", L"C:\\Drivers\\lingering.dll");
    install("lingering.dll", L"C:\\Update\\lingering.dll");
    HMODULE m = LoadLibraryW(L"C:\\Drivers\\lingering.dll");
    ASSERT_NE(m, nullptr) << GetLastError();
    EXPECT_TRUE(FreeLibrary(m));
    const std::string host = platform::hostPath(L"C:\\Drivers\\lingering.dll");
    // RTLD_NOLOAD returns a handle only if the image is already in the process, so this tests for
    // presence without loading anything. A successful call adds a reference, which dlclose gives
    // back.
    void* mapped = dlopen(host.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(mapped, nullptr) << "the fixture is meant to stay mapped";
    dlclose(mapped);

    SetLastError(0);
    EXPECT_FALSE(CopyFileW(L"C:\\Update\\lingering.dll", L"C:\\Drivers\\lingering.dll", FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // The load count had reached zero, so this is a fresh load on the Windows side of an image
    // that never left the process.
    m = LoadLibraryW(L"C:\\Drivers\\lingering.dll");
    ASSERT_NE(m, nullptr) << GetLastError();
    auto value = procCast<int (*)()>(GetProcAddress(m, "lingeringValue"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value(), 42);
    expectAnotherModuleLoads();
    EXPECT_TRUE(FreeLibrary(m));
}
