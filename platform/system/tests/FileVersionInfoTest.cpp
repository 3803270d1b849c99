/*
 * Checks that the wide version calls find the version resource of the running test program and
 * read its translation and strings. The program's path comes from /proc/self/exe, turned into a
 * Windows path. The size call has to come first, because its answer sizes the block that the later
 * queries read. A second test covers a file that is no module and a file that is absent, which
 * only the last error tells apart.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include <windows.h>

#include "platform/core/root.h"
#include "platform/core/text.h"
#include "platform/testing/TempRoot.h"

namespace {

// This test program carries a version resource (its build gives it one).
std::wstring selfPath() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    path[n > 0 ? n : 0] = '\0';
    return platform::toWindowsPath(path);
}

TEST(FileVersionInfoTest, StringsOfTheFirstTranslation) {
    const std::wstring self = selfPath();
    DWORD handle = 5;
    const DWORD size = GetFileVersionInfoSizeW(self.c_str(), &handle);
    ASSERT_GT(size, 0u);
    EXPECT_EQ(handle, 0u);
    std::vector<BYTE> block(size);
    EXPECT_FALSE(GetFileVersionInfoW(self.c_str(), 0, size - 1, block.data()));
    ASSERT_TRUE(GetFileVersionInfoW(self.c_str(), 0, size, block.data()));

    LPVOID value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length));
    // One translation is two WORDs, language 0x0409 and code page 0x04b0, hence 4 bytes; written
    // one after the other in hex they form the 040904b0 key of the string queries.
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(static_cast<WORD*>(value)[0], 0x0409);
    EXPECT_EQ(static_cast<WORD*>(value)[1], 0x04b0);
    ASSERT_TRUE(
        VerQueryValueW(block.data(), L"\\StringFileInfo\\040904b0\\FileVersion", &value, &length));
    EXPECT_STREQ(static_cast<wchar_t*>(value), L"2.3.4.5");
    // The length is in characters, not bytes: seven for the text and one for the NUL.
    EXPECT_EQ(length, 8u) << "the length counts the NUL";
    EXPECT_FALSE(
        VerQueryValueW(block.data(), L"\\StringFileInfo\\041104b0\\FileVersion", &value, &length));
    EXPECT_FALSE(
        VerQueryValueW(block.data(), L"\\StringFileInfo\\040904b0\\Comments", &value, &length));
}

TEST(FileVersionInfoTest, FilesWithoutAVersion) {
    platform::testing::writeFile(platform::hostPath(L"C:\\plain.dll"), "MZ not a module");
    EXPECT_EQ(GetFileVersionInfoSizeW(L"C:\\plain.dll", nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
    EXPECT_EQ(GetFileVersionInfoSizeW(L"C:\\missing.dll", nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
