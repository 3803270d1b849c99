// The A forms of the version calls and the fixed file information of the root query.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include <windows.h>

#include "platform/core/root.h"
#include "platform/testing/TempRoot.h"

namespace {

// This test program carries version 2.3.4.5 (its build gives it one).
std::string selfPathA() {
    // One byte of the buffer is kept back for the terminator, because readlink writes none.
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    // When readlink fails it returns -1, and the index falls back to 0, so the path becomes an
    // empty string instead of being read uninitialised.
    path[n > 0 ? n : 0] = '\0';
    const std::wstring wide = platform::toWindowsPath(path);
    // Each wide character is cut down to one char with no code page involved, so the result is
    // exact only while the path is plain ASCII.
    return std::string(wide.begin(), wide.end());
}

std::vector<BYTE> blockOfSelf() {
    const std::string self = selfPathA();
    // The handle starts at 5 so that the check for 0 below shows that the size call wrote to it.
    DWORD handle = 5;
    const DWORD size = GetFileVersionInfoSizeA(self.c_str(), &handle);
    EXPECT_GT(size, 0u);
    EXPECT_EQ(handle, 0u);
    std::vector<BYTE> block(size);
    // A block one byte short of the reported size must be refused, which pins the reported size as
    // the least that is accepted.
    EXPECT_FALSE(GetFileVersionInfoA(self.c_str(), 0, size - 1, block.data()));
    EXPECT_TRUE(GetFileVersionInfoA(self.c_str(), 0, size, block.data()));
    return block;
}

TEST(FileVersionAnsi, RootGivesTheFixedFileInformation) {
    std::vector<BYTE> block = blockOfSelf();
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<LPVOID*>(&info), &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(info->dwSignature, VS_FFI_SIGNATURE);
    EXPECT_EQ(info->dwStrucVersion, VS_FFI_STRUCVERSION);
    EXPECT_EQ(info->dwFileVersionMS, 0x00020003u);
    EXPECT_EQ(info->dwFileVersionLS, 0x00040005u);
    EXPECT_EQ(info->dwProductVersionMS, 0x00020003u);
    EXPECT_EQ(info->dwFileOS, VOS_NT_WINDOWS32);
    EXPECT_EQ(info->dwFileType, VFT_DLL);
    // The wide call answers the same.
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<LPVOID*>(&info), &length));
    EXPECT_EQ(info->dwFileVersionMS, 0x00020003u);
}

TEST(FileVersionAnsi, StringsAreNarrow) {
    std::vector<BYTE> block = blockOfSelf();
    LPVOID value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(
        VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\FileVersion", &value, &length));
    EXPECT_STREQ(static_cast<char*>(value), "2.3.4.5");
    EXPECT_EQ(length, 8u) << "the length counts the NUL";
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\OriginalFilename", &value,
                               &length));
    EXPECT_STREQ(static_cast<char*>(value), "platform_tests.dll");
    EXPECT_FALSE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\FixedFileVersion",
                                &value, &length))
        << "the fixed numbers are no string";
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length));
    // The translation is a row of WORDs with the language first; 0x0409 is the front half of the
    // 040904b0 key used in the string queries above.
    EXPECT_EQ(static_cast<WORD*>(value)[0], 0x0409);
}

TEST(FileVersionAnsi, FilesWithoutAVersion) {
    // This file exists but holds plain text, so its 0 comes from the content, while the 0 for
    // missing.dll comes from the absent file.
    platform::testing::writeFile(platform::hostPath(L"C:\\Temp\\plain.dll"), "not a module");
    DWORD handle = 0;
    EXPECT_EQ(GetFileVersionInfoSizeA("C:\\Temp\\plain.dll", &handle), 0u);
    EXPECT_EQ(GetFileVersionInfoSizeA("C:\\Temp\\missing.dll", &handle), 0u);
    EXPECT_EQ(GetFileVersionInfoSizeA(nullptr, &handle), 0u);
    char block[64] = {};
    // The size call already gave 0 for this file, so fetching must fail too, even with a block of
    // 64 bytes at hand.
    EXPECT_FALSE(GetFileVersionInfoA("C:\\Temp\\plain.dll", 0, sizeof block, block));
}

}  // namespace
