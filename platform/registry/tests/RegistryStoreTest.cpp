// The registry store file shared by processes: what another process sees after each kind of
// change, how far the file grows, and what a cut or old file reads as.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include <windows.h>

#include "platform/core/root.h"
#include "platform/core/text.h"
#include "platform/registry/RegistryStore.h"
#include "platform/testing/Bounded.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

namespace {

using platform::testing::readFile;
using platform::testing::runsInChildWithin;
using platform::testing::writeFile;

// Passed to each runsInChildWithin call below, including those made through inFreshChild, so one
// limit covers a child that does three thousand writes as well as one that does a single read.
constexpr auto kChildLimit = std::chrono::seconds(60);

// Built on each call instead of being kept in a static, so the path follows the root directory in
// force at that moment.
std::string storeFile() {
    return platform::rootDirectory() + "/.machine/registry.dat";
}

// Creates the missing keys along the whole path, or opens the key when it is there already. A
// failure is recorded with EXPECT, so the test goes on and gets a null handle. The caller closes
// the handle.
HKEY create(HKEY parent, const wchar_t* path) {
    HKEY k = nullptr;
    EXPECT_EQ(RegCreateKeyExW(parent, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS)
        << platform::toUtf8(path);
    return k;
}

// Hands back the status instead of checking it, because the cut-file test expects the write to
// fail.
LONG setDword(HKEY k, const wchar_t* name, DWORD v) {
    return RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
}

// The length comes from the string object, so no NUL is stored: "one" becomes a value of 3 bytes.
LONG setBytes(HKEY k, const wchar_t* name, const std::string& bytes) {
    return RegSetValueExW(k, name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(bytes.data()),
                          static_cast<DWORD>(bytes.size()));
}

// Opens the key by path on each call, so a test asks the store again instead of leaning on a
// handle it already has. The first failing status is returned: ERROR_FILE_NOT_FOUND can mean a
// missing key or a missing value. When the key does not open, out keeps its old content, so
// callers check the status before the number.
LONG readDword(const wchar_t* path, const wchar_t* name, DWORD& out) {
    HKEY k;
    LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &k);
    if (rc != ERROR_SUCCESS)
        return rc;
    DWORD size = 4;
    rc = RegQueryValueExW(k, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&out), &size);
    RegCloseKey(k);
    return rc;
}

// Appends one line for the key, one for each value in enumeration order, then recurses into the
// subkeys depth first. The handle stays the caller's. A failed ASSERT returns from this level
// alone, so the text is then incomplete while the callers above carry on.
void dumpKey(HKEY k, const std::wstring& path, std::string& out) {
    FILETIME time{};
    DWORD subKeys = 0, values = 0;
    ASSERT_EQ(RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                               nullptr, nullptr, nullptr, &time),
              ERROR_SUCCESS);
    // With the time in the text, comparing two dumps compares write times too: a process that took
    // over a change but stamped it with its own time would give different text.
    out += platform::toUtf8(path) + " @" + std::to_string(time.dwHighDateTime) + "." +
           std::to_string(time.dwLowDateTime) + "\n";
    for (DWORD i = 0; i < values; ++i) {
        // Names are limited to 63 characters and a NUL, and data to 64 bytes. Longer ones make the
        // enumeration return an error and fail the ASSERT, so keys meant for dumping must stay
        // within that.
        wchar_t name[64];
        DWORD nameLength = 64, type = 0;
        BYTE data[64];
        DWORD size = sizeof data;
        ASSERT_EQ(RegEnumValueW(k, i, name, &nameLength, nullptr, &type, data, &size),
                  ERROR_SUCCESS);
        out += "  " + platform::toUtf8(name) + " " + std::to_string(type) + " " +
               std::string(reinterpret_cast<char*>(data), size) + "\n";
    }
    for (DWORD i = 0; i < subKeys; ++i) {
        wchar_t name[64];
        // Set anew for each subkey, since the call takes the capacity in this variable and returns
        // the name's length in it.
        DWORD nameLength = 64;
        ASSERT_EQ(RegEnumKeyExW(k, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr),
                  ERROR_SUCCESS);
        HKEY child;
        ASSERT_EQ(RegOpenKeyExW(k, name, 0, KEY_READ, &child), ERROR_SUCCESS);
        dumpKey(child, path + L"\\" + name, out);
        RegCloseKey(child);
    }
}

