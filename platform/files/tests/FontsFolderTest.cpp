// The machine's fonts folder: the Debian face files under the Windows names, readable through
// the file functions, and the FontSubstitutes key; the counted string copy.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include <windows.h>

#include "platform/core/text.h"
#include "platform/testing/TempRoot.h"

namespace {

// The key is shared by the reading helper and by the test that creates it beforehand, so both work
// on the same place in the registry.
constexpr const wchar_t* kSubstitutes =
    L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes";

// Two tests drop the result and call this only so that the folder has been asked for before they
// read the substitutes.
std::wstring fontsFolder() {
    WCHAR folder[MAX_PATH] = {};
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_FONTS, nullptr, SHGFP_TYPE_CURRENT, folder), S_OK);
    return folder;
}

// A missing key, a missing value and a value that is not REG_SZ all come back as an empty string,
// so a caller cannot tell them apart.
std::wstring substitute(const wchar_t* name) {
    WCHAR value[64] = {};
    // One character of the 64 is held back from the size, so the zero-filled buffer still ends
    // with a NUL when the stored data has none.
    DWORD bytes = sizeof(value) - sizeof(WCHAR), type = 0;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSubstitutes, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return L"";
    const LSTATUS rc =
        RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS && type == REG_SZ ? value : L"";
}

TEST(FontsFolder, HoldsTheFaceFilesReadableAsTrueType) {
    platform::testing::TempRoot root;
    const std::wstring folder = fontsFolder();
    EXPECT_EQ(folder, L"C:\\Windows\\Fonts");
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW((folder + L"\\*.ttf").c_str(), &data);
    // Stops here on failure, because the loop below reads data before it asks for another entry.
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // FindFirstFileW has already filled data with the first match, so the body runs before
    // FindNextFileW.
    do {
        names.push_back(platform::fromUtf16z(data.cFileName, MAX_PATH));
        EXPECT_GT(data.nFileSizeLow, 10000u) << "a link reports its file's size";
    } while (FindNextFileW(h, &data));
    FindClose(h);
    // Each wanted name is looked up in the list, so neither the order of the folder nor further
    // fonts in it matter.
    for (const wchar_t* want : {L"LiberationSans-Regular.ttf", L"LiberationSerif-Bold.ttf",
                                L"LiberationMono-Italic.ttf", L"ipag.ttf", L"DejaVuSans.ttf"}) {
        bool found = false;
        for (const std::wstring& n : names)
            found = found || n == want;
        EXPECT_TRUE(found) << std::string(want, want + wcslen(want));
    }
    HANDLE file = CreateFileW((folder + L"\\ipag.ttf").c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    BYTE head[4] = {};
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(file, head, 4, &read, nullptr));
    EXPECT_EQ(read, 4u);
    // A TrueType file opens with the version 1.0 as the bytes 00 01 00 00; the first two are
    // compared.
    EXPECT_EQ(head[0], 0);
    EXPECT_EQ(head[1], 1);
    CloseHandle(file);
}

TEST(FontsFolder, SubstitutesMapDocumentFacesOntoTheMachinesFaces) {
    platform::testing::TempRoot root;
    fontsFolder();
    EXPECT_EQ(substitute(L"Arial"), L"Liberation Sans");
    EXPECT_EQ(substitute(L"Times New Roman"), L"Liberation Serif");
    EXPECT_EQ(substitute(L"Courier New"), L"Liberation Mono");
    EXPECT_EQ(substitute(L"\xFF2D\xFF33 \xFF30\x30B4\x30B7\x30C3\x30AF"), L"IPAPGothic");
}

TEST(FontsFolder, MachineWithItsOwnSubstitutesKeepsThem) {
    platform::testing::TempRoot root;
    HKEY key = nullptr;
    // The key has to exist before the fonts folder is first asked for, or the test would not show
    // that a key already there is left alone.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSubstitutes, 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // Differs from the Liberation Sans that Arial maps to by default, so an overwritten value
    // would show.
    const std::wstring serif = L"Liberation Serif";
    ASSERT_EQ(RegSetValueExW(key, L"Arial", 0, REG_SZ, reinterpret_cast<const BYTE*>(serif.c_str()),
                             DWORD((serif.size() + 1) * sizeof(WCHAR))),
              ERROR_SUCCESS);
    RegCloseKey(key);
    fontsFolder();
    EXPECT_EQ(substitute(L"Arial"), serif);
    // The existing key is not topped up either: a face it lacks stays without a substitute.
    EXPECT_EQ(substitute(L"Courier New"), L"");
}

TEST(SystemWindowsDirectory, IsTheWindowsFolder) {
    WCHAR buf[MAX_PATH] = {};
    // The length leaves out the NUL: 3 characters for the drive and backslash and 7 for the
    // folder.
    EXPECT_EQ(GetSystemWindowsDirectoryW(buf, MAX_PATH), 10u);
    EXPECT_EQ(std::wstring(buf), L"C:\\Windows");
}

TEST(CountedCopy, CopiesAtMostSizeLessOneAndEndsWithNul) {
    struct Case {
        const wchar_t* source;
        int size;
        const wchar_t* expected;
    };
    // The size counts the NUL: 4 holds all of "abc", 3 leaves room for "ab", and 1 for the NUL
    // alone. A NUL inside the source ends the copy early, whatever the size.
    const Case cases[] = {
        {L"abc", 4, L"abc"},  {L"abc", 3, L"ab"},  {L"abc", 1, L""},
        {L"abc", 10, L"abc"}, {L"a\0bc", 5, L"a"},
    };
    for (const Case& c : cases) {
        WCHAR buf[16];
        // With no zeros in the buffer beforehand, the NUL that ends the string must come from the
        // call.
        std::fill(std::begin(buf), std::end(buf), L'x');
        EXPECT_EQ(lstrcpynW(buf, c.source, c.size), buf) << c.size;
        EXPECT_EQ(std::wstring(buf), c.expected) << "size " << c.size;
    }
    WCHAR untouched[2] = {L'x', L'y'};
    // With size 0 there is no room even for the NUL, so nothing is written, yet the buffer is
    // still returned.
    EXPECT_EQ(lstrcpynW(untouched, L"abc", 0), untouched);
    EXPECT_EQ(untouched[0], L'x');
    EXPECT_EQ(lstrcpynW(nullptr, L"abc", 4), nullptr);
}

}  // namespace
