/*
 * Drives the registry calls from the outside and checks status codes, returned sizes and what can
 * be read back. The helpers split the work: create and the two setters act on a handle, while
 * readDword opens its key by path each time, so what it returns has gone through a new lookup. The
 * first tests stay within one process and cover values, names, enumeration, access rights, users
 * and narrow text. The later ones fork children or edit the store file to check sharing, damage
 * and depth limits. Children report through their exit status, and the parent waits for them
 * before it reads.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "platform/core/root.h"
#include "platform/core/text.h"
#include "platform/security/security.h"
#include "platform/testing/Bounded.h"
#include "platform/testing/TempRoot.h"
#include "platform/testing/Utf16Bytes.h"

namespace {

using platform::testing::utf16MultiSz;
using platform::testing::utf16z;

// Opens the key or creates it with all missing parents. On failure the EXPECT is recorded and null
// comes back, so tests that depend on the handle fail at their next call. The caller closes it.
HKEY create(HKEY parent, const wchar_t* path, REGSAM sam = KEY_ALL_ACCESS) {
    HKEY k = nullptr;
    EXPECT_EQ(RegCreateKeyExW(parent, path, 0, nullptr, 0, sam, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    return k;
}

// The text is turned into UTF-16 bytes first, because that is the stored form whatever the width
// of wchar_t. The size passed is in bytes and includes the NUL.
LONG setSz(HKEY k, const wchar_t* name, const std::wstring& text) {
    auto b = utf16z(text);
    return RegSetValueExW(k, name, 0, REG_SZ, b.data(), static_cast<DWORD>(b.size()));
}

// Returns the status unchecked, since several tests expect a particular error from a write.
LONG setDword(HKEY k, const wchar_t* name, DWORD v) {
    return RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
}

// Folds a missing key, a missing value and a value of another type into one false. Tests that care
// which of these happened call the API themselves.
bool readDword(HKEY parent, const wchar_t* path, const wchar_t* name, DWORD& out) {
    HKEY k;
    if (RegOpenKeyExW(parent, path, 0, KEY_READ, &k) != ERROR_SUCCESS)
        return false;
    DWORD size = 4, type = 0;
    LONG rc = RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<BYTE*>(&out), &size);
    RegCloseKey(k);
    return rc == ERROR_SUCCESS && type == REG_DWORD;
}

}  // namespace

TEST(Registry, StringSizesFollowWindowsConventions) {
    HKEY k = create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Test");
    ASSERT_EQ(setSz(k, L"Name", L"abc"), ERROR_SUCCESS);

    DWORD type = 0, size = 0;
    // A null buffer asks for type and size alone, the usual first step before allocating.
    ASSERT_EQ(RegQueryValueExW(k, L"Name", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 8u);  // three UTF-16 units and the NUL

    BYTE small[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    // The buffer holds 4 of the 8 bytes needed. The call must fail and still put 8 into size, so a
    // caller can allocate and try again.
    size = sizeof small;
    EXPECT_EQ(RegQueryValueExW(k, L"Name", nullptr, &type, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 8u);

    // Filled with 0xEE and twice as long as the data, so that byte 8 shows whether the call wrote
    // past the 8 bytes it reported.
    std::vector<BYTE> buf(16, 0xEE);
    size = static_cast<DWORD>(buf.size());
    ASSERT_EQ(RegQueryValueExW(k, L"Name", nullptr, &type, buf.data(), &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(std::vector<BYTE>(buf.begin(), buf.begin() + 8), utf16z(L"abc"));
    EXPECT_EQ(buf[8], 0xEE);

    size = 0;
    EXPECT_EQ(RegQueryValueExW(k, L"Missing", nullptr, &type, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    RegCloseKey(k);
}

TEST(Registry, ValueTypesRoundTrip) {
    HKEY k = create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Types");
    struct Case {
        const wchar_t* name;
        DWORD type;
        std::vector<BYTE> data;
    };
    const std::vector<BYTE> multi = utf16MultiSz({L"a", L"b"});
    // The cases stress the bytes more than the types: a character above U+FFFF, which takes two
    // UTF-16 units, binary data with 0 and 255 in it, and a value of no bytes at all, for which
    // size is 0 and the data pointer may be null.
    const Case cases[] = {
        {L"sz", REG_SZ, utf16z(L"x\u00e9\U0001F600")},
        {L"expand", REG_EXPAND_SZ, utf16z(L"%TEMP%\\x")},
        {L"multi", REG_MULTI_SZ, multi},
        {L"dword", REG_DWORD, {1, 2, 3, 4}},
        {L"binary", REG_BINARY, {0, 255, 7}},
        {L"empty", REG_BINARY, {}},
        {L"", REG_SZ, utf16z(L"default")},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(
            RegSetValueExW(k, c.name, 0, c.type, c.data.data(), static_cast<DWORD>(c.data.size())),
            ERROR_SUCCESS)
            << c.name;
    }
    // A second loop, so that each value is read after all the others were written and any
    // overwriting between them would show.
    for (const auto& c : cases) {
        std::vector<BYTE> buf(64);
        DWORD type = 0, size = static_cast<DWORD>(buf.size());
        ASSERT_EQ(RegQueryValueExW(k, c.name, nullptr, &type, buf.data(), &size), ERROR_SUCCESS)
            << c.name;
        // Cut to the reported size before the comparison, so a wrong size fails as well as wrong
        // bytes. For the empty value this leaves an empty vector.
        buf.resize(size);
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(buf, c.data) << c.name;
    }
    // The default value is also reached with a null name.
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(k, nullptr, nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    // Seven letters and the NUL make 8 units, so 16 bytes.
    EXPECT_EQ(size, utf16z(L"default").size());
    RegCloseKey(k);
}

TEST(Registry, NamesCompareWithoutCaseAndKeepTheirCase) {
    HKEY k = create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Maker\\Product");
    ASSERT_EQ(setDword(k, L"MixedCase", 7), ERROR_SUCCESS);
    ASSERT_EQ(setDword(k, L"MIXEDCASE", 9), ERROR_SUCCESS);  // the same value
    RegCloseKey(k);

    DWORD v = 0;
    // Every part of the path and the value's name are spelled differently from how they were
    // created, so the folding is checked at each level.
    ASSERT_TRUE(readDword(HKEY_LOCAL_MACHINE, L"software\\MAKER\\product", L"mixedcase", v));
    EXPECT_EQ(v, 9u);

    HKEY parent;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\maker", 0, KEY_READ, &parent),
              ERROR_SUCCESS);
    wchar_t name[32];
    // The length goes in as the buffer's capacity with room for the NUL and comes back without it:
    // 32 in, 7 out for "Product".
    DWORD len = 32;
    ASSERT_EQ(RegEnumKeyExW(parent, 0, name, &len, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(name), L"Product");
    EXPECT_EQ(len, 7u);
    RegCloseKey(parent);

    // Creating with another spelling must open the existing key. A second key would hold no
    // values, and the count below would be 0.
    HKEY again = create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\MAKER\\PRODUCT");
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKeyW(again, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                               nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(values, 1u);
    wchar_t vname[32];
    DWORD vlen = 32;
    ASSERT_EQ(RegEnumValueW(again, 0, vname, &vlen, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    // The second write came as "MIXEDCASE" and replaced the data, but the name keeps the spelling
    // of the first write.
    EXPECT_EQ(std::wstring(vname), L"MixedCase");
    RegCloseKey(again);
}

TEST(Registry, CreateOpenAndDeleteKeys) {
    HKEY k = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\A\\B", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &k, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    RegCloseKey(k);
    // The same call again now finds the key. This handle stays open on purpose: it is the one used
    // after the key has been deleted below.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\A\\B", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &k, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);

    // Starts as a non-null value, so the check after the failed open shows that the call itself
    // cleared it.
    HKEY missing = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Nope", 0, KEY_READ, &missing),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(missing, nullptr);

    // A key with subkeys is not deleted; its leaf is, and a handle to it then fails.
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\A"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"software\\a\\b"), ERROR_SUCCESS);
    // The handle is still a valid handle, just to a key that is gone, so the error differs from
    // the one for a path that finds nothing.
    EXPECT_EQ(setDword(k, L"x", 1), ERROR_KEY_DELETED);
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\A\\B"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(k);

    HKEY tree = create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\T\\x\\y");
    RegCloseKey(tree);
    // Unlike RegDeleteKeyW, which refused a key with a subkey above, this removes the key and the
    // two levels below it in one call.
    EXPECT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\T"), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\T", 0, KEY_READ, &k),
              ERROR_FILE_NOT_FOUND);

    // A value that no call returned as a handle must be turned down with an error, not followed as
    // a pointer.
    EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(0x12345)), ERROR_INVALID_HANDLE);
}

TEST(Registry, EnumerationAndShortBuffers) {
    HKEY k = create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Enum");
    // Created in an order that is neither sorted nor by character code, so the enumeration has to
    // do the sorting. The handles are closed at once because just the keys are needed.
    for (const wchar_t* sub : {L"Beta", L"alpha", L"Gamma"})
        RegCloseKey(create(k, sub));
    ASSERT_EQ(setSz(k, L"first", L"1234567"), ERROR_SUCCESS);
    ASSERT_EQ(setDword(k, L"second", 2), ERROR_SUCCESS);

    std::vector<std::wstring> names;
    wchar_t name[16];
    for (DWORD i = 0;; ++i) {
        // Reset in each round: the call replaces the capacity with the length of the name, and a
        // longer name after a short one would then seem not to fit.
        DWORD len = 16;
        LONG rc = RegEnumKeyExW(k, i, name, &len, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(rc, ERROR_SUCCESS);
        names.push_back(name);
    }
    // The order ignores case. By plain character code "alpha" would come last, since capitals sort
    // before small letters.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"alpha", L"Beta", L"Gamma"}));

    DWORD len = 5;  // "alpha" needs six with its NUL
    EXPECT_EQ(RegEnumKeyExW(k, 0, name, &len, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

    DWORD subKeys = 0, maxSub = 0, values = 0, maxName = 0, maxData = 0;
    ASSERT_EQ(RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, &subKeys, &maxSub, nullptr, &values,
                               &maxName, &maxData, nullptr, nullptr),
              ERROR_SUCCESS);
    // The longest names are counted without their NUL: 5 for "alpha" and "Gamma", 6 for "second".
    // Data is counted in bytes with the NUL: "1234567" is 8 units, so 16.
    EXPECT_EQ(subKeys, 3u);
    EXPECT_EQ(maxSub, 5u);
    EXPECT_EQ(values, 2u);
    EXPECT_EQ(maxName, 6u);
    EXPECT_EQ(maxData, 16u);

    // Values come in the order they were set; a short data buffer reports the size needed.
    DWORD nameLen = 16, type = 0;
    BYTE data[4];
    DWORD dataSize = sizeof data;
    EXPECT_EQ(RegEnumValueW(k, 0, name, &nameLen, nullptr, &type, data, &dataSize),
              ERROR_MORE_DATA);
    EXPECT_EQ(dataSize, 16u);
    // Both sizes were overwritten by the failed call: dataSize is now 16 while the buffer still
    // has 4 bytes, so they must be set again before the next call.
    nameLen = 16;
    dataSize = sizeof data;
    ASSERT_EQ(RegEnumValueW(k, 1, name, &nameLen, nullptr, &type, data, &dataSize), ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(name), L"second");
    EXPECT_EQ(type, REG_DWORD);
    nameLen = 16;
    EXPECT_EQ(RegEnumValueW(k, 2, name, &nameLen, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);

    // Deletes under another spelling than the one stored. The second attempt, with the exact name,
    // then finds nothing.
    EXPECT_EQ(RegDeleteValueW(k, L"FIRST"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(k, L"first"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(k);
}

TEST(Registry, AccessRightsOfTheHandleAreEnforced) {
    RegCloseKey(create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Ro"));
    HKEY ro;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Ro", 0, KEY_READ, &ro), ERROR_SUCCESS);
    EXPECT_EQ(setDword(ro, L"x", 1), ERROR_ACCESS_DENIED);
    // No value "x" exists yet, so the result also fixes the order of the checks: rights are tested
    // before the name is looked up, otherwise this would be ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(RegDeleteValueW(ro, L"x"), ERROR_ACCESS_DENIED);
    HKEY sub;
    EXPECT_EQ(RegCreateKeyExW(ro, L"Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
              ERROR_ACCESS_DENIED);
    RegCloseKey(ro);

    // The same key, opened with just the right to set values, accepts the write refused above. The
    // rights belong to the handle and not to the key.
    HKEY wo;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Ro", 0, KEY_SET_VALUE, &wo),
              ERROR_SUCCESS);
    EXPECT_EQ(setDword(wo, L"x", 1), ERROR_SUCCESS);
    DWORD size = 4, v;
    // The value does exist now, so the refusal can come from nothing but the missing right to
    // query.
    EXPECT_EQ(RegQueryValueExW(wo, L"x", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size),
              ERROR_ACCESS_DENIED);
    RegCloseKey(wo);
}

// Follows one user's data through three ways in: HKEY_CURRENT_USER, the user's name under
// HKEY_USERS, and RegOpenCurrentUser. The first depends on the process's user, the last on the
// user the calling thread acts as.
TEST(Registry, CurrentUserIsPerStandInUser) {
    platform::setMachineSetting(L"Users", L"alice;bob");
    platform::setMachineSetting(L"ProcessUser", L"alice");
    HKEY k = create(HKEY_CURRENT_USER, L"Software\\App");
    ASSERT_EQ(setDword(k, L"v", 1), ERROR_SUCCESS);
    RegCloseKey(k);

    DWORD v = 0;
    EXPECT_TRUE(readDword(HKEY_USERS, L"alice\\Software\\App", L"v", v));
    HKEY cu;
    // No token is in use on this thread yet, so this opens the key of the process's user, alice,
    // and finds her value.
    ASSERT_EQ(RegOpenCurrentUser(KEY_READ, &cu), ERROR_SUCCESS);
    EXPECT_TRUE(readDword(cu, L"Software\\App", L"v", v));
    RegCloseKey(cu);

    // RegOpenCurrentUser follows the thread's impersonated user; bob has no key yet, which
    // reads as an empty one.
    HANDLE token = platform::createUserToken(L"bob");
    ASSERT_NE(token, nullptr);
    ASSERT_TRUE(ImpersonateLoggedOnUser(token));
    ASSERT_EQ(RegOpenCurrentUser(KEY_READ, &cu), ERROR_SUCCESS);
    // Reverting before the reads shows that the handle stays with the user it was opened for: the
    // lookups below still go to bob's key and don't find alice's value.
    RevertToSelf();
    CloseHandle(token);
    EXPECT_FALSE(readDword(cu, L"Software\\App", L"v", v));
    // Preset to 9 so that the 0 checked below must have been written by the call.
    DWORD subKeys = 9;
    EXPECT_EQ(RegQueryInfoKeyW(cu, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 0u);
    RegCloseKey(cu);

    // HKEY_CURRENT_USER is resolved anew after the setting changes: the path that was readable as
    // alice is not there for bob.
    platform::setMachineSetting(L"ProcessUser", L"bob");
    EXPECT_FALSE(readDword(HKEY_CURRENT_USER, L"Software\\App", L"v", v));
}

TEST(Registry, NarrowCallsConvertNamesAndStrings) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Narrow", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &k, nullptr),
              ERROR_SUCCESS);
    // Narrow sizes count bytes: four characters and the NUL make 5. Stored as UTF-16 the same text
    // takes 10, and reading it through the narrow call gives 5 again.
    ASSERT_EQ(RegSetValueExA(k, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>("C:\\x"), 5),
              ERROR_SUCCESS);
    DWORD size = 0;
    ASSERT_EQ(RegQueryValueExW(k, L"path", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 10u);
    char buf[16] = {};
    size = sizeof buf;
    DWORD type = 0;
    ASSERT_EQ(RegQueryValueExA(k, "PATH", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(size, 5u);
    EXPECT_STREQ(buf, "C:\\x");

    // Narrow text is in the ANSI code page (1252 here).
    ASSERT_EQ(
        RegSetValueExA(k, "Caf\xe9", 0, REG_SZ, reinterpret_cast<const BYTE*>("\xe9t\xe9"), 4),
        ERROR_SUCCESS);
    std::vector<BYTE> wide(16);
    size = static_cast<DWORD>(wide.size());
    // Byte 0xE9 in the narrow name became U+00E9, which the wide name finds through its capital
    // U+00C9. The data was converted too: 4 narrow bytes read back as 8.
    ASSERT_EQ(RegQueryValueExW(k, L"caf\u00c9", nullptr, nullptr, wide.data(), &size),
              ERROR_SUCCESS);
    wide.resize(size);
    EXPECT_EQ(wide, utf16z(L"\u00e9t\u00e9"));
    RegCloseKey(k);
}

TEST(Registry, AnotherProcessSeesWritesAndNoneAreLost) {
    HKEY k = create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Shared");
    ASSERT_EQ(setDword(k, L"parent", 1), ERROR_SUCCESS);

    // Two processes and two threads write distinct values at once; every write survives.
    constexpr int kWrites = 25;
    // Forked before the thread is started, so the child is not copied while another thread might
    // be holding a lock. The handle k was opened earlier and works in the child as well.
    pid_t pid = ::fork();
    if (pid == 0) {
        // Once ok is false the remaining calls are skipped, and the exit status carries the
        // failure to the parent. The child leaves through _exit so that it doesn't go on into the
        // parent's tests.
        bool ok = true;
        DWORD v = 0;
        ok = ok && readDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Shared", L"parent", v) && v == 1;
        for (int i = 0; i < kWrites; ++i) {
            std::wstring name = L"child" + std::to_wstring(i);
            ok = ok && setDword(k, name.c_str(), static_cast<DWORD>(i)) == ERROR_SUCCESS;
        }
        ::_exit(ok ? 0 : 1);
    }
    // The thread does not check its statuses. A write that failed here shows as a missing value in
    // the count at the end.
    std::thread other([&] {
        for (int i = 0; i < kWrites; ++i) {
            std::wstring name = L"thread" + std::to_wstring(i);
            setDword(k, name.c_str(), static_cast<DWORD>(i));
        }
    });
    for (int i = 0; i < kWrites; ++i) {
        std::wstring name = L"self" + std::to_wstring(i);
        ASSERT_EQ(setDword(k, name.c_str(), static_cast<DWORD>(i)), ERROR_SUCCESS);
    }
    // Both writers must be finished before the count: the thread is joined and the child waited
    // for, or values still on their way would look lost.
    other.join();
    ASSERT_TRUE(platform::testing::childExitsWithin(pid, std::chrono::seconds(20)));

    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                               nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    // One value from the start and 25 from each of three writers: 1 + 3 * 25 = 76. The names
    // differ by prefix, so no write replaces another.
    EXPECT_EQ(values, 1u + 3 * kWrites);
    DWORD v = 0;
    EXPECT_TRUE(readDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Shared", L"child24", v));
    EXPECT_EQ(v, 24u);
    RegCloseKey(k);
}

TEST(Registry, ARewriteOfTheSameSizeByAnotherProcessIsSeen) {
    // A changed DWORD leaves the store file the same size, and the rewrites follow each other
    // within one tick of the file clock: the reader must still not keep its cached tree.
    HKEY k = create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Same");
    ASSERT_EQ(setDword(k, L"v", 0), ERROR_SUCCESS);
    // Each round reads first, so this process holds the tree with round - 1, then lets a child
    // write round. The read of the next round fails if that tree was kept.
    for (DWORD round = 1; round <= 20; ++round) {
        // 99 is outside the 0 to 20 written here, so it can't be taken for a stored value.
        DWORD seen = 99;
        ASSERT_TRUE(readDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Same", L"v", seen));
        ASSERT_EQ(seen, round - 1);
        pid_t pid = ::fork();
        if (pid == 0)
            ::_exit(setDword(k, L"v", round) == ERROR_SUCCESS ? 0 : 1);
        int status = 0;
        // The child's write must be complete before the next read, otherwise an old value could be
        // a matter of timing and not of a kept tree.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    DWORD last = 0;
    EXPECT_TRUE(readDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Same", L"v", last));
    EXPECT_EQ(last, 20u);
    RegCloseKey(k);
}

TEST(Registry, ACorruptStoreIsReportedAndKept) {
    RegCloseKey(create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\X"));
    std::string file = platform::rootDirectory() + "/.machine/registry.dat";
    std::string good = platform::testing::readFile(file);
    ASSERT_FALSE(good.empty());
    // Dropping the last three bytes leaves the start of the file intact, so the damage shows only
    // when the reader reaches the end.
    std::string bad = good.substr(0, good.size() - 3);
    platform::testing::writeFile(file, bad);

    HKEY k;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\X", 0, KEY_READ, &k),
              ERROR_REGISTRY_CORRUPT);
    // Creating must not treat an unreadable store as an empty one: it would then save a new file
    // over the keys that are still in the damaged one.
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Y", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &k, nullptr),
              ERROR_REGISTRY_CORRUPT);
    // Compared byte for byte after both a read and an attempted write, so what is left in the file
    // remains available for recovery.
    EXPECT_EQ(platform::testing::readFile(file), bad);
}

namespace {

// Builds a path of n parts named "d": levels(3) is d\d\d. The first part is there before the loop,
// so n should be at least 1.
std::wstring levels(size_t n) {
    std::wstring path = L"d";
    for (size_t i = 1; i < n; ++i)
        path += L"\\d";
    return path;
}

// Whether a fresh process (with no cached tree) reads the store.
bool anotherProcessReadsTheStore() {
    // The answer travels in the exit status, which is 0 only when "v" under SOFTWARE\Kept reads as
    // 7. That key must have been written before this is called. A child that ends by a signal
    // counts as a failure.
    pid_t pid = ::fork();
    if (pid == 0) {
        DWORD v = 0;
        ::_exit(readDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Kept", L"v", v) && v == 7 ? 0 : 1);
    }
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

TEST(Registry, KeysDeeperThanAHiveHoldsAreRefused) {
    // A key beside the deep path, for anotherProcessReadsTheStore to look for: if depth made the
    // store unreadable, this value would be lost along with the deep one.
    HKEY kept = create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Kept");
    ASSERT_EQ(setDword(kept, L"v", 7), ERROR_SUCCESS);
    RegCloseKey(kept);

    // 512 levels under the hive are allowed.
    HKEY deepest = create(HKEY_LOCAL_MACHINE, levels(512).c_str());
    // The handle must be good before it is used, as the attempts further down start from it.
    ASSERT_TRUE(deepest);
    EXPECT_EQ(setDword(deepest, L"bottom", 1), ERROR_SUCCESS);
    EXPECT_TRUE(anotherProcessReadsTheStore());

    HKEY k = nullptr;
    DWORD disposition = 0;
    // One level more than the path just created. The limit is checked against the whole path,
    // although its first 512 parts already exist.
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, levels(513).c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &k, &disposition),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(k, nullptr);
    // Nor from below, through a handle of the deepest key.
    EXPECT_EQ(
        RegCreateKeyExW(deepest, L"one\\more", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
        ERROR_INVALID_PARAMETER);
    // The refused call would have made two keys, at levels 513 and 514. Finding no "one" shows
    // that it did not create part of the path before failing.
    EXPECT_EQ(RegOpenKeyExW(deepest, L"one", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
    RegCloseKey(deepest);
    // Checked again after the refusals, to show that they left the store readable.
    EXPECT_TRUE(anotherProcessReadsTheStore());
}
