// The calls that answer a folder path follow one buffer rule: the length without the NUL when
// the path fits, the size needed with the NUL (and nothing written) when it does not.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <windows.h>

#include "platform/testing/TempRoot.h"

namespace {

struct PathCall {
    const char* name;
    std::function<DWORD(LPWSTR, DWORD)> call;
    std::wstring path;
};

TEST(PathBuffers, ExactFitAndOneShort) {
    const PathCall calls[] = {
        {"GetSystemDirectoryW", [](LPWSTR b, DWORD n) { return GetSystemDirectoryW(b, n); },
         L"C:\\Windows\\System32"},
        {"GetWindowsDirectoryW", [](LPWSTR b, DWORD n) { return GetWindowsDirectoryW(b, n); },
         L"C:\\Windows"},
        {"GetTempPathW", [](LPWSTR b, DWORD n) { return GetTempPathW(n, b); },
         L"C:\\Windows\\Temp\\"},
    };
    for (const PathCall& c : calls) {
        SCOPED_TRACE(c.name);
        const DWORD length = static_cast<DWORD>(c.path.size());
        // Room for the path and its NUL: the length, and the path written.
        std::vector<wchar_t> fits(length + 2, L'#');
        EXPECT_EQ(c.call(fits.data(), length + 1), length);
        EXPECT_EQ(std::wstring(fits.data()), c.path);
        EXPECT_EQ(fits[length + 1], L'#');  // nothing past the NUL
        // Room for the path but not its NUL: the size needed, and nothing written.
        std::vector<wchar_t> shortBy1(length + 1, L'#');
        EXPECT_EQ(c.call(shortBy1.data(), length), length + 1);
        EXPECT_EQ(std::wstring(shortBy1.begin(), shortBy1.end()), std::wstring(length + 1, L'#'));
        EXPECT_EQ(c.call(nullptr, 0), length + 1);
    }
}

}  // namespace