// A key and everything below it as the calls show it: names, types, data and write times.
std::string dump(const wchar_t* path) {
    std::string out;
    HKEY k;
    // Any failure to open gives this text, not just an absent key. It differs from every real
    // dump, which starts with the path and a time.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &k) != ERROR_SUCCESS)
        return "missing";
    dumpKey(k, path, out);
    RegCloseKey(k);
    return out;
}

// Runs work in a child process that starts with no tree of the store in memory.
::testing::AssertionResult inFreshChild(const std::function<bool()>& work) {
    // The child starts with a copy of this process's memory, so the hooks have to run before work.
    // Otherwise a check could be answered from the inherited tree without the file being read.
    return runsInChildWithin(kChildLimit, [&] {
        platform::runResetHooks();
        return work();
    });
}

}  // namespace

// Three views of one state are compared: that of the child that made the changes, that of this
// process, which holds the tree from before them, and that of a child that has to read the file
// from the start. A change that is written but not picked up by a reader with an older tree fails
// the second, and one that is written wrongly fails the third.
TEST(RegistryStore, AnotherProcessSeesEveryKindOfChange) {
    HKEY mix = create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Mix");
    ASSERT_EQ(setBytes(mix, L"a", "one"), ERROR_SUCCESS);
    ASSERT_EQ(setBytes(mix, L"b", "two"), ERROR_SUCCESS);
    ASSERT_EQ(setBytes(mix, L"c", "three"), ERROR_SUCCESS);
    RegCloseKey(create(mix, L"x\\y"));
    RegCloseKey(create(mix, L"z\\deep"));
    HKEY x = create(mix, L"x");
    ASSERT_EQ(setBytes(x, L"in x", "gone soon"), ERROR_SUCCESS);
    RegCloseKey(x);
    const std::string before = dump(L"SOFTWARE\\Mix");  // this process now holds the tree

    // Memory changed in the child does not come back to this process, so the child passes its dump
    // through a file.
    const std::string afterFile = platform::rootDirectory() + "/after.txt";
    ASSERT_TRUE(runsInChildWithin(kChildLimit, [&] {
        HKEY k;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Mix", 0, KEY_ALL_ACCESS, &k) != 0)
            return false;
        // "B" addresses the value stored as "b", because names compare without case. The chain
        // stops at the first call that fails, and its failure reaches the parent as the child's
        // result.
        bool ok = setBytes(k, L"B", "TWO") == ERROR_SUCCESS &&  // the same value, new data
                  RegDeleteValueW(k, L"a") == ERROR_SUCCESS &&
                  setBytes(k, L"New", "four") == ERROR_SUCCESS &&
                  RegDeleteTreeW(k, L"z") == ERROR_SUCCESS &&
                  RegDeleteTreeW(k, L"x\\y") == ERROR_SUCCESS;
        HKEY w = nullptr, xk = nullptr;
        // Creating w\v adds two keys in one call, so a reader has to take over the parent and the
        // child together.
        ok = ok &&
             RegCreateKeyExW(k, L"w\\v", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &w, nullptr) ==
                 ERROR_SUCCESS &&
             setDword(w, L"n", 5) == ERROR_SUCCESS &&
             RegOpenKeyExW(k, L"x", 0, KEY_ALL_ACCESS, &xk) == ERROR_SUCCESS &&
             RegDeleteTreeW(xk, nullptr) == ERROR_SUCCESS;  // empties x itself
        writeFile(afterFile, dump(L"SOFTWARE\\Mix"));
        return ok;
    }));
    const std::string after = readFile(afterFile);
    // Guards the comparisons below: if the child had changed nothing, a reader that kept its old
    // tree would pass them.
    ASSERT_NE(after, before);
    EXPECT_EQ(dump(L"SOFTWARE\\Mix"), after);
    EXPECT_TRUE(inFreshChild([&] { return dump(L"SOFTWARE\\Mix") == after; }));
    RegCloseKey(mix);
}

