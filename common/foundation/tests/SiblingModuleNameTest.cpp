
/*
 * Loads a test module from chosen paths and checks the name derived from its path: the last six
 * characters give way to a suffix, a dot and an extension. An empty suffix or extension, a null
 * module or too short a path gives an empty string.
 */
#include <windows.h>

#include "common/foundation/SiblingModuleName.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

namespace {

// Copies the built test module to a path of the machine and loads it from there.
HMODULE loadCopy(const std::wstring& path) {
    std::string bytes =
        platform::testing::readFile(std::string(QIVS_FOUNDATION_FIXTURES) + "/tonvexui.dll");
    EXPECT_FALSE(bytes.empty());
    platform::testing::writeFile(platform::hostPath(path), bytes);
    // A final "." loads a name without extension as it is.
    const bool bare = path.substr(path.rfind(L'\\')).find(L'.') == std::wstring::npos;
    HMODULE m = LoadLibraryW((bare ? path + L"." : path).c_str());
    EXPECT_NE(m, nullptr) << GetLastError();
    return m;
}

}  // namespace

TEST(SiblingModuleName, ReplacesTheLastSixCharactersOfTheModulesPath) {
    HMODULE m = loadCopy(L"C:\\Drivers\\x64\\tonvexui.dll");
    // "ui.dll" is the six characters cut off, leaving "tonvex" for "cg" and ".dll".
    EXPECT_EQ(makeSiblingModuleName(m, L"cg", L"dll"), L"C:\\Drivers\\x64\\tonvexcg.dll");
    EXPECT_EQ(makeSiblingModuleName(m, L"cb", L"ini"), L"C:\\Drivers\\x64\\tonvexcb.ini");
    EXPECT_EQ(makeSiblingModuleName(m, L"", L"dll"), L"");
    EXPECT_EQ(makeSiblingModuleName(m, L"cg", L""), L"");
    EXPECT_EQ(makeSiblingModuleName(nullptr, L"cg", L"dll"), L"");
    FreeLibrary(m);
}

TEST(SiblingModuleName, AFileNameShorterThanSixCharactersGivesNone) {
    // The six are counted over the whole path: "C:\ab" has five and gives nothing, while "C:\abc"
    // has exactly six, so even the drive is replaced and "cg.dll" remains.
    HMODULE five = loadCopy(L"C:\\ab");
    EXPECT_EQ(makeSiblingModuleName(five, L"cg", L"dll"), L"");
    FreeLibrary(five);
    HMODULE six = loadCopy(L"C:\\abc");
    EXPECT_EQ(makeSiblingModuleName(six, L"cg", L"dll"), L"cg.dll");
    FreeLibrary(six);
}
