/*
 * Drives the exported profile calls against real files and checks the answers, the returned
 * buffers and the bytes left on disk. Input files are written byte for byte through the host path,
 * so the parser is tested without help from the profile writer. Reads mostly go through one helper
 * that hands over a pre-filled buffer, which shows both what a call wrote and where it stopped.
 * The later tests cover what single calls cannot show: two processes writing at once, a write that
 * fails midway, and a parse kept in memory while its file or the code page changes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <windows.h>

#include "platform/core/faults.h"
#include "platform/core/root.h"
#include "platform/testing/Bounded.h"
#include "platform/testing/TempRoot.h"

using platform::testing::readFile;
using platform::testing::writeFile;

namespace {

const wchar_t* kIni = L"C:\\Drivers\\tonvexcl.ini";

void writeIni(const std::wstring& path, const std::string& bytes) {
    writeFile(platform::hostPath(path), bytes);
}

// Mixes CRLF and LF line ends, blanks around names and values, matched and unmatched quotes, a key
// without an equals sign, and keys and sections repeated in another case. The expected lengths and
// lists in the tests below are counted from this text, so a change here means recounting them.
const char* kSample =
    "; settings\r\n"
    "[Common_Scope]\r\n"
    "CapsDB_DllName = tonvexcd.dll\r\n"
    "Quoted=\"  spaced  \"\r\n"
    "Single='x'\r\n"
    "Mixed=\"x'\r\n"
    "dup=first\r\n"
    "DUP=second\r\n"
    "  ;commented=1\r\n"
    "NoValue\r\n"
    "\r\n"
    "[ui_scope]\n"
    "GUI_DllName=tonvexug.dll\n"
    "[common_scope]\n"
    "later=hidden\n";

struct Read {
    DWORD result;
    std::wstring text;  // the whole returned buffer up to the answer plus two
};

// The buffer starts full of '#', so a character the call did not write stays visible. The text
// takes two characters past the answer but stops at the size: a 12-character value in 260 gives 14
// characters (value, NUL, '#'), in a size of 13 it gives 13.
Read read(const wchar_t* section, const wchar_t* key, const wchar_t* def, DWORD size,
          const wchar_t* file = kIni) {
    std::vector<wchar_t> buf(size + 2, L'#');
    DWORD n = GetPrivateProfileStringW(section, key, def, buf.data(), size, file);
    size_t shown = std::min<size_t>(size, n + 2);
    return {n, std::wstring(buf.data(), shown)};
}

// The length is passed because the expected texts hold NULs, and a string built from the pointer
// alone would end at the first one.
std::wstring z(const wchar_t* s, size_t n) {
    return std::wstring(s, n);
}

}  // namespace

TEST(Profile, ValuesAndTheirTruncation) {
    writeIni(kIni, kSample);
    struct Case {
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* def;
        DWORD size;
        DWORD result;
        std::wstring text;
    };
    // The 12-character DLL name fits exactly in 13 with its NUL; in 12 it loses its last letter.
    // Quotes come off only as a matching pair, so Mixed keeps both of its marks, and the blanks
    // inside Quoted survive because trimming happens before unquoting. NoValue is found with an
    // empty value, so its default is not used, while the line starting with a semicolon is a
    // comment and never matches as a key.
    const Case cases[] = {
        {L"common_scope", L"capsdb_dllname", nullptr, 260, 12, z(L"tonvexcd.dll\0#", 14)},
        {L"COMMON_SCOPE", L"CapsDB_DllName", nullptr, 13, 12, z(L"tonvexcd.dll\0", 13)},
        // A cut value answers size - 1.
        {L"common_scope", L"CapsDB_DllName", nullptr, 12, 11, z(L"tonvexcd.dl\0", 12)},
        {L"common_scope", L"CapsDB_DllName", nullptr, 2, 1, z(L"t\0", 2)},
        {L"common_scope", L"CapsDB_DllName", nullptr, 1, 0, z(L"\0", 1)},
        {L"common_scope", L"Quoted", nullptr, 260, 10, z(L"  spaced  \0#", 12)},
        {L"common_scope", L"Single", nullptr, 260, 1, z(L"x\0#", 3)},
        {L"common_scope", L"Mixed", nullptr, 260, 3, z(L"\"x'\0#", 5)},
        {L"common_scope", L"dup", nullptr, 260, 5, z(L"first\0#", 7)},
        {L"common_scope", L"NoValue", L"d", 260, 0, z(L"\0#", 2)},
        // The first section of a name wins; a later one is not read.
        {L"common_scope", L"later", L"none", 260, 4, z(L"none\0#", 6)},
        {L"common_scope", L";commented", L"", 260, 0, z(L"\0#", 2)},
        {L"ui_scope", L"GUI_DllName", nullptr, 260, 12, z(L"tonvexug.dll\0#", 14)},
        // Defaults lose their trailing blanks and are cut like values.
        {L"ui_scope", L"missing", L"def  ", 260, 3, z(L"def\0#", 5)},
        {L"ui_scope", L"missing", L"default", 4, 3, z(L"def\0", 4)},
        {L"nosection", L"missing", nullptr, 260, 0, z(L"\0#", 2)},
    };
    for (const auto& c : cases) {
        Read r = read(c.section, c.key, c.def, c.size);
        EXPECT_EQ(r.result, c.result) << c.key << " " << c.size;
        EXPECT_EQ(r.text, c.text) << c.key << " " << c.size;
    }
}

TEST(Profile, ListsAndTheirTruncation) {
    writeIni(kIni, kSample);
    struct Case {
        const wchar_t* section;
        DWORD size;
        DWORD result;
        std::wstring text;
    };
    // A name is copied whole only if it, its NUL and the closing NUL fit. With size 22,
    // Common_Scope and its NUL take 13, and ui_scope would need 13 + 8 + 2 = 23, so 20 - 13 = 7 of
    // its letters are copied and the answer is 20. With size 14 the first name just fits, but the
    // second does not, and the two closing NULs go at 12 and 13. An empty list still writes two
    // NULs.
    const Case cases[] = {
        // Section names (each once), then a list cut in its last name answers size - 2.
        {nullptr, 100, 22, z(L"Common_Scope\0ui_scope\0\0#", 24)},
        {nullptr, 23, 22, z(L"Common_Scope\0ui_scope\0\0", 23)},
        {nullptr, 22, 20, z(L"Common_Scope\0ui_scop\0\0", 22)},
        {nullptr, 15, 13, z(L"Common_Scope\0\0\0", 15)},
        {nullptr, 14, 12, z(L"Common_Scope\0\0", 14)},
        {nullptr, 5, 3, z(L"Com\0\0", 5)},
        {nullptr, 2, 0, z(L"\0\0", 2)},
        // Key names of the first section of the name.
        {L"common_scope", 100, 47,
         z(L"CapsDB_DllName\0Quoted\0Single\0Mixed\0dup\0NoValue\0\0#", 49)},
        {L"ui_scope", 5, 3, z(L"GUI\0\0", 5)},
        {L"nosection", 10, 0, z(L"\0\0", 2)},
    };
    for (const auto& c : cases) {
        // The null key asks for a list, and a list request never falls back to the default, so
        // this text must not show up in any result.
        Read r = read(c.section, nullptr, L"ignored", c.size);
        EXPECT_EQ(r.result, c.result) << c.size;
        EXPECT_EQ(r.text, c.text) << c.size;
    }
    wchar_t names[64];
    EXPECT_EQ(GetPrivateProfileSectionNamesW(names, 64, kIni), 22u);
    char narrow[64];
    EXPECT_EQ(GetPrivateProfileSectionNamesA(narrow, 64, "C:\\Drivers\\tonvexcl.ini"), 22u);
    EXPECT_EQ(std::string(narrow, 23), std::string("Common_Scope\0ui_scope\0\0", 23));
    EXPECT_EQ(GetPrivateProfileSectionNamesA(narrow, 5, "C:\\Drivers\\tonvexcl.ini"), 3u);
    EXPECT_EQ(std::string(narrow, 5), std::string("Com\0\0", 5));

    // This call returns whole key=value lines instead of names: 11 + 1 + 12 characters and a NUL
    // make 25, with the closing NUL not counted.
    EXPECT_EQ(GetPrivateProfileSectionW(L"ui_scope", names, 64, kIni), 25u);
    EXPECT_EQ(std::wstring(names, 26), z(L"GUI_DllName=tonvexug.dll\0\0", 26));
}

// A missing file is not a failure for the caller: a value read gives the default, a list read an
// empty list and an integer read its own default. Only the last error tells that the file was
// absent.
TEST(Profile, MissingFile) {
    Read r = read(L"s", L"k", L"fallback", 260, L"C:\\nowhere\\x.ini");
    EXPECT_EQ(r.result, 8u);
    EXPECT_EQ(r.text, z(L"fallback\0#", 10));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    r = read(nullptr, nullptr, nullptr, 10, L"C:\\nowhere\\x.ini");
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(r.text, z(L"\0\0", 2));
    EXPECT_EQ(GetPrivateProfileIntW(L"s", L"k", 7, L"C:\\nowhere\\x.ini"), 7u);
}

TEST(Profile, Integers) {
    writeIni(kIni,
             "[n]\nnum=42\nneg=-5\nhex=0x1F\njunk=abc\nlead=12abc\nempty=\nspaced= 9 \nq=\"3\"\n");
    struct Case {
        const char* key;
        UINT value;
    };
    // The default is used for a missing key and for an empty value, but text without leading
    // digits gives 0. Digits are read up to the first character that is not one, so 12abc gives
    // 12, and a negative number comes back wrapped to unsigned. The quotes around 3 are gone
    // before the number is parsed.
    const Case cases[] = {{"num", 42},    {"neg", static_cast<UINT>(-5)},
                          {"hex", 31},    {"junk", 0},
                          {"lead", 12},   {"empty", 99},
                          {"spaced", 9},  {"q", 3},
                          {"missing", 99}};
    for (const auto& c : cases) {
        EXPECT_EQ(GetPrivateProfileIntA("n", c.key, 99, "C:\\Drivers\\tonvexcl.ini"), c.value)
            << c.key;
    }
    EXPECT_EQ(GetPrivateProfileIntW(L"N", L"NUM", 0, kIni), 42u);
}

TEST(Profile, Encodings) {
    // UTF-16 with its byte-order mark.
    std::u16string u = u"[s]\r\nname=caf\u00e9 \u65e5\U0001F600\r\n";
    std::string bytes = "\xFF\xFE";
    // Each UTF-16 unit goes out low byte first, to match the FF FE mark. The emoji takes two
    // units, so a surrogate pair has to survive decoding as well.
    for (char16_t c : u) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    writeIni(L"C:\\Drivers\\u16.ini", bytes);
    Read r = read(L"s", L"name", nullptr, 260, L"C:\\Drivers\\u16.ini");
    EXPECT_EQ(r.text.substr(0, r.result), L"caf\u00e9 \u65e5\U0001F600");
    char narrow[64];
    DWORD n = GetPrivateProfileStringA("s", "name", "", narrow, 64, "C:\\Drivers\\u16.ini");
    // The narrow call converts to the ANSI code page, where the last two characters have no
    // equivalent. Each becomes a single question mark, even the one stored as two units.
    EXPECT_EQ(std::string(narrow, n), "caf\xE9 ??");

    // Narrow files are in the ANSI code page.
    writeIni(L"C:\\Drivers\\ansi.ini", "[s]\nname=caf\xE9\n");
    r = read(L"s", L"name", nullptr, 260, L"C:\\Drivers\\ansi.ini");
    EXPECT_EQ(r.text.substr(0, r.result), L"caf\u00e9");
    platform::setMachineSetting(L"AnsiCodePage", L"932");
    writeIni(L"C:\\Drivers\\sjis.ini", "[s]\nname=\x93\xFA\x96\x7B\n");
    r = read(L"s", L"name", nullptr, 260, L"C:\\Drivers\\sjis.ini");
    EXPECT_EQ(r.text.substr(0, r.result), L"\u65e5\u672c");
}

TEST(Profile, Writing) {
    const wchar_t* file = L"C:\\Drivers\\w.ini";
    ASSERT_EQ(::mkdir(platform::hostPath(L"C:\\Drivers").c_str(), 0777), 0);
    ASSERT_TRUE(WritePrivateProfileStringW(L"sec", L"key", L"value", file));
    EXPECT_EQ(readFile(platform::hostPath(file)), "[sec]\r\nkey=value\r\n");
    // The match ignores case and the line keeps the spelling it already had, so the file still
    // says key under [sec].
    ASSERT_TRUE(WritePrivateProfileStringW(L"SEC", L"KEY", L"changed", file));
    ASSERT_TRUE(WritePrivateProfileStringA("sec", "more", "caf\xE9", "C:\\Drivers\\w.ini"));
    ASSERT_TRUE(WritePrivateProfileStringW(L"other", L"a", L"1", file));
    // A new section is set off by one blank line, which is added only when the file does not
    // already end in one.
    EXPECT_EQ(readFile(platform::hostPath(file)),
              "[sec]\r\nkey=changed\r\nmore=caf\xE9\r\n\r\n[other]\r\na=1\r\n");
    ASSERT_TRUE(WritePrivateProfileStringW(L"sec", L"key", nullptr, file));
    ASSERT_TRUE(WritePrivateProfileStringW(L"other", nullptr, nullptr, file));
    // A null value removes one line, while a null key removes the header and everything up to the
    // next header. The blank line stays because it stands before [other] and so belongs to [sec].
    EXPECT_EQ(readFile(platform::hostPath(file)), "[sec]\r\nmore=caf\xE9\r\n\r\n");
    Read r = read(L"sec", L"more", nullptr, 260, file);
    EXPECT_EQ(r.text.substr(0, r.result), L"caf\u00e9");

    // Comments and the rest of the file stay as they were.
    writeIni(kIni, kSample);
    ASSERT_TRUE(
        WritePrivateProfileStringW(L"ui_scope", L"Resource_DllName", L"tonvexur.dll", kIni));
    std::string after = readFile(platform::hostPath(kIni));
    EXPECT_NE(after.find("; settings\r\n"), std::string::npos);
    // The untouched lines keep their text, but the file is written out with CRLF throughout, so
    // the LF after the GUI_DllName line has become CRLF here.
    EXPECT_NE(
        after.find("GUI_DllName=tonvexug.dll\r\nResource_DllName=tonvexur.dll\r\n[common_scope]"),
        std::string::npos);

    // A UTF-16 file stays UTF-16.
    std::string u16 = "\xFF\xFE[\0s\0]\0\r\0\n\0";
    writeIni(L"C:\\Drivers\\u16.ini", u16);
    ASSERT_TRUE(WritePrivateProfileStringW(L"s", L"k", L"\u65e5", L"C:\\Drivers\\u16.ini"));
    // Only the mark is compared as bytes. The value is checked by reading it back, and being
    // outside code page 1252 it would not survive a narrow file.
    EXPECT_EQ(readFile(platform::hostPath(L"C:\\Drivers\\u16.ini")).substr(0, 2), "\xFF\xFE");
    r = read(L"s", L"k", nullptr, 260, L"C:\\Drivers\\u16.ini");
    EXPECT_EQ(r.text.substr(0, r.result), L"\u65e5");

    // The writer does not create the folders of the target, so a missing one fails the call.
    EXPECT_FALSE(WritePrivateProfileStringW(L"s", L"k", L"v", L"C:\\No\\Such\\x.ini"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // A null section is accepted only when key and value are null too, which is a flush request
    // and succeeds.
    EXPECT_FALSE(WritePrivateProfileStringW(nullptr, L"k", L"v", file));

    // A bare name lies in the Windows folder.
    ASSERT_EQ(::mkdir(platform::hostPath(L"C:\\Windows").c_str(), 0777), 0);
    ASSERT_TRUE(WritePrivateProfileStringW(L"s", L"k", L"v", L"bare.ini"));
    EXPECT_EQ(readFile(platform::hostPath(L"C:\\Windows\\bare.ini")), "[s]\r\nk=v\r\n");
}

TEST(Profile, WritesOfTwoProcessesDoNotLoseEachOther) {
    // Every write reads the file, changes it and replaces it whole. Without the lock, one process
    // could write back a copy read before the other's change, and that key would vanish from the
    // final count.
    const wchar_t* file = L"C:\\shared.ini";
    const int perProcess = 40;
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        pid_t pid = ::fork();
        if (pid == 0) {
            bool ok = true;
            for (int i = 0; i < perProcess; ++i) {
                std::wstring key = L"p" + std::to_wstring(c) + L"_" + std::to_wstring(i);
                // The write stands before the && so that it still runs after an earlier one has
                // failed.
                ok = WritePrivateProfileStringW(L"s", key.c_str(), L"v", file) && ok;
            }
            ::_exit(ok ? 0 : 1);
        }
        children[c] = pid;
    }
    for (pid_t pid : children)
        EXPECT_TRUE(platform::testing::childExitsWithin(pid, std::chrono::seconds(20)));
    std::vector<wchar_t> keys(4096);
    DWORD n = GetPrivateProfileStringW(L"s", nullptr, nullptr, keys.data(), 4096, file);
    int count = 0;
    // The answer counts the NUL after each name but not the closing one, so the NULs in this range
    // equal the number of keys. The 80 keys need at most 480 characters, so the list is not cut.
    for (DWORD i = 0; i < n; ++i)
        if (keys[i] == 0)
            ++count;
    EXPECT_EQ(count, 2 * perProcess);
}

TEST(Profile, AFailedWriteKeepsTheFile) {
    writeIni(kIni, kSample);
    // With -1 all the bytes reach the temporary file before the failure, with 10 only the first
    // ten do. Either way the rename is never reached and the temporary file is removed.
    for (long long partial : {-1ll, 10ll}) {
        SCOPED_TRACE(partial);
        platform::faults::Fault fault;
        fault.partialBytes = partial;
        platform::faults::arm("WritePrivateProfileString", fault);
        EXPECT_FALSE(WritePrivateProfileStringW(L"ui_scope", L"k", L"v", kIni));
        EXPECT_EQ(GetLastError(), ERROR_WRITE_FAULT);
        // Comparing the whole content also proves the file was not rewritten, since a rewrite
        // would have turned its LF line ends into CRLF.
        EXPECT_EQ(readFile(platform::hostPath(kIni)), kSample);
        EXPECT_FALSE(PathFileExistsW(L"C:\\Drivers\\tonvexcl.ini.~wr"));
    }
    // The next write goes through, keeping the hidden attribute the file had.
    ASSERT_TRUE(SetFileAttributesW(kIni, FILE_ATTRIBUTE_HIDDEN));
    EXPECT_TRUE(WritePrivateProfileStringW(L"ui_scope", L"k", L"v", kIni));
    // The write puts a new file in the old one's place, so what belonged to the old file has to be
    // carried over.
    EXPECT_EQ(GetFileAttributesW(kIni) & FILE_ATTRIBUTE_HIDDEN, DWORD{FILE_ATTRIBUTE_HIDDEN});
    Read r = read(L"ui_scope", L"k", nullptr, 260);
    EXPECT_EQ(r.text.substr(0, r.result), L"v");

    // A read-only file is not replaced.
    ASSERT_TRUE(SetFileAttributesW(kIni, FILE_ATTRIBUTE_READONLY));
    // A rename needs no write permission on the file it replaces, so the refusal comes from the
    // explicit check made before writing.
    EXPECT_FALSE(WritePrivateProfileStringW(L"ui_scope", L"k", L"w", kIni));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    r = read(L"ui_scope", L"k", nullptr, 260);
    EXPECT_EQ(r.text.substr(0, r.result), L"v");
}

TEST(Profile, LongListsNameEachOnce) {
    // Many sections and keys, with case variants of each: listed once, in file order.
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "[S" + std::to_string(i) + "]\r\nk" + std::to_string(i) + "=1\r\n";
    for (int i = 0; i < 3000; ++i)
        text += "[s" + std::to_string(i) + "]\r\n";
    text += "[S0]\r\nK0=2\r\nk1=3\r\n";
    writeIni(kIni, text);
    std::vector<wchar_t> buf(64 * 1024);
    DWORD n = GetPrivateProfileSectionNamesW(buf.data(), static_cast<DWORD>(buf.size()), kIni);
    std::vector<std::wstring> names;
    // The step adds the length of the name just stored plus its NUL. It runs after the body, so
    // the list is not empty when its last name is asked for.
    for (DWORD i = 0; i < n; i += static_cast<DWORD>(names.back().size()) + 1)
        names.emplace_back(buf.data() + i);
    ASSERT_EQ(names.size(), 3000u);
    EXPECT_EQ(names.front(), L"S0");
    EXPECT_EQ(names.back(), L"S2999");
    // Only the first S0 section counts, so the K0 and k1 lines of the repeated one at the end are
    // not listed.
    Read keys = read(L"s0", nullptr, nullptr, 64);
    EXPECT_EQ(keys.text.substr(0, keys.result), z(L"k0\0", 3));
}

namespace {

// Writes bytes over the file's own content, keeping its inode (as an editor saving in place).
void overwriteInPlace(const std::wstring& path, const std::string& bytes) {
    // This mode opens the file without cutting it, so text shorter than the old content would
    // leave the old tail behind.
    FILE* f = std::fopen(platform::hostPath(path).c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

}  // namespace

TEST(Profile, AFileReadAgainAnswersWhatItHoldsNow) {
    // Reads of a file that has not changed for a while may be served from its earlier parse;
    // every kind of change must still be seen.
    writeIni(kIni, "[s]\nk=one\n");
    ::usleep(150 * 1000);
    // The pause before this read is longer than the 100 ms a file must have been unchanged for its
    // parse to be kept. This read therefore stores the parse, and the next one can be answered
    // from it.
    EXPECT_EQ(read(L"s", L"k", nullptr, 260).text.substr(0, 3), L"one");
    EXPECT_EQ(read(L"s", L"k", nullptr, 260).text.substr(0, 3), L"one");

    overwriteInPlace(kIni, "[s]\nk=two\n");  // same size, same inode
    EXPECT_EQ(read(L"s", L"k", nullptr, 260).text.substr(0, 3), L"two");

    ASSERT_TRUE(WritePrivateProfileStringW(L"s", L"k", L"three", kIni));  // replaced whole
    EXPECT_EQ(read(L"s", L"k", nullptr, 260).text.substr(0, 5), L"three");

    // The kept parse must not outlive its file: the path is looked up before the cache is asked,
    // so the default is returned.
    ASSERT_EQ(::unlink(platform::hostPath(kIni).c_str()), 0);
    EXPECT_EQ(read(L"s", L"k", L"gone", 260).text.substr(0, 4), L"gone");
}

TEST(Profile, ASettledNarrowFileIsReadInTheCurrentCodePage) {
    writeIni(L"C:\\Drivers\\ansi.ini", "[s]\nname=\x93\xFA\x96\x7B\n");
    ::usleep(150 * 1000);
    Read r = read(L"s", L"name", nullptr, 260, L"C:\\Drivers\\ansi.ini");
    EXPECT_EQ(r.text.substr(0, r.result), L"\u201c\u00fa\u2013{");  // code page 1252
    // The file itself does not change, so its signature still matches the kept parse. Only the
    // code page remembered with that parse shows that the same bytes must be decoded again.
    platform::setMachineSetting(L"AnsiCodePage", L"932");
    r = read(L"s", L"name", nullptr, 260, L"C:\\Drivers\\ansi.ini");
    EXPECT_EQ(r.text.substr(0, r.result), L"\u65e5\u672c");
}