// Covers both sides of compaction: the file must shrink back as it grows, and a reader whose tree
// dates from before the rewrites must notice that it can't just go on from its old position.
TEST(RegistryStore, ManyWritesKeepTheFileSmallAndAreSeen) {
    HKEY k = create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Grow");
    ASSERT_EQ(setDword(k, L"v", 0), ERROR_SUCCESS);
    DWORD seen = 99;
    ASSERT_EQ(readDword(L"SOFTWARE\\Grow", L"v", seen), ERROR_SUCCESS);

    // Each write appends a block of about 80 bytes: the file has been rewritten several times
    // over by the end, while this process kept the tree it read first.
    constexpr DWORD kWrites = 3000;
    // The child writes through k, the handle opened before it was started, so no new open comes
    // between the writes.
    ASSERT_TRUE(runsInChildWithin(kChildLimit, [&] {
        for (DWORD i = 1; i <= kWrites; ++i) {
            if (setDword(k, L"v", i) != ERROR_SUCCESS)
                return false;
        }
        return true;
    }));
    // Appending alone would leave about 3000 * 80 = 240,000 bytes. The limit is 98,304, so the
    // test passes only if old blocks are dropped along the way.
    EXPECT_LT(readFile(storeFile()).size(), 96u * 1024);
    // This process last read the value as 0 and must now arrive at 3000, the last write, not at
    // some value in between.
    ASSERT_EQ(readDword(L"SOFTWARE\\Grow", L"v", seen), ERROR_SUCCESS);
    EXPECT_EQ(seen, kWrites);
    EXPECT_TRUE(inFreshChild([&] {
        DWORD v = 0;
        return readDword(L"SOFTWARE\\Grow", L"v", v) == ERROR_SUCCESS && v == kWrites;
    }));
    RegCloseKey(k);
}

// The large value shares its key with the small one, so a block that repeated the key's other
// values would add over 40,000 bytes. The limit of 200 leaves room for just the changed value and
// its framing.
TEST(RegistryStore, AWriteAddsOnlyWhatItChanges) {
    HKEY k = create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Big");
    ASSERT_EQ(setBytes(k, L"blob", std::string(40000, 'b')), ERROR_SUCCESS);
    const size_t before = readFile(storeFile()).size();
    ASSERT_EQ(setDword(k, L"small", 1), ERROR_SUCCESS);
    const size_t after = readFile(storeFile()).size();
    // Also keeps the next check readable: the sizes are unsigned, so a file that had shrunk would
    // make the difference wrap to a huge number.
    EXPECT_GT(after, before);
    EXPECT_LT(after - before, 200u);
    RegCloseKey(k);
}

// Takes the file before and after one write, then tries every length that ends inside the block
// this write added. Both a read and a write must report the damage, and neither may touch the
// file.
TEST(RegistryStore, ACutChangeBlockIsReportedAndTheFileKept) {
    HKEY k = create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Cut");
    ASSERT_EQ(setDword(k, L"first", 1), ERROR_SUCCESS);
    const std::string before = readFile(storeFile());
    ASSERT_EQ(setDword(k, L"second", 2), ERROR_SUCCESS);
    RegCloseKey(k);
    const std::string whole = readFile(storeFile());
    ASSERT_GT(whole.size(), before.size());
    // The loop relies on this: if the write had rewritten the file, before.size() would not be the
    // start of the last block and the cuts would fall elsewhere.
    ASSERT_EQ(whole.compare(0, before.size(), before), 0) << "the write appended its block";

    // Starts one byte into the block, because a cut at before.size() itself gives the valid store
    // of the earlier moment. With a block of 80 bytes the loop would try 79 lengths.
    for (size_t cut = before.size() + 1; cut < whole.size(); ++cut) {
        const std::string bad = whole.substr(0, cut);
        writeFile(storeFile(), bad);
        HKEY opened = nullptr;
        EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Cut", 0, KEY_READ, &opened),
                  ERROR_REGISTRY_CORRUPT)
            << "cut at " << cut << " of " << whole.size();
        // Writing to the hive itself needs no open of the damaged key, so this shows that the
        // write reads the file and refuses before it adds anything.
        EXPECT_EQ(setDword(HKEY_LOCAL_MACHINE, L"other", 3), ERROR_REGISTRY_CORRUPT)
            << "cut at " << cut;
        EXPECT_EQ(readFile(storeFile()), bad) << "cut at " << cut;
    }
    // With the full bytes back, the same process must read the value: the corrupt result belongs
    // to the file's content and is not remembered.
    writeFile(storeFile(), whole);
    DWORD v = 0;
    EXPECT_EQ(readDword(L"SOFTWARE\\Cut", L"second", v), ERROR_SUCCESS);
    EXPECT_EQ(v, 2u);
}

namespace {

// Least significant byte first, by shifting, so the bytes don't depend on the machine's own order:
// 7 becomes 07 00 00 00.
void putU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The same order over eight bytes. The lock file tests use it for the write count as well: 5
// becomes 05 followed by seven zero bytes.
void putU64(std::string& out, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The length counts bytes and no terminator follows: "Old" is written as 03 00 00 00 and then its
// three letters.
void putName(std::string& out, const std::string& name) {
    putU32(out, static_cast<uint32_t>(name.size()));
    out += name;
}

// A key with no values and one subkey (or none when the name is empty).
void putKey(std::string& out, const std::string& name, const std::string& child) {
    // The fields go out in the order name, time, value count, subkey count. The child's name is
    // not written here, it just decides the last count, so the caller must append the child's own
    // record directly after this one.
    putName(out, name);
    putU64(out, 132000000000000000ull);
    putU32(out, 0);
    putU32(out, child.empty() ? 0 : 1);
}

}  // namespace

TEST(RegistryStore, AStoreOfTheFirstLayoutIsReadAndRewrittenByTheNextWrite) {
    // HKEY_LOCAL_MACHINE\SOFTWARE\Old with the DWORD "Kept" = 7.
    std::string old = "QREGSTO1";
    // Each key announces one subkey and the next call supplies it, so the records nest by their
    // order alone. Swapping two calls would describe another tree.
    putKey(old, "", "HKEY_LOCAL_MACHINE");
    putKey(old, "HKEY_LOCAL_MACHINE", "SOFTWARE");
    putKey(old, "SOFTWARE", "Old");
    // Spelled out field by field because putKey writes a value count of 0, while this key has one
    // value between its counts.
    putName(old, "Old");
    putU64(old, 132000000000000000ull);
    putU32(old, 1);
    putName(old, "Kept");
    putU32(old, REG_DWORD);
    putU32(old, 4);
    // The explicit length is needed: built from the literal alone, the string would end at the
    // first zero byte and hold just the 07, three bytes short of the size written before it.
    old += std::string("\x07\x00\x00\x00", 4);
    putU32(old, 0);
    writeFile(storeFile(), old);
    // Drops the tree in memory, so the next read has to come from the file just put in place.
    platform::runResetHooks();

    DWORD v = 0;
    // Asks for "kept" although the file says "Kept": names from the old layout go through the same
    // case folding as new ones.
    ASSERT_EQ(readDword(L"SOFTWARE\\Old", L"kept", v), ERROR_SUCCESS);
    EXPECT_EQ(v, 7u);
    EXPECT_EQ(readFile(storeFile()), old) << "a read leaves the file as it is";

    HKEY k = create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Old");
    ASSERT_EQ(setDword(k, L"Added", 8), ERROR_SUCCESS);
    RegCloseKey(k);
    // The first eight bytes name the layout. One added value is enough to move the whole file from
    // the first to the second.
    EXPECT_EQ(readFile(storeFile()).substr(0, 8), "QREGSTO2");
    // "Kept" shows that the conversion carried the old content over, and "Added" that the write
    // which caused it was not lost.
    EXPECT_TRUE(inFreshChild([] {
        DWORD kept = 0, added = 0;
        return readDword(L"SOFTWARE\\Old", L"Kept", kept) == ERROR_SUCCESS && kept == 7 &&
               readDword(L"SOFTWARE\\Old", L"Added", added) == ERROR_SUCCESS && added == 8;
    }));
}

// Takes away a value from the middle, the first and the last, then checks each remaining one by
// index and by name. Removal shifts the positions of those behind it, so a name lookup that still
// used old positions would return a neighbour's data.
TEST(RegistryStore, RemovedValuesLeaveTheOthersInOrderAndFound) {
    HKEY k = create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Order");
    // The data equals the digit in the name, so a value found under the wrong name shows at once.
    for (DWORD i = 0; i < 10; ++i)
        ASSERT_EQ(setDword(k, (L"v" + std::to_wstring(i)).c_str(), i), ERROR_SUCCESS);
    for (const wchar_t* name : {L"V3", L"v0", L"V9"})
        ASSERT_EQ(RegDeleteValueW(k, name), ERROR_SUCCESS) << platform::toUtf8(name);
    ASSERT_EQ(setDword(k, L"v3", 33), ERROR_SUCCESS);  // comes back last

    const std::vector<std::pair<std::wstring, DWORD>> expected = {
        {L"v1", 1}, {L"v2", 2}, {L"v4", 4}, {L"v5", 5},
        {L"v6", 6}, {L"v7", 7}, {L"v8", 8}, {L"v3", 33}};
    for (DWORD i = 0; i < expected.size(); ++i) {
        wchar_t name[16];
        // The capacity and the size are set in each round, since the call overwrites both with
        // what it returned.
        DWORD length = 16, data = 0, size = 4;
        ASSERT_EQ(RegEnumValueW(k, i, name, &length, nullptr, nullptr,
                                reinterpret_cast<BYTE*>(&data), &size),
                  ERROR_SUCCESS)
            << "index " << i;
        EXPECT_EQ(name, expected[i].first) << "index " << i;
        DWORD byName = 0;
        // "v4" is looked up as "V4", so the answer can't come from an exact match of the stored
        // spelling.
        std::wstring upper = L"V" + expected[i].first.substr(1);
        ASSERT_EQ(readDword(L"SOFTWARE\\Order", upper.c_str(), byName), ERROR_SUCCESS)
            << platform::toUtf8(upper);
        EXPECT_EQ(byName, expected[i].second) << platform::toUtf8(upper);
    }
    DWORD gone = 0;
    EXPECT_EQ(readDword(L"SOFTWARE\\Order", L"v0", gone), ERROR_FILE_NOT_FOUND);
    RegCloseKey(k);
}

namespace {

// Replaces the store file with other bytes under a new inode, as a restore from a copy does.
void replaceStore(const std::string& bytes) {
    const std::string copy = storeFile() + ".copy";
    writeFile(copy, bytes);
    ASSERT_EQ(::rename(copy.c_str(), storeFile().c_str()), 0);
}

}  // namespace

// Reads check the store through a descriptor kept open: a store put in place by a rename, or
// removed, must be read again all the same.
TEST(RegistryStore, AStoreReplacedOrEditedUnderAReaderIsReadAgain) {
    HKEY k = create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Kept");
    ASSERT_EQ(setDword(k, L"v", 1), ERROR_SUCCESS);
    // The two snapshots differ in the value of v, 1 in first and 2 in second, which is how the
    // reads below tell which file was used.
    const std::string first = readFile(storeFile());
    ASSERT_EQ(setDword(k, L"v", 2), ERROR_SUCCESS);
    const std::string second = readFile(storeFile());
    DWORD v = 0;
    ASSERT_EQ(readDword(L"SOFTWARE\\Kept", L"v", v), ERROR_SUCCESS);
    EXPECT_EQ(v, 2u);

    // Puts an older state back. The reader must return to 1, so it can't treat its own tree as
    // right just because it is further on.
    replaceStore(first);
    ASSERT_EQ(readDword(L"SOFTWARE\\Kept", L"v", v), ERROR_SUCCESS);
    EXPECT_EQ(v, 1u) << "a store renamed into place";
    ASSERT_EQ(::unlink(storeFile().c_str()), 0);
    // An absent file reads as a store without keys, so the error is the one for a missing key, not
    // the one for a corrupt store.
    EXPECT_EQ(readDword(L"SOFTWARE\\Kept", L"v", v), ERROR_FILE_NOT_FOUND) << "a removed store";
    replaceStore(second);
    ASSERT_EQ(readDword(L"SOFTWARE\\Kept", L"v", v), ERROR_SUCCESS);
    EXPECT_EQ(v, 2u) << "a store renamed into place again";
    RegCloseKey(k);
}

// A lock file of the first layout holds the write count alone: a process that opens it reads
// no snapshot rewrites yet, gives it the full layout, and its writes are seen by a process
// that had the file open before.
TEST(RegistryStore, ALockFileOfTheWriteCountAloneIsReadAndExtended) {
    HKEY k = create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Counted");
    ASSERT_EQ(setDword(k, L"v", 1), ERROR_SUCCESS);
    RegCloseKey(k);
    const std::string lockFile = platform::rootDirectory() + "/.machine/registry.lock";
    std::string writesAlone;
    // 5 is an arbitrary start that the single write below must carry on from; a counter begun anew
    // would end at 1.
    putU64(writesAlone, 5);
    writeFile(lockFile, writesAlone);
    // The child reads before it writes, so the short lock file is met by both paths in turn.
    EXPECT_TRUE(inFreshChild([] {
        DWORD v = 0;
        HKEY child = nullptr;
        return readDword(L"SOFTWARE\\Counted", L"v", v) == ERROR_SUCCESS && v == 1 &&
               RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Counted", 0, KEY_ALL_ACCESS, &child) ==
                   ERROR_SUCCESS &&
               setDword(child, L"v", 2) == ERROR_SUCCESS && RegCloseKey(child) == ERROR_SUCCESS;
    }));
    DWORD v = 0;
    ASSERT_EQ(readDword(L"SOFTWARE\\Counted", L"v", v), ERROR_SUCCESS);
    EXPECT_EQ(v, 2u);
    const std::string counts = readFile(lockFile);
    // Two counters of eight bytes each: the file grew from 8 bytes to the full layout.
    ASSERT_EQ(counts.size(), 16u);
    std::string expected;
    // 5 + 1 = 6: the child's one write counts, while its read and its two opens add nothing.
    putU64(expected, 6);
    EXPECT_EQ(counts.substr(0, 8), expected) << "the write count went on from the old one";
}

// Any process may cut the lock file: one that has it open reads the store as before, the cut
// counts as no write, and the next write is seen by every reader.
TEST(RegistryStore, ALockFileCutUnderAReaderIsReadAsEmpty) {
    HKEY k = create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\CutLock");
    ASSERT_EQ(setDword(k, L"v", 1), ERROR_SUCCESS);
    RegCloseKey(k);
    const std::string lockFile = platform::rootDirectory() + "/.machine/registry.lock";
    // 0 leaves no byte of the count and 5 ends in the middle of its eight bytes, so both an absent
    // and a partial count are tried.
    for (off_t length : {0, 5}) {
        EXPECT_TRUE(inFreshChild([&] {
            DWORD v = 0;
            // This read has to come before the cut: it makes the child open the lock file, and the
            // case is about a file shortened while open.
            if (readDword(L"SOFTWARE\\CutLock", L"v", v) != ERROR_SUCCESS || v != 1)
                return false;
            if (::truncate(lockFile.c_str(), length) != 0)
                return false;
            // Cleared so that the 1 from the first read can't stand in for the result of the
            // second.
            v = 0;
            return readDword(L"SOFTWARE\\CutLock", L"v", v) == ERROR_SUCCESS && v == 1;
        })) << "cut to "
            << length;
    }
    // Writes after both cuts, to show that a shortened lock file doesn't stop later changes from
    // being counted and seen.
    k = create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\CutLock");
    ASSERT_EQ(setDword(k, L"v", 2), ERROR_SUCCESS);
    RegCloseKey(k);
    EXPECT_TRUE(inFreshChild([] {
        DWORD v = 0;
        return readDword(L"SOFTWARE\\CutLock", L"v", v) == ERROR_SUCCESS && v == 2;
    }));
    EXPECT_EQ(readFile(lockFile).size(), 16u);
}

// Works on Key objects directly, without a store file, so a failure points at the name comparison
// itself. Values and subkeys are both looked up in other spellings.
TEST(RegistryStore, KeyLookupsFoldAsciiAndLatin1CapitalsOnly) {
    platform::registry::Key root;
    platform::registry::Key* child = root.addChild(L"Caf\u00c9 Printers");
    ASSERT_NE(child, nullptr);
    // The two values hold different data, so the last checks can tell which one was found.
    child->setValue(L"Printer Driver", REG_SZ, {1, 0});
    child->setValue(L"\u00d7Times", REG_SZ, {2, 0});
    struct Case {
        const wchar_t* name;
        bool found;
    };
    // The capitals from U+00C0 to U+00DE lie 0x20 below their small letters, except that U+00D7 is
    // the multiplication sign: 0xD7 + 0x20 = 0xF7, the division sign. A fold that added 0x20
    // across the whole range would make those two names equal. The names one letter short and one
    // letter long catch a comparison that stops early.
    const Case values[] = {
        {L"Printer Driver", true},
        {L"PRINTER DRIVER", true},
        {L"printer driver", true},
        {L"Printer Drive", false},
        {L"Printer Drivers", false},
        {L"\u00d7times", true},
        {L"\u00f7times", false},  // the division sign is no folded multiplication sign
        {L"", false},
    };
    // A name can be given as a pointer or as a std::wstring, and both ways must agree on each
    // case.
    for (const Case& c : values) {
        EXPECT_EQ(child->value(c.name) != nullptr, c.found) << "by pointer: " << c.name;
        EXPECT_EQ(child->value(std::wstring(c.name)) != nullptr, c.found) << "by text: " << c.name;
    }
    // The accented capital U+00C9 matches U+00E9, but a plain "e" does not: case is folded,
    // accents are kept.
    const Case children[] = {
        {L"Caf\u00c9 Printers", true},
        {L"caf\u00e9 printers", true},
        {L"CAF\u00c9 PRINTERS", true},
        {L"Cafe Printers", false},
        {L"", false},
    };
    // Compares with the known child's address, so a hit on some other object would not count as
    // found.
    for (const Case& c : children)
        EXPECT_EQ(root.child(c.name) == child, c.found) << c.name;
    // Lookups one after another each answer their own name.
    EXPECT_EQ(child->value(L"printer driver")->data, (std::vector<BYTE>{1, 0}));
    EXPECT_EQ(child->value(L"\u00d7TIMES")->data, (std::vector<BYTE>{2, 0}));
}

TEST(RegistryStore, KeyPathsSplitAtBackslashesAndDropEmptyParts) {
    using platform::registry::Path;
    struct Case {
        const wchar_t* path;
        Path parts;
    };
    // In the source each backslash is written twice: the third case is three separators and gives
    // no part, and "Double" and "Separator" stand two separators apart and still give two parts.
    // Spaces, letter case and accents come through unchanged.
    const Case cases[] = {
        {L"", {}},
        {L"\\", {}},
        {L"\\\\\\", {}},
        {L"A", {L"A"}},
        {L"SOFTWARE\\Maker\\Product", {L"SOFTWARE", L"Maker", L"Product"}},
        {L"\\Leading\\Trailing\\", {L"Leading", L"Trailing"}},
        {L"Double\\\\Separator", {L"Double", L"Separator"}},
        {L"x\\y", {L"x", L"y"}},
        {L"Printer Driver Data\\caf\u00e9", {L"Printer Driver Data", L"caf\u00e9"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::registry::splitPath(c.path), c.parts) << c.path;
}
